"""The JUnit report as CI servers read it, on the JUnit program (first
argument): each way a case ends, in each isolation mode, gives the element
and type CI servers tell apart (a failed check a <failure>; a crash, an
exit, a deadline, a stopped process or an interrupt an <error> of its
type; a skip <skipped>), the class and name split from the case's name,
and the file and line the case is written at. Both documents, on
standard output and in XML_OUTPUT_FILE, are read by an XML parser and
validated by xmllint against the schema beside this file (and, with
HARNESS_JUNIT_SCHEMA set, against that schema too)."""

import os
import re
import signal
import subprocess
import tempfile
import time
import unittest
import xml.etree.ElementTree as ElementTree

import selftest_driver as driver
from selftest_driver import UNSTABLE, Z

HERE = os.path.dirname(os.path.abspath(__file__))
SCHEMAS = [os.path.join(HERE, "junit_report.xsd")] + \
    ([os.environ["HARNESS_JUNIT_SCHEMA"]] if os.environ.get("HARNESS_JUNIT_SCHEMA") else [])
SOURCE = "tests/harness/junit_program.cpp"
MODES = ("thread", "process", "case")
PROCESS_MODES = ("process", "case")


def declared_lines():
    """The line of each case's (or table's) name in the program's source."""
    with open(os.path.join(HERE, "junit_program.cpp"), encoding="utf-8") as source:
        text = source.read()
    return {match.group(1): text.count("\n", 0, match.start()) + 1
            for match in re.finditer(r'(?:test|table)\("([^"]+)"', text)}


# What a run of `cases` (in that order, on one thread) gives each case: its
# element (None for a pass), the element's type, the class and the name; the
# name it is declared by (a table's rows by the table's). `interrupt`: the
# first case is running when the run gets SIGTERM.
ROWS = [
    ("passed", ["passes"], MODES, {}, False,
     {"passes": (None, None, "junit", "passes", "passes")}),
    ("failed check", ["checks::fails_a_check"], MODES, {}, False,
     {"checks::fails_a_check": ("failure", "failure", "checks", "fails_a_check",
                                "checks::fails_a_check")}),
    ("crash", ["ends::aborts"], MODES, {}, False,
     {"ends::aborts": ("error", "crash", "ends", "aborts", "ends::aborts")}),
    ("exit", ["ends.exits"], MODES, {}, False,
     {"ends.exits": ("error", "exit", "ends", "exits", "ends.exits")}),
    # Thread mode takes no deadline.
    ("timeout", ["ends::sleeps"], PROCESS_MODES, {"KIV_TEST_TIMEOUT": "1"}, False,
     {"ends::sleeps": ("error", "timeout", "ends", "sleeps", "ends::sleeps")}),
    ("stopped", ["ends::stops_itself"], PROCESS_MODES, {}, False,
     {"ends::stops_itself": ("error", "stopped", "ends", "stops_itself", "ends::stops_itself")}),
    ("interrupt", ["ends::waits_for_a_signal", "passes"], MODES, {}, True,
     {"ends::waits_for_a_signal": ("error", "interrupted", "ends", "waits_for_a_signal",
                                   "ends::waits_for_a_signal"),
      "passes": ("skipped", None, "junit", "passes", "passes")}),
    ("skipped and ignored", ["skips::at_run_time", "skips::ignored"], MODES, {}, False,
     {"skips::at_run_time": ("skipped", None, "skips", "at_run_time", "skips::at_run_time"),
      "skips::ignored": ("skipped", None, "skips", "ignored", "skips::ignored")}),
    ("table rows", ["scales::1.5", "scales::half"], MODES, {}, False,
     {"scales::1.5": (None, None, "scales", "1.5", "scales"),
      "scales::half": (None, None, "scales", "half", "scales")}),
]


def run(mode, cases, env, interrupt, directory):
    """Runs `cases` in `mode` with the JUnit format; gives the run and the
    XML_OUTPUT_FILE document."""
    path = os.path.join(directory, "report.xml")
    running = os.path.join(directory, "running")
    env = {**UNSTABLE, **env, "KIV_TEST_ISOLATION": mode, "XML_OUTPUT_FILE": path,
           "JUNIT_RUNNING_FILE": running}
    args = Z + ["--format", "junit", "--test-threads", "1", "--exact", *cases]
    process = driver.start(args, env, name="junit")
    if interrupt:
        deadline = time.monotonic() + 30
        while not os.path.exists(running) and time.monotonic() < deadline:
            time.sleep(0.02)
        process.send_signal(signal.SIGTERM)
    result = driver.finished(process)
    with open(path, encoding="utf-8") as report:
        return result, report.read()


class JunitTest(unittest.TestCase):
    def check_valid(self, document, context):
        for schema in SCHEMAS:
            checked = subprocess.run(["xmllint", "--noout", "--schema", schema, "-"],
                                     input=document.encode(), capture_output=True)
            self.assertEqual(checked.returncode, 0,
                             "%s\n%s\n%s" % (schema, checked.stderr.decode(), context))

    def check_cases(self, document, expected, context):
        lines = declared_lines()
        suite = ElementTree.fromstring(document).find("testsuite")
        cases = suite.findall("testcase")
        self.assertEqual(len(cases), len(expected), context)
        counts = {"failure": 0, "error": 0}
        for case_name, (element, kind, classname, name, declared) in expected.items():
            found = [case for case in cases
                     if (case.get("classname"), case.get("name")) == (classname, name)]
            self.assertEqual(len(found), 1, case_name + "\n" + context)
            case = found[0]
            self.assertEqual((case.get("file"), case.get("line")), (SOURCE, str(lines[declared])),
                             case_name + "\n" + context)
            children = [child for child in case if child.tag != "system-out"]
            self.assertEqual([child.tag for child in children], [element] if element else [],
                             case_name + "\n" + context)
            if element in counts:
                counts[element] += 1
                self.assertEqual(children[0].get("type"), kind, case_name + "\n" + context)
                self.assertTrue(children[0].get("message"), case_name + "\n" + context)
        # What failed the run besides its cases is one more error of the
        # suite, told in its system-err.
        run_error = 1 if suite.find("system-err") is not None else 0
        self.assertEqual((int(suite.get("failures")), int(suite.get("errors")) - run_error),
                         (counts["failure"], counts["error"]), context)

    def test_each_ending_has_its_element_type_class_name_file_and_line_in_every_mode(self):
        for outcome, cases, modes, env, interrupt, expected in ROWS:
            for mode in modes:
                with self.subTest(outcome=outcome, mode=mode), \
                        tempfile.TemporaryDirectory() as directory:
                    result, written = run(mode, cases, env, interrupt, directory)
                    context = "status %d\nstdout:\n%s\nstderr:\n%s\nfile:\n%s" % (
                        result.status, result.out, result.err, written)
                    passed = all(element in (None, "skipped") and not interrupt
                                 for element, *_ in expected.values())
                    self.assertEqual(result.status == 0, passed, context)
                    for document in (result.out, written):
                        self.check_valid(document, context)
                        self.check_cases(document, expected, context)


if __name__ == "__main__":
    driver.main()
