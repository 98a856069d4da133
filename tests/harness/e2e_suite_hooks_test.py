"""Suite hooks end to end, on the suite hooks program (first argument): how
often each fixture's set_up_suite and tear_down_suite run in each mode, in
which process and in what order, read from the lines the hooks and cases
append to the file named by SUITE_HOOKS_LOG; a failing set-up fails its
fixture's cases with its message, a failing tear-down fails the run naming
its fixture, in the pretty, JSON and JUnit reports (JUnit read by an XML
parser)."""

import collections
import json
import os
import re
import signal
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

import selftest_driver as driver
from selftest_driver import UNSTABLE, Z

PROGRAM = None
SOURCE = "tests/harness/suite_hooks_program.cpp"
# Each mode as the tests run it: the process mode with two workers.
MODES = {"thread": [], "process": ["--test-threads", "2"], "case": []}

# The fixture of each case the counting run selects.
COUNTED = {
    "counts::one": "Counter", "counts::two": "Counter", "counts::three": "Counter",
    "counts::row::first": "Counter", "counts::row::second": "Counter",
    "counts::value::1": "Counter", "counts::value::2": "Counter",
    "dies::in_child": "Counter",
    "counts::typed<int>": "Typed<int>", "counts::typed<char>": "Typed<char>",
    "counts::tear_down_only": "OnlyTearDown",
}
WITHOUT_SET_UP = {"OnlyTearDown"}


def masked(text):
    """Text with the columns of the program's places masked: compilers
    place a check's column differently."""
    return re.sub(r"(suite_hooks_program\.cpp:\d+):\d+:", r"\1:COL:", text)


def run(mode, cases, directory, format_name="pretty"):
    """Runs exactly `cases` in `mode`; gives the run and the log's lines as
    (what, name, pid), in the order they were written."""
    log = os.path.join(directory, "hooks.log")
    env = {**UNSTABLE, "KIV_TEST_ISOLATION": mode, "SUITE_HOOKS_LOG": log,
           "XML_OUTPUT_FILE": os.path.join(directory, "report.xml")}
    result = driver.run(Z + MODES[mode] + ["--format", format_name, "--exact", *cases], env,
                        program=PROGRAM, name="suite_hooks")
    result.out, result.err = masked(result.out), masked(result.err)
    lines = []
    if os.path.exists(log):
        with open(log) as written:
            lines = [tuple(line.split(" ")) for line in written.read().splitlines()]
    return result, lines


def by_process(lines):
    processes = collections.OrderedDict()
    for what, name, pid in lines:
        processes.setdefault(pid, []).append((what, name))
    return processes


def context_of(result, lines):
    return "status %s\nstdout:\n%s\nstderr:\n%s\nlog:\n%s" % (
        result.status, result.out, result.err, "\n".join(" ".join(line) for line in lines))


class SuiteHooksTest(unittest.TestCase):
    def check_each_process(self, lines, context):
        """In every process: each hook at most once; a fixture's set-up before
        its first case there, its tear-down after its last; a tear-down
        wherever a case of its fixture ran, except in a death check's child,
        which never runs one. Gives the processes that ran cases, by pid."""
        ran_cases = {}
        for pid, events in by_process(lines).items():
            whats = [what for what, _ in events]
            counts = collections.Counter(events)
            for (what, name), count in counts.items():
                if what in ("set_up", "tear_down"):
                    self.assertEqual(count, 1, "%s %s in %s\n%s" % (what, name, pid, context))
            cases = [(position, name) for position, (what, name) in enumerate(events)
                     if what == "case"]
            for position, case in cases:
                fixture = COUNTED[case]
                if fixture not in WITHOUT_SET_UP:
                    self.assertIn(("set_up", fixture), events[:position], context)
                if "dying" in whats:
                    continue
                self.assertIn(("tear_down", fixture), events[position:], context)
            if "dying" in whats:
                self.assertNotIn("tear_down", whats, "a death check's child\n" + context)
            elif cases:
                ran_cases[pid] = [case for _, case in cases]
        return ran_cases

    def test_each_hook_runs_once_a_process_that_ran_its_fixture_in_every_mode(self):
        for mode in MODES:
            with self.subTest(mode=mode), tempfile.TemporaryDirectory() as directory:
                result, lines = run(mode, COUNTED, directory)
                context = context_of(result, lines)
                self.assertEqual(result.status, 0, context)
                self.assertIn("test result: ok. 11 passed; 0 failed;", result.out, context)
                ran_cases = self.check_each_process(lines, context)
                # Every case ran once, outside the death check's child.
                self.assertEqual(sorted(sum(ran_cases.values(), [])), sorted(COUNTED), context)
                set_ups = collections.Counter(name for what, name, _ in lines if what == "set_up")
                tear_downs = collections.Counter(
                    name for what, name, _ in lines if what == "tear_down")
                counter_processes = [pid for pid, cases in ran_cases.items()
                                     if any(COUNTED[case] == "Counter" for case in cases)]
                self.assertEqual(tear_downs["Counter"], len(counter_processes), context)
                self.assertEqual(tear_downs["OnlyTearDown"], 1, context)
                self.assertEqual(tear_downs["Typed<int>"], 1, context)
                self.assertEqual(tear_downs["Typed<char>"], 1, context)
                if mode == "thread":
                    self.assertEqual(len(ran_cases), 1, context)
                    # The tear-downs end the run, after every case.
                    whats = [what for what, _, pid in lines if pid in ran_cases]
                    self.assertEqual(whats[-4:], ["tear_down"] * 4, context)
                elif mode == "process":
                    self.assertEqual(len(counter_processes), 2, context)
                else:
                    self.assertEqual(len(ran_cases), len(COUNTED), context)
                    self.assertEqual(tear_downs["Counter"], 8, context)
                # A death check's child that runs the case again sets its
                # fixture up too (a fork is set up already).
                self.assertGreaterEqual(set_ups["Counter"], len(counter_processes), context)
                self.assertLessEqual(set_ups["Counter"], len(counter_processes) + 1, context)

    def test_a_failed_set_up_fails_its_fixtures_cases_with_its_message(self):
        failed_set_up = ("the suite set-up of fixture `hooks::FailingSetUp` failed at %s:66:COL:\n"
                         "check failed: 1 + 1 == 3\n"
                         "the suite set-up of fixture `hooks::FailingSetUp` failed at %s:67:COL:\n"
                         "the database is down" % (SOURCE, SOURCE))
        expected = {
            "broken::a": ("failed", failed_set_up),
            "broken::b": ("failed", failed_set_up),
            # It did not run, so it cannot have failed as it was expected to.
            "broken::expected_to_fail": ("failed", failed_set_up),
            "broken::throwing": ("failed", "the suite set-up of fixture `hooks::ThrowingSetUp` "
                                           "threw std::runtime_error: \"no disk\""),
            "broken::refusing": ("failed", "the suite set-up of fixture `hooks::RefusingSetUp` "
                                           "failed: no licence"),
            "skipped::by_set_up": ("ignored", "no GPU here"),
        }
        for mode in MODES:
            with self.subTest(mode=mode), tempfile.TemporaryDirectory() as directory:
                result, lines = run(mode, expected, directory, "json")
                context = context_of(result, lines)
                self.assertEqual(result.status, 101, context)
                events = [json.loads(line) for line in result.out.splitlines()]
                ended = {event["name"]: (event["event"], event.get("message"))
                         for event in events if event["type"] == "test"
                         and event["event"] != "started"}
                self.assertEqual(ended, expected, context)
                self.assertEqual([what for what, _, _ in lines if what != "set_up"], [], context)
                set_ups = collections.Counter((name, pid) for _, name, pid in lines)
                self.assertEqual(set(set_ups.values()), {1}, context)
                if mode == "thread":
                    self.assertEqual(len(set_ups), 3, context)

    def test_a_failed_tear_down_fails_the_run_naming_its_fixture_in_every_report(self):
        message = ("the suite tear-down of fixture `hooks::FailingTearDown` failed at %s:93:COL:\n"
                   "cannot remove the `scratch` directory" % SOURCE)
        for mode in MODES:
            for format_name in ("pretty", "json"):
                with self.subTest(mode=mode, format=format_name), \
                        tempfile.TemporaryDirectory() as directory:
                    result, lines = run(mode, ["tear_down::fails", "plain::passes"], directory,
                                        format_name)
                    context = context_of(result, lines)
                    self.assertEqual(result.status, 101, context)
                    self.assertIn("error: %s\n" % message, result.err, context)
                    self.assertEqual(
                        [line[:2] for line in lines],
                        [("case", "tear_down::fails"), ("tear_down", "FailingTearDown")], context)
                    if format_name == "pretty":
                        self.assertIn("test tear_down::fails ... ok\n", result.out, context)
                        self.assertIn("test result: FAILED. 2 passed; 0 failed;", result.out,
                                      context)
                    else:
                        summary = json.loads(result.out.splitlines()[-1])
                        self.assertEqual((summary["event"], summary["passed"]), ("failed", 2),
                                         context)
                        self.assertEqual(summary["message"], message, context)
                    suite = ElementTree.parse(os.path.join(directory, "report.xml")).getroot()[0]
                    self.assertEqual((suite.get("failures"), suite.get("errors")), ("0", "1"),
                                     context)
                    self.assertIn(message, masked(suite.find("system-err").text), context)

    def test_a_tear_down_that_ends_its_process_fails_the_run_and_keeps_the_failures_before(self):
        failed = ("error: the suite tear-down of fixture `hooks::FailingTearDown` failed at "
                  "%s:93:COL:\ncannot remove the `scratch` directory\n" % SOURCE)
        for mode in MODES:
            with self.subTest(mode=mode), tempfile.TemporaryDirectory() as directory:
                # Torn down in the reverse order of their first cases: the
                # failing one first, then the one that aborts.
                result, lines = run(mode, ["tear_down::crashes", "tear_down::fails"], directory)
                context = context_of(result, lines)
                self.assertIn(failed, result.err, context)
                if mode == "thread":
                    # As any crash on the run's threads: the run ends with it.
                    self.assertEqual(result.status, -signal.SIGABRT, context)
                    self.assertIn("received signal %d" % signal.SIGABRT, result.err, context)
                else:
                    self.assertEqual(result.status, 101, context)
                    self.assertIn(
                        "error: the suite tear-down of fixture `hooks::CrashingTearDown` did not "
                        "finish: its process was killed by signal %d" % signal.SIGABRT,
                        result.err, context)
                self.assertIn("test result: FAILED. 2 passed; 0 failed;", result.out, context)

    def test_a_fixture_without_hooks_reports_as_it_did(self):
        for mode in MODES:
            with self.subTest(mode=mode), tempfile.TemporaryDirectory() as directory:
                result, lines = run(mode, ["plain::fails", "plain::passes"], directory)
                context = context_of(result, lines)
                self.assertEqual(result.status, 101, context)
                self.assertEqual(lines, [], context)
                self.assertEqual(result.err, "", context)
                self.assertIn("---- plain::fails stdout ----\n"
                              "case 'plain::fails' failed at %s:178:COL:\n"
                              "check failed: plain.value == 8\n" % SOURCE, result.out, context)


if __name__ == "__main__":
    PROGRAM = sys.argv.pop(1)
    unittest.main()
