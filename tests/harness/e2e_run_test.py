"""Whole runs of the self-test program: the report in both human formats,
capture, the logfile, selection, and several worker threads."""

import os
import tempfile
import unittest

import selftest_driver as driver
from selftest_driver import masked, run


class Report(unittest.TestCase):
    def test_one_worker_reports_in_registry_order(self):
        result = run(["--test-threads", "1"])
        self.assertEqual(masked(result.out), driver.golden("run_one_worker.txt"))
        self.assertEqual(result.err, "")
        self.assertEqual(result.status, 101)

    def test_eight_workers_report_the_same_results_in_completion_order(self):
        serial = masked(run(["--test-threads", "1"]).out)
        parallel = run(["--test-threads", "8"])
        self.assertEqual(parallel.status, 101)
        self.assertEqual(parallel.err, "")
        text = masked(parallel.out)
        self.assertEqual(sorted(text.splitlines()), sorted(serial.splitlines()))
        self.assertEqual(driver.stdout_blocks(text), driver.stdout_blocks(serial))
        self.assertEqual(len(driver.stdout_blocks(text)), 12)
        summary = text[text.rindex("\nfailures:\n"):]
        self.assertEqual(summary, serial[serial.rindex("\nfailures:\n"):])

    def test_terse_prints_a_row_and_failures_on_lines_of_their_own(self):
        result = run(["-q", "--test-threads", "1", "pass_", "ignored_", "fail_check"])
        self.assertEqual(masked(result.out), driver.golden("terse_one_worker.txt"))
        self.assertEqual(result.status, 101)

    def test_passing_run_ends_with_ok_and_status_zero(self):
        result = run(["pass_", "expect_fail_any", "expect_fail_text_matches", "thread_name"])
        self.assertTrue(masked(result.out).endswith(
            "\ntest result: ok. 6 passed; 0 failed; 0 ignored; 0 measured; 26 filtered out; "
            "finished in X.XXs\n\n"), result.out)
        self.assertEqual(result.status, 0)


class Selection(unittest.TestCase):
    def summary(self, args):
        result = run(args + ["--test-threads", "4"])
        lines = result.out.splitlines()
        summary = next(line for line in lines if line.startswith("test result: "))
        return lines[1], masked(summary), result.status

    def test_selection_options(self):
        cases = [
            (["pass_"], "running 3 tests", "3 passed; 0 failed; 0 ignored; 0 measured; 29"),
            (["pass_plain", "--exact"], "running 1 test", "1 passed; 0 failed; 0 ignored; 0 measured; 31"),
            (["pass", "--exact"], "running 0 tests", "0 passed; 0 failed; 0 ignored; 0 measured; 32"),
            (["--skip", "fail", "--skip", "print", "--skip", "thread_pair"], "running 13 tests",
             "6 passed; 0 failed; 7 ignored; 0 measured; 19"),
            (["--ignored", "ignored_"], "running 2 tests", "0 passed; 2 failed; 0 ignored; 0 measured; 30"),
            (["--include-ignored", "ignored_"], "running 2 tests",
             "0 passed; 2 failed; 0 ignored; 0 measured; 30"),
            (["ignored_"], "running 2 tests", "0 passed; 0 failed; 2 ignored; 0 measured; 30"),
            (["--bench"], "running 32 tests", "0 passed; 0 failed; 32 ignored; 0 measured; 0"),
            (["--bench", "--test", "pass_"], "running 3 tests",
             "3 passed; 0 failed; 0 ignored; 0 measured; 29"),
        ]
        for args, announcement, counts in cases:
            with self.subTest(args=args):
                first, last, status = self.summary(args)
                self.assertEqual(first, announcement)
                self.assertIn(counts + " filtered out; finished in X.XXs", last)
                self.assertEqual(status, 0 if "; 0 failed;" in last else 101)

    def test_filters_stand_anywhere_among_the_options(self):
        result = run(["pass_plain", "--test-threads", "2", "--exact", "pass_prints", "-q"])
        self.assertEqual(result.out.splitlines()[1:3], ["running 2 tests", ".."])


class Capture(unittest.TestCase):
    def test_show_output_shows_what_passing_cases_wrote(self):
        result = run(["--show-output", "pass_prints", "--test-threads", "8"])
        self.assertEqual(driver.stdout_blocks(result.out),
                         {"pass_prints": "to stdout 1\nto stderr 2\n"})
        self.assertIn("\nsuccesses:\n    pass_prints\n", result.out)

    def test_without_capture_output_and_reports_reach_the_console(self):
        for args, env in ((["--no-capture"], {}), (["--nocapture"], {}),
                          ([], {"KIV_TEST_NOCAPTURE": "1"}), ([], {"KIV_TEST_NOCAPTURE": ""})):
            with self.subTest(args=args, env=env):
                result = run(args + ["--test-threads", "1", "print_then_fail"], env)
                self.assertIn("first to stdout\n", result.out)
                self.assertEqual(masked(result.err),
                                 "then to stderr\ncase 'print_then_fail' failed at "
                                 "tests/harness/selftest_program.cpp:LINE:COL:\n"
                                 "values differ\n  actual: 4\nexpected: 5\n")
                self.assertIn("\nfailures:\n\nfailures:\n    print_then_fail\n", result.out)

    def test_nocapture_variable_set_to_zero_keeps_capture(self):
        result = run(["print_then_fail"], {"KIV_TEST_NOCAPTURE": "0"})
        self.assertEqual(result.err, "")
        self.assertIn("---- print_then_fail stdout ----\nfirst to stdout\nthen to stderr\n",
                      result.out)

    def test_invalid_bytes_are_replaced_in_the_failures_section(self):
        result = run(["print_invalid_utf8"])
        self.assertIn("bytes\t\ufffd\ufffd then \u2192 kept\n", result.out)


class Logfile(unittest.TestCase):
    def test_logfile_holds_one_line_per_result(self):
        with tempfile.TemporaryDirectory() as directory:
            path = os.path.join(directory, "log.txt")
            result = run(["--logfile", path, "--test-threads", "1", "pass_plain", "ignored_",
                          "fail_status", "expect_fail_but"])
            self.assertEqual(result.err, "warning: `--logfile` is deprecated\n")
            with open(path, encoding="utf-8") as file:
                self.assertEqual(file.read(), driver.golden("logfile.txt"))

    def test_a_run_ended_by_a_case_keeps_its_lines_beside_the_junit_copy(self):
        # exit() on a case's thread ends the process without closing the
        # logfile: the lines are in it by then, and the JUnit copy is written.
        with tempfile.TemporaryDirectory() as directory:
            log = os.path.join(directory, "log.txt")
            xml = os.path.join(directory, "test.xml")
            result = run(["--logfile", log, "--include-ignored", "--test-threads", "1", "crash_exit_status"],
                         {"XML_OUTPUT_FILE": xml})
            self.assertEqual(result.status, 101)
            with open(log, encoding="utf-8") as file:
                self.assertEqual(file.read(), "failed: the case exited with status 3 before it finished, "
                                 "which ends the whole test process crash_exit_status\n")
            with open(xml, encoding="utf-8") as file:
                self.assertIn('<testcase classname="selftest" name="crash_exit_status"', file.read())

    def test_a_logfile_that_cannot_be_written_is_an_output_error(self):
        if not os.path.exists("/dev/full"):
            self.skipTest("no /dev/full")
        result = run(["--logfile", "/dev/full", "pass_plain"])
        self.assertEqual(result.err, "warning: `--logfile` is deprecated\n"
                         "error: io error when writing the logfile `/dev/full`: "
                         "No space left on device (os error 28)\n")
        self.assertIn("\ntest result: FAILED. 1 passed; 0 failed;", result.out)
        self.assertEqual(result.status, 101)


class Threads(unittest.TestCase):
    def test_two_cases_run_at_the_same_time(self):
        result = run(["--include-ignored", "thread_pair", "--test-threads", "2"])
        self.assertIn("2 passed; 0 failed", result.out)
        self.assertEqual(result.status, 0)

    def test_worker_threads_carry_the_case_name(self):
        for threads in ("1", "8"):
            result = run(["thread_name", "--test-threads", threads])
            self.assertEqual(result.status, 0, result.out)


class Colour(unittest.TestCase):
    def test_auto_colours_a_terminal_only_while_capturing(self):
        self.assertIn("\x1b[32mok\x1b[0m", driver.run_on_terminal(["pass_plain"]))
        self.assertNotIn("\x1b[", driver.run_on_terminal(["pass_plain", "--no-capture"]))
        self.assertNotIn("\x1b[", driver.run_on_terminal(["pass_plain", "--color", "never"]))
        self.assertNotIn("\x1b[", run(["pass_plain"]).out)
        self.assertIn("\x1b[31mFAILED\x1b[0m", run(["fail_check", "--color", "always"]).out)


if __name__ == "__main__":
    driver.main()
