"""kiv_discover_cases(... SHARDS ...) against the real CTest.

A scratch project registers shard_fixture's cases as CTest shards, a fixed
number of them and SHARDS AUTO; the tests run ctest on it and read what a CI
server would: ctest's output and status, its JUnit document, and the JUnit
reports the shards write into the build tree.

    sharded_cases_test.py CMAKE CTEST GENERATOR KIV_CMAKE_DIRECTORY PROGRAM
"""

import json
import os
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

CMAKE, CTEST, GENERATOR, KIV_CMAKE_DIRECTORY, PROGRAM = sys.argv[1:6]

FAILING = "fails_when_asked"
IGNORED = "ignored_case"
# Variables a runner around ctest may have set for a shard protocol of its
# own; no shard must take them as its own.
OUTER_PROTOCOL = ("TEST_TOTAL_SHARDS", "TEST_SHARD_INDEX", "XML_OUTPUT_FILE",
                  "TEST_SHARD_STATUS_FILE", "TEST_PREMATURE_EXIT_FILE", "CTEST_PARALLEL_LEVEL",
                  "KIV_SHARD_FIXTURE_FAIL")


def clean_environment(**changes):
    environment = {key: value for key, value in os.environ.items() if key not in OUTER_PROTOCOL}
    environment.update(changes)
    return environment


def project_text(shards):
    lines = [
        "cmake_minimum_required(VERSION 3.25)",
        "project(sharded_cases NONE)",
        f'include("{KIV_CMAKE_DIRECTORY}/kiv_discover_cases.cmake")',
        "enable_testing()",
        "add_executable(fixture IMPORTED)",
        f'set_target_properties(fixture PROPERTIES IMPORTED_LOCATION "{PROGRAM}")',
    ]
    lines += [f"kiv_discover_cases(fixture DISCOVERY_MODE PRE_TEST {arguments})"
              for arguments in shards]
    return "\n".join(lines) + "\n"


def configure(scratch, shards):
    source = os.path.join(scratch, "source")
    build = os.path.join(scratch, "build")
    os.makedirs(source, exist_ok=True)
    with open(os.path.join(source, "CMakeLists.txt"), "w", encoding="utf-8") as file:
        file.write(project_text(shards))
    configured = subprocess.run([CMAKE, "-S", source, "-B", build, "-G", GENERATOR],
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                                check=False)
    return build, configured


def listed_cases():
    listing = subprocess.run([PROGRAM, "--list", "--format", "json", "-Z", "unstable-options"],
                             env=clean_environment(KIV_TEST_UNSTABLE="1"), stdout=subprocess.PIPE,
                             text=True, check=True).stdout
    events = [json.loads(line) for line in listing.splitlines()]
    return sorted(event["name"] for event in events if event.get("event") == "discovered")


class ShardedCases(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.TemporaryDirectory()
        cls.build, configured = configure(cls.scratch.name, [
            'TEST_PREFIX "four." SHARDS 4 PROPERTIES LABELS sharded '
            'ENVIRONMENT_MODIFICATION "KIV_SHARD_FIXTURE_SEEN=set:1"',
            'TEST_PREFIX "auto." SHARDS AUTO',
        ])
        if configured.returncode != 0:
            raise AssertionError(configured.stdout)
        cls.cases = listed_cases()

    @classmethod
    def tearDownClass(cls):
        cls.scratch.cleanup()

    def ctest(self, *arguments, **environment):
        return subprocess.run([CTEST, "--test-dir", self.build, *arguments],
                              env=clean_environment(**environment), stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, text=True, check=False)

    def registered(self, pattern, *arguments, **environment):
        shown = self.ctest("-N", "-R", pattern, "--show-only=json-v1", *arguments, **environment)
        self.assertEqual(shown.returncode, 0, shown.stdout)
        return {test["name"]: test for test in json.loads(shown.stdout)["tests"]}

    def run_shards(self, pattern, jobs="3", **environment):
        """Runs the shards that match `pattern`; gives ctest's run, the
        status of each shard's test in ctest's JUnit document, and each
        shard report's test cases by report file."""
        junit = os.path.join(self.scratch.name, "ctest.xml")
        run = self.ctest("-R", pattern, "-j", jobs, "--output-on-failure", "--output-junit", junit,
                         **environment)
        statuses = {case.get("name"): (case.get("status"), case.findtext("system-out") or "")
                    for case in ElementTree.parse(junit).getroot().iter("testcase")}
        folder = os.path.join(self.build, "fixture_shards" if pattern.startswith("^four")
                              else "fixture_shards_2")
        reports = {name: list(ElementTree.parse(os.path.join(folder, name)).getroot()
                              .iter("testcase"))
                   for name in sorted(os.listdir(folder))}
        return run, statuses, reports

    def assert_each_case_once(self, reports):
        reported = sorted(case.get("name") for cases in reports.values() for case in cases)
        self.assertEqual(reported, self.cases)

    def test_n_shards_registered_with_the_protocol_and_one_thread(self):
        tests = self.registered(r"^four\.")
        self.assertEqual(sorted(tests), [f"four.fixture.shard_{i}_of_4" for i in range(4)])
        for index in range(4):
            test = tests[f"four.fixture.shard_{index}_of_4"]
            self.assertEqual(test["command"], [PROGRAM])
            properties = {item["name"]: item["value"] for item in test["properties"]}
            self.assertEqual(properties["LABELS"], ["sharded"])
            changes = properties["ENVIRONMENT_MODIFICATION"]
            # The caller's change is kept, before the shard's own.
            self.assertEqual(changes[:2], ["KIV_TEST_THREADS=set:1", "KIV_SHARD_FIXTURE_SEEN=set:1"])
            self.assertIn(f"TEST_SHARD_INDEX=set:{index}", changes)
            self.assertIn("TEST_TOTAL_SHARDS=set:4", changes)

    def test_every_case_runs_once_across_the_shards(self):
        run, statuses, reports = self.run_shards(r"^four\.")
        self.assertEqual(run.returncode, 0, run.stdout)
        self.assertEqual(sorted(reports), [f"shard_{i}_of_4.xml" for i in range(4)])
        self.assert_each_case_once(reports)
        for name, cases in reports.items():
            with self.subTest(name):
                self.assertTrue(cases, "a shard of 43 cases in 4 holds none")
                status, output = statuses["four.fixture." + name.removesuffix(".xml")]
                self.assertEqual(status, "run", output)
                for case in cases:
                    skipped = case.find("skipped") is not None
                    self.assertEqual(skipped, case.get("name") == IGNORED)
                    self.assertIsNone(case.find("failure"))
                    self.assertIsNone(case.find("error"))
                    # Its own result line is in its shard's output, and
                    # only there.
                    verdict = "ignored" if skipped else "ok"
                    line = f"test {case.get('name')} ... {verdict}"
                    if case.get("name").startswith("odd name"):
                        line = "test odd name; [x] "
                    self.assertIn(line, output)
                    others = [out for key, (_, out) in statuses.items()
                              if key != "four.fixture." + name.removesuffix(".xml")]
                    self.assertFalse(any(f"test {case.get('name')} ..." in out for out in others))

    def test_a_failing_case_fails_its_shard_alone_and_is_named(self):
        # A crash ends its shard's process (thread mode): the cases of the
        # shard it left unrun are still reported, as not run.
        for how, message, element in (("1", "asked to fail", "failure"),
                                      ("abort", "received signal 6", "error")):
            with self.subTest(how=how):
                run, statuses, reports = self.run_shards(r"^four\.", KIV_SHARD_FIXTURE_FAIL=how)
                self.assertNotEqual(run.returncode, 0, run.stdout)
                self.assert_each_case_once(reports)
                holding = [name.removesuffix(".xml") for name, cases in reports.items()
                           if any(case.get("name") == FAILING for case in cases)]
                self.assertEqual(len(holding), 1)
                failed = sorted(name for name, (status, _) in statuses.items()
                                if status == "fail")
                self.assertEqual(failed, ["four.fixture." + holding[0]])
                failing_case = next(case for case in reports[holding[0] + ".xml"]
                                    if case.get("name") == FAILING)
                self.assertIsNotNone(failing_case.find(element))
                # ctest's own output names the case and says what failed it.
                self.assertIn(f"test {FAILING} ... FAILED", run.stdout)
                self.assertIn(message, run.stdout)
                # "(Failed)", or "(Subprocess aborted)" after the crash.
                failures = run.stdout.partition("The following tests FAILED:")[2]
                self.assertIn(f"four.fixture.{holding[0]} (", failures)

    def test_an_outer_shard_protocol_is_not_taken_over(self):
        outer = os.path.join(self.scratch.name, "outer")
        os.makedirs(outer, exist_ok=True)
        markers = {name: os.path.join(outer, name)
                   for name in ("XML_OUTPUT_FILE", "TEST_SHARD_STATUS_FILE",
                                "TEST_PREMATURE_EXIT_FILE")}
        run, _, reports = self.run_shards(r"^four\.", TEST_TOTAL_SHARDS="2", TEST_SHARD_INDEX="1",
                                          **markers)
        self.assertEqual(run.returncode, 0, run.stdout)
        self.assert_each_case_once(reports)
        self.assertEqual(os.listdir(outer), [])

    def test_auto_takes_the_parallel_level_or_the_processors(self):
        cases = len(self.cases)
        processors = min(os.cpu_count(), cases)
        # (ctest's arguments, CTEST_PARALLEL_LEVEL, shards)
        rows = [([], "3", 3), ([], "1", 1), ([], str(cases + 5), cases), ([], "", processors),
                ([], "many", processors), (["-j2"], "7", 2), (["-j", "4"], "", 4),
                (["--parallel", "5"], "", 5), (["-j"], "6", 6)]
        for arguments, level, shards in rows:
            with self.subTest(arguments=arguments, level=level):
                environment = {"CTEST_PARALLEL_LEVEL": level} if level else {}
                tests = self.registered(r"^auto\.", *arguments, **environment)
                self.assertEqual(sorted(tests),
                                 sorted(f"auto.fixture.shard_{i}_of_{shards}"
                                        for i in range(shards)))

    def test_reports_of_an_earlier_run_are_gone(self):
        self.run_shards(r"^auto\.", jobs="3")
        run, _, reports = self.run_shards(r"^auto\.", jobs="2")
        self.assertEqual(run.returncode, 0, run.stdout)
        self.assertEqual(sorted(reports), ["shard_0_of_2.xml", "shard_1_of_2.xml"])
        self.assert_each_case_once(reports)

    def test_a_bad_number_of_shards_stops_the_configuration(self):
        for value in ("0", "-2", "two", ""):
            with self.subTest(value=value), tempfile.TemporaryDirectory() as scratch:
                _, configured = configure(scratch, [f'SHARDS "{value}"' if value else "SHARDS"])
                self.assertNotEqual(configured.returncode, 0)
                self.assertIn("SHARDS must be a positive number or AUTO", configured.stdout)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
