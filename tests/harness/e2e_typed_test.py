"""Typed cases end to end: each type is a case of its own, named by the
type as the compiler spells it, in the thread and the process mode. The
argument is typed_program."""

import json
import re
import unittest

import selftest_driver as driver
from selftest_driver import run

# g++ spells std::string with its inline namespace, clang without.
STRING = re.compile(r"doubles<std::(__cxx11::)?basic_string<char>>")
MODES = [("thread", {}), ("process", {"KIV_TEST_ISOLATION": "process"})]


def listed():
    result = run(["--list"])
    return [line[:-len(": test")] for line in result.out.splitlines() if line.endswith(": test")]


class Typed(unittest.TestCase):
    def string_case(self):
        names = [name for name in listed() if STRING.fullmatch(name)]
        self.assertEqual(len(names), 1, listed())
        return names[0]

    def test_one_case_per_type_named_by_the_type(self):
        self.assertEqual(listed(), ["doubles<double>", "doubles<int>", self.string_case(),
                                    "pushes<char>", "pushes<unsigned int>"])

    def test_each_type_has_its_own_verdict_in_each_mode(self):
        failing = self.string_case()
        for mode, env in MODES:
            with self.subTest(mode=mode):
                result = run(["--format", "json", "-Z", "unstable-options"],
                             env={"KIV_TEST_UNSTABLE": "1", **env})
                verdicts = {event["name"]: event["event"]
                            for event in map(json.loads, result.out.splitlines())
                            if event.get("type") == "test" and event["event"] != "started"}
                self.assertEqual(verdicts, {
                    "doubles<double>": "ok", "doubles<int>": "ok", failing: "failed",
                    "pushes<char>": "ok", "pushes<unsigned int>": "ok"})
                self.assertEqual(result.status, 101)

    def test_the_failure_names_its_type(self):
        failing = self.string_case()
        for mode, env in MODES:
            with self.subTest(mode=mode):
                result = run([failing, "--exact"], env=env)
                self.assertIn(f"case '{failing}' failed at tests/harness/typed_program.cpp:",
                              result.out)
                self.assertIn('  actual: "11"\n', result.out)
                self.assertIn("1 failed; 0 ignored; 0 measured; 4 filtered out", result.out)

    def test_a_name_with_a_space_is_selected_exactly(self):
        for mode, env in MODES:
            with self.subTest(mode=mode):
                result = run(["--exact", "pushes<unsigned int>"], env=env)
                self.assertIn("test pushes<unsigned int> ... ok\n", result.out)
                self.assertIn("1 passed; 0 failed; 0 ignored; 0 measured; 4 filtered out", result.out)
                self.assertEqual(result.status, 0)
        self.assertEqual(driver.selected_names(["--exact", "pushes<unsigned"]), [])


if __name__ == "__main__":
    driver.main()
