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
FORMATS = ("pretty", "json", "junit")
# The mode a report file gets: that of the umask the run started with.
UMASK = os.umask(0)
os.umask(UMASK)
STALE_REPORT = ('<?xml version="1.0"?>\n<testsuites><testsuite name="verdict" tests="1" failures="0" '
                'errors="0"><testcase name="stale"/></testsuite></testsuites>\n')


def run(case, mode, format_name, xml_path, interrupt_after=None):
    """Runs `a_passes` and `case` in `mode`, in the folder of `xml_path`,
    which XML_OUTPUT_FILE names relative to it; with `interrupt_after`,
    sends SIGTERM that many seconds after the start."""
    env = driver.clean_environment({"KIV_TEST_ISOLATION": mode, "KIV_TEST_UNSTABLE": "1",
                                    "XML_OUTPUT_FILE": os.path.basename(xml_path)})
    args = ["verdict", "-Z", "unstable-options", "--format", format_name, "--test-threads", "1",
            "--include-ignored", "--exact", "a_passes", case]
    process = subprocess.Popen(args, executable=PROGRAM, env=env, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, cwd=os.path.dirname(xml_path))
    if interrupt_after is not None:
        time.sleep(interrupt_after)
        process.send_signal(signal.SIGTERM)
    out, err = process.communicate(timeout=60)
    return driver.Run(process.returncode, out.decode("utf-8", "replace"),
                      err.decode("utf-8", "replace"))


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


class VerdictTest(unittest.TestCase):
    # case, modes, how the case ends up, what its failure says, SIGTERM after
    ROWS = [
        ("crashes_on_its_thread", MODES, "failed", "" if SANITIZED else "signal 11", None),
        ("check_fails_on_its_thread", MODES, "failed", "actual: 4", None),
        ("exits_with_0", MODES, "failed", "exited with status 0", None),
        ("exits_on_its_thread", MODES, "failed", "exited with status 3", None),
        ("quick_exits", MODES, "failed", "", None),
        ("sleeps", MODES, "not run", "", 1.0),
        ("moves_and_masks", MODES, "failed", "moved to another directory", None),
    ]

    def test_a_run_that_did_not_succeed_never_reads_as_ok(self):
        with tempfile.TemporaryDirectory() as directory:
            xml_path = os.path.join(directory, "report.xml")
            for case, modes, outcome, says, interrupt in self.ROWS:
                for mode in modes:
                    for format_name in FORMATS:
                        with self.subTest(case=case, mode=mode, format=format_name):
                            with open(xml_path, "w", encoding="utf-8") as stale:
                                stale.write(STALE_REPORT)
                            result = run(case, mode, format_name, xml_path, interrupt)
                            self.check(result, format_name, case, outcome, says, xml_path)

    def check(self, result, format_name, case, outcome, says, xml_path):
        context = "status %d\nstdout:\n%s\nstderr:\n%s" % (result.status, result.out, result.err)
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
