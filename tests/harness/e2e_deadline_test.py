"""Deadlines end to end, on the deadline program (first argument): a case's
own deadline, shorter or longer than the run's (KIV_TEST_TIMEOUT), on a
test, a table row, typed cases and a case added at run time, kills the
case in the process modes and the run goes on; in thread mode a deadline
ends the run, its case timed out, the other running case interrupted and
the case not started not run, every report written; KIV_TEST_SLOW moves the
long-running line; bad deadlines stop the run before any case. Each JUnit
report is validated by xmllint against the schema beside this file. The
hanging cases sleep for 60 s and the deadlines are 0.5 s to 2 s, so a
deadline missed shows as a run of a minute, and a loaded machine still
meets those that are kept."""

import json
import os
import subprocess
import tempfile
import time
import unittest
import xml.etree.ElementTree as ElementTree

import selftest_driver as driver
from selftest_driver import UNSTABLE, Z

SCHEMA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "junit_report.xsd")
PROCESS_MODES = ("process", "case")
HANGING_OWN = ["own::shorter", "rows::hangs", "typed<int>", "added::hangs"]
STOPPED = "; a case on a thread cannot be stopped, so the run ends here"
ENDED = "the case `thread::a_times_out` timed out after 2 s, which ended the run"


def run(cases, env, args=()):
    """Runs exactly `cases` with `env`; gives the run, how long it took
    and its XML_OUTPUT_FILE document."""
    with tempfile.TemporaryDirectory() as directory:
        path = os.path.join(directory, "report.xml")
        started = time.monotonic()
        result = driver.run(list(args) + ["--exact"] + cases, {**env, "XML_OUTPUT_FILE": path},
                            name="deadline", timeout=120)
        took = time.monotonic() - started
        with open(path, encoding="utf-8") as report:
            return result, took, report.read()


class DeadlineTest(unittest.TestCase):
    def check_junit(self, document, expected):
        """`expected`: per case, its element and that element's type."""
        checked = subprocess.run(["xmllint", "--noout", "--schema", SCHEMA, "-"],
                                 input=document.encode(), capture_output=True)
        self.assertEqual(checked.returncode, 0, checked.stderr.decode() + document)
        found = {}
        for case in ElementTree.fromstring(document).iter("testcase"):
            children = [child for child in case if child.tag != "system-out"]
            found[driver.junit_case_name({"name": "deadline"}, case)] = \
                [(child.tag, child.get("type"), child.get("message")) for child in children]
        self.assertEqual(found, expected, document)

    def test_a_case_deadline_of_its_own_wins_over_the_run_deadline_in_the_process_modes(self):
        killed = (0.5, "error", "timeout")
        # (KIV_TEST_TIMEOUT, cases, each case's deadline or None for a pass)
        runs = [
            (None, HANGING_OWN, {name: killed for name in HANGING_OWN}),
            ("30", HANGING_OWN, {name: killed for name in HANGING_OWN}),
            ("0.5", ["own::longer", "run_deadline"], {"own::longer": None, "run_deadline": killed}),
        ]
        for mode in PROCESS_MODES:
            for timeout, cases, expected in runs:
                with self.subTest(mode=mode, timeout=timeout, cases=cases):
                    env = {"KIV_TEST_ISOLATION": mode}
                    if timeout is not None:
                        env["KIV_TEST_TIMEOUT"] = timeout
                    result, took, document = run(cases, env, ["--test-threads", "4"])
                    self.assertLess(took, 20)
                    failed = [name for name in cases if expected[name]]
                    self.assertEqual(result.status, 101 if failed else 0, result.out + result.err)
                    blocks = driver.stdout_blocks(result.out)
                    for name in cases:
                        if expected[name] is None:
                            self.assertIn("test %s ... ok\n" % name, result.out)
                        else:
                            self.assertIn("test %s ... FAILED\n" % name, result.out)
                            self.assertTrue(blocks[name].endswith("note: timed out after 0.5 s\n"),
                                            blocks[name])
                    self.assertIn("%d passed; %d failed;" % (len(cases) - len(failed), len(failed)),
                                  result.out)
                    self.check_junit(document, {
                        name: [("error", "timeout", "timed out after 0.5 s")] if expected[name] else []
                        for name in cases})

    def test_a_case_deadline_reaches_json_in_the_process_modes(self):
        for mode in PROCESS_MODES:
            with self.subTest(mode=mode):
                result, _, _ = run(["own::shorter", "own::longer"],
                                   {**UNSTABLE, "KIV_TEST_ISOLATION": mode, "KIV_TEST_TIMEOUT": "0.5"},
                                   Z + ["--format", "json", "--test-threads", "2"])
                ended = {event["name"]: (event["event"], event.get("message"))
                         for event in map(json.loads, result.out.splitlines())
                         if event["type"] == "test" and event["event"] != "started"}
                self.assertEqual(ended, {"own::shorter": ("failed", "timed out after 0.5 s"),
                                         "own::longer": ("ok", None)})

    def test_in_thread_mode_a_deadline_ends_the_run_with_every_report(self):
        cases = ["thread::a_times_out", "thread::b_runs", "thread::c_waits"]
        result, took, document = run(cases, {}, ["--test-threads", "2"])
        self.assertLess(took, 20)
        self.assertEqual(result.status, 101)
        self.assertIn("test thread::a_times_out ... FAILED\n", result.out)
        self.assertIn("test thread::b_runs ... FAILED\n", result.out)
        self.assertNotIn("thread::c_waits ...", result.out)
        blocks = driver.stdout_blocks(result.out)
        self.assertEqual(blocks["thread::a_times_out"], "note: timed out after 2 s" + STOPPED + "\n")
        self.assertRegex(blocks["thread::b_runs"],
                         r"^note: the case was running for \d+\.\d s when " + ENDED + "$")
        self.assertIn("0 passed; 2 failed; 0 ignored; 0 measured; 8 filtered out; 1 not run;", result.out)
        self.assertTrue(result.err.endswith(
            "error: " + ENDED + " while `thread::b_runs` was running; run with "
            "KIV_TEST_ISOLATION=process to have a timeout stop only its own case\n"), result.err)
        interrupted = [child.get("message") for case in ElementTree.fromstring(document).iter("testcase")
                       if case.get("name") == "b_runs" for child in case if child.tag == "error"]
        self.check_junit(document, {
            "thread::a_times_out": [("error", "timeout", "timed out after 2 s" + STOPPED)],
            "thread::b_runs": [("error", "interrupted", interrupted[0])],
            "thread::c_waits": [("skipped", None, "not run: " + ENDED)],
        })

    def test_in_thread_mode_the_reports_on_standard_output_are_written_too(self):
        cases = ["thread::a_times_out", "thread::b_runs", "thread::c_waits"]
        json_run, _, _ = run(cases, UNSTABLE, Z + ["--format", "json", "--test-threads", "2"])
        events = [json.loads(line) for line in json_run.out.splitlines()]
        self.assertEqual([(e["name"], e["event"]) for e in events if e["type"] == "test"],
                         [("thread::a_times_out", "started"), ("thread::b_runs", "started"),
                          ("thread::a_times_out", "failed"), ("thread::b_runs", "failed")])
        self.assertEqual((events[-1]["event"], events[-1]["not_run"], events[-1]["message"]),
                         ("failed", 1, ENDED))
        self.assertEqual(json_run.status, 101)
        junit_run, _, document = run(cases, UNSTABLE, Z + ["--format", "junit", "--test-threads", "2"])
        self.assertEqual(junit_run.status, 101)
        self.assertEqual(junit_run.out, document)
        self.check_junit(junit_run.out, {
            name: [(child.tag, child.get("type"), child.get("message")) for child in case
                   if child.tag != "system-out"]
            for case in ElementTree.fromstring(document).iter("testcase")
            for name in [driver.junit_case_name({"name": "deadline"}, case)]})

    def test_the_run_deadline_ends_a_thread_mode_run_too(self):
        # One thread: the case runs on the run's own thread, which another watches.
        expected = "note: timed out after 1 s" + STOPPED
        for args, env in (([], {}),
                          (Z + ["--force-run-in-process"], {**UNSTABLE, "KIV_TEST_ISOLATION": "case"})):
            with self.subTest(args=args):
                result, took, document = run(["thread::b_runs", "thread::c_waits"],
                                             {**env, "KIV_TEST_TIMEOUT": "1"},
                                             args + ["--test-threads", "1"])
                self.assertLess(took, 20)
                self.assertEqual(result.status, 101)
                self.assertEqual(driver.stdout_blocks(result.out)["thread::b_runs"], expected + "\n")
                self.assertIn("0 passed; 1 failed; 0 ignored; 0 measured; 9 filtered out; 1 not run;",
                              result.out)
                ended = "the case `thread::b_runs` timed out after 1 s, which ended the run"
                self.check_junit(document, {
                    "thread::b_runs": [("error", "timeout", expected[len("note: "):])],
                    "thread::c_waits": [("skipped", None, "not run: " + ended)]})

    def test_the_long_running_line_comes_at_the_slow_time(self):
        line = "test slow::sleeps has been running for over 1 seconds\n"
        for mode in ("thread", "process"):
            for slow, shown in (("1", True), (None, False)):
                with self.subTest(mode=mode, slow=slow):
                    env = {"KIV_TEST_ISOLATION": mode}
                    if slow:
                        env["KIV_TEST_SLOW"] = slow
                    result, _, _ = run(["slow::sleeps", "slow::quick"], env, ["--test-threads", "2"])
                    self.assertEqual(result.status, 0, result.err)
                    self.assertEqual(result.out.count("has been running"), 1 if shown else 0, result.out)
                    if shown:
                        self.assertIn(line, result.out)
                        self.assertLess(result.out.index(line), result.out.index("test slow::sleeps ... ok"))
        result, _, _ = run(["slow::sleeps", "slow::quick"], {**UNSTABLE, "KIV_TEST_SLOW": "1"},
                           Z + ["--format", "json", "--test-threads", "2"])
        events = [json.loads(line) for line in result.out.splitlines()]
        self.assertIn({"type": "test", "event": "timeout", "name": "slow::sleeps", "seconds": 1}, events)

    def test_bad_deadlines_stop_the_run_before_any_case(self):
        for value, shown in (("0", "0"), ("-1", "-1"), ("0.0004", "0.0004"), ("2e9", "2e+09")):
            with self.subTest(value=value):
                result = driver.run(["own::longer"], {"BAD_TIMEOUT": value}, name="deadline")
                self.assertEqual((result.out, result.status), ("", 101))
                self.assertEqual(result.err, "error: the case `added::bad` has the timeout %s; a timeout "
                                 "is a number of seconds of at least 0.001 and at most 1000000000\n" % shown)
        for value in ("0", "", "-1", "1.5", "x", "1000000001"):
            with self.subTest(slow=value):
                result = driver.run(["own::longer"], {"KIV_TEST_SLOW": value}, name="deadline")
                self.assertEqual((result.out, result.status), ("", 101))
                self.assertEqual(result.err, "error: the environment variable KIV_TEST_SLOW is `%s`; "
                                 "it should be a positive integer\n" % value)


if __name__ == "__main__":
    driver.main()
