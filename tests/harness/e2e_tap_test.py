"""The tap format end to end, read by Perl's TAP::Parser and run by prove:
the plan, passes, failures, ignored cases as skips, a crash and an
interrupt, in every isolation mode. Runs the self-test program (first
argument), the fault program (second) and the names program (third)."""

import json
import os
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import time
import unittest

import selftest_driver as driver
from selftest_driver import UNSTABLE, Z

FAULTS = None
NAMES = None
CONSUMER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "tap_consumer.pl")
ALL_MODES = {"thread": {}, "process": {"KIV_TEST_ISOLATION": "process"},
             "case": {"KIV_TEST_ISOLATION": "case"}}
TAP = Z + ["--format", "tap"]


def parsed(stream):
    """What TAP::Parser reads in `stream`."""
    result = subprocess.run(["perl", CONSUMER], input=stream.encode(), capture_output=True, check=True)
    return json.loads(result.stdout)


def points(reading):
    """(description, ok, skip explanation or None) of each test point, in
    order, numbered 1 to N."""
    numbers = [point["number"] for point in reading["points"]]
    assert numbers == list(range(1, len(numbers) + 1)), numbers
    return [(point["description"].removeprefix("- "), point["ok"],
             point["explanation"] if point["skip"] else None) for point in reading["points"]]


def run_faults(args, env):
    return driver.run(TAP + args, {**UNSTABLE, **env}, program=FAULTS, name="faults")


class Consumer(unittest.TestCase):
    def assert_well_formed(self, reading, planned):
        self.assertEqual((reading["version"], reading["tests_planned"], reading["parse_errors"]),
                         (13, planned, []))

    def test_passes_and_ignored_cases_satisfy_the_consumer(self):
        result = driver.run_unstable(["--format", "tap", "--exact", "pass_plain", "pass_prints",
                                      "ignored_plain", "ignored_with_reason"])
        reading = parsed(result.out)
        self.assert_well_formed(reading, 4)
        self.assertEqual(sorted(points(reading)), [
            ("ignored_plain", True, ""), ("ignored_with_reason", True, "needs a network"),
            ("pass_plain", True, None), ("pass_prints", True, None)])
        self.assertFalse(reading["has_problems"])
        self.assertEqual((result.status, result.err), (0, ""))

    def test_a_failure_is_a_failed_point_with_its_report_as_comments(self):
        result = driver.run_unstable(["--format", "tap", "--exact", "print_then_fail", "pass_plain",
                                      "--test-threads", "1"])
        reading = parsed(result.out)
        self.assert_well_formed(reading, 2)
        self.assertEqual(points(reading), [("pass_plain", True, None), ("print_then_fail", False, None)])
        # The column of the failed check depends on the compiler.
        self.assertEqual(reading["comments"][:2], ["first to stdout", "then to stderr"])
        self.assertRegex(reading["comments"][2],
                         r"^case 'print_then_fail' failed at tests/harness/selftest_program\.cpp:165:\d+:$")
        self.assertIsNone(reading["bailout"])
        self.assertEqual(result.status, 101)

    def test_a_crash_fails_its_case_in_every_mode_and_ends_a_thread_run(self):
        for mode, env in ALL_MODES.items():
            with self.subTest(mode=mode):
                result = run_faults(["--include-ignored", "--exact", "before_crash_1", "before_crash_fails",
                                     "crash_abort", "--test-threads", "1"], env)
                reading = parsed(result.out)
                self.assert_well_formed(reading, 3)
                self.assertEqual(points(reading), [("before_crash_1", True, None),
                                                   ("before_crash_fails", False, None),
                                                   ("crash_abort", False, None)])
                self.assertIn("note: the case", "\n".join(reading["comments"]))
                self.assertTrue(reading["has_problems"])
                if mode == "thread":
                    # The crash ends the test process: the stream says so last.
                    self.assertRegex(reading["bailout"], r"^the case `crash_abort` received signal 6 ")
                    self.assertEqual(result.status, -signal.SIGABRT)
                else:
                    self.assertIsNone(reading["bailout"])
                    self.assertEqual(result.status, 101)

    def test_an_interrupt_fails_the_running_case_and_the_unrun_and_bails_out(self):
        for mode, env in ALL_MODES.items():
            with self.subTest(mode=mode), tempfile.TemporaryDirectory() as pids:
                process = driver.start(TAP + ["--include-ignored", "--exact", "before_crash_1", "hang",
                                              "then_counts_its_runs", "--test-threads", "1"],
                                       {**UNSTABLE, **env, "FAULTS_PID_DIR": pids}, FAULTS, "faults")
                deadline = time.monotonic() + 30
                while not os.path.exists(os.path.join(pids, "hang")) and time.monotonic() < deadline:
                    time.sleep(0.02)
                time.sleep(0.1)  # the pid is noted before the case's line
                process.send_signal(signal.SIGTERM)
                result = driver.finished(process, 30)
                reading = parsed(result.out)
                self.assert_well_formed(reading, 3)
                self.assertEqual(points(reading), [("before_crash_1", True, None), ("hang", False, None),
                                                   ("then_counts_its_runs", False, None)])
                self.assertIn("interrupted", reading["comments"])
                self.assertIn("did not run", reading["comments"])
                self.assertEqual(reading["bailout"], "the run was interrupted by signal 15 (Terminated)")
                self.assertEqual(result.status, -signal.SIGTERM)

    def test_names_stay_on_their_line_and_start_no_directive(self):
        result = driver.run(TAP + ["--test-threads", "1"], UNSTABLE, program=NAMES, name="names")
        reading = parsed(result.out)
        self.assert_well_formed(reading, 6)
        self.assertEqual([point["skip"] for point in reading["points"]], [False] * 6)
        self.assertEqual(len(result.out.splitlines()),
                         2 + len(reading["points"]) + len(reading["comments"]))


@unittest.skipUnless(shutil.which("prove"), "prove is not installed")
class Prove(unittest.TestCase):
    """prove runs the program through a script that sets its mode."""

    def prove(self, program, args, env):
        with tempfile.TemporaryDirectory() as folder:
            script = os.path.join(folder, "suite.sh")
            with open(script, "w") as file:
                file.write("#!/bin/sh\nexec %s %s\n" % (program, " ".join(TAP + args)))
            os.chmod(script, stat.S_IRWXU)
            return subprocess.run(["prove", "--exec", "", script], capture_output=True, text=True,
                                  env=driver.clean_environment({**UNSTABLE, **env}))

    def test_prove_passes_a_passing_run_and_fails_a_crash_in_every_mode(self):
        for mode, env in ALL_MODES.items():
            with self.subTest(mode=mode):
                passing = self.prove(FAULTS, ["before_crash_1", "before_crash_2"], env)
                self.assertEqual(passing.returncode, 0, passing.stdout + passing.stderr)
                self.assertIn("All tests successful.", passing.stdout)
                crashing = self.prove(FAULTS, ["--include-ignored", "--exact", "before_crash_1",
                                               "crash_abort", "--test-threads", "1"], env)
                self.assertIn("Failed test:  2", crashing.stdout)
                if mode == "thread":
                    # The crash ended the run: prove stops at the bail out.
                    self.assertEqual(crashing.returncode, 255)
                    self.assertIn("FAILED--Further testing stopped: the case `crash_abort` received signal 6",
                                  crashing.stderr)
                else:
                    self.assertEqual(crashing.returncode, 1)
                    self.assertIn("Result: FAIL", crashing.stdout)


if __name__ == "__main__":
    driver.PROGRAM = os.path.abspath(sys.argv.pop(1))
    FAULTS = os.path.abspath(sys.argv.pop(1))
    NAMES = os.path.abspath(sys.argv.pop(1))
    unittest.main()
