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
FORMATS = ("pretty", "json", "junit")


def run(case, mode, format_name, xml_path, interrupt_after=None):
    """Runs `a_passes` and `case` in `mode`; with `interrupt_after`, sends
    SIGTERM that many seconds after the start."""
    env = driver.clean_environment({"KIV_TEST_ISOLATION": mode, "KIV_TEST_UNSTABLE": "1",
                                    "XML_OUTPUT_FILE": xml_path})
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
    # case, modes, how the case ends up, what its failure says, SIGTERM after
    ROWS = [
        ("crashes_on_its_thread", MODES, "failed", "" if SANITIZED else "signal 11", None),
        ("check_fails_on_its_thread", MODES, "failed", "actual: 4", None),
        ("exits_with_0", MODES, "failed", "exited with status 0", None),
        ("exits_on_its_thread", MODES, "failed", "exited with status 3", None),
        ("quick_exits", MODES, "failed", "", None),
        ("sleeps", MODES, "not run", "", 1.0),
        ("what_returns_nullptr", MODES, "failed", "NoWhat (its what() returned nullptr)", None),
        # A case keeps its first 100 and last 10 failed checks in full; a
        # sanitized build fails 209,817 checks instead of 2,098,176.
        ("two_million_failed_checks", MODES, "failed",
         "and %s more failed checks" % ("209,707" if SANITIZED else "2,098,066"), None),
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
            if outcome == "failed":
                self.assertIn(says, junit_case_text(document, case), where + "\n" + context)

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
