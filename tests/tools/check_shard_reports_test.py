#!/usr/bin/env python3
"""Runs the shard report checker on hand-made report folders.

Usage: check_shard_reports_test.py PATH_TO_CHECK_SHARD_REPORTS
"""
import os
import subprocess
import sys
import tempfile
import unittest

CHECKER = None
LISTING = "parse_ring: test\nparse_send: test\nparse_stop: test\nreject_empty: test\n"


def report(*cases):
    """One shard's report in the harness's form; a case is a name, (name,
    inner XML) or (name, inner XML, class)."""
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', "<testsuites>",
             f'  <testsuite name="cli_parse" tests="{len(cases)}">']
    for case in cases:
        case = (case,) if isinstance(case, str) else case
        name, inner, classname = case + ("", "cli_parse")[len(case) - 1:]
        lines.append(f'    <testcase classname="{classname}" name="{name}" time="0.000">{inner}</testcase>')
    lines += ["  </testsuite>", "</testsuites>", ""]
    return "\n".join(lines)


SOUND = {1: report("parse_ring", "parse_stop"), 2: report(), 3: report("reject_empty", "parse_send")}


class Checker(unittest.TestCase):
    def run_checker(self, shards, total=3, listing=LISTING):
        with tempfile.TemporaryDirectory() as folder:
            for shard, text in shards.items():
                os.makedirs(os.path.join(folder, f"shard_{shard}_of_{total}"))
                with open(os.path.join(folder, f"shard_{shard}_of_{total}", "test.xml"), "w") as f:
                    f.write(text)
            listing_path = os.path.join(folder, "listing.txt")
            with open(listing_path, "w") as f:
                f.write(listing)
            return subprocess.run(
                [sys.executable, CHECKER, "--shards", str(total), "--listing", listing_path, folder],
                capture_output=True, text=True, timeout=60)

    def test_a_partition_of_passed_cases_is_sound(self):
        # An empty shard is sound: the hash may leave a shard without cases.
        result = self.run_checker(SOUND)
        self.assertEqual((result.returncode, result.stderr), (0, ""))
        self.assertEqual(result.stdout, "4 cases over 3 shards: each reported once, all passed\n")

    def test_faults(self):
        bazel_own_report = report("tests/cli_parse/cli_parse_shard_2/3")
        rows = [
            ("a case in two shards",
             {**SOUND, 2: report("parse_stop")},
             ["case 'parse_stop' is reported 2 times (shards 1, 2)"]),
            ("a case twice in one shard",
             {**SOUND, 1: report("parse_ring", "parse_stop", "parse_ring")},
             ["case 'parse_ring' is reported 2 times (shards 1, 1)"]),
            ("a case in no shard",
             {**SOUND, 3: report("reject_empty")},
             ["case 'parse_send' is in no shard's report"]),
            ("a failed case",
             {**SOUND, 2: report(("parse_send", '<failure type="failure" message="boom"/>'))},
             ["case 'parse_send' did not pass in shard 2: failure: 'boom'",
              "case 'parse_send' is reported 2 times (shards 2, 3)"]),
            ("an error element",
             {**SOUND, 3: report("reject_empty", ("parse_send", "<error/>"))},
             ["case 'parse_send' did not pass in shard 3: error"]),
            ("a skipped case",
             {**SOUND, 3: report("reject_empty", ("parse_send", '<skipped message="not run"/>'))},
             ["case 'parse_send' did not pass in shard 3: skipped: 'not run'"]),
            ("a shard without report",
             {1: SOUND[1], 3: SOUND[3]},
             ["shard 2 of 3: no report at '"]),
            ("output printed into the report",
             {**SOUND, 2: "hello from printf\n" + report()},
             ["shard 2 of 3: '", "shard_2_of_3/test.xml' is not well-formed XML: "]),
            ("the build system's own report, written for a test that wrote none",
             {**SOUND, 2: bazel_own_report},
             ["case 'tests/cli_parse/cli_parse_shard_2/3' is not a listed case (reported by shard 2)"]),
            ("an unlisted name, quoted with its control characters escaped",
             {**SOUND, 2: report("it's&#10;\x7fodd")},
             ["case 'it\\'s\\n\\u{7f}odd' is not a listed case (reported by shard 2)"]),
            ("a testcase without a name",
             {**SOUND, 2: '<testsuite><testcase time="0"/></testsuite>'},
             ["shard 2 of 3: a testcase without a name"]),
        ]
        for description, shards, faults in rows:
            with self.subTest(description):
                result = self.run_checker(shards)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertEqual(result.stdout, "")
                for fault in faults:
                    self.assertIn(fault, result.stderr)

    def test_a_testcase_names_its_case_by_class_and_name(self):
        listing = "net::tcp::connects: test\nparser.reads_empty: test\nplain: test\n"

        def split(*pairs):
            return report(*[(name, "", classname) for classname, name in pairs])

        sound = {1: split(("net::tcp", "connects"), ("cli_parse", "plain")),
                 2: split(("parser", "reads_empty"))}
        result = self.run_checker(sound, total=2, listing=listing)
        self.assertEqual((result.returncode, result.stderr), (0, ""))
        rows = [
            ("the class of another case", {**sound, 2: split(("net", "reads_empty"))}, listing,
             ["case 'net::reads_empty' is not a listed case (reported by shard 2)",
              "case 'parser.reads_empty' is in no shard's report"]),
            ("a plain name under another class",
             {**sound, 1: split(("net::tcp", "connects"), ("other", "plain"))}, listing,
             ["case 'other::plain' is not a listed case (reported by shard 1)"]),
            ("two listed cases that split alike", {1: split(("a", "b")), 2: split()},
             "a::b: test\na.b: test\n",
             ["shard 1 of 2: the testcase 'b' of class 'a' may be 'a::b' or 'a.b'"]),
        ]
        for description, shards, listed, faults in rows:
            with self.subTest(description):
                result = self.run_checker(shards, total=2, listing=listed)
                self.assertEqual(result.returncode, 1, result.stderr)
                for fault in faults:
                    self.assertIn(fault, result.stderr)

    def test_every_fault_is_reported(self):
        result = self.run_checker({1: report("parse_ring", "parse_ring"), 2: report(), 3: report()})
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stderr.count("error: "), 4, result.stderr)

    def test_bad_listings(self):
        rows = [
            ("an empty listing", "", "holds no case"),
            ("a line of another form", LISTING + "3 tests\n", "line 5: '3 tests' is not a `NAME: test` line"),
            ("a case listed twice", LISTING + "parse_send: test\n",
             "the listing names the case 'parse_send' more than once"),
        ]
        for description, listing, fault in rows:
            with self.subTest(description):
                result = self.run_checker(SOUND, listing=listing)
                self.assertEqual(result.returncode, 1)
                self.assertIn(fault, result.stderr)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    CHECKER = sys.argv.pop()
    unittest.main()
