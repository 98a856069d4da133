"""The authoring features end to end, on a program written as the guide
shows: self-registered cases in two files mixed with a constant registry,
table cases, context, continuing checks, each comparison, exception checks,
fixtures, child processes, and NO_COLOR. The first argument is that program,
the second the program whose registrations the harness refuses."""

import os
import sys
import unittest

import selftest_driver as driver
from selftest_driver import masked, run

REFUSED = None
HERE = "tests/harness/authoring_program.cpp:LINE:COL:"


def blocks(args):
    result = run(args + ["--test-threads", "1"])
    return result, driver.stdout_blocks(masked(result.out))


def report(name, *failures):
    """The report of a case: one "case ... failed at" block per failure."""
    return "".join(f"case '{name}' failed at {HERE}\n{failure}\n" for failure in failures)


class Registration(unittest.TestCase):
    def test_cases_from_both_files_and_the_registry_are_listed_sorted(self):
        result = run(["--list"])
        names = [line[:-len(": test")] for line in result.out.splitlines() if line.endswith(": test")]
        self.assertEqual(names, sorted(names, key=lambda name: name.encode()))
        for name in ("alpha_registered_first", "constant_registry_case", "zeta_registered_last",
                     "parse_number::seven", "parse_number::ten", "parse_number::zero"):
            self.assertIn(name, names)
        self.assertEqual(names[0], "alpha_registered_first")
        self.assertEqual(names[-1], "zeta_registered_last")
        self.assertEqual(result.status, 0)

    def test_settings_of_registered_cases_are_kept(self):
        result = run(["--list", "--format", "json", "-Z", "unstable-options", "alpha_registered"],
                     env={"KIV_TEST_UNSTABLE": "1"})
        self.assertIn('"kind": "integration"', result.out)
        self.assertIn('"source_path": "tests/harness/authoring_more_cases.cpp"', result.out)

    def refused(self, env):
        return run([], env, program=REFUSED, name=REFUSED)

    def test_a_name_registered_twice_is_refused_before_any_case_runs(self):
        result = self.refused({})
        self.assertEqual(result.err, "error: the test name `twice` is registered more than once\n")
        self.assertEqual(result.out, "")
        self.assertEqual(result.status, 101)

    def test_a_row_without_a_name_is_refused(self):
        result = self.refused({"ADD_UNNAMED_ROW": "1"})
        self.assertEqual(result.err, "error: the table `rows` has a row with an empty name\n")
        self.assertEqual(result.status, 101)


class Tables(unittest.TestCase):
    def test_the_failing_row_is_named_in_its_report_with_its_context(self):
        result, found = blocks(["parse_number"])
        lines = result.out.splitlines()
        self.assertIn("test parse_number::seven ... ok", lines)
        self.assertIn("test parse_number::ten ... FAILED", lines)
        self.assertIn("test parse_number::zero ... ok", lines)
        self.assertEqual(found["parse_number::ten"], report(
            "parse_number::ten",
            "values differ\n  actual: 10\nexpected: 11\nwith context:\n"
            f"  {HERE} row.text = \"10\""))
        self.assertIn("    parse_number::ten\n", result.out)
        self.assertEqual(result.status, 101)

    def test_a_row_is_selected_on_its_own(self):
        result = run(["--exact", "parse_number::seven"])
        self.assertEqual(result.out.splitlines()[1:3],
                         ["running 1 test", "test parse_number::seven ... ok"])
        self.assertEqual(result.status, 0)
        skipped = run(["parse_number", "--skip", "parse_number::ten"])
        self.assertIn("2 passed; 0 failed", skipped.out)

    def test_rows_share_the_tables_settings(self):
        result = run(["ignored_table"])
        self.assertIn("test ignored_table::first ... ignored, rows share the table's settings",
                      result.out.splitlines())
        self.assertIn("0 passed; 0 failed; 2 ignored", result.out)


class Context(unittest.TestCase):
    def test_context_lines_come_in_order_after_the_message(self):
        _, found = blocks(["context_"])
        self.assertEqual(found["context_fails"], report(
            "context_fails",
            "expected actual < other\n  actual: 2\n   other: 2\nwith context:\n"
            f"  {HERE} request = \"put\"\n"
            f"  {HERE} attempt = 2\n"
            f"  {HERE} retrying after a refusal"))

    def test_a_context_ends_with_its_scope(self):
        _, found = blocks(["context_ends"])
        self.assertEqual(found["context_ends_with_its_scope_fails"],
                         report("context_ends_with_its_scope_fails", "no context left"))


class ContinuingChecks(unittest.TestCase):
    def test_every_failure_is_reported_in_order_and_a_stopping_check_ends_the_case(self):
        _, found = blocks(["soft_"])
        self.assertEqual(found["soft_several_fails"],
                         "still running after three failures\n" + report(
                             "soft_several_fails",
                             "values differ\n  actual: 2\nexpected: 3",
                             "check failed: std::string(\"kiv\").empty()",
                             "a failure of its own",
                             "values differ\n  actual: \"stop\"\nexpected: \"here\""))

    def test_a_case_with_only_continuing_failures_runs_to_its_end_and_fails(self):
        result, found = blocks(["soft_only"])
        self.assertEqual(found["soft_only_fails"], "reached the end\n" + report(
            "soft_only_fails", "expected actual != other\n  actual: 4\n   other: 4"))
        self.assertEqual(result.status, 101)

    def test_process_isolation_reports_the_same(self):
        thread = blocks(["soft_several"])[1]
        process = run(["soft_several", "--test-threads", "1"], env={"KIV_TEST_ISOLATION": "process"})
        self.assertEqual(driver.stdout_blocks(masked(process.out)), thread)


class Comparisons(unittest.TestCase):
    def test_each_comparison_shows_both_values(self):
        _, found = blocks(["compare_"])
        self.assertNotIn("compare_each_passes", found)
        self.assertEqual(found["compare_each_fails"], report(
            "compare_each_fails",
            "expected actual != other\n  actual: 3\n   other: 3",
            "expected actual < other\n  actual: 11\n   other: 10",
            "expected actual <= other\n  actual: 11\n   other: 10",
            "expected actual > other\n  actual: -1\n   other: 0",
            "expected actual >= other\n  actual: \"abc\"\n   other: \"abd\"",
            "values are not within the absolute tolerance 0.05\n    actual: 0.30000000000000004\n"
            "  expected: 0.4\ndifference: 0.09999999999999998",
            "values are not within the relative tolerance 0.001\n    actual: 100\n"
            "  expected: 101\ndifference: 1",
            "values are not within the absolute tolerance 1\n    actual: nan\n"
            "  expected: 1\ndifference: nan",
            "the absolute tolerance -1 is not a number of 0 or more",
            "expected the text to contain the part\n  text: \"usage: tool put\"\n  part: \"--help\"",
            "expected the text to start with the prefix\n  text: \"usage: tool put\"\n"
            "prefix: \"error:\"",
            "expected the text to end with the suffix\n  text: \"usage: tool put\"\n"
            "suffix: \"\\n\""))


class Exceptions(unittest.TestCase):
    def test_expected_and_unexpected_exceptions(self):
        result, found = blocks(["throws_"])
        self.assertIn("test throws_passes ... ok", result.out.splitlines())
        self.assertEqual(found["throws_fails"], report(
            "throws_fails",
            "expected the call to throw std::invalid_argument, but it returned normally",
            "expected the call to throw std::invalid_argument, but it threw std::runtime_error: "
            "\"no such perch\"",
            "expected the call to throw std::invalid_argument, but it threw int "
            "(not a std::exception: no message)",
            "the call threw std::invalid_argument as expected, but its message does not contain "
            "the text\nmessage: \"an empty count\"\n   text: \"negative\"",
            "expected the call not to throw, but it threw std::runtime_error: \"no such perch\""))
        self.assertEqual(found["throws_check_inside_fails"],
                         report("throws_check_inside_fails", "checked inside the call"))


class Fixtures(unittest.TestCase):
    def test_each_case_gets_a_fresh_fixture_torn_down_after_a_failure(self):
        result, found = blocks(["fixture_"])
        for name in ("fixture_fresh_first", "fixture_fresh_second", "fixture_rows::first",
                     "fixture_rows::second"):
            self.assertIn(f"test {name} ... ok", result.out.splitlines())
        self.assertEqual(found["fixture_torn_down_fails"], "set up\ntorn down\n" + report(
            "fixture_torn_down_fails", "values differ\n  actual: 1\nexpected: 2"))

    def test_passing_cases_set_up_and_tear_down_too(self):
        result = run(["fixture_fresh_first", "--show-output"])
        self.assertIn("---- fixture_fresh_first stdout ----\nset up\ntorn down\n", result.out)


class ChildProcesses(unittest.TestCase):
    def test_output_status_and_death(self):
        result, found = blocks(["child_", "death_"])
        self.assertIn("test child_output_passes ... ok", result.out.splitlines())
        self.assertIn("test death_passes ... ok", result.out.splitlines())
        self.assertEqual(found["death_fails"], report(
            "death_fails",
            "expected the call to end its process, but it returned normally\n"
            "stderr: \"fine\\n\"",
            "expected the call to end its process, but it threw std::runtime_error: \"escaped\"\n"
            "stderr: \"\"",
            "the call ended its process (killed by signal 6 (Aborted)), but its standard error "
            "does not match the pattern\n  stderr: \"\"\n pattern: \"tree defect\"",
            "the pattern is not a valid regular expression: an unmatched '(' at offset 9\n"
            "  stderr: \"\"\n pattern: \"(unclosed\""))


class NoColor(unittest.TestCase):
    def test_no_color_turns_automatic_colour_off_but_not_always(self):
        green = "\x1b[32mok\x1b[0m"
        self.assertIn(green, driver.run_on_terminal(["constant_registry"], {}))
        self.assertIn(green, driver.run_on_terminal(["constant_registry"], {"NO_COLOR": ""}))
        self.assertNotIn("\x1b[", driver.run_on_terminal(["constant_registry"], {"NO_COLOR": "1"}))
        self.assertIn(green, driver.run_on_terminal(["constant_registry", "--color", "always"],
                                                    {"NO_COLOR": "1"}))


if __name__ == "__main__":
    REFUSED = os.path.abspath(sys.argv.pop(2))
    driver.main()
