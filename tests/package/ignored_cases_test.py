"""What CTest reports for an ignored case that kiv_discover_cases registered.

A scratch project registers discovery_fixture's cases once for each way the
program may be asked to write its results, and runs the ignored case of each
registration through `ctest --output-junit`, whose document is read here as
a CI server reads it.

    ignored_cases_test.py CMAKE CTEST GENERATOR KIV_CMAKE_DIRECTORY PROGRAM
"""

import os
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

CMAKE, CTEST, GENERATOR, KIV_CMAKE_DIRECTORY, PROGRAM = sys.argv[1:6]

REASON = "kept out on purpose"
UNSTABLE = "-Z unstable-options --format"

# prefix: (extra arguments, properties, CTest status, whether its output
# holds the reason). The terse format prints no reasons.
ROWS = {
    "pretty.": ("", "", "notrun", True),
    "terse.": ("-q", "", "notrun", False),
    "coloured.": ("--color always", "", "notrun", True),
    "json.": (UNSTABLE + " json", "ENVIRONMENT KIV_TEST_UNSTABLE=1", "notrun", True),
    "junit.": (UNSTABLE + " junit", "ENVIRONMENT KIV_TEST_UNSTABLE=1", "notrun", True),
    # The case runs, and fails (the fixture's ignored case fails when run):
    # its test is no skip.
    "included.": ("--include-ignored", "", "fail", False),
    # The caller's own skip patterns still apply.
    "own_skip.": ("--include-ignored", 'SKIP_REGULAR_EXPRESSION "an ignored case ran"', "notrun",
                  False),
    # A run that does not report the case: the test fails, not passes.
    "listed.": ("--list", "", "fail", False),
}


def project_text():
    lines = [
        "cmake_minimum_required(VERSION 3.25)",
        "project(ignored_cases NONE)",
        f'include("{KIV_CMAKE_DIRECTORY}/kiv_discover_cases.cmake")',
        "enable_testing()",
        "add_executable(fixture IMPORTED)",
        f'set_target_properties(fixture PROPERTIES IMPORTED_LOCATION "{PROGRAM}")',
    ]
    for prefix, (args, properties, _, _) in ROWS.items():
        call = f'kiv_discover_cases(fixture DISCOVERY_MODE PRE_TEST TEST_PREFIX "{prefix}"'
        if args:
            call += f" EXTRA_ARGS {args}"
        if properties:
            call += f" PROPERTIES {properties}"
        lines.append(call + ")")
    return "\n".join(lines) + "\n"


class IgnoredCases(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.TemporaryDirectory()
        source = os.path.join(cls.scratch.name, "source")
        build = os.path.join(cls.scratch.name, "build")
        os.mkdir(source)
        with open(os.path.join(source, "CMakeLists.txt"), "w", encoding="utf-8") as file:
            file.write(project_text())
        subprocess.run([CMAKE, "-S", source, "-B", build, "-G", GENERATOR], check=True,
                       stdout=subprocess.DEVNULL)
        cls.junit = os.path.join(cls.scratch.name, "ctest.xml")
        # Some rows fail on purpose: the document says which.
        cls.ctest = subprocess.run(
            [CTEST, "--test-dir", build, "-R", r"\.ignored_case$", "--output-junit", cls.junit],
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, check=False)
        cls.cases = {case.get("name"): case
                     for case in ElementTree.parse(cls.junit).getroot().iter("testcase")}

    @classmethod
    def tearDownClass(cls):
        cls.scratch.cleanup()

    def test_each_way_of_writing_results(self):
        self.assertEqual(set(self.cases), {prefix + "ignored_case" for prefix in ROWS},
                         self.ctest.stdout)
        for prefix, (_, _, status, shows_reason) in ROWS.items():
            with self.subTest(prefix):
                case = self.cases[prefix + "ignored_case"]
                output = case.findtext("system-out") or ""
                self.assertEqual(case.get("status"), status, output)
                skipped = case.find("skipped")
                if status == "notrun":
                    self.assertIsNotNone(skipped, output)
                    self.assertIsNone(case.find("failure"), output)
                else:
                    self.assertIsNone(skipped, output)
                    self.assertIsNotNone(case.find("failure"), output)
                if shows_reason:
                    self.assertIn(REASON, output)
        self.assertIn("an ignored case ran", self.cases["included.ignored_case"].findtext(
            "system-out"))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
