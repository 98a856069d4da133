"""The unstable options of the self-test program, in thread mode and in
process mode: JSON and JUnit reports read by real parsers, times and
thresholds, shuffling, --fail-fast, and crash isolation."""

import json
import os
import re
import shutil
import subprocess
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

import selftest_driver as driver
from selftest_driver import MODES, UNSTABLE, Z, masked, result_names, run, run_unstable, selected_names
from selftest_driver import splitmix64_shuffled

class Json(unittest.TestCase):
    def events(self, args, env=None):
        result = run_unstable(["--format", "json"] + args, env)
        return [json.loads(line) for line in result.out.splitlines()], result

    def test_a_run_is_one_event_per_line(self):
        for mode, env in MODES.items():
            with self.subTest(mode=mode):
                events, result = self.events(["--test-threads", "1", "pass_prints", "fail_equal_texts",
                                              "print_invalid", "ignored_with"], env)
                self.assertEqual(result.status, 101)
                self.assertEqual(events[0], {"type": "suite", "event": "started", "test_count": 4})
                results = {e["name"]: e for e in events if e["type"] == "test" and e["event"] != "started"}
                started = [e["name"] for e in events if e.get("event") == "started" and e["type"] == "test"]
                self.assertEqual(started, ["fail_equal_texts", "ignored_with_reason", "pass_prints",
                                           "print_invalid_utf8"])
                self.assertEqual(results["pass_prints"], {"type": "test", "name": "pass_prints", "event": "ok"})
                self.assertEqual(results["ignored_with_reason"]["event"], "ignored")
                self.assertEqual(results["ignored_with_reason"]["message"], "needs a network")
                texts = results["fail_equal_texts"]
                self.assertEqual(texts["event"], "failed")
                self.assertEqual(texts["message"], 'values differ\n  actual: ["tab\\there", "quote\\"d"]\n'
                                 'expected: ["tab\\there", "\u2192 arrow"]')
                self.assertIn(texts["message"], texts["stdout"])
                self.assertTrue(results["print_invalid_utf8"]["stdout"].startswith(
                    "bytes\t\ufffd\ufffd then \u2192 kept\n"))
                self.assertEqual(events[-1], {**events[-1], "type": "suite", "event": "failed",
                                              "passed": 1, "failed": 2, "ignored": 1, "measured": 0,
                                              "filtered_out": 28, "not_run": 0})
                self.assertIsInstance(events[-1]["exec_time"], float)

    def test_times_and_output_of_passes_on_request(self):
        events, _ = self.events(["--report-time", "--show-output", "pass_prints"])
        ok = next(e for e in events if e.get("event") == "ok")
        self.assertEqual(ok["stdout"], "to stdout 1\nto stderr 2\n")
        self.assertGreaterEqual(ok["exec_time"], 0.0)

    def test_listing_is_events_with_the_descriptor_fields(self):
        events, result = self.events(["--list", "sleep_doc", "expect_fail_text_m", "ignored_with"])
        self.assertEqual(result.status, 0)
        self.assertEqual(events[0], {"type": "suite", "event": "discovery"})
        self.assertEqual(events[-1], {"type": "suite", "event": "completed", "tests": 3, "benchmarks": 0,
                                      "total": 3, "ignored": 1})
        cases = {e["name"]: e for e in events[1:-1]}
        self.assertEqual(list(cases), ["expect_fail_text_matches", "ignored_with_reason", "sleep_doc_kind"])
        doc = cases["sleep_doc_kind"]
        self.assertEqual(doc["kind"], "doc")
        self.assertEqual(doc["source_path"], "tests/harness/selftest_program.cpp")
        self.assertEqual(doc["end_line"], doc["start_line"])
        self.assertEqual(doc["end_col"] - doc["start_col"], len("sleep_doc_kind"))
        self.assertEqual(cases["expect_fail_text_matches"]["expected_failure"], "containing")
        self.assertEqual(cases["expect_fail_text_matches"]["expected_failure_text"], "out of memory")
        self.assertEqual(cases["ignored_with_reason"]["ignore_message"], "needs a network")
        self.assertTrue(cases["ignored_with_reason"]["ignore"])


class Junit(unittest.TestCase):
    def report(self, args, env=None):
        result = run_unstable(["--format", "junit"] + args, env)
        if shutil.which("xmllint"):
            checked = subprocess.run(["xmllint", "--noout", "-"], input=result.out.encode(),
                                     capture_output=True)
            self.assertEqual(checked.returncode, 0, checked.stderr)
        return ElementTree.fromstring(result.out), result

    def test_one_document_with_a_testcase_per_selected_case(self):
        for mode, env in MODES.items():
            with self.subTest(mode=mode):
                root, result = self.report(["pass_plain", "fail_check", "ignored_", "fail_equal_texts",
                                            "--test-threads", "4"], env)
                self.assertEqual(result.status, 101)
                self.assertEqual(root.tag, "testsuites")
                suite = root.find("testsuite")
                self.assertEqual({k: suite.get(k) for k in ("name", "tests", "failures", "errors", "skipped")},
                                 {"name": "selftest", "tests": "5", "failures": "2", "errors": "0",
                                  "skipped": "2"})
                float(suite.get("time"))
                cases = {case.get("name"): case for case in suite.findall("testcase")}
                self.assertEqual(sorted(cases), ["fail_check", "fail_equal_texts", "ignored_plain",
                                                 "ignored_with_reason", "pass_plain"])
                self.assertEqual({case.get("classname") for case in cases.values()}, {"selftest"})
                self.assertEqual(list(cases["pass_plain"]), [])
                failure = cases["fail_check"].find("failure")
                self.assertEqual(failure.get("message"), "check failed: all")
                self.assertIn("check failed: all", failure.text)
                texts = cases["fail_equal_texts"].find("failure").get("message")
                self.assertEqual(texts, 'values differ\n  actual: ["tab\\there", "quote\\"d"]\n'
                                 'expected: ["tab\\there", "\u2192 arrow"]')
                self.assertEqual(cases["ignored_with_reason"].find("skipped").get("message"),
                                 "needs a network")
                self.assertIsNotNone(cases["ignored_plain"].find("skipped"))

    def test_fail_fast_lists_the_cases_not_run_as_skipped(self):
        root, _ = self.report(["--fail-fast", "--test-threads", "1", "expect_fail_"])
        suite = root.find("testsuite")
        # Two ran, the third failed, none was ignored: three were not run.
        self.assertEqual((suite.get("tests"), suite.get("failures"), suite.get("skipped")), ("5", "1", "3"))
        skipped = [c.find("skipped").get("message") for c in suite.findall("testcase")
                   if c.find("skipped") is not None]
        self.assertEqual(skipped.count("not run: an earlier case failed and --fail-fast stopped the run"), 3)


class Timing(unittest.TestCase):
    THRESHOLDS = {"KIV_TEST_TIME_UNIT": "5,10", "KIV_TEST_TIME_DOCTEST": "5,10000"}

    def test_report_time_colours_times_by_the_thresholds_of_each_kind(self):
        result = run_unstable(["--report-time", "--color", "always", "--test-threads", "1", "sleep_"],
                              self.THRESHOLDS)
        lines = result.out.splitlines()
        self.assertRegex(lines[2], r"^test sleep_doc_kind \.\.\. \x1b\[32mok\x1b\[0m\x1b\[33m <0\.\d{3}s>\x1b\[0m$")
        self.assertRegex(lines[3], r"^test sleep_other_kind \.\.\. \x1b\[32mok\x1b\[0m <0\.\d{3}s>$")
        self.assertRegex(lines[4], r"^test sleep_unit_kind \.\.\. \x1b\[32mok\x1b\[0m\x1b\[31m <0\.\d{3}s>\x1b\[0m$")
        self.assertEqual(result.status, 0)

    def test_ensure_time_fails_a_case_over_its_critical_time(self):
        for mode, env in MODES.items():
            with self.subTest(mode=mode), tempfile.TemporaryDirectory() as directory:
                log = os.path.join(directory, "log")
                result = run_unstable(["--ensure-time", "--test-threads", "1", "sleep_", "--logfile", log],
                                      {**self.THRESHOLDS, **env})
                self.assertEqual(masked(result.out), driver.golden("ensure_time.txt"))
                self.assertEqual(result.status, 101)
                with open(log, encoding="utf-8") as file:
                    self.assertEqual(masked(file.read()),
                                     "ok sleep_doc_kind <X.XXXs>\nok sleep_other_kind <X.XXXs>\n"
                                     "failed (time limit exceeded) sleep_unit_kind <X.XXXs>\n")

    def test_threshold_variables_are_checked_when_times_are_used(self):
        # Times are compared in nanoseconds: 9223372036854 ms is the largest
        # that fits, one more is refused rather than overflowing.
        for name, value in (("KIV_TEST_TIME_UNIT", "abc"), ("KIV_TEST_TIME_UNIT", "10"),
                            ("KIV_TEST_TIME_UNIT", "10,5"), ("KIV_TEST_TIME_UNIT", "5,"),
                            ("KIV_TEST_TIME_INTEGRATION", "9223372036855,9223372036855"),
                            ("KIV_TEST_TIME_DOCTEST", "1,9223372036855"),
                            ("KIV_TEST_TIME_UNIT", "1,99999999999999999999999")):
            with self.subTest(name=name, value=value):
                result = run_unstable(["--ensure-time", "pass_plain"], {name: value})
                self.assertEqual(result.err, "error: the environment variable " + name + " is `" + value +
                                 "`; it should be WARN_MS,CRITICAL_MS with WARN_MS not above CRITICAL_MS"
                                 " and CRITICAL_MS at most 9223372036854\n")
                self.assertEqual(result.out, "")
                self.assertEqual(result.status, 101)
        largest = run_unstable(["--ensure-time", "--test-threads", "1", "pass_plain", "sleep_unit_kind"],
                               {"KIV_TEST_TIME_UNIT": "9223372036854,9223372036854"})
        self.assertEqual(result_names(largest.out), ["pass_plain", "sleep_unit_kind"])
        self.assertNotIn("FAILED", largest.out)
        self.assertEqual(largest.status, 0)
        self.assertEqual(run_unstable(["pass_plain"], {"KIV_TEST_TIME_UNIT": "abc"}).status, 0)


class Shuffle(unittest.TestCase):
    FILTERS = ["pass_", "sleep_", "fail_", "ignored_"]

    def test_a_seed_gives_the_documented_order_in_both_modes(self):
        expected = splitmix64_shuffled(selected_names(self.FILTERS), 42)
        for mode, env in MODES.items():
            with self.subTest(mode=mode):
                result = run_unstable(["--shuffle-seed", "42", "--test-threads", "1"] + self.FILTERS, env)
                self.assertEqual(result.out.splitlines()[1],
                                 "running %d tests (shuffle seed: 42)" % len(expected))
                self.assertEqual(result_names(result.out), expected)
        self.assertNotEqual(expected, selected_names(self.FILTERS))

    def test_environment_variables_ask_for_the_same_under_the_switch(self):
        expected = splitmix64_shuffled(selected_names(self.FILTERS), 7)
        by_variable = run_unstable(["--test-threads", "1"] + self.FILTERS, {"KIV_TEST_SHUFFLE_SEED": "7"})
        self.assertEqual(result_names(by_variable.out), expected)
        drawn = run_unstable(["--test-threads", "1"] + self.FILTERS, {"KIV_TEST_SHUFFLE": "1"})
        seed = int(re.search(r"\(shuffle seed: (\d+)\)", drawn.out).group(1))
        self.assertEqual(result_names(drawn.out), splitmix64_shuffled(selected_names(self.FILTERS), seed))
        plain = run(["--test-threads", "1"] + self.FILTERS, {"KIV_TEST_SHUFFLE": "1", **UNSTABLE})
        self.assertEqual(result_names(plain.out), selected_names(self.FILTERS))
        bad = run_unstable(["pass_plain"], {"KIV_TEST_SHUFFLE_SEED": "x"})
        self.assertEqual(bad.err, "error: the environment variable KIV_TEST_SHUFFLE_SEED is `x`; "
                         "it should be a number\n")

    def test_shuffle_draws_a_seed_and_shows_it(self):
        result = run_unstable(["--shuffle", "--test-threads", "1"] + self.FILTERS)
        seed = int(re.search(r"^running \d+ tests \(shuffle seed: (\d+)\)$", result.out, re.M).group(1))
        self.assertEqual(result_names(result.out), splitmix64_shuffled(selected_names(self.FILTERS), seed))


class FailFast(unittest.TestCase):
    def test_no_case_starts_after_the_first_failure(self):
        for mode, env in MODES.items():
            with self.subTest(mode=mode):
                result = run_unstable(["--fail-fast", "--test-threads", "1"], env)
                self.assertEqual(result_names(result.out), [
                    "crash_abort", "crash_exit_status", "crash_exit_zero", "crash_segfault",
                    "crash_terminate", "expect_fail_any_fails", "expect_fail_but_passes"])
                self.assertIn("\ntest result: FAILED. 1 passed; 1 failed; 5 ignored; 0 measured; "
                              "0 filtered out; 25 not run; finished in ", result.out)
                self.assertEqual(result.status, 101)

    def test_cases_already_running_finish_and_are_reported(self):
        filters = ["fail_check", "fail_message", "pass_"]
        result = run_unstable(["--fail-fast", "--test-threads", "4"] + filters, MODES["process"])
        counts = re.search(r"(\d+) passed; (\d+) failed; 0 ignored; 0 measured; \d+ filtered out; "
                           r"(?:(\d+) not run; )?finished", result.out)
        passed, failed, not_run = (int(count or 0) for count in counts.groups())
        self.assertGreaterEqual(failed, 1)
        self.assertEqual(passed + failed + not_run, len(selected_names(filters)))
        self.assertEqual(len(result_names(result.out)), passed + failed)


class ProcessIsolation(unittest.TestCase):
    PROCESS = MODES["process"]

    def test_a_crash_ends_only_its_own_case(self):
        result = run(["--include-ignored", "crash_", "expect_fail_crash", "pass_plain", "--test-threads", "8"],
                     self.PROCESS)
        self.assertEqual(result.status, 101)
        blocks = driver.stdout_blocks(result.out)
        ending = r"note: the case's process (was killed by signal \d+ \(.+\)|exited with status \d+ " \
                 r"before the case finished)\n$"
        for name in ("crash_abort", "crash_segfault", "crash_terminate"):
            self.assertRegex(blocks[name], ending)
        self.assertTrue(blocks["crash_exit_status"].endswith(
            "note: the case's process exited with status 3 before the case finished\n"))
        self.assertTrue(blocks["crash_exit_zero"].endswith(
            "note: the case's process exited with status 0 before the case finished\n"))
        self.assertTrue(blocks["crash_segfault"].startswith("about to crash\n"))
        self.assertIn("test pass_plain ... ok\n", result.out)
        self.assertIn("\ntest result: FAILED. 1 passed; 6 failed; 0 ignored; 0 measured; 25 filtered out; ",
                      result.out)

    def test_a_crash_never_meets_an_expected_failure(self):
        # Not even one that expects the crash's very words.
        result = run(["--include-ignored", "expect_fail_crash"], self.PROCESS)
        self.assertEqual(result.status, 101)
        self.assertIn("test expect_fail_crash_aborts ... FAILED\n", result.out)
        self.assertRegex(driver.stdout_blocks(result.out)["expect_fail_crash_aborts"],
                         r"note: the case's process (was killed by signal \d+ \(.+\)|exited with status \d+ "
                         r"before the case finished)\n$")

    def test_every_output_channel_is_captured_in_process_mode(self):
        result = run(["--include-ignored", "print_every_channel"], self.PROCESS)
        self.assertEqual(masked(driver.stdout_blocks(result.out)["print_every_channel"]),
                         "1 std::cout\n2 printf\n3 std::cerr\n4 fprintf stderr\n5 write 1\n6 write 2\n"
                         "case 'print_every_channel' failed at tests/harness/selftest_program.cpp:LINE:COL:\n"
                         "shows what was captured\n")
        self.assertEqual(result.err, "")

    def test_thread_mode_captures_only_the_standard_streams(self):
        for env in ({}, {**self.PROCESS, **UNSTABLE}):
            args = ["--include-ignored", "print_every_channel"]
            if env:
                args = Z + ["--force-run-in-process"] + args
            result = run(args, env)
            self.assertEqual(masked(driver.stdout_blocks(result.out)["print_every_channel"]),
                             "1 std::cout\n3 std::cerr\ncase 'print_every_channel' failed at "
                             "tests/harness/selftest_program.cpp:LINE:COL:\nshows what was captured\n")
            # Past the capture, in whatever order stdio's buffer lets them out.
            self.assertIn("2 printf\n", result.out)
            self.assertIn("5 write 1\n", result.out)
            self.assertEqual(result.err, "4 fprintf stderr\n6 write 2\n")

    def test_both_modes_report_the_same(self):
        thread = run(["--test-threads", "1"])
        process = run(["--test-threads", "1"], self.PROCESS)
        self.assertEqual(masked(process.out), masked(thread.out))
        self.assertEqual((process.err, process.status), (thread.err, thread.status))
        parallel = run(["--test-threads", "8"], self.PROCESS)
        self.assertEqual(sorted(masked(parallel.out).splitlines()), sorted(masked(thread.out).splitlines()))

    def test_without_capture_the_case_writes_to_the_console(self):
        result = run(["--no-capture", "print_then_fail"], self.PROCESS)
        self.assertIn("first to stdout\n", result.out)
        self.assertEqual(masked(result.err), "then to stderr\ncase 'print_then_fail' failed at "
                         "tests/harness/selftest_program.cpp:LINE:COL:\nvalues differ\n  actual: 4\nexpected: 5\n")

    def test_each_child_is_named_after_its_case(self):
        self.assertEqual(run(["thread_name"], self.PROCESS).status, 0)

    def test_isolation_variable_takes_thread_process_or_case(self):
        for mode in ("thread", "process", "case"):
            self.assertEqual(run(["pass_plain"], {"KIV_TEST_ISOLATION": mode}).status, 0)
        result = run(["pass_plain"], {"KIV_TEST_ISOLATION": "fork"})
        self.assertEqual(result.err, "error: the environment variable KIV_TEST_ISOLATION is `fork`; "
                         "it should be `thread`, `process` or `case`\n")
        self.assertEqual(result.status, 101)

    def test_excluding_expected_failures(self):
        result = run_unstable(["--exclude-expected-failures", "expect_fail_", "--list"])
        self.assertEqual(result.out, "0 tests, 0 benchmarks\n")


if __name__ == "__main__":
    driver.main()
