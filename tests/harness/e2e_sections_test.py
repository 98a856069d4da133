"""Sections end to end on the sections program (first argument), in every
isolation mode: the passes each case's body makes (from the log its cases
append to), the set-up each pass runs, the sections each failure names in
every format (JUnit read by an XML parser), and that a case with sections
is one case for listing, filtering and sharding."""

import json
import os
import re
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

import selftest_driver as driver
from selftest_driver import UNSTABLE, Z

MODES = {"thread": {}, "process": {"KIV_TEST_ISOLATION": "process"},
         "case": {"KIV_TEST_ISOLATION": "case"}}
SOURCE = "tests/harness/sections_program.cpp"
ALL = ["death", "failing_leaf", "fixture", "loop", "nested", "one_level", "one_name_twice",
       "rows::one", "rows::two", "skipped_leaf", "stack", "typed<char>", "typed<int>"]

# What each case logs, pass after pass, in the order it happens.
PASSES = {
    "one_level": ["set-up", "a", "tail", "set-up", "b", "tail", "set-up", "c", "tail"],
    "nested": ["set-up", "outer", "outer > x", "outer tail",
               "set-up", "outer", "outer > y", "outer tail", "set-up", "z"],
    # The failed leaf goes on (a continuing check) and knows it failed; the
    # leaf after it starts clean.
    "failing_leaf": ["passes", "fails: failed so far", "after: not failed"],
    # A stopping check ends its pass only: the tail of that pass does not
    # run, the other leaves do.
    "stack": ["then clear", "tail"],
    "skipped_leaf": ["runs", "tail", "skips", "runs too", "tail"],
    "loop": ["first", "other"],
    "one_name_twice": ["first place", "second place"],
    "rows::one": ["set-up", "p", "set-up", "q"],
    "fixture": ["made", "s1", "made", "s2"],
    "typed<int>": ["m", "n"],
    # The death check's call runs in a fresh process of the program (a
    # second thread runs), which runs the set-up and then the call alone:
    # it takes the sections of the call's pass and no other.
    "death": ["set-up", "lives", "set-up", "dies > first", "set-up", "set-up", "the call",
              "dies > second"],
}


def line_of(text):
    """The line of the sections program that holds `text`."""
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "sections_program.cpp")
    with open(path, encoding="utf-8") as source:
        return next(number for number, line in enumerate(source, 1) if text in line)


def at(text):
    """A pattern for FILE:LINE:COL of the check on the line holding `text`
    (the column is the compiler's)."""
    return re.escape(f"{SOURCE}:{line_of(text)}:") + r"\d+"


def run(args, mode, log=None, extra_env=None):
    env = {**MODES[mode], **(extra_env or {})}
    if log:
        env["SECTIONS_LOG"] = log
    return driver.run(args, env, timeout=120)


def logged(path, case):
    if not os.path.exists(path):
        return []
    prefix = case + ": "
    with open(path, encoding="utf-8") as log:
        return [line[len(prefix):].rstrip("\n") for line in log if line.startswith(prefix)]


class Passes(unittest.TestCase):
    def test_each_leaf_runs_on_a_pass_of_its_own_with_a_fresh_set_up(self):
        for mode in MODES:
            for case, expected in PASSES.items():
                with self.subTest(mode=mode, case=case), tempfile.TemporaryDirectory() as tmp:
                    log = os.path.join(tmp, "log")
                    result = run(["--exact", case], mode, log)
                    self.assertEqual(logged(log, case), expected, result.out + result.err)

    def test_verdicts_and_the_sections_each_failure_names(self):
        stack_pop = (f"case 'stack' failed at {at('require_eq(items.size()')} in section "
                     r"'push' > 'then pop':\nvalues differ\n  actual: 2\nexpected: 3\n")
        stack_empty = (f"case 'stack' failed at {at('no items')} in section "
                       r"'it\\'s empty':\ncheck failed: no items\n")
        failing = (f"case 'failing_leaf' failed at {at('check_eq(1 + 1, 3)')} in section "
                   r"'fails':\nvalues differ\n  actual: 2\nexpected: 3\n\n")
        for mode in MODES:
            with self.subTest(mode=mode):
                result = run([], mode)
                self.assertEqual(result.status, 101, result.out)
                self.assertRegex(result.out, "---- stack stdout ----\n" + stack_pop + stack_empty)
                self.assertRegex(result.out, "---- failing_leaf stdout ----\n" + failing)
                self.assertIn("test skipped_leaf ... ignored, in section 'skips': "
                              "not on this machine\n", result.out)
                self.assertIn("test death ... ok\n", result.out)
                self.assertIn("test result: FAILED. 10 passed; 2 failed; 1 ignored;", result.out)

    def test_a_section_reached_again_on_its_pass_is_noted_not_failed(self):
        row = line_of('KIV_SECTION("row")')
        for mode in MODES:
            with self.subTest(mode=mode):
                result = run(["--exact", "loop", "--show-output"], mode)
                self.assertEqual(result.status, 0, result.out)
                self.assertIn(f"note: section 'row' ({SOURCE}:{row}) was reached again on the pass "
                              "that ran it, and did not run again\n", result.out)


class Formats(unittest.TestCase):
    def test_json_names_the_sections_in_message_and_output(self):
        for mode in MODES:
            with self.subTest(mode=mode):
                result = run(Z + ["--format", "json", "--exact", "stack"], mode,
                             extra_env=UNSTABLE)
                events = [json.loads(line) for line in result.out.splitlines()]
                failed = [e for e in events if e.get("type") == "test" and e["event"] == "failed"]
                self.assertEqual(len(failed), 1, result.out)
                self.assertEqual(failed[0]["message"],
                                 "in section 'push' > 'then pop': values differ\n  actual: 2\n"
                                 "expected: 3\nin section 'it\\'s empty': check failed: no items")
                self.assertIn("in section 'push' > 'then pop':\n", failed[0]["stdout"])

    def test_terse_shows_the_failure_reports(self):
        result = run(["--format", "terse", "--exact", "stack"], "thread")
        self.assertIn(" in section 'push' > 'then pop':\n", result.out)
        self.assertIn(" in section 'it\\'s empty':\n", result.out)

    def test_junit_has_a_failure_per_failed_leaf(self):
        for mode in MODES:
            with self.subTest(mode=mode), tempfile.TemporaryDirectory() as tmp:
                report = os.path.join(tmp, "report.xml")
                run(Z + ["--format", "junit"], mode,
                    extra_env={**UNSTABLE, "XML_OUTPUT_FILE": report})
                suite = ElementTree.parse(report).getroot().find("testsuite")
                self.assertEqual((suite.get("tests"), suite.get("failures"), suite.get("skipped")),
                                 ("13", "2", "1"))
                failures = {case.get("name"): [(f.get("message").split(":")[0],
                                                f.text.splitlines()[0])
                                               for f in case.findall("failure")]
                            for case in suite.findall("testcase")}
                self.assertEqual([message for message, _ in failures["stack"]],
                                 ["in section 'push' > 'then pop'", "in section 'it\\'s empty'"])
                self.assertRegex(failures["stack"][0][1],
                                 f"^case 'stack' failed at {at('require_eq(items.size()')} "
                                 "in section 'push' > 'then pop':$")
                self.assertRegex(failures["stack"][1][1],
                                 f"^case 'stack' failed at {at('no items')} "
                                 r"in section 'it\\'s empty':$")
                self.assertEqual(len(failures["failing_leaf"]), 1)
                self.assertEqual(failures["one_level"], [])
                stack = next(c for c in suite.findall("testcase") if c.get("name") == "stack")
                self.assertIn("'it\\'s empty'", stack.find("system-out").text)


class OneCase(unittest.TestCase):
    def test_listed_filtered_and_sharded_as_one_case(self):
        listed = [line[:-len(": test")] for line in run(["--list"], "thread").out.splitlines()
                  if line.endswith(": test")]
        self.assertEqual(listed, ALL)
        result = run(["--exact", "nested"], "thread")
        self.assertIn("1 passed; 0 failed; 0 ignored; 0 measured; 12 filtered out", result.out)
        # Each shard runs whole cases: every pass of one_level in one shard.
        sharded = []
        with tempfile.TemporaryDirectory() as tmp:
            log = os.path.join(tmp, "log")
            for index in ("0", "1"):
                shard = run([], "thread", log, {"TEST_TOTAL_SHARDS": "2", "TEST_SHARD_INDEX": index})
                sharded += driver.result_names(shard.out)
                if "one_level" in driver.result_names(shard.out):
                    self.assertEqual(logged(log, "one_level"), PASSES["one_level"])
        self.assertEqual(sorted(sharded), ALL)


if __name__ == "__main__":
    driver.main()
