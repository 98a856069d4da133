"""Cases added at run time, end to end: listed, filtered, run in each
isolation mode (a death check among them), a failing one reported by its
name, a duplicate name refused. The argument is the program."""

import unittest
from xml.etree import ElementTree

import selftest_driver as driver

MODES = {"thread": {}, "process": {"KIV_TEST_ISOLATION": "process"},
         "case": {"KIV_TEST_ISOLATION": "case"}}


def run(args, env=None):
    return driver.run(args, env, name="added")


class AddedCases(unittest.TestCase):
    def test_added_cases_are_listed_sorted_with_their_settings(self):
        result = run(["--list"])
        names = [line[:-len(": test")] for line in result.out.splitlines() if line.endswith(": test")]
        self.assertEqual(names, ["adds::dies", "adds::expected_to_fail", "adds::wrong",
                                 "sum::1", "sum::2", "sum::4"])
        listing = run(["--list", "--format", "json", "-Z", "unstable-options", "--exact",
                       "adds::expected_to_fail"], {"KIV_TEST_UNSTABLE": "1"})
        self.assertIn('"kind": "integration"', listing.out)
        self.assertIn('"source_path": "tests/harness/added_cases_program.cpp"', listing.out)

    def test_exact_filter_runs_one_added_case_in_every_mode(self):
        for mode, env in MODES.items():
            with self.subTest(mode=mode):
                result = run(["--exact", "sum::2", "--test-threads", "2"], env)
                self.assertIn("test sum::2 ... ok", result.out)
                self.assertNotIn("sum::4", result.out)
                self.assertIn("1 passed; 0 failed", result.out)
                self.assertEqual(result.status, 0)

    def test_every_mode_runs_the_added_cases_and_their_death_check(self):
        for mode, env in MODES.items():
            with self.subTest(mode=mode):
                result = run(["--test-threads", "3"], env)
                for name in ("sum::1", "sum::2", "sum::4", "adds::dies", "adds::expected_to_fail"):
                    self.assertIn(f"test {name} ... ok", result.out)
                self.assertIn("test adds::wrong ... ignored, selected by the tests", result.out)
                self.assertIn("5 passed; 0 failed; 1 ignored", result.out)
                self.assertEqual(result.status, 0, result.out + result.err)

    def test_a_failing_added_case_is_reported_by_its_name(self):
        for mode, env in MODES.items():
            with self.subTest(mode=mode):
                result = run(["--include-ignored", "--exact", "adds::wrong"], env)
                self.assertIn("test adds::wrong ... FAILED", result.out)
                self.assertIn("case 'adds::wrong' failed at tests/harness/added_cases_program.cpp:", result.out)
                self.assertIn('"wrong"', result.out)
                self.assertEqual(result.status, 101)

    def test_junit_names_each_added_case_and_its_failure(self):
        result = run(["-Z", "unstable-options", "--format", "junit", "--include-ignored", "adds::", "sum::4"],
                     {"KIV_TEST_UNSTABLE": "1"})
        suite = ElementTree.fromstring(result.out).find("testsuite")
        names = sorted((case.get("classname"), case.get("name")) for case in suite.findall("testcase"))
        self.assertEqual(names, [("adds", "dies"), ("adds", "expected_to_fail"), ("adds", "wrong"),
                                 ("sum", "4")])
        self.assertEqual(len(suite.findall("testcase[@classname='adds'][@name='wrong']/failure")), 1)
        self.assertEqual(suite.findall("testcase[@classname='sum'][@name='4']/*"), [])
        self.assertEqual(result.status, 101)

    def test_a_duplicate_or_empty_name_is_refused_before_any_case_runs(self):
        for env, error in (({"ADD_TWICE": "1"}, "the test name `sum::2` is registered more than once"),
                           ({"ADD_EMPTY": "1"}, "a case is added with an empty name")):
            with self.subTest(env=env):
                result = run([], env)
                self.assertEqual(result.err, f"error: {error}\n")
                self.assertEqual(result.out, "")
                self.assertEqual(result.status, 101)


if __name__ == "__main__":
    driver.main()
