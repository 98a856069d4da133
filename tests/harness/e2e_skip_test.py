"""kiv::harness::skip end to end, in every isolation mode and report format,
on the verdict program (first argument): a skipped case reads as ignored
with its reason, and the run succeeds when nothing else failed; a skip after
a failed continuing check leaves the case failed, and one over its critical
time neither fails nor stops --fail-fast. The program's cases also
check kiv::harness::current_case_failed before and after a failed check.
TAP is read by Perl's TAP::Parser, JUnit by an XML parser."""

import json
import os
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

import selftest_driver as driver
from selftest_driver import UNSTABLE, Z

PROGRAM = None
CONSUMER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "tap_consumer.pl")
MODES = ("thread", "process", "case")
REASON = 'needs "a GPU" & <none> here'
FAILED_CHECK = "check failed: 2 + 2 == 5"


def run(mode, format_name, cases, directory):
    """Runs `a_passes` and `cases` in `mode` with `format_name`, the JUnit
    report also written to directory/report.xml."""
    env = {**UNSTABLE, "KIV_TEST_ISOLATION": mode,
           "XML_OUTPUT_FILE": os.path.join(directory, "report.xml")}
    return driver.run(Z + ["--format", format_name, "--include-ignored", "--exact", "a_passes",
                           *cases], env, program=PROGRAM, name="verdict")


def junit_outcomes(path):
    """Each case's outcome in a JUnit document: (element, its message), and
    the suite's failures, errors and skipped counts."""
    suite = ElementTree.parse(path).getroot().find("testsuite")
    outcomes = {}
    for case in suite.findall("testcase"):
        outcomes[case.get("name")] = ("passed", None)
        for kind in ("failure", "error", "skipped"):
            element = case.find(kind)
            if element is not None:
                outcomes[case.get("name")] = (kind, element.get("message"))
    return outcomes, tuple(int(suite.get(key)) for key in ("failures", "errors", "skipped"))


class SkipTest(unittest.TestCase):
    def check_junit(self, directory, context, failed):
        outcomes, counts = junit_outcomes(os.path.join(directory, "report.xml"))
        self.assertEqual(outcomes["skips"], ("skipped", REASON), context)
        self.assertEqual(outcomes["a_passes"], ("passed", None), context)
        if failed:
            self.assertEqual(outcomes["fails_then_skips"][0], "failure", context)
        self.assertEqual(counts, (1 if failed else 0, 0, 1), context)

    def test_a_skipped_case_is_ignored_with_its_reason_in_every_format_and_mode(self):
        for mode in MODES:
            for format_name in ("pretty", "terse", "json", "junit", "tap"):
                with self.subTest(mode=mode, format=format_name), \
                        tempfile.TemporaryDirectory() as directory:
                    result = run(mode, format_name, ["skips"], directory)
                    context = "stdout:\n%s\nstderr:\n%s" % (result.out, result.err)
                    self.assertEqual(result.status, 0, context)
                    self.assertNotIn("the skip did not end the case", result.out, context)
                    self.assertNotIn("failed before any check failed", result.out, context)
                    self.check_junit(directory, context, failed=False)
                    if format_name == "pretty":
                        self.assertIn("test skips ... ignored, %s\n" % REASON, result.out, context)
                        self.assertIn("test result: ok. 1 passed; 0 failed; 1 ignored;", result.out,
                                      context)
                    elif format_name == "json":
                        events = [json.loads(line) for line in result.out.splitlines()]
                        ended = [event for event in events
                                 if event.get("name") == "skips" and event["event"] != "started"]
                        self.assertEqual(ended, [{"type": "test", "name": "skips", "event": "ignored",
                                                  "message": REASON}], context)
                        summary = events[-1]
                        self.assertEqual((summary["event"], summary["passed"], summary["failed"],
                                          summary["ignored"]), ("ok", 1, 0, 1), context)
                    elif format_name == "junit":
                        with open(os.path.join(directory, "report.xml"), encoding="utf-8") as file:
                            self.assertEqual(result.out, file.read(), context)
                    elif format_name == "tap":
                        reading = subprocess.run(["perl", CONSUMER], input=result.out.encode(),
                                                 capture_output=True, check=True)
                        points = {point["description"].removeprefix("- "): point
                                  for point in json.loads(reading.stdout)["points"]}
                        self.assertTrue(points["skips"]["skip"], context)
                        self.assertTrue(points["skips"]["ok"], context)
                        self.assertEqual(points["skips"]["explanation"], REASON, context)

    def test_fail_fast_goes_on_past_a_skipped_case_over_its_critical_time(self):
        for mode in MODES:
            with self.subTest(mode=mode), tempfile.TemporaryDirectory() as directory:
                env = {**UNSTABLE, "KIV_TEST_ISOLATION": mode, "KIV_TEST_TIME_UNIT": "1,1"}
                result = driver.run(Z + ["--include-ignored", "--ensure-time", "--fail-fast",
                                         "--test-threads", "1", "--exact", "skips", "then_passes"],
                                    env, program=PROGRAM, name="verdict")
                context = "stdout:\n%s\nstderr:\n%s" % (result.out, result.err)
                self.assertEqual(result.status, 0, context)
                self.assertIn("test skips ... ignored, %s" % REASON, result.out, context)
                self.assertIn("test then_passes ... ok", result.out, context)

    def test_a_skip_after_a_failed_check_leaves_the_case_failed(self):
        for mode in MODES:
            for format_name in ("pretty", "json"):
                with self.subTest(mode=mode, format=format_name), \
                        tempfile.TemporaryDirectory() as directory:
                    result = run(mode, format_name, ["skips", "fails_then_skips"], directory)
                    context = "stdout:\n%s\nstderr:\n%s" % (result.out, result.err)
                    self.assertEqual(result.status, 101, context)
                    self.assertNotIn("not failed after a failed check", result.out, context)
                    self.check_junit(directory, context, failed=True)
                    if format_name == "pretty":
                        self.assertIn("test fails_then_skips ... FAILED\n", result.out, context)
                        self.assertIn("case 'fails_then_skips' failed at ", result.out, context)
                        self.assertIn("1 passed; 1 failed; 1 ignored;", result.out, context)
                    else:
                        events = [json.loads(line) for line in result.out.splitlines()]
                        ended = [event for event in events if event.get("name") == "fails_then_skips"
                                 and event["event"] != "started"]
                        self.assertEqual(len(ended), 1, context)
                        self.assertEqual(ended[0]["event"], "failed", context)
                        self.assertIn(FAILED_CHECK, ended[0]["message"], context)
                        self.assertNotIn(REASON, ended[0]["message"], context)


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    driver.PROGRAM = PROGRAM
    unittest.main()
