"""The verdict in every report of a run that did not succeed: a crash, an
exit or a failed check on a thread a case started, an exit in a case, an
interrupt. Each row runs the verdict program (first argument) in the modes
where the row applies, once per console format, with XML_OUTPUT_FILE set,
and checks that the exit status, the summary, the JSON events and both
JUnit documents say FAILED and name the case. A case that prints to
standard output by every route must not break the JSON or JUnit document
on it."""

import concurrent.futures
import json
import os
import re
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
# The thread sanitizer runs a signal's handler only when the thread it
# landed on calls into the library, which a thread that spins never does.
THREAD_SANITIZER = os.environ.get("HARNESS_THREAD_SANITIZER") == "1"
MODES = ("thread", "process", "case")
FORMATS = ("pretty", "json", "junit")


def run(case, mode, format_name, xml_path, interrupt_after=None, extra_env=None):
    """Runs `a_passes` and `case` in `mode`; with `interrupt_after`, sends
    SIGTERM that many seconds after the start."""
    env = driver.clean_environment({"KIV_TEST_ISOLATION": mode, "KIV_TEST_UNSTABLE": "1",
                                    "XML_OUTPUT_FILE": xml_path, **(extra_env or {})})
    args = ["verdict", "-Z", "unstable-options", "--format", format_name, "--test-threads", "1",
            "--include-ignored", "--exact", "a_passes", case]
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
    # case, modes, how the case ends up, what its failure says, SIGTERM after
    ROWS = [
        ("crashes_on_its_thread", MODES, "failed", "" if SANITIZED else "signal 11", None),
        ("check_fails_on_its_thread", MODES, "failed", "actual: 4", None),
        ("exits_with_0", MODES, "failed", "exited with status 0", None),
        ("exits_on_its_thread", MODES, "failed", "exited with status 3", None),
        ("quick_exits", MODES, "failed", "", None),
        ("sleeps", MODES, "interrupted", "was running for", 1.0),
    ]

    def test_a_run_that_did_not_succeed_never_reads_as_ok(self):
        with tempfile.TemporaryDirectory() as directory:
            xml_path = os.path.join(directory, "report.xml")
            for case, modes, outcome, says, interrupt in self.ROWS:
                for mode in modes:
                    for format_name in FORMATS:
                        with self.subTest(case=case, mode=mode, format=format_name):
                            if os.path.exists(xml_path):
                                os.remove(xml_path)
                            result = run(case, mode, format_name, xml_path, interrupt)
                            self.check(result, format_name, case, outcome, says, xml_path)

    def check(self, result, format_name, case, outcome, says, xml_path):
        context = "status %d\nstdout:\n%s\nstderr:\n%s" % (result.status, result.out, result.err)
        self.assertNotEqual(result.status, 0, context)
        fails = outcome in ("failed", "interrupted")
        if format_name == "pretty":
            self.assertIn("test result: FAILED.", result.out, context)
            if fails:
                self.assertIn("\n    %s\n" % case, result.out, context)  # under failures:
                self.assertIn(says, result.out, context)
        elif format_name == "json":
            events = [json.loads(line) for line in result.out.splitlines()]
            self.assertEqual(events[-1]["event"], "failed", context)
            started = [e["name"] for e in events if e["type"] == "test" and e["event"] == "started"]
            self.assertEqual(len(started), len(set(started)), context)
            ends = {e["name"]: e for e in events
                    if e["type"] == "test" and e["event"] not in ("started", "timeout")}
            if fails:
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
            expected = {"failed": "failure", "interrupted": "error"}.get(outcome, "skipped")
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

    # case, modes, environment, what its failure says: an expected failure
    # is met only by a failed check or an exception, never by how the run
    # ended the case.
    EXPECTED_FAILURE_ROWS = [
        ("expected_failure_times_out", ("process", "case"), {"KIV_TEST_TIMEOUT": "1"},
         "timed out after 1 s"),
        ("expected_failure_crashes", MODES, {}, "" if SANITIZED else "signal 11"),
    ]

    def test_an_expected_failure_is_not_met_by_a_deadline_or_a_crash(self):
        with tempfile.TemporaryDirectory() as directory:
            xml_path = os.path.join(directory, "report.xml")
            for case, modes, env, says in self.EXPECTED_FAILURE_ROWS:
                for mode in modes:
                    for format_name in FORMATS:
                        with self.subTest(case=case, mode=mode, format=format_name):
                            if os.path.exists(xml_path):
                                os.remove(xml_path)
                            result = run(case, mode, format_name, xml_path, extra_env=env)
                            self.check(result, format_name, case, "failed", says, xml_path)


# How long the running case runs at least before the signal.
RUNNING_FOR = 0.3


def run_until_signal(case, beside, mode, number, delivery, format_name, directory):
    """Runs `beside` and `case` (which runs until the run ends) on two
    slots in `mode` and, once `beside` has passed and `case` has run for
    RUNNING_FOR, sends signal `number`: once to the process, or as
    coreutils' `timeout` sends it, to the process and then to its process
    group. Gives the run and its report files."""
    paths = {name: os.path.join(directory, name) for name in ("report.xml", "log", "running")}
    env = driver.clean_environment({"KIV_TEST_ISOLATION": mode, "KIV_TEST_UNSTABLE": "1",
                                    "XML_OUTPUT_FILE": paths["report.xml"],
                                    "VERDICT_RUNNING_FILE": paths["running"]})
    args = ["-Z", "unstable-options", "--format", format_name, "--test-threads", "2",
            "--logfile", paths["log"], "--include-ignored", "--exact", beside, case]
    if delivery == "once":
        process = subprocess.Popen(["verdict"] + args, executable=PROGRAM, env=env,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    else:
        # `timeout` forwards a signal it gets to the program, then to the
        # process group it made for the two of them.
        process = subprocess.Popen(["timeout", "--preserve-status", "120", PROGRAM] + args,
                                   env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    def ready():
        if not os.path.exists(paths["running"]):
            return False
        with open(paths["log"], encoding="utf-8") as log:
            return "ok %s\n" % beside in log.read()
    deadline = time.monotonic() + 60
    while not ready() and time.monotonic() < deadline:
        time.sleep(0.01)
    time.sleep(RUNNING_FOR)
    process.send_signal(number)
    try:
        out, err = process.communicate(timeout=60)
    except subprocess.TimeoutExpired:
        # A run that hangs fails its cell, and leaves nothing running.
        if delivery == "once":
            process.kill()
        else:
            os.killpg(process.pid, signal.SIGKILL)
        out, err = process.communicate()
    reports = {}
    for name in ("report.xml", "log"):
        try:
            with open(paths[name], encoding="utf-8") as report:
                reports[name] = report.read()
        except FileNotFoundError:
            reports[name] = None
    return (driver.Run(process.returncode, out.decode("utf-8", "replace"),
                       err.decode("utf-8", "replace")), reports)


class InterruptTest(unittest.TestCase):
    """Every signal that ends a run, with a case stuck or spinning on
    another slot, delivered once or twice: every report is written whole
    and fails the case that was running, and the run ends by the signal."""

    SIGNALS = (signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT)
    RUNNING_CASES = ("stuck_in_pause", "spins")
    DELIVERIES = ("once", "as timeout does")
    # The case on the other slot. In thread mode the first slot is the
    # run's own thread: `a_passes` leaves the running case to it, the other
    # holds it until the running case has begun on a thread of its own.
    BESIDE = {"thread": ("a_passes", "passes_once_another_runs"), "process": ("a_passes",),
              "case": ("a_passes",)}

    @classmethod
    def setUpClass(cls):
        # SIGQUIT dumps core by default; no core files here.
        _, hard = resource.getrlimit(resource.RLIMIT_CORE)
        resource.setrlimit(resource.RLIMIT_CORE, (0, hard))

    def test_every_report_names_the_case_a_signal_cut_short(self):
        cells = [(number, mode, case, beside, delivery, format_name)
                 for number in self.SIGNALS for mode in MODES for case in self.RUNNING_CASES
                 for beside in self.BESIDE[mode] for delivery in self.DELIVERIES
                 for format_name in ("json", "junit", "pretty")
                 if not (THREAD_SANITIZER and mode == "thread" and case == "spins")]
        with tempfile.TemporaryDirectory() as top:
            def one(index_and_cell):
                index, (number, mode, case, beside, delivery, format_name) = index_and_cell
                directory = os.path.join(top, str(index))
                os.mkdir(directory)
                return run_until_signal(case, beside, mode, number, delivery, format_name, directory)
            with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
                results = list(pool.map(one, enumerate(cells)))
        for cell, (result, reports) in zip(cells, results):
            number, mode, case, beside, delivery, format_name = cell
            with self.subTest(signal=signal.Signals(number).name, mode=mode, case=case, beside=beside,
                              delivery=delivery, format=format_name):
                self.check(number, case, beside, delivery, format_name, result, reports)

    def check(self, number, case, beside, delivery, format_name, result, reports):
        context = "status %d\nstdout:\n%s\nstderr:\n%s" % (result.status, result.out, result.err)
        # `timeout` ends with the program's signal, or with 128 + it.
        endings = (-number,) if delivery == "once" else (-number, 128 + number)
        self.assertIn(result.status, endings, context)
        interrupt = "the run was interrupted by signal %d (%s)" % (number, signal.strsignal(number))
        self.assertIn("error: %s while `%s` was running" % (interrupt, case), result.err, context)
        note = "the case was running for "
        documents = [("XML_OUTPUT_FILE", reports["report.xml"])]
        if format_name == "junit":
            documents.append(("stdout", result.out))
        for where, document in documents:
            self.assertIsNotNone(document, where + "\n" + context)
            suite = ElementTree.fromstring(document).find("testsuite")
            self.assertEqual(suite.find("testcase[@name='%s']" % beside).findall("*"), [], where)
            running = suite.find("testcase[@name='%s']" % case)
            error = running.find("error")
            self.assertIsNotNone(error, where + "\n" + document)
            self.assertIn(note, error.get("message"), where)
            self.assertIn(interrupt, error.get("message"), where)
            self.assertGreaterEqual(float(running.get("time")), RUNNING_FOR, where)
            running_for = re.search(r"running for ([0-9.]+) s", error.get("message")).group(1)
            self.assertGreaterEqual(float(running_for), RUNNING_FOR, where)
            # The case, and the interrupt as the run's own error.
            self.assertEqual((suite.get("failures"), suite.get("errors"), suite.get("skipped")),
                             ("0", "2", "0"), where)
        if format_name == "json":
            events = [json.loads(line) for line in result.out.splitlines()]
            ended = [e for e in events if e.get("name") == case and e["event"] != "started"]
            self.assertEqual([e["event"] for e in ended], ["failed"], context)
            self.assertIn(note, ended[0]["message"], context)
            self.assertEqual((events[-1]["event"], events[-1]["failed"], events[-1]["not_run"]),
                             ("failed", 1, 0), context)
        elif format_name == "pretty":
            self.assertIn("\nfailures:\n    %s\n" % case, result.out, context)
            self.assertIn("test result: FAILED. 1 passed; 1 failed;", result.out, context)
        log = reports["log"]
        self.assertIn("ok %s\n" % beside, log, context)
        self.assertRegex(log, r"\nfailed: %s[0-9.]+ s when %s %s\n$"
                         % (re.escape(note), re.escape(interrupt), re.escape(case)))

    # Thread mode: a case that ends the process while another runs beside
    # it. The case, what it did, how the process ends.
    ENDED_BESIDE_ROWS = [
        ("crashes_beside_another", "received signal 11 (Segmentation fault)", -signal.SIGSEGV),
        ("exits_beside_another", "exited with status 3", 101),
    ]

    def test_a_case_that_ends_the_process_fails_the_one_beside_it(self):
        for case, did, status in self.ENDED_BESIDE_ROWS:
            if SANITIZED and status < 0:
                continue  # the sanitizer takes the fault
            with self.subTest(case=case), tempfile.TemporaryDirectory() as directory:
                xml_path = os.path.join(directory, "report.xml")
                env = driver.clean_environment({"KIV_TEST_UNSTABLE": "1", "XML_OUTPUT_FILE": xml_path,
                                                "VERDICT_RUNNING_FILE": os.path.join(directory, "running")})
                result = driver.finished(subprocess.Popen(
                    ["verdict", "-Z", "unstable-options", "--format", "junit", "--test-threads", "2",
                     "--include-ignored", "--exact", case, "stuck_in_pause"], executable=PROGRAM, env=env,
                    stdout=subprocess.PIPE, stderr=subprocess.PIPE))
                context = "status %d\nstdout:\n%s\nstderr:\n%s" % (result.status, result.out, result.err)
                self.assertEqual(result.status, status, context)
                ended = "the case `%s` %s, which ended the run" % (case, did)
                self.assertIn("error: %s while `stuck_in_pause` was running;" % ended, result.err, context)
                with open(xml_path, encoding="utf-8") as report:
                    documents = (result.out, report.read())
                for document in documents:
                    suite = ElementTree.fromstring(document).find("testsuite")
                    self.assertIsNotNone(suite.find("testcase[@name='%s']/failure" % case), document)
                    message = suite.find("testcase[@name='stuck_in_pause']/error").get("message")
                    self.assertRegex(message, r"^the case was running for [0-9.]+ s when %s$" % re.escape(ended))
                    self.assertEqual((suite.get("failures"), suite.get("errors")), ("1", "2"), document)


if __name__ == "__main__":
    PROGRAM = sys.argv.pop(1)
    driver.PROGRAM = PROGRAM
    unittest.main()
