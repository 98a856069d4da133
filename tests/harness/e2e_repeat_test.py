"""Repeated runs end to end, on the repeat program (first argument), in the
three modes: --repeat N runs the selection N times, each pass reported,
the summary with the totals and the passes that failed; a case that fails
on its second run only (runs counted in the file named by
REPEAT_RUNS_FILE) fails pass 2 alone; --until-fail stops there. Read in the
pretty, JSON, JUnit (a testsuite per pass, validated by xmllint against the
schema beside this file) and TAP (Perl's TAP::Parser) reports; a run of one
pass reads byte for byte as a run without the option; a bad count stops
before any case; the suite hooks run in every pass."""

import json
import os
import re
import subprocess
import sys
import signal
import tempfile
import time
import unittest
import xml.etree.ElementTree as ElementTree

import selftest_driver as driver
from selftest_driver import UNSTABLE, Z

PROGRAM = None
HERE = os.path.dirname(os.path.abspath(__file__))
SCHEMA = os.path.join(HERE, "junit_report.xsd")
TAP_CONSUMER = os.path.join(HERE, "tap_consumer.pl")
# Each mode as the tests run it: the process mode with two workers, but
# where a test asks for one.
MODES = {"thread": ([], {}), "process": (["--test-threads", "2"], {"KIV_TEST_ISOLATION": "process"}),
         "case": ([], {"KIV_TEST_ISOLATION": "case"})}
FLAKY = "flaky::fails_second_run"
SELECTION = ["--exact", "steady::one", FLAKY]


def run(mode, args, directory, env=None):
    """Runs the program in `mode` with `args`; gives the run and the lines of
    the runs file."""
    runs = os.path.join(directory, "runs")
    mode_args, mode_env = MODES[mode]
    if "--test-threads" in args:
        mode_args = []
    result = driver.run(Z + mode_args + args,
                        {**UNSTABLE, **mode_env, "REPEAT_RUNS_FILE": runs, **(env or {})},
                        program=PROGRAM, name="repeat")
    lines = []
    if os.path.exists(runs):
        with open(runs) as written:
            lines = written.read().splitlines()
    return result, lines


def context_of(result, lines=()):
    return "status %s\nstdout:\n%s\nstderr:\n%s\nruns:\n%s" % (
        result.status, result.out, result.err, "\n".join(lines))


def flaky_runs(lines):
    return sum(1 for line in lines if line.startswith(FLAKY + " "))


def unselected(selected):
    """The filtered-out count of a run that selects `selected` cases."""
    listing = driver.run(["--list", "-q"], program=PROGRAM, name="repeat").out
    return len(listing.splitlines()) - selected


def without_times(text):
    return re.sub(r"\d+\.\d+", "T", text)


class RepeatTest(unittest.TestCase):
    def test_passes_of_a_passing_and_of_a_failing_selection(self):
        # (selection, passes, until-fail, passes that start, status, result
        # lines of the flaky case, passed, failed, failed passes)
        rows = [
            (["--exact", "steady::one", "steady::two"], 3, False, 3, 0, [], 6, 0, []),
            (SELECTION, 3, False, 3, 101, ["ok", "FAILED", "ok"], 5, 1, [2]),
            (SELECTION, 3, True, 2, 101, ["ok", "FAILED"], 3, 1, [2]),
            (SELECTION, 5, True, 2, 101, ["ok", "FAILED"], 3, 1, [2]),
        ]
        for mode in MODES:
            for selection, passes, until_fail, started, status, flaky, passed, failed, failed_passes in rows:
                with self.subTest(mode=mode, selection=selection, passes=passes, until_fail=until_fail), \
                        tempfile.TemporaryDirectory() as directory:
                    args = selection + ["--repeat", str(passes)] + (["--until-fail"] if until_fail else [])
                    result, lines = run(mode, args, directory)
                    context = context_of(result, lines)
                    self.assertEqual(result.status, status, context)
                    self.assertEqual(flaky_runs(lines), len(flaky), context)
                    self.assertIn("running 2 tests, %d passes\n" % passes, result.out, context)
                    headings = re.findall(r"^pass (\d+) of %d$" % passes, result.out, re.M)
                    self.assertEqual(headings, [str(n) for n in range(1, started + 1)], context)
                    # Each pass has a result line of each case and its own count.
                    self.assertEqual(len(driver.result_names(result.out)), 2 * started, context)
                    self.assertEqual(re.findall(r"^test %s \.\.\. (\S+)$" % re.escape(FLAKY), result.out, re.M),
                                     flaky, context)
                    for number in range(1, started + 1):
                        word = "FAILED. 1 passed; 1 failed" if number in failed_passes else "ok. 2 passed; 0 failed"
                        self.assertIn("pass %d of %d: %s; 0 ignored; finished in " % (number, passes, word),
                                      result.out, context)
                    ran = "%d passes" % passes if started == passes else "%d of %d passes" % (started, passes)
                    failed_text = "; failed passes: " + ", ".join(map(str, failed_passes)) if failed_passes else ""
                    self.assertIn("test result: %s. %d passed; %d failed; 0 ignored; 0 measured; %d filtered out; "
                                  "%s%s; finished in " % ("FAILED" if failed else "ok", passed, failed,
                                                          unselected(2), ran, failed_text), result.out, context)
                    if failed:
                        self.assertIn("\nfailures:\n    %s (pass 2)\n" % FLAKY, result.out, context)
                        self.assertIn("---- %s (pass 2) stdout ----\n" % FLAKY, result.out, context)

    def test_json_tells_each_pass_and_the_passes_that_failed(self):
        for mode in MODES:
            with self.subTest(mode=mode), tempfile.TemporaryDirectory() as directory:
                result, lines = run(mode, SELECTION + ["--repeat", "3", "--format", "json"], directory)
                context = context_of(result, lines)
                self.assertEqual(result.status, 101, context)
                events = [json.loads(line) for line in result.out.splitlines()]
                passes = [(e["event"], e["pass"]) for e in events if e["type"] == "pass"]
                self.assertEqual(passes, [("started", 1), ("ok", 1), ("started", 2), ("failed", 2),
                                          ("started", 3), ("ok", 3)], context)
                ends = [(e["name"], e["pass"], e["event"]) for e in events
                        if e["type"] == "test" and e["event"] != "started"]
                self.assertEqual(sorted(ends), sorted(
                    [("steady::one", n, "ok") for n in (1, 2, 3)] +
                    [(FLAKY, 1, "ok"), (FLAKY, 2, "failed"), (FLAKY, 3, "ok")]), context)
                end = events[-1]
                self.assertEqual((end["type"], end["event"], end["passed"], end["failed"], end["passes"],
                                  end["passes_started"], end["failed_passes"]),
                                 ("suite", "failed", 5, 1, 3, 3, [2]), context)

    def test_junit_has_a_valid_testsuite_per_pass(self):
        for mode in MODES:
            for until_fail in (False, True):
                with self.subTest(mode=mode, until_fail=until_fail), tempfile.TemporaryDirectory() as directory:
                    path = os.path.join(directory, "report.xml")
                    args = SELECTION + ["--repeat", "3", "--format", "junit"] + \
                        (["--until-fail"] if until_fail else [])
                    result, lines = run(mode, args, directory, {"XML_OUTPUT_FILE": path})
                    context = context_of(result, lines)
                    self.assertEqual(result.status, 101, context)
                    with open(path, encoding="utf-8") as report:
                        copy = report.read()
                    self.assertEqual(copy, result.out, context)
                    checked = subprocess.run(["xmllint", "--noout", "--schema", SCHEMA, "-"],
                                             input=result.out.encode(), capture_output=True)
                    self.assertEqual(checked.returncode, 0, checked.stderr.decode() + context)
                    suites = ElementTree.fromstring(result.out).findall("testsuite")
                    started = 2 if until_fail else 3
                    self.assertEqual([suite.get("name") for suite in suites],
                                     ["repeat (pass %d)" % n for n in range(1, started + 1)], context)
                    for number, suite in enumerate(suites, 1):
                        failing = number == 2
                        self.assertEqual((suite.get("tests"), suite.get("failures"), suite.get("errors"),
                                          suite.get("skipped")),
                                         ("2", "1" if failing else "0", "0", "0"), context)
                        cases = {driver.junit_case_name(suite, case): case for case in suite.findall("testcase")}
                        self.assertEqual(sorted(cases), sorted(["steady::one", FLAKY]), context)
                        self.assertEqual(cases[FLAKY].find("failure") is not None, failing, context)
                        self.assertIsNone(cases["steady::one"].find("failure"), context)

    def test_tap_plans_the_points_of_every_pass(self):
        for mode in MODES:
            for until_fail in (False, True):
                with self.subTest(mode=mode, until_fail=until_fail), tempfile.TemporaryDirectory() as directory:
                    args = SELECTION + ["--repeat", "3", "--format", "tap", "--test-threads", "1"] + \
                        (["--until-fail"] if until_fail else [])
                    result, lines = run(mode, args, directory)
                    context = context_of(result, lines)
                    self.assertEqual(result.status, 101, context)
                    read = subprocess.run(["perl", TAP_CONSUMER], input=result.out.encode(),
                                          capture_output=True, check=True)
                    reading = json.loads(read.stdout)
                    started = 2 if until_fail else 3
                    self.assertEqual((reading["tests_planned"], reading["parse_errors"]),
                                     (2 * started, []), context)
                    oks = [(point["description"].removeprefix("- "), bool(point["ok"]))
                           for point in reading["points"]]
                    expected = []
                    for number in range(1, started + 1):
                        expected += [(FLAKY, number != 2), ("steady::one", True)]
                    self.assertEqual(oks, expected, context)
                    self.assertEqual([c for c in reading["comments"] if c.startswith("pass ")],
                                     ["pass %d of 3" % n for n in range(1, started + 1)], context)

    def test_one_pass_reads_as_a_run_without_the_option(self):
        for mode in MODES:
            for format_name in ("pretty", "terse", "json", "junit", "tap"):
                with self.subTest(mode=mode, format=format_name), tempfile.TemporaryDirectory() as directory:
                    args = SELECTION + ["--format", format_name, "--test-threads", "1"]
                    plain, _ = run(mode, args, directory)
                    os.remove(os.path.join(directory, "runs"))
                    once, _ = run(mode, args + ["--repeat", "1", "--until-fail"], directory)
                    self.assertEqual((once.status, without_times(once.out), once.err),
                                     (plain.status, without_times(plain.out), plain.err),
                                     context_of(once))

    def test_a_bad_count_stops_before_any_case(self):
        for value, message in [("0", "must not be 0"), ("-1", "must be a number > 0"),
                               ("many", "must be a number > 0"), ("", "must be a number > 0")]:
            for mode in MODES:
                with self.subTest(value=value, mode=mode), tempfile.TemporaryDirectory() as directory:
                    result, lines = run(mode, SELECTION + ["--repeat", value], directory)
                    context = context_of(result, lines)
                    self.assertEqual(result.status, 101, context)
                    self.assertEqual((result.out, lines), ("", []), context)
                    self.assertIn("error: argument for --repeat %s" % message, result.err, context)

    def test_fail_fast_ends_the_pass_and_the_passes_after_it(self):
        for mode in MODES:
            with self.subTest(mode=mode), tempfile.TemporaryDirectory() as directory:
                args = ["--exact", FLAKY, "steady::one", "--test-threads", "1", "--repeat", "3",
                        "--fail-fast"]
                result, lines = run(mode, args, directory)
                context = context_of(result, lines)
                self.assertEqual(result.status, 101, context)
                self.assertEqual(flaky_runs(lines), 2, context)
                self.assertIn("pass 2 of 3: FAILED. 0 passed; 1 failed; 0 ignored; 1 not run;", result.out, context)
                self.assertNotIn("pass 3 of 3", result.out, context)
                self.assertIn("2 passed; 1 failed; 0 ignored; 0 measured; %d filtered out; 1 not run; "
                              "2 of 3 passes; failed passes: 2;" % unselected(2), result.out, context)

    def test_listeners_hear_each_pass_and_the_failed_passes(self):
        for mode in MODES:
            for until_fail, started in ((False, 3), (True, 2)):
                with self.subTest(mode=mode, until_fail=until_fail), tempfile.TemporaryDirectory() as directory:
                    args = SELECTION + ["--repeat", "3", "--test-threads", "1"] + \
                        (["--until-fail"] if until_fail else [])
                    result, lines = run(mode, args, directory, {"REPEAT_LISTENER": "1"})
                    context = context_of(result, lines)
                    self.assertEqual(result.status, 101, context)
                    heard = [line for line in lines if line.startswith("heard ")]
                    expected = []
                    for number in range(1, started + 1):
                        expected += ["heard %s %d" % (FLAKY, number), "heard steady::one %d" % number]
                    self.assertEqual(heard, expected + ["heard end %d 2" % started], context)

    def test_a_stop_in_a_pass_ends_its_suite_and_the_run(self):
        for mode in MODES:
            with self.subTest(mode=mode), tempfile.TemporaryDirectory() as directory:
                running = os.path.join(directory, "running")
                mode_args, mode_env = MODES[mode]
                env = {**UNSTABLE, **mode_env, "REPEAT_RUNS_FILE": os.path.join(directory, "runs"),
                       "REPEAT_RUNNING_FILE": running}
                process = driver.start(Z + ["--exact", "steady::one", "waits::on_second_run", "--repeat", "3",
                                            "--format", "junit", "--test-threads", "1"],
                                       env, program=PROGRAM, name="repeat")
                deadline = time.monotonic() + 30
                while not os.path.exists(running) and time.monotonic() < deadline:
                    time.sleep(0.02)
                process.send_signal(signal.SIGTERM)
                result = driver.finished(process)
                context = context_of(result)
                self.assertNotEqual(result.status, 0, context)
                checked = subprocess.run(["xmllint", "--noout", "--schema", SCHEMA, "-"],
                                         input=result.out.encode(), capture_output=True)
                self.assertEqual(checked.returncode, 0, checked.stderr.decode() + context)
                suites = ElementTree.fromstring(result.out).findall("testsuite")
                self.assertEqual([suite.get("name") for suite in suites],
                                 ["repeat (pass 1)", "repeat (pass 2)"], context)
                self.assertEqual([(s.get("tests"), s.get("failures"), s.get("errors")) for s in suites],
                                 [("2", "0", "0"), ("2", "0", "2")], context)
                stopped = {driver.junit_case_name(suites[1], case): case for case in suites[1].findall("testcase")}
                self.assertEqual(stopped["waits::on_second_run"].find("error").get("type"), "interrupted", context)
                self.assertIn("interrupted by signal 15", suites[1].find("system-err").text, context)
                self.assertIsNone(suites[0].find("system-err"), context)

    def test_a_failed_tear_down_fails_its_pass(self):
        for mode in MODES:
            with self.subTest(mode=mode), tempfile.TemporaryDirectory() as directory:
                result, lines = run(mode, ["--exact", "tears_down::case", "--repeat", "3", "--until-fail"],
                                    directory, {"REPEAT_TEAR_DOWN_FAILS": "1"})
                context = context_of(result, lines)
                self.assertEqual(result.status, 101, context)
                self.assertIn("pass 1 of 3: FAILED. 1 passed; 0 failed; 0 ignored; 1 suite tear-down failed;",
                              result.out, context)
                self.assertNotIn("pass 2 of 3", result.out, context)
                self.assertIn("; 1 of 3 passes; failed passes: 1; finished in", result.out, context)
                self.assertIn("error: the suite tear-down of fixture", result.err, context)

    def test_suite_set_up_runs_in_every_pass(self):
        # Thread mode: once a pass in the one process; the process modes:
        # in the fresh process of each pass.
        for mode in MODES:
            with self.subTest(mode=mode), tempfile.TemporaryDirectory() as directory:
                result, lines = run(mode, ["--exact", "hooked::case", "--repeat", "3"], directory)
                context = context_of(result, lines)
                self.assertEqual(result.status, 0, context)
                events = [line.split(" ") for line in lines]
                self.assertEqual([event[0] for event in events],
                                 ["set_up", "case", "tear_down"] * 3, context)
                pids = {event[1] for event in events if event[0] == "set_up"}
                self.assertEqual(len(pids), 1 if mode == "thread" else 3, context)


if __name__ == "__main__":
    PROGRAM = sys.argv.pop(1)
    unittest.main()
