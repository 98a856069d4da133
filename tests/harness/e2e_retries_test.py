"""Retries on the retries program (first argument), whose cases count their
tries in files of the directory RETRY_TRIES_DIR names: with --retries a
failed case runs again until it passes or has no tries left, in each
isolation mode; a pass after a failed try is flaky in the pretty line, the
summary, the JSON result event and the JUnit report (validated by xmllint
against the schema beside this file), and the run's status is 0 when
every failure was followed by a pass. Expected failures and skips run
once; each kind of case takes a count of its own; a bad count stops the
run before any case runs."""

import json
import os
import re
import signal
import subprocess
import tempfile
import time
import unittest
import xml.etree.ElementTree as ElementTree

import selftest_driver as driver
from selftest_driver import UNSTABLE, Z

HERE = os.path.dirname(os.path.abspath(__file__))
SCHEMA = os.path.join(HERE, "junit_report.xsd")
MODES = ("thread", "process", "case")
PROCESS_MODES = ("process", "case")

# Each case run alone with --retries 2: the modes it runs in, how many
# times it runs, whether it passes in the end, and the JUnit type of its
# failed tries.
ROWS = [
    ("passes_first", MODES, 1, True, None),
    ("flaky", MODES, 2, True, "failure"),
    ("always_fails", MODES, 3, False, "failure"),
    # A crash ends the run in thread mode.
    ("crashes_then_passes", PROCESS_MODES, 2, True, "crash"),
    ("times_out_then_passes", PROCESS_MODES, 2, True, "timeout"),
]


def run(args, mode, directory, env=None, fmt="pretty"):
    env = {**UNSTABLE, "KIV_TEST_ISOLATION": mode, "RETRY_TRIES_DIR": directory,
           "KIV_TEST_TIMEOUT": "1" if mode != "thread" else "", **(env or {})}
    if mode == "thread":
        del env["KIV_TEST_TIMEOUT"]
    return driver.run(Z + ["--format", fmt, "--test-threads", "1", *args], env,
                      name="retries")


def tries_of(directory):
    """How many times each case ran, by the key of its file."""
    counts = {}
    for key in os.listdir(directory):
        with open(os.path.join(directory, key), encoding="utf-8") as counted:
            counts[key] = int(counted.read())
    return counts


class RetriesTest(unittest.TestCase):
    def check_pretty(self, result, name, tries, passes, context):
        line = re.search(r"^test %s \.\.\. (.*)$" % re.escape(name), result.out, re.M)
        self.assertIsNotNone(line, context)
        if passes and tries > 1:
            self.assertEqual(line.group(1), "ok (flaky: passed on try %d of 3)" % tries, context)
            self.assertIn("; 1 flaky; finished", result.out, context)
        elif passes:
            self.assertEqual(line.group(1), "ok", context)
            self.assertNotIn("flaky", result.out, context)
        else:
            self.assertEqual(line.group(1), "FAILED (failed on every try: 3 of 3)", context)
            # What each try wrote, the last one's under the case's own heading.
            for heading, actual in [(" (try 1)", 1), (" (try 2)", 2), ("", 3)]:
                self.assertRegex(result.out, r"---- %s stdout%s ----\n[^-]*actual: %d\n" % (
                    name, re.escape(heading), actual), context)
            self.assertNotIn(" flaky", result.out, context)

    def check_json(self, result, name, tries, passes, context):
        events = [json.loads(line) for line in result.out.splitlines()]
        ends = [event for event in events
                if event.get("name") == name and event.get("event") != "started"]
        self.assertEqual(len(ends), 1, context)
        end = ends[0]
        self.assertEqual(end["event"], "ok" if passes else "failed", context)
        self.assertEqual((end["tries"], end["tries_allowed"], end["flaky"]),
                         (tries, 3, passes and tries > 1), context)
        self.assertEqual(len(end["failed_tries"]), tries - 1, context)
        self.assertTrue(all(end["failed_tries"]), context)
        self.assertEqual(events[-1].get("flaky"), 1 if passes and tries > 1 else None, context)
        # The case starts once, told with its verdict.
        self.assertEqual([event["event"] for event in events if event.get("name") == name],
                         ["started", end["event"]], context)

    def check_junit(self, result, name, tries, passes, rerun_type, context):
        checked = subprocess.run(["xmllint", "--noout", "--schema", SCHEMA, "-"],
                                 input=result.out.encode(), capture_output=True)
        self.assertEqual(checked.returncode, 0, checked.stderr.decode() + "\n" + context)
        suite = ElementTree.fromstring(result.out).find("testsuite")
        case = suite.find("testcase")
        self.assertEqual(case.get("name"), name, context)
        self.assertEqual(case.get("status"), "flaky" if passes and tries > 1 else None, context)
        reruns = case.findall("rerunFailure")
        self.assertEqual(len(reruns), tries - 1, context)
        for rerun in reruns:
            self.assertEqual(rerun.get("type"), rerun_type, context)
            self.assertTrue(rerun.get("message"), context)
        self.assertEqual(len(case.findall("failure")), 0 if passes else 1, context)
        self.assertEqual(suite.get("failures"), "0" if passes else "1", context)

    def test_each_outcome_in_each_mode_and_format(self):
        for name, modes, tries, passes, rerun_type in ROWS:
            for mode in modes:
                for fmt in ("pretty", "json", "junit"):
                    with self.subTest(case=name, mode=mode, format=fmt), \
                            tempfile.TemporaryDirectory() as directory:
                        result = run(["--retries", "2", "--exact", name], mode, directory,
                                     fmt=fmt)
                        context = "status %d\nstdout:\n%s\nstderr:\n%s" % (
                            result.status, result.out, result.err)
                        self.assertEqual(result.status, 0 if passes else 101, context)
                        self.assertEqual(tries_of(directory), {name: tries}, context)
                        if fmt == "pretty":
                            self.check_pretty(result, name, tries, passes, context)
                        elif fmt == "json":
                            self.check_json(result, name, tries, passes, context)
                        else:
                            self.check_junit(result, name, tries, passes, rerun_type, context)

    def test_without_retries_a_failed_case_runs_once_and_reads_as_before(self):
        for mode in MODES:
            with self.subTest(mode=mode), tempfile.TemporaryDirectory() as directory:
                result = run(["--exact", "flaky"], mode, directory)
                self.assertEqual(result.status, 101, result.out)
                self.assertEqual(tries_of(directory), {"flaky": 1})
                self.assertIn("test flaky ... FAILED\n", result.out)
                self.assertNotIn("every try", result.out)
                self.assertNotIn("(flaky:", result.out)

    def test_the_variable_stands_in_for_the_option_which_wins(self):
        for args, env, tries in [([], {"KIV_TEST_RETRIES": "1"}, 2),
                                 (["--retries", "0"], {"KIV_TEST_RETRIES": "2"}, 1)]:
            with self.subTest(args=args, env=env), tempfile.TemporaryDirectory() as directory:
                run(args + ["--exact", "always_fails"], "thread", directory, env)
                self.assertEqual(tries_of(directory), {"always_fails": tries})

    def test_a_case_of_each_kind_takes_its_own_count(self):
        names = ["own::test", "own::table::row", "own::typed<int>", "own::added"]
        for mode in MODES:
            with self.subTest(mode=mode), tempfile.TemporaryDirectory() as directory:
                result = run(["--exact", *names], mode, directory)
                self.assertEqual(result.status, 0, result.out + result.err)
                for name in names:
                    self.assertIn("test %s ... ok (flaky: passed on try 2 of 2)\n" % name,
                                  result.out)
                self.assertIn("4 passed; 0 failed;", result.out)
                self.assertIn("; 4 flaky;", result.out)
                self.assertEqual(set(tries_of(directory).values()), {2})
            # --retries 0 does not take a case's own count away.
            with self.subTest(mode=mode, retries=0), tempfile.TemporaryDirectory() as directory:
                result = run(["--retries", "0", "--exact", "own::test"], mode, directory)
                self.assertEqual(result.status, 0, result.out + result.err)
                self.assertEqual(tries_of(directory), {"own_test": 2})

    def test_expected_failures_and_skips_run_once(self):
        for mode in MODES:
            with self.subTest(mode=mode), tempfile.TemporaryDirectory() as directory:
                result = run(["--retries", "3", "--exact", "expected_to_fail", "skips"], mode,
                             directory)
                self.assertEqual(result.status, 0, result.out + result.err)
                self.assertEqual(tries_of(directory), {"expected_to_fail": 1, "skips": 1})
                self.assertNotIn("flaky", result.out)

    def test_a_failed_try_does_not_stop_fail_fast(self):
        with tempfile.TemporaryDirectory() as directory:
            result = run(["--retries", "1", "--fail-fast", "--exact", "flaky", "passes_first"],
                         "thread", directory)
            self.assertEqual(result.status, 0, result.out + result.err)
            self.assertEqual(tries_of(directory), {"flaky": 2, "passes_first": 1})

    def test_a_crash_that_ends_a_thread_mode_run_reports_every_kept_try(self):
        with tempfile.TemporaryDirectory() as directory:
            # always_fails runs first; the crash ends the run before its retry.
            result = run(["--retries", "2", "--exact", "always_fails", "crashes_then_passes"],
                         "thread", directory)
            self.assertNotEqual(result.status, 0)
            self.assertIn("test always_fails ... FAILED", result.out)
            self.assertIn("0 passed; 2 failed;", result.out)

    def test_a_signal_reports_the_case_waiting_for_its_retry_and_the_running_one(self):
        for mode in MODES:
            with self.subTest(mode=mode), tempfile.TemporaryDirectory() as directory, \
                    tempfile.TemporaryDirectory() as elsewhere:
                running = os.path.join(elsewhere, "running")
                env = {**UNSTABLE, "KIV_TEST_ISOLATION": mode, "RETRY_TRIES_DIR": directory,
                       "RETRY_RUNNING_FILE": running}
                # always_fails fails its first try, then the signal comes
                # while the other case runs.
                process = driver.start(Z + ["--format", "junit", "--test-threads", "1",
                                            "--retries", "2", "--exact", "always_fails",
                                            "waits_for_a_signal"], env, name="retries")
                deadline = time.monotonic() + 30
                while not os.path.exists(running) and time.monotonic() < deadline:
                    time.sleep(0.02)
                process.send_signal(signal.SIGTERM)
                result = driver.finished(process)
                context = "status %d\nstdout:\n%s\nstderr:\n%s" % (
                    result.status, result.out, result.err)
                self.assertNotEqual(result.status, 0, context)
                self.assertEqual(tries_of(directory),
                                 {"always_fails": 1, "waits_for_a_signal": 1}, context)
                checked = subprocess.run(["xmllint", "--noout", "--schema", SCHEMA, "-"],
                                         input=result.out.encode(), capture_output=True)
                self.assertEqual(checked.returncode, 0, checked.stderr.decode() + context)
                cases = {case.get("name"): case for case in
                         ElementTree.fromstring(result.out).find("testsuite")}
                self.assertEqual(cases["always_fails"].find("failure").get("type"), "failure",
                                 context)
                self.assertEqual(cases["waits_for_a_signal"].find("error").get("type"),
                                 "interrupted", context)

    def test_a_bad_count_stops_the_run_before_any_case(self):
        for args, env, message in [
                (["--retries", "-1"], {}, "--retries"),
                (["--retries", "two"], {}, "--retries"),
                ([], {"KIV_TEST_RETRIES": "-2"}, "KIV_TEST_RETRIES"),
                ([], {"RETRY_NEGATIVE": "1"}, "own::negative")]:
            with self.subTest(args=args, env=env), tempfile.TemporaryDirectory() as directory:
                result = run(args, "thread", directory, env)
                self.assertEqual(result.status, 101, result.out + result.err)
                self.assertIn(message, result.err)
                self.assertEqual(tries_of(directory), {})


if __name__ == "__main__":
    driver.main()
