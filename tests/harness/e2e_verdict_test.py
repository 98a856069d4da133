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

import concurrent.futures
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
# ThreadSanitizer starts threads itself, without an alternate signal stack
# (the harness's pthread_create stand-in is left out there), and runs a
# signal's handler only when the thread it landed on calls into the library,
# which a thread that spins never does.
THREAD_SANITIZER = os.environ.get("HARNESS_THREAD_SANITIZER") == "1"
MODES = ("thread", "process", "case")
PROCESS_MODES = ("process", "case")
UNLESS_THREAD_SANITIZER = PROCESS_MODES if THREAD_SANITIZER else MODES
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
        outcomes[driver.junit_case_name(suite, case)] = outcome
    return int(suite.get("failures")) + int(suite.get("errors")), outcomes


def junit_case_text(document, name):
    """Every text of the case's entry: attributes, elements and output."""
    suite = ElementTree.fromstring(document).find("testsuite")
    texts = []
    for case in suite.findall("testcase"):
        if driver.junit_case_name(suite, case) == name:
            for element in case.iter():
                texts.extend(element.attrib.values())
                texts.extend(element.itertext())
    return "\n".join(texts)


class VerdictTest(unittest.TestCase):
    # case (or cases run in that order, the last one checked), modes, how
    # the case ends up (failed by a check, or ended by its process or thread,
    # interrupted by the run's end), what its failure says, SIGTERM after; optionally
    # the cases run before it (after a_passes by name, before the case),
    # which must pass, the workers, more environment, and whether the run
    # writes a logfile.
    ROWS = [
        ("crashes_on_its_thread", MODES, "ended", "" if SANITIZED else "signal 11", None),
        ("check_fails_on_its_thread", MODES, "failed", "actual: 4", None),
        ("exits_with_0", MODES, "ended", "exited with status 0", None),
        ("exits_on_its_thread", MODES, "ended", "exited with status 3", None),
        ("quick_exits", MODES, "ended", "", None),
        ("sleeps", MODES, "interrupted", "was running for", 1.0),
        # The case whose process overwrote the results area is named, not a
        # case whose result was still there (thread mode has no such area).
        *(("overwrites_results_area", ("process", "case"), "ended",
           "the case's process overwrote the harness's results area", None,
           {"threads": threads, "before": OVERWRITE_BEFORE}) for threads in (1, 3)),
        ("moves_and_masks", MODES, "failed", "moved to another directory", None),
        # The process modes end what they started, whatever group it is in.
        ("leaves_its_process_group", PROCESS_MODES, "ended", "timed out after 1 s", None,
         {"env": {"KIV_TEST_TIMEOUT": "1"}}),
        ("leaves_its_process_group", PROCESS_MODES, "interrupted", "was running for", 1.0),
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
        # Thread mode puts back what a case changed in the process, so that
        # the case after it is reported as it would be alone.
        ("next_crashes", MODES, "ended", "" if SANITIZED else "signal 11", None,
         {"before": ("leaves_every_signal_blocked",)}),
        ("next_aborts", MODES, "ended", "signal 6", None, {"before": ("leaves_sigabrt_ignored",)}),
        ("next_crashes", MODES, "ended", "" if SANITIZED else "signal 11", None,
         {"before": ("leaves_sigsegv_at_default",)}),
        ("overflows_on_its_thread", UNLESS_THREAD_SANITIZER, "ended",
         "" if SANITIZED else "signal 11", None),
        ("next_writes_a_file", MODES, "passed", "", None,
         {"before": ("leaves_file_size_limited",), "log": True}),
        ("next_uses_cpu", MODES, "passed", "", None, {"before": ("leaves_cpu_limited",), "log": True}),
        ("exceeds_its_cpu_limit", UNLESS_THREAD_SANITIZER, "ended", "signal 24", None),
    ]

    def test_a_run_that_did_not_succeed_never_reads_as_ok(self):
        with tempfile.TemporaryDirectory() as directory:
            xml_path = os.path.join(directory, "report.xml")
            log_path = os.path.join(directory, "log.txt")
            for case, modes, outcome, says, interrupt, *more in self.ROWS:
                options = dict(more[0]) if more else {}
                logged = options.pop("log", False)
                if logged:
                    options["extra_args"] = ("--logfile", log_path)
                for mode in modes:
                    for format_name in FORMATS:
                        with self.subTest(case=case, mode=mode, format=format_name, **options):
                            with open(xml_path, "w", encoding="utf-8") as stale:
                                stale.write(STALE_REPORT)
                            if os.path.exists(log_path):
                                os.remove(log_path)
                            result = run(case, mode, format_name, xml_path, interrupt, **options)
                            checked = case if isinstance(case, str) else case[-1]
                            self.check(result, format_name, checked, outcome, says, xml_path)
                            if interrupt is not None and mode in PROCESS_MODES:
                                self.assertIn("; every case's process was killed\n", result.err)
                            if "before" in options:
                                self.check_passed(result, format_name, ["a_passes", *options["before"]],
                                                  xml_path)
                            if logged:
                                self.check_logfile(result, log_path,
                                                   ("a_passes", *options.get("before", ()), checked),
                                                   outcome)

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
        fails = outcome in ("failed", "ended", "interrupted")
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
                self.assertEqual(stat.S_IMODE(os.stat(xml_path).st_mode), 0o666 & ~UMASK, context)
            elif format_name != "junit":
                continue
            failed, outcomes = junit_verdict(document)
            self.assertGreater(failed, 0, where + "\n" + context)
            # A failed check is a JUnit failure; a case whose process or
            # thread ended under it, or that the run's end cut short, an error.
            expected = {"failed": "failure", "ended": "error", "interrupted": "error"}.get(outcome,
                                                                                         "skipped")
            self.assertEqual(outcomes.get(case), expected, where + "\n" + context)
            if fails:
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
                            result = run(case, mode, format_name, xml_path, env=env)
                            self.check(result, format_name, case, "ended", says, xml_path)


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
    # it. The case, what it did, how the process ends, its JUnit error's type.
    ENDED_BESIDE_ROWS = [
        ("crashes_beside_another", "received signal 11 (Segmentation fault)", -signal.SIGSEGV, "crash"),
        ("exits_beside_another", "exited with status 3", 101, "exit"),
    ]

    def test_a_case_that_ends_the_process_fails_the_one_beside_it(self):
        for case, did, status, error_type in self.ENDED_BESIDE_ROWS:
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
                    self.assertIsNotNone(
                        suite.find("testcase[@name='%s']/error[@type='%s']" % (case, error_type)), document)
                    interrupted = suite.find("testcase[@name='stuck_in_pause']/error[@type='interrupted']")
                    self.assertRegex(interrupted.get("message"),
                                     r"^the case was running for [0-9.]+ s when %s$" % re.escape(ended))
                    # Both cases, and the end of the run itself.
                    self.assertEqual((suite.get("failures"), suite.get("errors")), ("0", "3"), document)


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


def can_become(uid):
    """Whether a child of this process may take the user id `uid` (a
    sandbox may map no other)."""
    child = os.fork()
    if child == 0:
        try:
            os.setgroups([])
            os.setgid(uid)
            os.setuid(uid)
            os._exit(0)
        except OSError:
            os._exit(1)
    return os.waitpid(child, 0)[1] == 0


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
        if not can_become(uid):
            self.skipTest("this sandbox lets no process become another user")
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
                        # The file is locked right after it is created.
                        locked = temporary and "FLOCK" in held[temporary[0]]
                        if (log in held and locked) or time.monotonic() > deadline:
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
    # Absolute: cases run in folders of their own.
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    driver.PROGRAM = PROGRAM
    unittest.main()
