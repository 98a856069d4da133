"""The verdict in every report of a run that did not succeed: a crash, an
exit or a failed check on a thread a case started, an exit in a case, an
interrupt. Each row runs the verdict program (first argument) in the modes
where the row applies, once per console format, with XML_OUTPUT_FILE set,
and checks that the exit status, the summary, the JSON events and both
JUnit documents say FAILED and name the case; XML_OUTPUT_FILE is a path
relative to the run's working directory, where a stale passing report is
replaced whatever directory and umask the case leaves behind. A case that prints to
standard output by every route must not break the JSON or JUnit document
on it."""

import json
import os
import re
import resource
import signal
import stat
import subprocess
import sys
import tempfile
import time
import unittest
import xml.etree.ElementTree as ElementTree

import selftest_driver as driver

PROGRAM = None
# A sanitizer reports a fault itself and ends the process with a status of
# its own, which a process mode then reports instead of the signal.
SANITIZED = os.environ.get("HARNESS_SANITIZED") == "1"
MODES = ("thread", "process", "case")
PROCESS_MODES = ("process", "case")
FORMATS = ("pretty", "json", "junit")
# Cases of 20 ms each, so that more workers start and one of them runs the
# overwriting case after a case of its own.
OVERWRITE_BEFORE = ["before_overwrite::%d" % k for k in range(1, 5)]


# The mode a report file gets: that of the umask the run started with.
UMASK = os.umask(0)
os.umask(UMASK)
STALE_REPORT = ('<?xml version="1.0"?>\n<testsuites><testsuite name="verdict" tests="1" failures="0" '
                'errors="0"><testcase name="stale"/></testsuite></testsuites>\n')


def run(case, mode, format_name, xml_path, interrupt_after=None, threads=1, before=(), env=None,
        extra_args=()):
    """Runs `a_passes`, the cases `before` and `case` (a name, or names run
    in their order) in `mode`, in the folder of `xml_path`, which
    XML_OUTPUT_FILE names relative to it, with `env` added to the
    environment and `extra_args` to the options; with `interrupt_after`,
    sends SIGTERM that many seconds after the start."""
    env = driver.clean_environment({"KIV_TEST_ISOLATION": mode, "KIV_TEST_UNSTABLE": "1",
                                    "XML_OUTPUT_FILE": os.path.basename(xml_path), **(env or {})})
    cases = [case] if isinstance(case, str) else list(case)
    args = ["verdict", "-Z", "unstable-options", "--format", format_name, "--test-threads",
            str(threads), "--include-ignored", *extra_args, "--exact", "a_passes", *before, *cases]
    process = subprocess.Popen(args, executable=PROGRAM, env=env, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, cwd=os.path.dirname(xml_path))
    if interrupt_after is not None:
        time.sleep(interrupt_after)
        process.send_signal(signal.SIGTERM)
    try:
        out, err = process.communicate(timeout=60)
    except subprocess.TimeoutExpired:
        process.kill()  # its children die with it
        out, err = process.communicate()
        raise AssertionError("the run did not end within 60 s\nstdout:\n%s\nstderr:\n%s" % (
            out.decode("utf-8", "replace"), err.decode("utf-8", "replace")))
    return driver.Run(process.returncode, out.decode("utf-8", "replace"),
                      err.decode("utf-8", "replace"))


def running(pid):
    """Whether the process is there and not a zombie."""
    try:
        with open("/proc/%d/stat" % pid, encoding="utf-8") as stat:
            return stat.read().rsplit(")", 1)[1].split()[0] != "Z"
    except FileNotFoundError:
        return False


def junit_verdict(document):
    """The suite's failures and errors, and each case's outcome."""
    suite = ElementTree.fromstring(document).find("testsuite")
    outcomes = {}
    for case in suite.findall("testcase"):
        outcome = "passed"
        for kind in ("failure", "error", "skipped"):
            if case.find(kind) is not None:
                outcome = kind
        outcomes[case.get("name")] = outcome
    return int(suite.get("failures")) + int(suite.get("errors")), outcomes


def junit_case_text(document, name):
    """Every text of the case's entry: attributes, elements and output."""
    suite = ElementTree.fromstring(document).find("testsuite")
    texts = []
    for case in suite.findall("testcase"):
        if case.get("name") == name:
            for element in case.iter():
                texts.extend(element.attrib.values())
                texts.extend(element.itertext())
    return "\n".join(texts)


class VerdictTest(unittest.TestCase):
    # case (or cases run in that order, the last one checked), modes, how
    # the case ends up, what its failure says, SIGTERM after; optionally
    # the cases run before it, which must pass, the workers, and more
    # environment.
    ROWS = [
        ("crashes_on_its_thread", MODES, "failed", "" if SANITIZED else "signal 11", None),
        ("check_fails_on_its_thread", MODES, "failed", "actual: 4", None),
        ("exits_with_0", MODES, "failed", "exited with status 0", None),
        ("exits_on_its_thread", MODES, "failed", "exited with status 3", None),
        ("quick_exits", MODES, "failed", "", None),
        ("sleeps", MODES, "not run", "", 1.0),
        # The case whose process overwrote the results area is named, not a
        # case whose result was still there (thread mode has no such area).
        *(("overwrites_results_area", ("process", "case"), "failed",
           "the case's process overwrote the harness's results area", None,
           {"threads": threads, "before": OVERWRITE_BEFORE}) for threads in (1, 3)),
        ("moves_and_masks", MODES, "failed", "moved to another directory", None),
        # The process modes end what they started, whatever group it is in.
        ("leaves_its_process_group", PROCESS_MODES, "failed", "timed out after 1 s", None,
         {"env": {"KIV_TEST_TIMEOUT": "1"}}),
        ("leaves_its_process_group", PROCESS_MODES, "not run", "", 1.0),
        # A limit a case changes does not reach the next case: put back (the
        # soft file size), or the worker replaced (a hard limit it cannot raise).
        (("limits_file_size_1_lowers", "limits_file_size_2_writes"), PROCESS_MODES, "passed", "",
         None),
        (("limits_processor_time_1_lowers", "limits_processor_time_2_spins"), PROCESS_MODES,
         "passed", "", None),
        # Nothing of the harness is open in a case's process.
        ("writes_to_every_descriptor", PROCESS_MODES, "failed", "open descriptors", None),
        ("what_returns_nullptr", MODES, "failed", "NoWhat (its what() returned nullptr)", None),
        # A case keeps its first 100 and last 10 failed checks in full; a
        # sanitized build fails 209,817 checks instead of 2,098,176.
        ("two_million_failed_checks", MODES, "failed",
         "and %s more failed checks" % ("209,707" if SANITIZED else "2,098,066"), None),
    ]

    def test_a_run_that_did_not_succeed_never_reads_as_ok(self):
        with tempfile.TemporaryDirectory() as directory:
            xml_path = os.path.join(directory, "report.xml")
            for case, modes, outcome, says, interrupt, *more in self.ROWS:
                options = more[0] if more else {}
                for mode in modes:
                    for format_name in FORMATS:
                        with self.subTest(case=case, mode=mode, format=format_name, **options):
                            with open(xml_path, "w", encoding="utf-8") as stale:
                                stale.write(STALE_REPORT)
                            result = run(case, mode, format_name, xml_path, interrupt, **options)
                            checked = case if isinstance(case, str) else case[-1]
                            self.check(result, format_name, checked, outcome, says, xml_path)
                            if interrupt is not None and mode in PROCESS_MODES:
                                self.assertIn("; every case's process was killed\n", result.err)
                            if "before" in options:
                                self.check_passed(result, format_name, ["a_passes", *options["before"]],
                                                  xml_path)

    def check_passed(self, result, format_name, cases, xml_path):
        """Each of `cases` passed, in every report."""
        context = "stdout:\n%s\nstderr:\n%s" % (result.out, result.err)
        if format_name == "pretty":
            for case in cases:
                self.assertIn("test %s ... ok\n" % case, result.out, context)
        elif format_name == "json":
            ends = {e["name"]: e["event"] for e in map(json.loads, result.out.splitlines())
                    if e["type"] == "test" and e["event"] != "started"}
            self.assertEqual({case: ends.get(case) for case in cases}, dict.fromkeys(cases, "ok"), context)
        with open(xml_path, encoding="utf-8") as report:
            outcomes = junit_verdict(report.read())[1]
        self.assertEqual({case: outcomes.get(case) for case in cases}, dict.fromkeys(cases, "passed"),
                         context)

    def check(self, result, format_name, case, outcome, says, xml_path):
        context = "status %d\nstdout:\n%s\nstderr:\n%s" % (result.status, result.out, result.err)
        if outcome == "passed":
            self.check_run_passed(result, format_name, case, xml_path, context)
            return
        self.assertNotEqual(result.status, 0, context)
        if format_name == "pretty":
            self.assertIn("test result: FAILED.", result.out, context)
            if outcome == "failed":
                self.assertIn("\n    %s\n" % case, result.out, context)  # under failures:
                self.assertIn(says, result.out, context)
        elif format_name == "json":
            events = [json.loads(line) for line in result.out.splitlines()]
            self.assertEqual(events[-1]["event"], "failed", context)
            started = [e["name"] for e in events if e["type"] == "test" and e["event"] == "started"]
            self.assertEqual(len(started), len(set(started)), context)
            ends = {e["name"]: e for e in events
                    if e["type"] == "test" and e["event"] not in ("started", "timeout")}
            if outcome == "failed":
                self.assertEqual(ends[case]["event"], "failed", context)
                self.assertIn(says, ends[case].get("stdout", "") + ends[case]["message"], context)
            else:
                self.assertNotIn(case, ends, context)
                self.assertGreaterEqual(events[-1]["not_run"], 1, context)
        for document, where in ((result.out, "stdout"), (None, "XML_OUTPUT_FILE")):
            if document is None:
                with open(xml_path, encoding="utf-8") as report:
                    document = report.read()
                self.assertEqual(stat.S_IMODE(os.stat(xml_path).st_mode), 0o666 & ~UMASK, context)
            elif format_name != "junit":
                continue
            failed, outcomes = junit_verdict(document)
            self.assertGreater(failed, 0, where + "\n" + context)
            expected = "failure" if outcome == "failed" else "skipped"
            self.assertEqual(outcomes.get(case), expected, where + "\n" + context)
            if outcome == "failed":
                self.assertIn(says, junit_case_text(document, case), where + "\n" + context)

    def check_run_passed(self, result, format_name, case, xml_path, context):
        """The run passed, `case` with it, in every report."""
        self.assertEqual(result.status, 0, context)
        if format_name == "pretty":
            self.assertIn("test %s ... ok" % case, result.out, context)
            self.assertIn("test result: ok.", result.out, context)
        elif format_name == "json":
            events = [json.loads(line) for line in result.out.splitlines()]
            self.assertEqual(events[-1]["event"], "ok", context)
            ends = {e["name"]: e["event"] for e in events if e["type"] == "test"}
            self.assertEqual(ends.get(case), "ok", context)
        with open(xml_path, encoding="utf-8") as report:
            documents = [report.read()]
        if format_name == "junit":
            documents.append(result.out)
        for document in documents:
            failed, outcomes = junit_verdict(document)
            self.assertEqual((failed, outcomes.get(case)), (0, "passed"), context)

    def test_a_case_process_holds_none_of_the_harness_s_files(self):
        for mode in PROCESS_MODES:
            for format_name in ("json", "junit"):
                with self.subTest(mode=mode, format=format_name), \
                        tempfile.TemporaryDirectory() as directory:
                    log_path = os.path.join(directory, "run.log")
                    xml_path = os.path.join(directory, "report.xml")
                    result = run("writes_to_every_descriptor", mode, format_name, xml_path,
                                 extra_args=("--logfile", log_path))
                    context = "stdout:\n%s\nstderr:\n%s" % (result.out, result.err)
                    self.check(result, format_name, "writes_to_every_descriptor", "failed",
                               "open descriptors", xml_path)
                    with open(log_path, encoding="utf-8") as log:
                        logged = log.read()
                    self.assertIn("writes_to_every_descriptor", logged, context)
                    self.assertNotIn("INJECTED", logged, context)

    def test_a_case_s_children_end_with_its_process_whatever_a_case_before_it_did(self):
        cases = ("group_1_moves_to_the_harness_s", "group_2_leaves_a_child_running")
        for mode in PROCESS_MODES:
            with self.subTest(mode=mode), tempfile.TemporaryDirectory() as directory:
                result = run(cases, mode, "json", os.path.join(directory, "report.xml"),
                             extra_args=("--show-output",))
                context = "stdout:\n%s\nstderr:\n%s" % (result.out, result.err)
                self.assertEqual(result.status, 0, context)
                ends = {e["name"]: e for e in map(json.loads, result.out.splitlines())
                        if e["type"] == "test" and e["event"] == "ok"}
                words = ends[cases[1]]["stdout"].split()
                child = int(words[words.index("child") + 1])
                deadline = time.monotonic() + 5
                while time.monotonic() < deadline and running(child):
                    time.sleep(0.05)
                alive = running(child)
                if alive:
                    os.kill(child, signal.SIGKILL)
                self.assertFalse(alive, "the case's child %d outlived it\n%s" % (child, context))

    def test_documents_on_standard_output_stay_valid_whatever_cases_print(self):
        for mode in MODES:
            for format_name in ("json", "junit"):
                with self.subTest(mode=mode, format=format_name), \
                        tempfile.TemporaryDirectory() as directory:
                    result = run("prints_everywhere", mode, format_name,
                                 os.path.join(directory, "report.xml"))
                    context = "stdout:\n%s\nstderr:\n%s" % (result.out, result.err)
                    self.assertEqual(result.status, 0, context)
                    if format_name == "json":
                        events = [json.loads(line) for line in result.out.splitlines()]
                        self.assertEqual(events[-1]["event"], "ok", context)
                    else:
                        self.assertEqual(junit_verdict(result.out)[0], 0, context)
                    if mode == "thread":
                        # No capture reaches C stdio or descriptor 1 there: it
                        # goes to standard error instead.
                        for line in ("printf <not a tag", "write(1) {not json", "child"):
                            self.assertIn(line, result.err, context)


def unused_user_id():
    """A user id that no process has, so that a limit on its processes
    counts only those of the program run under it."""
    used = set()
    for entry in os.listdir("/proc"):
        try:
            with open("/proc/%s/status" % entry, encoding="utf-8") as status:
                used.update(line.split()[1] for line in status if line.startswith("Uid:"))
        except (OSError, IndexError):
            continue
    uid = 60000 + os.getpid() % 5000
    while str(uid) in used:
        uid += 1
    return uid


class CaseProcessesTest(unittest.TestCase):
    """What the process modes measure and survive beyond one case: a fork
    refused for want of processes, a harness stopped while its case runs."""

    CASES = ["a_passes"] + OVERWRITE_BEFORE

    @unittest.skipUnless(os.geteuid() == 0, "needs root, to run the program as a user of its own "
                                            "whose processes are limited")
    @unittest.skipIf(SANITIZED, "a sanitizer's own threads count against the limit")
    def test_a_fork_refused_for_want_of_processes_waits_for_a_running_case(self):
        # The limit counts the harness too: with 1 no case process can start,
        # with 2 one at a time although four slots want one each.
        uid = unused_user_id()
        for limit, passed in ((2, len(self.CASES)), (3, len(self.CASES)), (1, 0)):
            with self.subTest(limit=limit):
                def limited():
                    resource.setrlimit(resource.RLIMIT_NPROC, (limit, limit))
                    os.setgroups([])
                    os.setgid(uid)
                    os.setuid(uid)
                result = driver.run(["--include-ignored", "--test-threads", "4", "--exact", *self.CASES],
                                    {"KIV_TEST_ISOLATION": "case"}, preexec_fn=limited, program=PROGRAM,
                                    name="verdict")
                context = "stdout:\n%s\nstderr:\n%s" % (result.out, result.err)
                failed = len(self.CASES) - passed
                self.assertIn("test result: %s. %d passed; %d failed;" % ("ok" if failed == 0 else "FAILED",
                                                                         passed, failed), result.out, context)
                self.assertEqual(result.out.count("note: could not start a process for the case: Resource "
                                                  "temporarily unavailable (os error 11)\n"), failed, context)
                self.assertEqual(result.status, 0 if failed == 0 else 101, context)

    def test_ensure_time_counts_the_time_of_the_case_s_process_while_the_harness_is_stopped(self):
        # The case takes 0.5 s in its own process; the harness is stopped
        # for 2.5 s meanwhile, past the critical time of 1.5 s.
        for mode in ("process", "case"):
            with self.subTest(mode=mode), tempfile.TemporaryDirectory() as directory:
                began = os.path.join(directory, "began")
                process = driver.start(["-Z", "unstable-options", "--ensure-time", "--include-ignored",
                                        "--exact", "says_it_began_then_sleeps"],
                                       {"KIV_TEST_ISOLATION": mode, "KIV_TEST_UNSTABLE": "1",
                                        "KIV_TEST_TIME_UNIT": "1500,1500", "VERDICT_STARTED_FILE": began},
                                       program=PROGRAM, name="verdict")
                deadline = time.monotonic() + 30
                while not os.path.exists(began) and time.monotonic() < deadline:
                    time.sleep(0.005)
                process.send_signal(signal.SIGSTOP)
                time.sleep(2.5)
                process.send_signal(signal.SIGCONT)
                result = driver.finished(process)
                context = "stdout:\n%s\nstderr:\n%s" % (result.out, result.err)
                self.assertTrue(os.path.exists(began), context)
                self.assertRegex(result.out, r"\ntest says_it_began_then_sleeps \.\.\. ok <0\.\d{3}s>\n", context)
                self.assertEqual(result.status, 0, context)
def open_files(pid):
    """The files process `pid` holds open: path, and what its fdinfo says."""
    held = {}
    folder = "/proc/%d/fd" % pid
    for descriptor in os.listdir(folder):
        try:
            target = os.readlink(os.path.join(folder, descriptor))
            with open("/proc/%d/fdinfo/%s" % (pid, descriptor)) as info:
                held[target] = info.read()
        except OSError:  # closed meanwhile
            pass
    return held


class ReportFilesWhileCasesRun(unittest.TestCase):
    def test_the_logfile_and_the_report_are_open_close_on_exec_and_the_report_locked(self):
        # Opened before the first case: a program a case starts holds
        # neither, and the report's file is locked against other runs' sweeps.
        for mode in MODES:
            with self.subTest(mode=mode), tempfile.TemporaryDirectory() as directory:
                log = os.path.join(directory, "log")
                env = driver.clean_environment({"KIV_TEST_ISOLATION": mode,
                                                "XML_OUTPUT_FILE": os.path.join(directory, "report.xml")})
                process = subprocess.Popen(
                    ["verdict", "--include-ignored", "--exact", "sleeps", "--logfile", log],
                    executable=PROGRAM, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
                try:
                    deadline = time.monotonic() + 20
                    while True:
                        held = open_files(process.pid)
                        temporary = [path for path in held
                                     if path.startswith(os.path.join(directory, "report.xml.tmp-"))]
                        if (log in held and temporary) or time.monotonic() > deadline:
                            break
                        time.sleep(0.05)
                finally:
                    process.send_signal(signal.SIGTERM)
                    process.communicate(timeout=60)
                self.assertIn(log, held)
                self.assertEqual(len(temporary), 1, sorted(held))
                for path in (log, temporary[0]):
                    flags = int(re.search(r"^flags:\s+(\d+)", held[path], re.M).group(1), 8)
                    self.assertTrue(flags & os.O_CLOEXEC, path + "\n" + held[path])
                self.assertIn("FLOCK", held[temporary[0]])

    def test_report_files_a_case_took_the_descriptors_of_are_errors_not_writes(self):
        # In thread mode the case's own file ends up on the harness's
        # descriptors; in the process modes only on its process's copies.
        for mode in MODES:
            with self.subTest(mode=mode), tempfile.TemporaryDirectory() as directory:
                with open(os.path.join(directory, "victim"), "w") as victim:
                    victim.write("the case's own\n")
                env = driver.clean_environment({"KIV_TEST_ISOLATION": mode,
                                                "XML_OUTPUT_FILE": "report.xml"})
                process = subprocess.Popen(
                    ["verdict", "--include-ignored", "--exact", "takes_the_report_descriptors",
                     "--logfile", os.path.join(directory, "log")],
                    executable=PROGRAM, env=env, cwd=directory, stdout=subprocess.PIPE,
                    stderr=subprocess.PIPE)
                result = driver.finished(process)
                context = "status %d\nstdout:\n%s\nstderr:\n%s" % (result.status, result.out, result.err)
                with open(os.path.join(directory, "victim")) as victim:
                    self.assertEqual(victim.read(), "the case's own\n", context)
                if mode == "thread":
                    self.assertEqual(result.status, 101, context)
                    self.assertIn("test result: FAILED.", result.out, context)
                    for what in ("the logfile `%s`" % os.path.join(directory, "log"),
                                 'XML_OUTPUT_FILE "report.xml"'):
                        self.assertIn("error: io error when writing %s: Bad file descriptor (os error 9)\n"
                                      % what, result.err, context)
                else:
                    self.assertEqual(result.status, 0, context)
                    with open(os.path.join(directory, "report.xml"), encoding="utf-8") as report:
                        self.assertEqual(junit_verdict(report.read())[0], 0, context)


if __name__ == "__main__":
    PROGRAM = sys.argv.pop(1)
    driver.PROGRAM = PROGRAM
    unittest.main()
