"""Case names that hold what a terminal acts on or hides reach the console
escaped, in every human-readable format. The argument is names_program."""

import subprocess
import unicodedata
import unittest

import selftest_driver as driver
from selftest_driver import run

# The row names as the console shows them, in registry (byte) order.
SHOWN = [
    "names::erase\\u{1b}[2J",
    "names::filler\\u{3164}",
    "names::flipped\\u{202e}txt",
    "names::plain",
    "names::title\\u{1b}]0;owned\\u{7}",
    "names::two\\nfake: test",
]
FAILING = ["names::erase\\u{1b}[2J", "names::flipped\\u{202e}txt", "names::two\\nfake: test"]
INVISIBLE_LETTERS = "\u115f\u1160\u3164\uffa0\u2800"


def raw_invisible(text):
    """The characters of `text` that a terminal would act on or not show,
    line breaks aside."""
    return sorted({f"U+{ord(c):04X}" for c in text if c != "\n" and (
        unicodedata.category(c) in {"Cc", "Cf", "Co", "Zl", "Zp"} or c in INVISIBLE_LETTERS)})


class Names(unittest.TestCase):
    def assert_clean(self, out):
        self.assertEqual(raw_invisible(out), [], out)

    def test_the_listing_has_one_line_per_case(self):
        pretty = run(["--list"])
        self.assertEqual(pretty.out, "".join(f"{name}: test\n" for name in SHOWN) +
                         "\n6 tests, 0 benchmarks\n")
        terse = run(["--list", "--format", "terse"])
        self.assertEqual(terse.out, "".join(f"{name}: test\n" for name in SHOWN))

    def test_a_pretty_run_shows_every_name_escaped(self):
        result = run(["--test-threads", "1"])
        self.assert_clean(result.out)
        lines = result.out.splitlines()
        for name in SHOWN:
            verdict = "FAILED" if name in FAILING else "ok"
            self.assertIn(f"test {name} ... {verdict}", lines)
        for name in FAILING:
            self.assertIn(f"---- {name} stdout ----", lines)
        listed = result.out[result.out.rindex("\nfailures:\n"):].split("\n\n")[0]
        self.assertEqual(listed.splitlines()[2:], [f"    {name}" for name in FAILING])
        self.assertEqual(result.status, 101)

    def test_a_terse_run_shows_the_failed_names_escaped(self):
        result = run(["--format", "terse", "--test-threads", "1"])
        self.assert_clean(result.out)
        lines = result.out.splitlines()
        for name in FAILING:
            self.assertIn(f"{name} --- FAILED", lines)
            self.assertIn(f"---- {name} stdout ----", lines)
        self.assertEqual(result.status, 101)

    def test_help_shows_the_program_name_escaped(self):
        result = subprocess.run(["kiv\x1b[2J\u202e", "--help"], executable=driver.PROGRAM,
                                env=driver.clean_environment({}), capture_output=True,
                                timeout=60)
        out = result.stdout.decode("utf-8")
        self.assert_clean(out)
        self.assertTrue(out.startswith("Usage: kiv\\u{1b}[2J\\u{202e} [OPTIONS] [FILTERS...]\n"),
                        out)


if __name__ == "__main__":
    driver.main()
