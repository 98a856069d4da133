"""The tags of cases as CTest labels, through kiv_discover_cases and a real
ctest: a scratch project registers tags_program's cases once as they are and
once narrowed by a filter expression among the extra arguments, and
`ctest -L` runs the tests of a label.

    tagged_cases_test.py CMAKE CTEST GENERATOR KIV_CMAKE_DIRECTORY PROGRAM
"""

import os
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

CMAKE, CTEST, GENERATOR, KIV_CMAKE_DIRECTORY, PROGRAM = sys.argv[1:6]


def project_text():
    return "\n".join([
        "cmake_minimum_required(VERSION 3.25)",
        "project(tagged_cases NONE)",
        f'include("{KIV_CMAKE_DIRECTORY}/kiv_discover_cases.cmake")',
        "enable_testing()",
        "add_executable(tagged IMPORTED)",
        f'set_target_properties(tagged PROPERTIES IMPORTED_LOCATION "{PROGRAM}")',
        'kiv_discover_cases(tagged DISCOVERY_MODE PRE_TEST TEST_PREFIX "all."'
        ' PROPERTIES LABELS own)',
        'kiv_discover_cases(tagged DISCOVERY_MODE PRE_TEST TEST_PREFIX "expr."'
        ' EXTRA_ARGS --filter-expr "not tag(table) and not ignored()")',
    ]) + "\n"


class TaggedCases(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.TemporaryDirectory()
        source = os.path.join(cls.scratch.name, "source")
        cls.build = os.path.join(cls.scratch.name, "build")
        os.mkdir(source)
        with open(os.path.join(source, "CMakeLists.txt"), "w", encoding="utf-8") as file:
            file.write(project_text())
        subprocess.run([CMAKE, "-S", source, "-B", cls.build, "-G", GENERATOR], check=True,
                       stdout=subprocess.DEVNULL)

    @classmethod
    def tearDownClass(cls):
        cls.scratch.cleanup()

    def ctest(self, label):
        """The tests `ctest -L LABEL` ran, by name, with their status."""
        junit = os.path.join(self.scratch.name, label + ".xml")
        result = subprocess.run([CTEST, "--test-dir", self.build, "-L", f"^{label}$",
                                 "--output-junit", junit],
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                                check=False)
        self.assertEqual(result.returncode, 0, result.stdout)
        return {case.get("name"): case.get("status")
                for case in ElementTree.parse(junit).getroot().iter("testcase")}

    def test_a_tag_is_a_label_that_selects_its_cases(self):
        self.assertEqual(self.ctest("db"), {
            name: "run" for name in ["all.added::one", "all.db_reads", "all.rows::a", "all.rows::c",
                                     "expr.added::one", "expr.db_reads"]})
        self.assertEqual(self.ctest("typed"), {
            name: "run" for name in ["all.sizes<char>", "all.sizes<int>", "expr.sizes<char>",
                                     "expr.sizes<int>"]})

    def test_tags_join_the_kind_and_the_caller_s_labels(self):
        self.assertEqual(set(self.ctest("integration")), {"all.net::fetch", "expr.net::fetch"})
        own = self.ctest("own")
        self.assertEqual(len(own), 13)  # every case of the first registration
        self.assertEqual(set(self.ctest("table")), {"all.rows::a", "all.rows::b", "all.rows::c"})

    def test_the_expression_narrows_what_is_registered(self):
        listed = subprocess.run([CTEST, "--test-dir", self.build, "-N", "-R", r"^expr\."],
                                stdout=subprocess.PIPE, text=True, check=True).stdout
        self.assertIn("Total Tests: 9", listed)
        self.assertNotIn("rows::", listed)
        self.assertNotIn("net::later", listed)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
