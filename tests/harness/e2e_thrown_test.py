"""Exceptions that leave a case, end to end on the thrown program (first
argument), in every isolation mode: the report says the case threw, not
where it was declared, with the contexts that were alive where the
exception was thrown and none that had ended before, in the pretty report,
the JSON events and the JUnit report alike."""

import json
import os
import re
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

import selftest_driver as driver
from selftest_driver import UNSTABLE, Z

MODES = ("thread", "process", "case")
SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "thrown_program.cpp")


def at(made):
    """Where the program makes the context whose source line holds `made`:
    the line is exact, the column the compiler's own."""
    with open(SOURCE, encoding="utf-8") as file:
        lines = [number for number, line in enumerate(file, 1) if made in line]
    assert len(lines) == 1, made
    return "tests/harness/thrown_program.cpp:%d:COL:" % lines[0]


def masked(text):
    return re.sub(r"(tests/harness/thrown_program\.cpp:\d+):\d+([: ])", r"\1:COL\2", text)

# Each case's message: what it threw and the contexts where it was thrown.
MESSAGES = {
    "thrown_under_one_context":
        'the case threw std::out_of_range: "index 3"\n'
        f"with context:\n  {at('opening(')} opening the journal",
    "thrown_under_two_contexts":
        'the case threw std::runtime_error: "disk full"\n'
        f'with context:\n  {at("request(")} request = "put"\n  {at("KIV_CONTEXT(attempt)")} attempt = 2',
    "thrown_without_context": "the case threw int (not a std::exception: no message)",
    "thrown_after_a_helper_context_ended": 'the case threw std::runtime_error: "after the helper"',
    "thrown_after_a_caught_one": 'the case threw std::logic_error: "the second"',
    "thrown_after_the_case_caught_one":
        f'the case threw std::logic_error: "the second"\nwith context:\n  {at("retrying(")} retrying',
    "thrown_past_a_cleanup_with_a_context":
        'the case threw std::runtime_error: "past the cleanup"\n'
        f"with context:\n  {at('outer(')} outer",
}


# A case of two sections: a failed check under a context on one pass, an
# exception under none on the next.
LATER_PASS = "thrown_on_a_later_pass"
LATER_PASS_REPORT = (
    f"case '{LATER_PASS}' failed at {at('require_eq(1, 2)')[:-1]} in section 'checked':\n"
    "values differ\n  actual: 1\nexpected: 2\n"
    f"with context:\n  {at('checking(')} checking first\n"
    f"case '{LATER_PASS}' failed by a thrown exception in section 'thrown':\n"
    'the case threw std::runtime_error: "on the second pass"\n')


def report(name):
    return f"case '{name}' failed by a thrown exception:\n{MESSAGES[name]}\n"


def run(mode, args, env=None):
    result = driver.run(args, {"KIV_TEST_ISOLATION": mode, **(env or {})})
    result.context = "mode %s\nstdout:\n%s\nstderr:\n%s" % (mode, result.out, result.err)
    return result


class Thrown(unittest.TestCase):
    def test_the_pretty_report_says_the_case_threw_with_the_contexts_where_it_was_thrown(self):
        for mode in MODES:
            with self.subTest(mode=mode):
                result = run(mode, [])
                self.assertEqual(result.status, 101, result.context)
                self.assertIn("0 passed; %d failed;" % (len(MESSAGES) + 1), result.out,
                              result.context)
                blocks = driver.stdout_blocks(masked(result.out))
                self.assertEqual(blocks, {**{name: report(name) for name in MESSAGES},
                                          LATER_PASS: LATER_PASS_REPORT}, result.context)

    def test_json_and_junit_carry_the_same_message_and_report(self):
        for mode in MODES:
            with self.subTest(mode=mode), tempfile.TemporaryDirectory() as directory:
                junit_path = os.path.join(directory, "report.xml")
                result = run(mode, Z + ["--format", "json"],
                             {**UNSTABLE, "XML_OUTPUT_FILE": junit_path})
                self.assertEqual(result.status, 101, result.context)
                failed = {event["name"]: event for event in map(json.loads, result.out.splitlines())
                          if event["type"] == "test" and event["event"] == "failed"
                          and event["name"] != LATER_PASS}
                self.assertEqual({name: masked(event["message"])
                                  for name, event in failed.items()}, MESSAGES, result.context)
                for name, event in failed.items():
                    self.assertEqual(masked(event["stdout"]), report(name), result.context)

                suite = ElementTree.parse(junit_path).getroot().find("testsuite")
                for case in suite.findall("testcase"):
                    if case.get("name") == LATER_PASS:
                        continue
                    failure = case.find("failure")
                    name = case.get("name")
                    self.assertEqual(masked(failure.get("message")), MESSAGES[name],
                                     result.context)
                    self.assertEqual(masked(failure.text), report(name), result.context)


if __name__ == "__main__":
    driver.main()
