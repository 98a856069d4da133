#!/usr/bin/env python3
"""End-to-end checks of the cli_parse program: selection, listing, reports,
harness errors and exit statuses, as a user of the test program meets them.

Usage: cli_parse_test.py PATH_TO_CLI_PARSE
"""
import os
import re
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

PROGRAM = None
DURATION = re.compile(r"finished in \d+\.\d\ds")
FIRST_CASE = "live_fork_pulse_psyche_flag_parses"
LAST_CASE = "reject_unknown_subcommand"


def run(*args, env=None, stdout=subprocess.PIPE):
    return subprocess.run([PROGRAM, *args], stdout=stdout, stderr=subprocess.PIPE,
                          env=env, timeout=60)


def summary(passed, failed=0, ignored=0, filtered=0):
    return (f"test result: ok. {passed} passed; {failed} failed; {ignored} ignored; "
            f"0 measured; {filtered} filtered out; finished in X.XXs")


class Selection(unittest.TestCase):
    def check_run(self, args, announced, passed, ignored=0, filtered=0, names=None):
        result = run("--test-threads", "1", *args)
        self.assertEqual(result.returncode, 0, result.stderr)
        out = DURATION.sub("finished in X.XXs", result.stdout.decode())
        noun = "test" if announced == 1 else "tests"
        self.assertTrue(out.startswith(f"\nrunning {announced} {noun}\n"), out)
        self.assertTrue(out.endswith("\n" + summary(passed, 0, ignored, filtered) + "\n\n"), out)
        ran = re.findall(r"^test (\S+) \.\.\. (\S+)$", out, re.M)
        self.assertEqual(len(ran), announced)
        if names is not None:
            self.assertEqual([name for name, _ in ran], names)
        return ran

    def test_all_cases_pass_in_registry_order(self):
        ran = self.check_run([], 48, 48)
        self.assertEqual(ran[0], (FIRST_CASE, "ok"))
        self.assertEqual(ran[-1], (LAST_CASE, "ok"))
        self.assertEqual([name for name, _ in ran], sorted(name for name, _ in ran))

    def test_filters_and_skips(self):
        live = self.check_run(["live"], 21, 21, filtered=27)
        self.assertIn(("parse_deliver_alias", "ok"), live)
        self.check_run(["parse_stop"], 2, 2, filtered=46, names=["parse_stop_all", "parse_stop_id"])
        self.check_run(["--exact", "parse_stop"], 0, 0, filtered=48)
        self.check_run(["parse_ring", "--exact"], 1, 1, filtered=47, names=["parse_ring"])
        self.check_run(["--skip", "live"], 27, 27, filtered=21)
        self.check_run(["--skip", "parse", "--skip", "live"], 1, 1, filtered=47, names=[LAST_CASE])
        self.check_run(["parse_ring", "parse_ask"], 3, 3, filtered=45)

    def test_ignored_and_bench(self):
        self.check_run(["--ignored"], 0, 0, filtered=48)
        self.check_run(["--include-ignored"], 48, 48)
        ran = self.check_run(["--bench"], 48, 0, ignored=48)
        self.assertEqual({word for _, word in ran}, {"ignored"})
        self.check_run(["--bench", "--test"], 48, 48)

    def test_parallel_run_reports_every_case_once(self):
        result = run("--test-threads", "8")
        self.assertEqual(result.returncode, 0)
        names = re.findall(r"^test (\S+) \.\.\. ok$", result.stdout.decode(), re.M)
        self.assertEqual(len(names), 48)
        self.assertEqual(len(set(names)), 48)

    def test_terse_row(self):
        result = run("-q")
        self.assertEqual(result.returncode, 0)
        lines = result.stdout.decode().split("\n")
        self.assertEqual(lines[1], "running 48 tests")
        self.assertEqual(lines[2], "." * 48)


class Sharding(unittest.TestCase):
    """As a build system runs the program in shards, each with its report file."""

    def shard_report(self, args, index, total):
        with tempfile.TemporaryDirectory() as folder:
            xml = os.path.join(folder, "test.xml")
            env = {**os.environ, "TEST_TOTAL_SHARDS": str(total), "TEST_SHARD_INDEX": str(index),
                   "XML_OUTPUT_FILE": xml}
            result = run(*args, env=env)
            self.assertEqual(result.returncode, 0, result.stderr)
            cases = ElementTree.parse(xml).getroot().findall("testsuite/testcase")
        self.assertTrue(all(len(case) == 0 for case in cases))  # no failure, no skip
        names = [case.get("name") for case in cases]
        filtered = re.search(r"; (\d+) filtered out;", result.stdout.decode()).group(1)
        self.assertEqual(int(filtered), 48 - len(names))
        return names

    def test_three_shards_partition_the_cases(self):
        for args, count in (([], 48), (["live"], 21)):
            with self.subTest(args=args):
                shards = [self.shard_report(args, index, 3) for index in range(3)]
                union = [name for names in shards for name in names]
                self.assertEqual(len(union), count)
                self.assertEqual(sorted(union), sorted(set(union)))
                self.assertTrue(all(shards), shards)


class Listing(unittest.TestCase):
    def test_listing(self):
        result = run("--list")
        self.assertEqual(result.returncode, 0)
        lines = result.stdout.decode().split("\n")
        self.assertEqual(lines[0], FIRST_CASE + ": test")
        self.assertEqual(lines[47], LAST_CASE + ": test")
        self.assertEqual(lines[48:], ["", "48 tests, 0 benchmarks", ""])

    def test_empty_listing(self):
        result = run("--list", "nothing_is_named_so")
        self.assertEqual(result.stdout.decode(), "0 tests, 0 benchmarks\n")

    def test_closed_output(self):
        result = run("--list", stdout=subprocess.DEVNULL)
        self.assertEqual(result.returncode, 0)
        closed = subprocess.run(f"'{PROGRAM}' --list >&-", shell=True, stderr=subprocess.PIPE)
        self.assertEqual(closed.returncode, 101)
        self.assertTrue(closed.stderr.decode().startswith("error: io error when listing tests: "))


class HarnessErrors(unittest.TestCase):
    def test_option_errors(self):
        cases = [
            (["--test-threads", "0"], "argument for --test-threads must not be 0"),
            (["--test-threads", "x"],
             "argument for --test-threads must be a number > 0 (error: invalid digit found in string)"),
            (["--color", "sometimes"],
             "argument for --color must be auto, always, or never (was sometimes)"),
            (["--format", "xml"],
             "argument for --format must be pretty, terse, json, junit or tap (was xml)"),
            (["--ignored", "--include-ignored"],
             "the options --include-ignored and --ignored are mutually exclusive"),
            (["--frobnicate"], "Unrecognized option: 'frobnicate'"),
            (["--skip"], "Argument to option 'skip' missing"),
            (["--list", "--list"], "Option 'list' given more than once"),
            (["--list=yes"], "Option 'list' does not take an argument"),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                result = run(*args)
                self.assertEqual(result.returncode, 101)
                self.assertEqual(result.stdout, b"")
                self.assertEqual(result.stderr.decode(), f"error: {message}\n")

    def test_unstable_formats_need_the_switch(self):
        for args in (["--format", "json"], ["--format", "junit"], ["-Z", "unstable-options"]):
            with self.subTest(args=args):
                result = run(*args)
                self.assertEqual(result.returncode, 101)
                self.assertIn("unstable", result.stderr.decode())

    def test_help(self):
        result = run("--help")
        self.assertEqual(result.returncode, 0)
        out = result.stdout.decode()
        self.assertTrue(out.startswith(f"Usage: {PROGRAM} [OPTIONS] [FILTERS...]"), out)
        for option in ("--include-ignored", "--test-threads n_threads", "--skip FILTER",
                       "--shuffle-seed SEED"):
            self.assertIn(option, out)


if __name__ == "__main__":
    PROGRAM = sys.argv.pop(1)
    unittest.main(verbosity=1)
