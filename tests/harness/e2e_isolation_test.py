"""The process modes end to end: every way a case can end its process,
deadlines, signals to the harness, what cases leave behind, and a crash in
thread mode. Runs the fault program (second argument) and the self-test
program (first argument)."""

import collections
import json
import os
import signal
import subprocess
import sys
import tempfile
import time
import unittest
import xml.etree.ElementTree as ElementTree

import selftest_driver as driver
from selftest_driver import UNSTABLE, Z, masked

SELFTEST = None
FAULTS = None
PROCESS_MODES = {"process": {"KIV_TEST_ISOLATION": "process"}, "case": {"KIV_TEST_ISOLATION": "case"}}
SANITIZED = os.environ.get("HARNESS_SANITIZED") == "1"
THREAD_SANITIZER = os.environ.get("HARNESS_THREAD_SANITIZER") == "1"


def start(args, env=None, program=None):
    return driver.start(args, env, program or FAULTS, "faults")


def run(args, env=None, program=None, timeout=60):
    return driver.finished(start(args, env, program), timeout)


def ended(pid):
    """No such process, or a zombie that only waits for its reaper."""
    try:
        with open("/proc/%d/stat" % pid) as stat:
            return stat.read().rsplit(")", 1)[1].split()[0] == "Z"
    except FileNotFoundError:
        return True


def gone(pid, seconds=10):
    """Ended, or ends soon: a process killed with SIGKILL by the harness
    may take a moment to die on a loaded machine."""
    deadline = time.monotonic() + seconds
    while not ended(pid):
        if time.monotonic() > deadline:
            return False
        time.sleep(0.01)
    return True


class PidDir:
    """A folder where the fault cases note the processes they start."""

    def __enter__(self):
        self.directory = tempfile.TemporaryDirectory()
        return self

    def __exit__(self, *exc):
        for name in os.listdir(self.directory.name):
            pid = self.pid(name)
            if pid and not ended(pid):
                os.kill(pid, signal.SIGKILL)
        self.directory.cleanup()

    def env(self, mode_env):
        return {**mode_env, "FAULTS_PID_DIR": self.directory.name}

    def pid(self, name):
        try:
            return int(self.text(name))
        except ValueError:
            return None

    def text(self, name):
        try:
            with open(os.path.join(self.directory.name, name)) as file:
                return file.read()
        except FileNotFoundError:
            return ""

    def wait_for(self, name, seconds=30):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            pid = self.pid(name)
            if pid:
                return pid
            time.sleep(0.02)
        raise AssertionError("no process noted for " + name)


class EachWayOfEnding(unittest.TestCase):
    def test_a_case_that_ends_its_process_fails_alone_with_what_happened(self):
        # A sanitizer turns a fault into its own report and an exit status.
        fault = r"(exited with status \d+ before the case finished|was killed by signal 11 \(.+\))" \
            if SANITIZED else r"was killed by signal 11 \(.+\)"
        endings = {
            "crash_abort": r"^note: the case's process was killed by signal 6 \(.+\)\n$",
            "crash_exit_immediately": r"^note: the case's process exited with status 5 before the case finished\n$",
            "crash_exit_status": r"^note: the case's process exited with status 3 before the case finished\n$",
            "crash_segfault": r"^about to crash\n(.|\n)*note: the case's process " + fault + r"\n$",
            "crash_stack_overflow": r"note: the case's process " + fault + r"\n$",
            "crash_terminate": r"note: the case's process was killed by signal 6 \(.+\)\n$",
        }
        for mode, env in PROCESS_MODES.items():
            for threads in ("1", "3"):
                with self.subTest(mode=mode, threads=threads):
                    result = run(["--include-ignored", "crash_", "before_crash", "--test-threads", threads], env)
                    blocks = driver.stdout_blocks(result.out)
                    for name, ending in endings.items():
                        self.assertRegex(blocks[name], ending)
                    self.assertIn("test before_crash_1 ... ok\n", result.out)
                    self.assertIn("\ntest result: FAILED. 2 passed; 7 failed; 0 ignored; 0 measured; "
                                  "20 filtered out; finished in ", result.out)
                    self.assertEqual((result.err, result.status), ("", 101))

    def test_process_modes_report_what_thread_mode_reports(self):
        args = ["--test-threads", "1"]
        thread = driver.run(args)
        for mode, env in PROCESS_MODES.items():
            with self.subTest(mode=mode):
                other = run(args, env, program=SELFTEST)
                self.assertEqual(masked(other.out), masked(thread.out))
                self.assertEqual((other.err, other.status), (thread.err, thread.status))
                json_args = Z + ["--format", "json", "--test-threads", "4", "pass_", "fail_"]
                events = lambda out: sorted(json.dumps({k: v for k, v in json.loads(line).items()
                                                        if k != "exec_time"}) for line in out.splitlines())
                self.assertEqual(events(run(json_args, {**env, **UNSTABLE}, program=SELFTEST).out),
                                 events(driver.run(json_args, UNSTABLE).out))


class Deadlines(unittest.TestCase):
    def test_a_case_past_the_deadline_is_killed_and_the_run_goes_on(self):
        for mode, env in PROCESS_MODES.items():
            with self.subTest(mode=mode), PidDir() as pids:
                started = time.monotonic()
                result = run(["--include-ignored", "hang", "before_crash_1", "--test-threads", "1"],
                             {**pids.env(env), "KIV_TEST_TIMEOUT": "0.5"})
                self.assertLess(time.monotonic() - started, 20)
                self.assertEqual(driver.stdout_blocks(result.out)["hang"],
                                 "hanging\nnote: timed out after 0.5 s\n")
                self.assertIn("test before_crash_1 ... ok\n", result.out)
                self.assertIn("1 passed; 1 failed;", result.out)
                self.assertEqual(result.status, 101)
                self.assertTrue(gone(pids.pid("hang")))

    def test_a_deadline_reaches_json_as_the_failure_message(self):
        result = run(Z + ["--format", "json", "--include-ignored", "hang"],
                     {**PROCESS_MODES["process"], **UNSTABLE, "KIV_TEST_TIMEOUT": "1"})
        failed = [json.loads(line) for line in result.out.splitlines()][-2]
        self.assertEqual((failed["event"], failed["message"]), ("failed", "timed out after 1 s"))

    def test_the_deadline_is_a_positive_number_of_seconds(self):
        for value in ("0", "", "-1", "1e3", "1.2345", "1.", ".5", "+1", "1000000001", "five"):
            with self.subTest(value=value):
                result = run(["before_crash_1"], {**PROCESS_MODES["case"], "KIV_TEST_TIMEOUT": value})
                self.assertEqual(result.err, "error: the environment variable KIV_TEST_TIMEOUT is `%s`; it "
                                 "should be a number of seconds above 0 (at most three decimals)\n" % value)
                self.assertEqual(result.status, 101)
        listing = run(["--list", "before_crash_1"], {"KIV_TEST_TIMEOUT": "x"})
        self.assertEqual(listing.status, 0)


class Signals(unittest.TestCase):
    def interrupt(self, env, number, args=()):
        with PidDir() as pids:
            process = start(list(args) + ["--include-ignored", "before_crash", "hang", "--test-threads", "2"],
                            pids.env(env))
            hang = pids.wait_for("hang")
            time.sleep(0.2)  # the quick cases are done by now
            process.send_signal(number)
            out, err = process.communicate(timeout=30)
            self.assertEqual(process.returncode, -number)
            self.assertTrue(gone(hang))
            return out.decode(), err.decode()

    def test_an_interrupt_kills_every_child_and_reports_what_finished(self):
        for mode, env in PROCESS_MODES.items():
            for number in (signal.SIGINT, signal.SIGTERM):
                with self.subTest(mode=mode, signal=number):
                    out, err = self.interrupt(env, number)
                    self.assertIn("test before_crash_1 ... ok\n", out)
                    self.assertIn("\ntest result: FAILED. 2 passed; 2 failed; 0 ignored; 0 measured; "
                                  "25 filtered out; finished in ", out)
                    self.assertEqual(err, "error: the run was interrupted by signal %d (%s) while `hang` was "
                                     "running; every case's process was killed\n"
                                     % (number, signal.strsignal(number)))

    def test_an_interrupted_case_is_announced_once(self):
        for mode, env in PROCESS_MODES.items():
            with self.subTest(mode=mode):
                out, _ = self.interrupt({**env, **UNSTABLE}, signal.SIGTERM, Z + ["--format", "json"])
                events = [json.loads(line) for line in out.splitlines()]
                started = collections.Counter(e["name"] for e in events
                                              if e["type"] == "test" and e["event"] == "started")
                self.assertEqual(started, {name: 1 for name in ("before_crash_1", "before_crash_2",
                                                                "before_crash_fails", "hang")})

    def test_an_interrupt_in_thread_mode_reports_what_finished(self):
        out, err = self.interrupt({}, signal.SIGINT)
        self.assertIn("2 passed; 2 failed; 0 ignored; 0 measured; 25 filtered out; finished", out)
        self.assertEqual(err, "error: the run was interrupted by signal 2 (Interrupt) while `hang` was running\n")

    def test_an_interrupt_fails_the_running_case_and_lists_the_others_as_not_run_in_junit(self):
        # On the console, and in the file a build system asked for.
        with PidDir() as pids, tempfile.TemporaryDirectory() as folder:
            report = os.path.join(folder, "test.xml")
            process = start(Z + ["--format", "junit", "--include-ignored", "--exact", "before_crash_1", "hang",
                                 "huge_message", "--test-threads", "1"],
                            {**pids.env(PROCESS_MODES["process"]), **UNSTABLE, "XML_OUTPUT_FILE": report})
            pids.wait_for("hang")
            process.send_signal(signal.SIGINT)
            out, _ = process.communicate(timeout=30)
            with open(report) as file:
                written = file.read()
        for document in (out.decode(), written):
            suite = ElementTree.fromstring(document).find("testsuite")
            self.assertEqual(suite.find("testcase[@name='before_crash_1']").findall("*"), [])
            error = suite.find("testcase[@name='hang']/error")
            self.assertRegex(error.get("message"),
                             r"^the case was running for \d+\.\d s when the run was interrupted by signal 2 "
                             r"\(Interrupt\)$")
            # What it wrote before the signal, then the note.
            self.assertEqual(error.text, "hanging\nnote: %s\n" % error.get("message"))
            self.assertEqual(suite.find("testcase[@name='huge_message']/skipped").get("message"),
                             "not run: the run was interrupted by signal 2 (Interrupt)")

    @unittest.skipIf(THREAD_SANITIZER, "the thread sanitizer defers a signal's handler on a thread "
                     "blocked in a write")
    def test_a_repeated_signal_waits_for_the_report_unless_it_is_stuck(self):
        # Thread mode without capture: the case fills standard output, which
        # nobody reads, so the report can never be written. A repeat soon
        # after the first signal waits for it; one 10 s later ends the run.
        process = start(["--nocapture", "--include-ignored", "--exact", "loud_failure"])
        try:
            time.sleep(0.5)
            process.send_signal(signal.SIGTERM)
            time.sleep(0.5)
            process.send_signal(signal.SIGINT)
            time.sleep(1)
            self.assertIsNone(process.poll())
            time.sleep(9)
            process.send_signal(signal.SIGINT)
            self.assertEqual(process.wait(timeout=30), -signal.SIGINT)
        finally:
            process.kill()
            process.communicate()


class ThreadModeCrash(unittest.TestCase):
    ARGS = ["--include-ignored", "before_crash", "crash_segfault", "--test-threads", "1"]
    LAST_LINE = ("error: the case `crash_segfault` received signal 11 (Segmentation fault), which ended the "
                 "run; run with KIV_TEST_ISOLATION=process to have a crash fail only its own case\n")

    def check_died(self, result):
        # Sanitizers report the signal themselves and exit with a status.
        self.assertNotEqual(result.status, 0)
        if result.status < 0:
            self.assertEqual(result.status, -signal.SIGSEGV)

    def test_finished_results_reach_a_pipe_and_the_last_line_names_the_case(self):
        result = run(self.ARGS)
        self.check_died(result)
        self.assertIn("test before_crash_1 ... ok\ntest before_crash_2 ... ok\n"
                      "test before_crash_fails ... FAILED\ntest crash_segfault ... FAILED\n", result.out)
        self.assertEqual(driver.stdout_blocks(result.out)["crash_segfault"],
                         "about to crash\nnote: the case received signal 11 (Segmentation fault), which "
                         "ends the whole test process\n")
        self.assertIn("\ntest result: FAILED. 2 passed; 2 failed; 0 ignored; 0 measured; 25 filtered out; "
                      "finished in ", result.out)
        self.assertTrue(result.err.startswith(self.LAST_LINE), result.err)

    def test_finished_results_reach_json_and_junit(self):
        result = run(Z + ["--format", "json"] + self.ARGS, UNSTABLE)
        self.check_died(result)
        events = [json.loads(line) for line in result.out.splitlines()]
        self.assertEqual([(e.get("name"), e["event"]) for e in events if e["type"] == "test" and e["event"] != "started"],
                         [("before_crash_1", "ok"), ("before_crash_2", "ok"), ("before_crash_fails", "failed"),
                          ("crash_segfault", "failed")])
        self.assertEqual((events[-1]["event"], events[-1]["passed"], events[-1]["failed"]), ("failed", 2, 2))

        result = run(Z + ["--format", "junit", "--include-ignored", "crash_segfault", "crash_terminate",
                          "before_crash_1", "--test-threads", "1"], UNSTABLE)
        checked = subprocess.run(["xmllint", "--noout", "-"], input=result.out.encode(), capture_output=True)
        self.assertEqual(checked.returncode, 0, checked.stderr)
        suite = ElementTree.fromstring(result.out).find("testsuite")
        # The crash is an error of the case, and the run's end one more.
        self.assertEqual(tuple(suite.get(count) for count in ("tests", "failures", "errors", "skipped")),
                         ("3", "0", "2", "1"))
        self.assertIsNotNone(suite.find("testcase[@name='crash_segfault']/error[@type='crash']"))
        self.assertEqual(suite.find("testcase[@name='crash_terminate']/skipped").get("message"),
                         "not run: the case `crash_segfault` received signal 11 (Segmentation fault), which "
                         "ended the run")

    def test_a_stack_overflow_is_reported_too(self):
        result = run(["--include-ignored", "before_crash_1", "crash_stack_overflow"])
        self.check_died(result)
        self.assertIn("test crash_stack_overflow ... FAILED\n", result.out)
        self.assertIn("1 passed; 1 failed;", result.out)


class Faults(unittest.TestCase):
    def test_a_grandchild_holding_the_descriptors_does_not_hold_the_case(self):
        for mode, env in PROCESS_MODES.items():
            with self.subTest(mode=mode), PidDir() as pids:
                started = time.monotonic()
                result = run(Z + ["--report-time", "--include-ignored", "fault_grandchild_holds_on",
                                  "before_crash_1"], {**pids.env(env), **UNSTABLE})
                self.assertLess(time.monotonic() - started, 6)
                # Reported as left running, by the name of the case's thread it was forked from.
                self.assertIn('test fault_grandchild_holds_on ... ok (left 1 process running, killed: '
                              '%d "fault_grandchil") <0.' % pids.pid("fault_grandchild_holds_on"),
                              result.out)
                self.assertEqual(result.status, 0)
                self.assertTrue(gone(pids.pid("fault_grandchild_holds_on")))

    def test_a_forked_copy_returning_from_its_case_runs_nothing_more(self):
        for mode, env in (("thread", {}), *PROCESS_MODES.items()):
            with self.subTest(mode=mode), PidDir() as pids:
                result = run(["--include-ignored", "--exact", "fault_forked_copy_returns", "then_counts_its_runs",
                              "--test-threads", "1"], pids.env(env), timeout=20)
                self.assertEqual(result.status, 0, result.out)
                self.assertEqual([line for line in result.out.splitlines() if " ... " in line],
                                 ["test fault_forked_copy_returns ... ok", "test then_counts_its_runs ... ok"])
                self.assertEqual(result.out.count("test result:"), 1, result.out)
                self.assertEqual(pids.text("then_counts_its_runs"), "ran\n")

    def test_a_writer_out_of_the_group_is_ended_with_its_case_and_reaches_no_later_case(self):
        # The writer leaves the case's process group, but not the tree of
        # the case's process: it is found and killed after its case.
        for mode, env in PROCESS_MODES.items():
            with self.subTest(mode=mode), PidDir() as pids:
                result = run(["--include-ignored", "--show-output", "--exact", "fault_leaves_writer",
                              "then_writes_its_own", "--test-threads", "1"], pids.env(env))
                self.assertEqual(result.status, 0, result.out)
                self.assertEqual(driver.stdout_blocks(result.out)["then_writes_its_own"], "its own line\n")
                writer = pids.pid("fault_leaves_writer")
                self.assertIn('test fault_leaves_writer ... ok (left 1 process running, killed: %d '
                              '"fault_leaves_wr")\n' % writer, result.out)
                self.assertTrue(gone(writer))

    def test_a_case_that_closes_descriptors_passes_and_stalls_nothing(self):
        for mode, env in PROCESS_MODES.items():
            with self.subTest(mode=mode):
                started = time.monotonic()
                result = run(["--include-ignored", "fault_closes", "before_crash_", "--test-threads", "2"], env)
                self.assertLess(time.monotonic() - started, 6)
                self.assertIn("test fault_closes_descriptors ... ok\n", result.out)
                self.assertIn("3 passed; 1 failed;", result.out)

    def test_a_case_that_stops_itself_fails_and_the_run_goes_on(self):
        for mode, env in PROCESS_MODES.items():
            with self.subTest(mode=mode):
                result = run(["--include-ignored", "fault_stops", "before_crash_1", "--test-threads", "1"], env,
                             timeout=30)
                self.assertRegex(driver.stdout_blocks(result.out)["fault_stops_itself"],
                                 r"^stopping\nnote: the case's process was stopped by signal 19 \(.+\), and "
                                 r"the harness killed it\n$")
                self.assertIn("test before_crash_1 ... ok\n", result.out)

    def test_a_child_left_running_is_ended_with_its_case(self):
        for mode, env in PROCESS_MODES.items():
            with self.subTest(mode=mode), PidDir() as pids:
                result = run(["--include-ignored", "leaves_child", "before_crash_1", "--test-threads", "1"],
                             pids.env(env))
                self.assertIn('test leaves_child ... ok (left 1 process running, killed: %d "sleep")\n'
                              % pids.pid("leaves_child"), result.out)
                self.assertEqual(result.status, 0)
                self.assertTrue(gone(pids.pid("leaves_child")))

    def test_every_case_starts_with_the_signal_settings_from_before_the_run(self):
        # In worker mode the second case runs in the worker the first one
        # changed.
        for mode, env in PROCESS_MODES.items():
            with self.subTest(mode=mode):
                result = run(["--include-ignored", "--show-output", "--exact", "fault_alters_signals",
                              "signals_as_before_the_run", "--test-threads", "1"], env)
                self.assertEqual(result.status, 0, result.out)
                self.assertIn("test result: ok. 2 passed;", result.out)
                self.assertNotIn("Broken pipe", result.out)

    def test_a_stopping_check_failing_in_a_fixture_destructor_says_why_the_process_ends(self):
        report = (r"^case 'fault_fixture_teardown_stops' failed at tests/harness/faults_program\.cpp:\d+:\d+:\n"
                  r"values differ\n  actual: 1\nexpected: 0\n"
                  r"note: the check could not stop the case: it failed in a destructor \(such as a fixture's\) "
                  r"or another function that may not throw, which ends the process; use its continuing form "
                  r"\(check_\.\.\.\) there\n(.|\n)*")
        endings = {"thread": r"note: the case received signal 6 \(.+\), which ends the whole test process\n$",
                   "process": r"note: the case's process was killed by signal 6 \(.+\)\n$"}
        endings["case"] = endings["process"]
        for mode, env in (("thread", {}), *PROCESS_MODES.items()):
            with self.subTest(mode=mode):
                result = run(["--include-ignored", "--exact", "fault_fixture_teardown_stops", "then_counts_its_runs",
                              "--test-threads", "1"], env)
                self.assertRegex(driver.stdout_blocks(result.out)["fault_fixture_teardown_stops"],
                                 report + endings[mode])
                if mode == "thread":
                    self.assertIn("0 passed; 1 failed; 0 ignored; 0 measured; 27 filtered out; 1 not run;",
                                  result.out)
                    self.assertNotEqual(result.status, 0)
                else:
                    self.assertIn("test then_counts_its_runs ... ok\n", result.out)
                    self.assertEqual(result.status, 101)


class Contexts(unittest.TestCase):
    OWN_CONTEXT = (r"^case 'then_fails_with_context' failed at \S+:\nfails with its own context\n"
                   r"with context:\n  tests/harness/faults_program\.cpp:\d+:\d+: its own context\n$")

    def test_a_later_case_reports_only_its_own_contexts(self):
        # A context left alive by a case, or two destroyed in the order they
        # were made (which once left the report a freed one to read).
        out_of_order = (r"^case 'fault_context_destroyed_out_of_order' failed at \S+:\n"
                        r"with the inner context alive\nwith context:\n  tests/harness/faults_program\.cpp:\d+:\d+: "
                        r"inner\ncase 'fault_context_destroyed_out_of_order' failed at \S+:\nwith no context alive\n$")
        for mode, env in (("thread", {}), ("process", PROCESS_MODES["process"])):
            for fault, fault_report in (("fault_leaks_context", None),
                                        ("fault_context_destroyed_out_of_order", out_of_order)):
                with self.subTest(mode=mode, fault=fault):
                    result = run(["--include-ignored", "--exact", fault, "then_fails_with_context",
                                  "--test-threads", "1"], env)
                    blocks = driver.stdout_blocks(result.out)
                    self.assertRegex(blocks["then_fails_with_context"], self.OWN_CONTEXT)
                    if fault_report:
                        self.assertRegex(blocks[fault], fault_report)
                    self.assertIn("\ntest result: FAILED. %d passed; %d failed;" % ((0, 2) if fault_report else (1, 1)),
                                  result.out)
                    self.assertEqual((result.err, result.status), ("", 101))


class BoundedOutput(unittest.TestCase):
    """What the reports keep of a case's captured output: its first and last
    MiB, and how much was cut between them."""

    @staticmethod
    def loud_output(size):
        lines, written = [], 0
        while written < size:
            line = "%d\n" % len(lines)
            lines.append(line[:size - written])
            written += len(lines[-1])
        return "".join(lines)

    def test_a_loud_case_keeps_its_first_and_last_mebibyte_in_every_report(self):
        for size in (2 << 20, (3 << 20) + 5):
            written = self.loud_output(size)
            if size <= 2 << 20:
                kept = written
            else:
                kept = (written[:1 << 20] + "\n... (cut: %d bytes in the middle; a case's first and "
                        "last MiB of output are kept)\n" % (size - (2 << 20)) + written[-(1 << 20):])
            for mode, env in (("thread", {}), *PROCESS_MODES.items()):
                with self.subTest(mode=mode, size=size), tempfile.TemporaryDirectory() as folder:
                    env = {**env, "FAULTS_LOUD_BYTES": str(size)}
                    result = run(["--include-ignored", "--exact", "loud_failure"], env)
                    self.assertIn("0 passed; 1 failed;", result.out)
                    self.assertTrue(driver.stdout_blocks(result.out)["loud_failure"].startswith(kept))
                    report = os.path.join(folder, "test.xml")
                    result = run(Z + ["--format", "json", "--include-ignored", "--exact", "loud_failure"],
                                 {**env, **UNSTABLE, "XML_OUTPUT_FILE": report})
                    failed = [json.loads(line) for line in result.out.splitlines()][-2]
                    self.assertTrue(failed["stdout"].startswith(kept))
                    failure = ElementTree.parse(report).getroot().find("testsuite/testcase/failure")
                    self.assertTrue(failure.text.startswith(kept))


class ResultsArea(unittest.TestCase):
    """Where a worker leaves messages and reports for the scheduler: the
    process modes keep each text up to a limit, and lose none."""
    CUT_NOTE = "\n... (cut: the process modes keep 1 MiB of each message and report)"

    @staticmethod
    def junit_messages(path):
        suite = ElementTree.parse(path).getroot().find("testsuite")
        return {driver.junit_case_name(suite, case): case.find("failure").get("message")
                for case in suite.findall("testcase")}

    def run_with_report(self, args, env):
        with tempfile.TemporaryDirectory() as folder:
            report = os.path.join(folder, "test.xml")
            result = run(["--include-ignored"] + args, {**env, "XML_OUTPUT_FILE": report}, timeout=240)
            return result, self.junit_messages(report)

    @unittest.skipIf(THREAD_SANITIZER, "thousands of results through shared memory, no threads: "
                     "the thread sanitizer only makes it slow")
    def test_every_message_arrives_whole_when_the_texts_outgrow_the_area(self):
        # 1,100 messages of 8 KiB and their reports outgrow the area's 16
        # MiB (by about 80 results), written faster than the scheduler
        # reports them. Thread mode has no area: a few rows show that it
        # reports the same.
        for mode, env, threads, rows in (("process", PROCESS_MODES["process"], "1", 1100),
                                         ("process", PROCESS_MODES["process"], "2", 1100),
                                         ("thread", {}, "1", 200)):
            with self.subTest(mode=mode, threads=threads):
                expected = {"many_failures::%04d" % row: (("%04d " % row) * 2000)[:8192] for row in range(rows)}
                result, messages = self.run_with_report(["many_failures", "--test-threads", threads],
                                                        {**env, "FAULTS_MANY_FAILURES": str(rows)})
                self.assertIn("\ntest result: FAILED. 0 passed; %d failed;" % rows, result.out)
                blocks = driver.stdout_blocks(result.out)
                whole = [name for name, message in expected.items()
                         if blocks.get(name, "").endswith(":\n" + message + "\n")]
                self.assertEqual(len(whole), rows)
                self.assertEqual(messages, expected)

    def test_a_message_over_the_limit_keeps_its_first_mebibyte_and_says_so(self):
        message = "x" + "\u00e9" * (3 << 19)
        # The limit falls inside a two-byte character, which goes whole.
        kept = message.encode()[:(1 << 20) - 1].decode() + self.CUT_NOTE
        for mode, env in (*PROCESS_MODES.items(), ("thread", {})):
            with self.subTest(mode=mode):
                result, messages = self.run_with_report(["--exact", "huge_message"], env)
                self.assertEqual(messages["huge_message"], message if mode == "thread" else kept)
                report = driver.stdout_blocks(result.out)["huge_message"]
                self.assertTrue(report.endswith(self.CUT_NOTE + "\n" if mode != "thread" else message + "\n"))
                self.assertIn("0 passed; 1 failed;", result.out)

    def test_a_case_that_overwrites_it_fails_and_the_run_goes_on(self):
        for mode, env in PROCESS_MODES.items():
            for scribble in ("random", "twos", "zeros"):
                with self.subTest(mode=mode, scribble=scribble):
                    name = "fault_overwrites_results_area::" + scribble
                    result = run(["--include-ignored", "--exact", name, "signals_as_before_the_run",
                                  "--test-threads", "1"], env)
                    self.assertEqual(driver.stdout_blocks(result.out)[name],
                                     "note: the case's process overwrote the harness's results area\n")
                    self.assertIn("test %s ... FAILED\n" % name, result.out)
                    self.assertIn("test signals_as_before_the_run ... ok\n", result.out)
                    self.assertIn("\ntest result: FAILED. 1 passed; 1 failed; 0 ignored; 0 measured; "
                                  "27 filtered out; finished in ", result.out)
                    self.assertEqual((result.err, result.status), ("", 101))


if __name__ == "__main__":
    SELFTEST = os.path.abspath(sys.argv.pop(1))
    FAULTS = os.path.abspath(sys.argv.pop(1))
    driver.PROGRAM = SELFTEST
    unittest.main()
