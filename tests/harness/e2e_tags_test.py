"""Tags and filter expressions end to end: which cases an expression
selects (each operator and selector, precedence, parentheses, with the free
filters, --skip, --list and shards), the errors of bad expressions and bad
tags, and the tags in the JSON listing and in JUnit, in the thread and the
process mode. The argument is tags_program."""

import json
import os
import shutil
import subprocess
import unittest
import xml.etree.ElementTree as ElementTree

import selftest_driver as driver
from selftest_driver import run

ALL = ["added::one", "alpha", "alpha_beta", "db_reads", "net::fetch", "net::later", "odd(paren)*star",
       "other_file_case", "rows::a", "rows::b", "rows::c", "sizes<char>", "sizes<int>"]
DB = ["added::one", "db_reads", "rows::a", "rows::c"]
MODES = [("thread", {}), ("process", {"KIV_TEST_ISOLATION": "process"})]

# (expression, further arguments, the cases selected)
SELECTIONS = [
    ("name(alpha*)", [], ["alpha", "alpha_beta"]),
    ("name(alpha)", [], ["alpha"]),  # a glob matches the whole name
    ("name(net::?????)", [], ["net::fetch", "net::later"]),
    ("name(rows::[ab])", [], ["rows::a", "rows::b"]),
    ("name(rows::[!ab])", [], ["rows::c"]),
    (r"name(odd\(paren\)\*star)", [], ["odd(paren)*star"]),
    (r"name(*\**)", [], ["odd(paren)*star"]),
    ("name(/^net::/)", [], ["net::fetch", "net::later"]),
    ("name(/s<(int|char)>$/)", [], ["sizes<char>", "sizes<int>"]),
    ("name(/a/)", [], ["added::one", "alpha", "alpha_beta", "db_reads", "other_file_case",
                       "rows::a", "net::later", "odd(paren)*star", "sizes<char>"]),
    ("exact(rows::a)", [], ["rows::a"]),
    (r"exact(odd(paren\)*star)", [], ["odd(paren)*star"]),
    ("exact(rows)", [], []),
    ("tag(db)", [], DB),
    ("tag(table)", [], ["rows::a", "rows::b", "rows::c"]),
    ("tag(typed)", [], ["sizes<char>", "sizes<int>"]),
    ("tag(d)", [], []),
    ("kind(integration)", [], ["net::fetch"]),
    ("kind(doc)", [], ["alpha_beta"]),
    ("file(*more*)", [], ["other_file_case"]),
    ("file(tests/harness/tags_program.cpp) and tag(slow)", [], ["db_reads"]),
    ("ignored()", [], ["net::later"]),
    ("not tag(db) and name(rows::*)", [], ["rows::b"]),
    ("!tag(db) & !tag(table) & !tag(typed) & !name(alpha*)", [],
     ["net::fetch", "net::later", "odd(paren)*star", "other_file_case"]),
    ("tag(db) & tag(slow)", [], ["db_reads"]),
    ("tag(db) and tag(slow)", [], ["db_reads"]),
    ("ignored() | kind(doc)", [], ["alpha_beta", "net::later"]),
    ("ignored() or kind(doc)", [], ["alpha_beta", "net::later"]),
    # `and` binds tighter than `or`, `not` tighter than both.
    ("tag(net) or tag(slow) and kind(integration)", [], ["net::fetch", "net::later"]),
    ("(tag(net) or tag(slow)) and kind(unit)", [], ["db_reads", "net::later", "other_file_case"]),
    ("not tag(db) or tag(slow)", [],
     [n for n in ALL if n not in DB] + ["db_reads"]),
    ("not (tag(db) or tag(slow))", [],
     [n for n in ALL if n not in DB + ["other_file_case"]]),
    ("!!tag(typed)", [], ["sizes<char>", "sizes<int>"]),
    ("(tag(db))and(name(rows::*))", [], ["rows::a", "rows::c"]),
    ("  tag(db)\tor\nkind(doc)  ", [], DB + ["alpha_beta"]),
    # With the free filters and --skip, a case passes both.
    ("tag(db)", ["rows"], ["rows::a", "rows::c"]),
    ("tag(db)", ["--skip", "rows::c"], ["added::one", "db_reads", "rows::a"]),
    ("tag(db)", ["--exact", "alpha"], []),
    ("tag(db) or kind(doc)", ["--exact", "alpha_beta", "db_reads"], ["alpha_beta", "db_reads"]),
    ("ignored()", ["--ignored"], ["net::later"]),
]

# (expression, position, what the message says)
BAD = [
    ("", 1, "the expression is empty"),
    ("   ", 1, "the expression is empty"),
    ("tag(db", 4, "the `tag(` here has no closing `)`"),
    ("tag(db) tag(x)", 9, "expected `and`, `or` or the end of the expression"),
    ("tags(db)", 1, "unknown selector `tags`; the selectors are name, exact, tag, kind, file and ignored"),
    ("tag db", 5, "expected `(` after `tag`"),
    ("kind(fast)", 6, "unknown kind `fast`; the kinds are unit, integration, doc and other"),
    ("name(/a(/)", 7, "the regular expression is not valid: "),
    ("name(/abc)", 6, "the regular expression `/` here has no closing `/`"),
    ("name(/abc/x)", 11, "expected `)` after the regular expression"),
    ("name(rows::[ab)", 12, "the class `[` here has no closing `]`"),
    ("name(rows\\)", 5, "the `name(` here has no closing `)`"),
    ("tag(db) and", 12, "expected a selector, `not` or `(`"),
    ("tag(db) && tag(x)", 10, "expected a selector, `not` or `(`"),
    ("(tag(db)", 1, "the `(` here has no closing `)`"),
    ("(tag(db) tag(x))", 10, "expected `and`, `or` or `)`"),
    ("ignored(x)", 9, "`ignored()` takes no argument"),
    ("tag()", 5, "`tag()` needs an argument"),
    ("not", 4, "expected a selector, `not` or `(`"),
    ("(" * 101 + "tag(db)" + ")" * 101, 101, "the expression nests more than 100 deep"),
    ("!" * 101 + "tag(db)", 101, "the expression nests more than 100 deep"),
    ("\x1b[31mtag", 1, "expected a selector, `not` or `(`"),
]


def listed(args):
    result = run(["--list"] + args)
    return [line[:-len(": test")] for line in result.out.splitlines() if line.endswith(": test")]


def json_listing(args=(), env=None):
    result = driver.run_unstable(["--list", "--format", "json"] + list(args), env)
    return {e["name"]: e for e in map(json.loads, result.out.splitlines()) if e["type"] == "test"}


class Selection(unittest.TestCase):
    def test_each_expression_selects_its_cases(self):
        for expression, args, expected in SELECTIONS:
            with self.subTest(expression=expression, args=args):
                self.assertEqual(listed(["--filter-expr", expression] + args), sorted(expected))

    def test_a_run_runs_what_the_listing_lists(self):
        for mode, env in MODES:
            with self.subTest(mode=mode):
                result = run(["--filter-expr", "tag(db) or ignored()", "--skip", "added"], env)
                self.assertEqual(result.status, 0, result.err)
                self.assertEqual(driver.result_names(result.out),
                                 ["db_reads", "net::later", "rows::a", "rows::c"])
                self.assertIn("3 passed; 0 failed; 1 ignored; 0 measured; 9 filtered out", result.out)

    def test_shards_split_the_expression_s_selection(self):
        shards = []
        for index in range(3):
            result = run(["--filter-expr", "not tag(table)", "--include-ignored"],
                         {"TEST_TOTAL_SHARDS": "3", "TEST_SHARD_INDEX": str(index)})
            self.assertEqual(result.status, 0, result.err)
            shards.append(set(driver.result_names(result.out)))
        self.assertEqual(sum(len(shard) for shard in shards), len(ALL) - 3)
        self.assertEqual(set().union(*shards), set(ALL) - {"rows::a", "rows::b", "rows::c"})

    def test_a_long_flat_expression_is_no_trouble(self):
        # 5,000 selectors at one level (an argument takes at most 128 KiB):
        # no stack grows with them.
        expression = " or ".join(["exact(nothing)"] * 5000 + ["exact(alpha)"])
        self.assertEqual(listed(["--filter-expr", expression]), ["alpha"])
        self.assertEqual(listed(["--filter-expr", "(" * 100 + "tag(typed)" + ")" * 100]),
                         ["sizes<char>", "sizes<int>"])


class BadExpressions(unittest.TestCase):
    def test_each_is_an_error_at_its_position_before_any_case(self):
        for expression, position, message in BAD:
            with self.subTest(expression=expression):
                for args in ([], ["--list"]):
                    result = run(["--filter-expr", expression] + args)
                    self.assertEqual(result.status, 101)
                    self.assertEqual(result.out, "")
                    first = result.err.splitlines()[0]
                    self.assertTrue(first.startswith("error: the filter expression `"), first)
                    self.assertIn(f"` is not valid at position {position}: {message}", first)
                    self.assertNotIn("\x1b", result.err)  # the expression is shown escaped


class Tags(unittest.TestCase):
    def test_the_json_listing_carries_every_kind_of_case_s_tags(self):
        cases = json_listing()
        tags = {name: event.get("tags") for name, event in cases.items()}
        self.assertEqual(tags, {
            "added::one": ["added", "db"], "alpha": None, "alpha_beta": None,
            "db_reads": ["db", "slow"], "net::fetch": ["net"], "net::later": ["net"],
            "odd(paren)*star": None, "other_file_case": ["slow"], "rows::a": ["table", "db"],
            "rows::b": ["table"], "rows::c": ["table", "fast", "db"], "sizes<char>": ["typed"],
            "sizes<int>": ["typed"]})

    def test_junit_gives_the_suite_a_property_for_each_tag_of_a_case(self):
        for mode, env in MODES:
            with self.subTest(mode=mode):
                result = driver.run_unstable(["--format", "junit", "--filter-expr",
                                              "name(rows::*) or ignored() or exact(alpha)"], env)
                self.assertEqual(result.status, 0, result.err)
                if shutil.which("xmllint"):
                    checked = subprocess.run(["xmllint", "--noout", "-"], input=result.out.encode(),
                                             capture_output=True)
                    self.assertEqual(checked.returncode, 0, checked.stderr)
                suite = ElementTree.fromstring(result.out).find("testsuite")
                values = sorted(p.get("value") for p in suite.findall("properties/property")
                                if p.get("name") == "tag")
                self.assertEqual(values, ["net::later: net", "rows::a: db", "rows::a: table",
                                          "rows::b: table", "rows::c: db", "rows::c: fast",
                                          "rows::c: table"])
                # The schema has no properties in a testcase.
                self.assertEqual(suite.findall("testcase/properties"), [])
                self.assertEqual(len(suite.findall("testcase")), 5)

    def test_a_report_without_tags_has_no_properties(self):
        result = driver.run_unstable(["--format", "junit", "alpha"])
        self.assertNotIn("<properties>", result.out)
        self.assertEqual([name for name, event in json_listing(["alpha"]).items() if "tags" in event], [])

    def test_a_bad_tag_stops_the_run(self):
        for variable, message in [
                ("BAD_TAG", "error: the case `added::bad` has the tag `has space`; a tag is a "
                            "non-empty run of letters, digits and `_ - . : / +`\n"),
                ("MANY_TAGS", "error: the case `added::many` has more than 8 tags\n")]:
            with self.subTest(variable=variable):
                for args in ([], ["--list"]):
                    result = run(args, {variable: "1"})
                    self.assertEqual((result.status, result.out, result.err), (101, "", message))


if __name__ == "__main__":
    driver.main()
