"""Listeners end to end, on the listener program (first argument): what a
recording listener is told, in the reporting process, matches the JUnit
report of the same run (read by an XML parser) case by case, in thread,
process and case mode, with crashed, timed-out and interrupted (a real
SIGTERM) cases; what a listener prints follows the report's line; a
listener that throws fails the run with its text and loses no report."""

import json
import os
import re
import signal
import sys
import tempfile
import time
import unittest
import xml.etree.ElementTree as ElementTree

import selftest_driver as driver
from selftest_driver import UNSTABLE, Z

PROGRAM = None
MODES = {"thread": {}, "process": {"KIV_TEST_ISOLATION": "process"},
         "case": {"KIV_TEST_ISOLATION": "case"}}
PROCESS_MODES = ("process", "case")
# The cases that neither crash nor hang, and what each of them is told.
QUIET_CASES = {"passes": "passed", "fails": "failed", "skips": "ignored", "ignored": "ignored",
               "returns_failure": "failed", "fails_as_expected": "passed",
               "misses_expected_failure": "failed"}
ALL_CASES = 9
THROWN = 'std::runtime_error: "listener \\"broke\\" in %s"'


class Recorded:
    """A run of the program with a recording listener: its status, output,
    process id, the events told and the JUnit report."""

    def __init__(self, process, run, directory):
        self.pid = process.pid
        self.status = run.status
        self.out = run.out
        self.err = run.err
        with open(os.path.join(directory, "events.jsonl")) as log:
            self.events = [json.loads(line) for line in log]
        self.suite = ElementTree.parse(os.path.join(directory, "report.xml")).getroot().find(
            "testsuite")
        self.context = "stdout:\n%s\nstderr:\n%s\nevents:\n%s" % (
            run.out, run.err, "\n".join(map(str, self.events)))


def environment(mode, directory, env=None):
    return {**MODES[mode], **(env or {}), "KIV_LISTENER_LOG": os.path.join(directory, "events.jsonl"),
            "XML_OUTPUT_FILE": os.path.join(directory, "report.xml")}


def record(mode, names, directory, env=None, args=()):
    process = driver.start(list(args) + ["--exact"] + names, environment(mode, directory, env),
                           program=PROGRAM, name="listener")
    return Recorded(process, driver.finished(process), directory)


def read_if_there(path):
    if not os.path.exists(path):
        return ""
    with open(path) as text:
        return text.read()


def junit_case(element):
    """A JUnit testcase as (name, outcome, message, text, time)."""
    for kind in ("failure", "error", "skipped"):
        child = element.find(kind)
        if child is not None:
            return element.get("name"), kind, child.get("message"), child.text or "", float(
                element.get("time"))
    return element.get("name"), "passed", None, "", float(element.get("time"))


class ListenerTest(unittest.TestCase):
    def check_against_junit(self, recorded):
        """Every event in the reporting process, in order, and each case as
        the JUnit report has it."""
        events, context = recorded.events, recorded.context
        self.assertEqual({event.pop("pid") for event in events}, {recorded.pid}, context)
        self.assertEqual(events[0]["event"], "run_started", context)
        self.assertEqual(events[-1]["event"], "run_ended", context)
        self.assertEqual([e["event"] for e in events[1:-1]].count("run_started"), 0, context)
        started, ended = [], []
        for event in events[1:-1]:
            if event["event"] == "case_started":
                self.assertNotIn(event["name"], started, context)
                started.append(event["name"])
            else:
                self.assertEqual(event["event"], "case_ended", context)
                self.assertIn(event["name"], started, context)
                self.assertNotIn(event["name"], [e["name"] for e in ended], context)
                ended.append(event)
        self.assertEqual(sorted(started), sorted(e["name"] for e in ended), context)
        end = events[-1]
        cases = [junit_case(element) for element in recorded.suite.findall("testcase")]
        self.assertEqual(events[0]["selected"], int(recorded.suite.get("tests")), context)
        # The finished cases in the report's order, then the ones that did not run.
        self.assertEqual([case[0] for case in cases],
                         [e["name"] for e in ended] + end["not_run_names"], context)
        for event, (name, outcome, message, text, seconds) in zip(ended, cases):
            with self.subTest(case=name):
                verdict = event["verdict"]
                if verdict == "passed":
                    self.assertEqual(outcome, "passed", context)
                    self.assertEqual(event["failures"], [], context)
                elif verdict == "ignored":
                    self.assertEqual((outcome, message), ("skipped", event["reason"]), context)
                    self.assertEqual(event["failures"], [], context)
                else:
                    self.assertEqual(verdict, "failed", context)
                    # CaseEnding: 0 by its body, 1 crashed, 3 timed out.
                    expected_ending = {"crashes": 1, "hangs": 3}.get(name, 0)
                    if not event["interrupted"]:
                        self.assertEqual(event["ending"], expected_ending, context)
                    self.assertEqual(outcome, "error" if event["interrupted"] or event["ending"]
                                     else "failure", context)
                    self.assertEqual(message, "\n".join(m for _, m in event["failures"]), context)
                    self.assertEqual(text, event["output"], context)
                    # Each located failure where the report says a check failed.
                    self.assertEqual([where for where, _ in event["failures"] if where],
                                     re.findall(r"^case '%s' failed at (\S+):$" % name, text, re.M),
                                     context)
                if event["time_ns"] is None:
                    self.assertEqual(seconds, 0.0, context)
                else:
                    self.assertAlmostEqual(seconds, event["time_ns"] / 1e9, delta=0.0006, msg=context)
        for name, outcome, message, _, _ in cases[len(ended):]:
            self.assertEqual(outcome, "skipped", context)
            self.assertTrue(message.startswith("not run: "), context)
        verdicts = [e["verdict"] for e in ended]
        self.assertEqual((end["passed"], end["failed"], end["ignored"], end["not_run"]),
                         (verdicts.count("passed"), verdicts.count("failed"), verdicts.count("ignored"),
                          len(end["not_run_names"])), context)
        self.assertEqual(end["failed"],
                         int(recorded.suite.get("failures")) +
                         sum(1 for case in cases if case[1] == "error"), context)
        self.assertEqual(end["ignored"] + end["not_run"], int(recorded.suite.get("skipped")), context)
        return {e["name"]: e for e in ended}, end

    def test_every_case_is_told_as_the_junit_report_has_it_in_every_mode(self):
        for mode in MODES:
            verdicts = {**QUIET_CASES,
                        **({"crashes": "failed", "hangs": "failed"} if mode in PROCESS_MODES else {})}
            names = list(verdicts)
            env = {"KIV_TEST_TIMEOUT": "0.5"} if mode in PROCESS_MODES else {}
            with self.subTest(mode=mode), tempfile.TemporaryDirectory() as directory:
                recorded = record(mode, names, directory, env)
                self.assertEqual(recorded.status, 101, recorded.context)
                ended, end = self.check_against_junit(recorded)
                context = recorded.context
                self.assertEqual({name: e["verdict"] for name, e in ended.items()}, verdicts, context)
                fails = ended["fails"]["failures"]
                self.assertEqual([m for _, m in fails],
                                 ["values differ\n  actual: 2\nexpected: 3", 'a "quoted"\nsecond line',
                                  'values differ\n  actual: "stop"\nexpected: "here"'], context)
                for where, _ in fails:
                    self.assertRegex(where, r"listener_program\.cpp:\d+:\d+$", context)
                self.assertEqual(ended["ignored"]["reason"], "left for later", context)
                self.assertIsNone(ended["ignored"]["time_ns"], context)
                self.assertEqual(ended["skips"]["reason"], "no <device> here", context)
                self.assertEqual(ended["passes"]["output"], "passes prints\n", context)
                if mode in PROCESS_MODES:
                    self.assertEqual(ended["crashes"]["failures"],
                                     [["", "the case's process was killed by signal 6 "
                                           "(Aborted)"]], context)
                    self.assertEqual(ended["hangs"]["failures"], [["", "timed out after 0.5 s"]],
                                     context)
                    self.assertTrue(ended["hangs"]["output"].startswith("hangs prints\n"), context)
                self.assertEqual(ended["misses_expected_failure"]["failures"],
                                 [["", "the case passed, but it was expected to fail"]], context)
                self.assertEqual(ended["fails_as_expected"]["failures"], [], context)
                self.assertEqual(end["filtered_out"], ALL_CASES - len(names), context)

    def test_an_interrupted_run_tells_the_interrupted_case_and_those_not_run(self):
        for mode in MODES:
            with self.subTest(mode=mode), tempfile.TemporaryDirectory() as directory:
                log = os.path.join(directory, "events.jsonl")
                process = driver.start(["--test-threads", "1", "--exact", "fails", "hangs", "passes"],
                                       environment(mode, directory), program=PROGRAM, name="listener")
                deadline = time.monotonic() + 30
                while '"case_started","name":"hangs"' not in read_if_there(log):
                    self.assertLess(time.monotonic(), deadline)
                    time.sleep(0.01)
                time.sleep(0.2)
                process.send_signal(signal.SIGTERM)
                recorded = Recorded(process, driver.finished(process, timeout=30), directory)
                self.assertEqual(recorded.status, -signal.SIGTERM, recorded.context)
                ended, end = self.check_against_junit(recorded)
                context = recorded.context
                self.assertEqual(sorted(ended), ["fails", "hangs"], context)
                self.assertTrue(ended["hangs"]["interrupted"], context)
                [[where, message]] = ended["hangs"]["failures"]
                self.assertEqual(where, "", context)
                self.assertIn("when the run was interrupted by signal %d" % signal.SIGTERM, message,
                              context)
                self.assertEqual(end["not_run_names"], ["passes"], context)
                self.assertIn("interrupted by signal %d" % signal.SIGTERM, end["interruption"],
                              context)

    def test_what_a_listener_prints_follows_the_report_where_the_program_output_goes(self):
        for mode in ("thread", "process"):
            with self.subTest(mode=mode, format="pretty"), tempfile.TemporaryDirectory() as directory:
                recorded = record(mode, ["passes", "skips"], directory, {"KIV_LISTENER_PRINT": "1"})
                self.assertEqual(recorded.status, 0, recorded.context)
                self.assertIn("test passes ... ok\nlistener: passes ended\n"
                              "test skips ... ignored, no <device> here\nlistener: skips ended\n",
                              recorded.out, recorded.context)
            # A document on standard output keeps it to itself: the
            # listener's lines go where the cases' output goes.
            with self.subTest(mode=mode, format="junit"), tempfile.TemporaryDirectory() as directory:
                recorded = record(mode, ["passes", "skips"], directory,
                                  {**UNSTABLE, "KIV_LISTENER_PRINT": "1"}, Z + ["--format", "junit"])
                self.assertEqual(recorded.status, 0, recorded.context)
                document = ElementTree.fromstring(recorded.out)
                self.assertEqual(len(document.find("testsuite").findall("testcase")), 2)
                self.assertIn("listener: passes ended\n", recorded.err, recorded.context)
                self.assertIn("listener: skips ended\n", recorded.err, recorded.context)

    def test_a_listener_that_throws_fails_the_run_and_every_report_is_written(self):
        for mode in ("thread", "process"):
            for event in ("run_started", "case_started", "case_ended", "run_ended"):
                with self.subTest(mode=mode, event=event), \
                        tempfile.TemporaryDirectory() as directory:
                    # The thrower is registered before the recorder, which
                    # is still told everything.
                    recorded = record(mode, ["passes", "fails", "skips"], directory,
                                      {"KIV_LISTENER_THROW": event})
                    context = recorded.context
                    self.assertEqual(recorded.status, 101, context)
                    of_case = " of case 'fails'" if event.startswith("case_") else ""
                    error = "listener 1 threw from %s%s: %s; it was told nothing more" % (
                        event, of_case, THROWN % event)
                    self.assertEqual(recorded.err.count("error: " + error + "\n"), 1, context)
                    ended, _ = self.check_against_junit(recorded)
                    self.assertEqual(sorted(ended), ["fails", "passes", "skips"], context)
                    self.assertEqual(recorded.suite.find("system-err").text, "error: " + error,
                                     context)
                    self.assertIn("\ntest result: FAILED. 1 passed; 1 failed; 1 ignored;",
                                  recorded.out, context)

    def test_a_listener_that_throws_fails_a_run_whose_cases_all_passed(self):
        with tempfile.TemporaryDirectory() as directory:
            recorded = record("thread", ["passes"], directory, {"KIV_LISTENER_THROW": "run_started"})
            self.assertEqual(recorded.status, 101, recorded.context)
            self.assertIn("\ntest result: FAILED. 1 passed; 0 failed;", recorded.out, recorded.context)
            self.assertEqual(recorded.suite.get("errors"), "1", recorded.context)
        with tempfile.TemporaryDirectory() as directory:
            recorded = record("process", ["passes"], directory,
                              {**UNSTABLE, "KIV_LISTENER_THROW": "run_ended"}, Z + ["--format", "json"])
            self.assertEqual(recorded.status, 101, recorded.context)
            final = json.loads(recorded.out.splitlines()[-1])
            self.assertEqual((final["event"], final["passed"], final["failed"]), ("failed", 1, 0),
                             recorded.context)
            self.assertEqual(final["message"], "listener 1 threw from run_ended: %s; it was told "
                             "nothing more" % (THROWN % "run_ended"), recorded.context)


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    driver.PROGRAM = PROGRAM
    unittest.main()
