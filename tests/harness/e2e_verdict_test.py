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
MODES = ("thread", "process", "case")
PROCESS_MODES = ("process", "case")
FORMATS = ("pretty", "json", "junit")


def run(case, mode, format_name, xml_path, interrupt_after=None, extra_env=None, extra_args=()):
    """Runs `a_passes` and `case` (a name, or names run in their order) in
    `mode`; with `interrupt_after`, sends SIGTERM that many seconds after
    the start."""
    env = driver.clean_environment({"KIV_TEST_ISOLATION": mode, "KIV_TEST_UNSTABLE": "1",
                                    "XML_OUTPUT_FILE": xml_path, **(extra_env or {})})
    cases = [case] if isinstance(case, str) else list(case)
    args = ["verdict", "-Z", "unstable-options", "--format", format_name, "--test-threads", "1",
            "--include-ignored", *extra_args, "--exact", "a_passes"] + cases
    process = subprocess.Popen(args, executable=PROGRAM, env=env, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE)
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


class VerdictTest(unittest.TestCase):
    # case (or cases run in that order, the last one checked), modes, how
    # the case ends up, what its failure says, SIGTERM after, and optionally
    # more environment
    ROWS = [
        ("crashes_on_its_thread", MODES, "failed", "" if SANITIZED else "signal 11", None),
        ("check_fails_on_its_thread", MODES, "failed", "actual: 4", None),
        ("exits_with_0", MODES, "failed", "exited with status 0", None),
        ("exits_on_its_thread", MODES, "failed", "exited with status 3", None),
        ("quick_exits", MODES, "failed", "", None),
        ("sleeps", MODES, "not run", "", 1.0),
        # The process modes end what they started, whatever group it is in.
        ("leaves_its_process_group", PROCESS_MODES, "failed", "timed out after 1 s", None,
         {"KIV_TEST_TIMEOUT": "1"}),
        ("leaves_its_process_group", PROCESS_MODES, "not run", "", 1.0),
        # A limit a case changes does not reach the next case: put back (the
        # soft file size), or the worker replaced (a hard limit it cannot raise).
        (("limits_file_size_1_lowers", "limits_file_size_2_writes"), PROCESS_MODES, "passed", "",
         None),
        (("limits_processor_time_1_lowers", "limits_processor_time_2_spins"), PROCESS_MODES,
         "passed", "", None),
        # Nothing of the harness is open in a case's process.
        ("writes_to_every_descriptor", PROCESS_MODES, "failed", "open descriptors", None),
    ]

    def test_a_run_that_did_not_succeed_never_reads_as_ok(self):
        with tempfile.TemporaryDirectory() as directory:
            xml_path = os.path.join(directory, "report.xml")
            for case, modes, outcome, says, interrupt, *extra_env in self.ROWS:
                for mode in modes:
                    for format_name in FORMATS:
                        with self.subTest(case=case, mode=mode, format=format_name):
                            if os.path.exists(xml_path):
                                os.remove(xml_path)
                            result = run(case, mode, format_name, xml_path, interrupt,
                                         *extra_env)
                            checked = case if isinstance(case, str) else case[-1]
                            self.check(result, format_name, checked, outcome, says, xml_path)
                            if interrupt is not None and mode in PROCESS_MODES:
                                self.assertIn("; every case's process was killed\n", result.err)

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


if __name__ == "__main__":
    PROGRAM = sys.argv.pop(1)
    driver.PROGRAM = PROGRAM
    unittest.main()
