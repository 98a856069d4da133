"""Tables of generated rows: their names, their count, and the values each
row's body was given. The argument is generated_rows_program."""

import re
import unittest

import selftest_driver as driver
from selftest_driver import run

# Each generated row and what its body printed; every one of them fails.
ROWS = {
    "boolean::false": "false",
    "boolean::true": "true",
    "down::1": "1",
    "down::3": "3",
    "range::1": "1",
    "range::4": "4",
    "range::7": "7",
    "twice::0": "1",
    "twice::1": "1",
    "values::-2": "-2",
    "values::40": "40",
    "values::7": "7",
    "words::0": '"a b"',
    "words::1": '"c"',
}
ROWS.update({f"combine3::{a},{b},{'true' if c else 'false'}": f"{a} {b} {'yes' if c else 'no'} 100"
             for a in (2, 3) for b in (0, 1, 2) for c in (False, True)})


class GeneratedRows(unittest.TestCase):
    def test_the_listing_names_every_row(self):
        listed = run(["--list", "--format", "terse"])
        self.assertEqual(listed.out, "".join(f"{name}: test\n"
                                             for name in sorted([*ROWS, "written::one"])))

    def test_each_row_is_given_its_own_values(self):
        result = run(["--test-threads", "1"])
        shown = dict(re.findall(r"^---- (\S+) stdout ----\ngot (.*)$", result.out, re.M))
        self.assertEqual(shown, ROWS)
        self.assertIn("test written::one ... ok", result.out.splitlines())
        self.assertIn(f"test result: FAILED. 1 passed; {len(ROWS)} failed;", result.out)
        self.assertEqual(result.status, 101)

    def test_a_three_way_product_filters_by_its_names(self):
        result = run(["--list", "--format", "terse", "combine3::3,1"])
        self.assertEqual(result.out, "combine3::3,1,false: test\ncombine3::3,1,true: test\n")


if __name__ == "__main__":
    driver.main()
