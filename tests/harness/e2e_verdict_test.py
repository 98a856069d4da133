"""The verdict in every report of a run that did not succeed: a crash, an
exit or a failed check on a thread a case started, an exit in a case, an
interrupt. Each row runs the verdict program (first argument) in the modes
where the row applies, once per console format, with XML_OUTPUT_FILE set,
and checks that the exit status, the summary, the JSON events and both
JUnit documents say FAILED and name the case. A case that prints to
standard output by every route must not break the JSON or JUnit document
on it."""

import json
import os
import resource
import signal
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
# ThreadSanitizer starts threads itself, without an alternate signal stack
# (the harness's pthread_create stand-in is left out there), and holds back
# a signal such as SIGXCPU until the thread it lands on calls a function.
THREAD_SANITIZER = os.environ.get("HARNESS_THREAD_SANITIZER") == "1"
MODES = ("thread", "process", "case")
UNLESS_THREAD_SANITIZER = ("process", "case") if THREAD_SANITIZER else MODES
FORMATS = ("pretty", "json", "junit")


def run(case, mode, format_name, xml_path, interrupt_after=None, before=(), options=()):
    """Runs `a_passes`, the cases `before` and `case` in `mode`, with the
    further `options`; with `interrupt_after`, sends SIGTERM that many
    seconds after the start."""
    env = driver.clean_environment({"KIV_TEST_ISOLATION": mode, "KIV_TEST_UNSTABLE": "1",
                                    "XML_OUTPUT_FILE": xml_path})
    args = ["verdict", "-Z", "unstable-options", "--format", format_name, "--test-threads", "1",
            *options, "--include-ignored", "--exact", "a_passes", *before, case]
    process = subprocess.Popen(args, executable=PROGRAM, env=env, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE)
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
    # case, modes, how the case ends up, what its failure says, SIGTERM
    # after; optionally the cases that run before it (all later by name than
    # a_passes and earlier than the case) and whether the run writes a
    # logfile.
    ROWS = [
        ("crashes_on_its_thread", MODES, "failed", "" if SANITIZED else "signal 11", None),
        ("check_fails_on_its_thread", MODES, "failed", "actual: 4", None),
        ("exits_with_0", MODES, "failed", "exited with status 0", None),
        ("exits_on_its_thread", MODES, "failed", "exited with status 3", None),
        ("quick_exits", MODES, "failed", "", None),
        ("sleeps", MODES, "not run", "", 1.0),
        # Thread mode puts back what a case changed in the process, so that
        # the case after it is reported as it would be alone.
        ("next_crashes", MODES, "failed", "" if SANITIZED else "signal 11", None,
         (("leaves_every_signal_blocked",), False)),
        ("next_aborts", MODES, "failed", "signal 6", None, (("leaves_sigabrt_ignored",), False)),
        ("next_crashes", MODES, "failed", "" if SANITIZED else "signal 11", None,
         (("leaves_sigsegv_at_default",), False)),
        ("overflows_on_its_thread", UNLESS_THREAD_SANITIZER, "failed",
         "" if SANITIZED else "signal 11", None),
        # A worker keeps a case's limits for its next case: the process mode
        # is left out of these two.
        ("next_writes_a_file", ("thread", "case"), "passed", "", None,
         (("leaves_file_size_limited",), True)),
        ("next_uses_cpu", ("thread", "case"), "passed", "", None,
         (("leaves_cpu_limited",), True)),
        ("exceeds_its_cpu_limit", UNLESS_THREAD_SANITIZER, "failed", "signal 24", None),
    ]

    def test_a_run_that_did_not_succeed_never_reads_as_ok(self):
        with tempfile.TemporaryDirectory() as directory:
            xml_path = os.path.join(directory, "report.xml")
            log_path = os.path.join(directory, "log.txt")
            for row in self.ROWS:
                case, modes, outcome, says, interrupt = row[:5]
                before, logged = row[5] if len(row) > 5 else ((), False)
                options = ("--logfile", log_path) if logged else ()
                for mode in modes:
                    for format_name in FORMATS:
                        with self.subTest(case=case, before=before, mode=mode,
                                          format=format_name):
                            for path in (xml_path, log_path):
                                if os.path.exists(path):
                                    os.remove(path)
                            result = run(case, mode, format_name, xml_path, interrupt, before,
                                         options)
                            self.check(result, format_name, case, outcome, says, xml_path)
                            if logged:
                                self.check_logfile(result, log_path, ("a_passes", *before, case),
                                                   outcome)

    def check(self, result, format_name, case, outcome, says, xml_path):
        context = "status %d\nstdout:\n%s\nstderr:\n%s" % (result.status, result.out, result.err)
        if outcome == "passed":
            self.check_passed(result, format_name, case, xml_path, context)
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
            elif format_name != "junit":
                continue
            failed, outcomes = junit_verdict(document)
            self.assertGreater(failed, 0, where + "\n" + context)
            expected = "failure" if outcome == "failed" else "skipped"
            self.assertEqual(outcomes.get(case), expected, where + "\n" + context)

    def check_passed(self, result, format_name, case, xml_path, context):
        """A run in which every case passed, `case` among them."""
        self.assertEqual(result.status, 0, context)
        if format_name == "pretty":
            self.assertIn("test result: ok.", result.out, context)
            self.assertIn("test %s ... ok" % case, result.out, context)
        elif format_name == "json":
            events = [json.loads(line) for line in result.out.splitlines()]
            self.assertEqual(events[-1]["event"], "ok", context)
            self.assertIn({"type": "test", "event": "ok", "name": case},
                          [{k: e.get(k) for k in ("type", "event", "name")} for e in events],
                          context)
        with open(xml_path, encoding="utf-8") as report:
            documents = [("XML_OUTPUT_FILE", report.read())]
        if format_name == "junit":
            documents.append(("stdout", result.out))
        for where, document in documents:
            failed, outcomes = junit_verdict(document)
            self.assertEqual(failed, 0, where + "\n" + context)
            self.assertEqual(outcomes.get(case), "passed", where + "\n" + context)

    def check_logfile(self, result, log_path, cases, outcome):
        """One well-formed line per case, in order, each saying how it
        ended."""
        with open(log_path, encoding="utf-8") as log:
            lines = log.read().splitlines()
        context = "logfile:\n%s\nstderr:\n%s" % ("\n".join(lines), result.err)
        self.assertEqual([line.rsplit(" ", 1)[-1] for line in lines], list(cases), context)
        word = "ok" if outcome == "passed" else "failed"
        self.assertTrue(lines[-1].startswith(word + " "), context)

    def test_a_file_size_limit_makes_an_output_error_not_a_death(self):
        """Started under a file size limit of nothing, the harness's writes
        fail with EFBIG; it reports them and fails the run instead of dying
        of SIGXFSZ."""
        if THREAD_SANITIZER:
            self.skipTest("ThreadSanitizer's runtime writes a file of its own before main")

        def no_file_can_grow():
            resource.setrlimit(resource.RLIMIT_FSIZE, (0, resource.RLIM_INFINITY))

        for mode in MODES:
            with self.subTest(mode=mode), tempfile.TemporaryDirectory() as directory:
                log_path = os.path.join(directory, "log.txt")
                env = driver.clean_environment({"KIV_TEST_ISOLATION": mode})
                process = subprocess.run(
                    ["verdict", "--logfile", log_path, "--exact", "a_passes"], executable=PROGRAM,
                    env=env, capture_output=True, text=True, preexec_fn=no_file_can_grow,
                    timeout=60)
                context = "status %d\nstdout:\n%s\nstderr:\n%s" % (
                    process.returncode, process.stdout, process.stderr)
                self.assertEqual(process.returncode, 101, context)
                self.assertIn("test result: FAILED.", process.stdout, context)
                self.assertIn("io error when writing the logfile", process.stderr, context)
                self.assertIn("File too large", process.stderr, context)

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


if __name__ == "__main__":
    PROGRAM = sys.argv.pop(1)
    driver.PROGRAM = PROGRAM
    unittest.main()
