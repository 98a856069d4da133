"""The self-test program's command line: help, listing, harness errors and
output errors, each with its exit status."""

import os
import unittest

import selftest_driver as driver
from selftest_driver import run

UNSTABLE = " is unstable: it needs -Z unstable-options (and KIV_TEST_UNSTABLE=1)"


class Help(unittest.TestCase):
    def test_help_lists_every_option_and_the_notes(self):
        for flag in ("--help", "-h"):
            result = run([flag, "--skip", "x"])
            self.assertEqual(result.out, driver.golden("help.txt"))
            self.assertEqual(result.err, "")
            self.assertEqual(result.status, 0)


class Listing(unittest.TestCase):
    def test_lists_the_selected_cases_in_registry_order(self):
        result = run(["--list"])
        self.assertEqual(result.out, driver.golden("listing.txt"))
        self.assertEqual(result.status, 0)

    def test_filters_narrow_the_listing(self):
        self.assertEqual(run(["--list", "pass_p"]).out,
                         "pass_plain: test\npass_prints: test\n\n2 tests, 0 benchmarks\n")
        self.assertEqual(run(["--list", "--exact", "pass_plain"]).out,
                         "pass_plain: test\n\n1 test, 0 benchmarks\n")
        self.assertEqual(run(["--list", "--exact", "pass"]).out, "0 tests, 0 benchmarks\n")
        self.assertEqual(run(["--list", "-q", "ignored_"]).out,
                         "ignored_plain: test\nignored_with_reason: test\n")


class Errors(unittest.TestCase):
    CASES = [
        (["--frobnicate"], {}, "Unrecognized option: 'frobnicate'"),
        (["-x"], {}, "Unrecognized option: 'x'"),
        (["--logfile"], {}, "Argument to option 'logfile' missing"),
        (["--exact", "--exact"], {}, "Option 'exact' given more than once"),
        (["--list=1"], {}, "Option 'list' does not take an argument"),
        (["--ignored", "--include-ignored"], {},
         "the options --include-ignored and --ignored are mutually exclusive"),
        (["--test-threads", "0"], {}, "argument for --test-threads must not be 0"),
        (["--test-threads", "x"], {},
         "argument for --test-threads must be a number > 0 (error: invalid digit found in string)"),
        (["--color", "sometimes"], {},
         "argument for --color must be auto, always, or never (was sometimes)"),
        (["--format", "xml"], {},
         "argument for --format must be pretty, terse, json, junit or tap (was xml)"),
        (["--format", "json"], {}, "the format `json`" + UNSTABLE),
        (["--format", "junit"], {}, "the format `junit`" + UNSTABLE),
        (["--format", "tap"], {}, "the format `tap`" + UNSTABLE),
        (["--fail-fast"], {}, "the option `--fail-fast`" + UNSTABLE),
        (["--shuffle"], {"KIV_TEST_UNSTABLE": "1"}, "the option `--shuffle`" + UNSTABLE),
        (["-Z", "unstable-options"], {},
         "the option `-Z` is accepted only in unstable mode (KIV_TEST_UNSTABLE=1)"),
        (["-Z", "unstable-options"], {"KIV_TEST_UNSTABLE": "yes"},
         "the option `-Z` is accepted only in unstable mode (KIV_TEST_UNSTABLE=1)"),
        (["-Z", "nightly"], {"KIV_TEST_UNSTABLE": "1"}, "Unrecognized option to `Z`"),
        ([], {"KIV_TEST_THREADS": "many"},
         "the environment variable KIV_TEST_THREADS is `many`; it should be a positive integer"),
        ([], {"KIV_TEST_THREADS": ""},
         "the environment variable KIV_TEST_THREADS is ``; it should be a positive integer"),
        # Words from the command line and the environment are escaped.
        (["--\x1b]0;TITLE\x07\x1b[2J\rfake"], {},
         r"Unrecognized option: '\u{1b}]0;TITLE\u{7}\u{1b}[2J\rfake'"),
        (["-\u00e9"], {}, r"Unrecognized option: '\xc3'"),
        (["--color", "\u0085\u202e"], {},
         r"argument for --color must be auto, always, or never (was \u{85}\u{202e})"),
        ([], {"KIV_TEST_ISOLATION": "\x1b[2J`"},
         r"the environment variable KIV_TEST_ISOLATION is `\u{1b}[2J\``; it should be `thread`, `process` or `case`"),
    ]

    def test_each_error_goes_to_stderr_with_status_101_and_runs_nothing(self):
        for args, env, message in self.CASES:
            with self.subTest(args=args, env=env):
                result = run(["pass_prints"] + args, env)
                self.assertEqual(result.err, "error: " + message + "\n")
                self.assertEqual(result.out, "")
                self.assertEqual(result.status, 101)


class OutputErrors(unittest.TestCase):
    def run_into_closed_pipe(self, args):
        read_end, write_end = os.pipe()
        os.close(read_end)
        try:
            return run(args, stdout=write_end)
        finally:
            os.close(write_end)

    def test_a_broken_pipe_is_reported_not_a_death_by_signal(self):
        for args, doing in ((["--list"], "listing tests"), (["--test-threads", "1"], "writing the report"),
                            (["--test-threads", "4"], "writing the report"), (["-h"], "writing the help")):
            with self.subTest(args=args):
                result = self.run_into_closed_pipe(args)
                self.assertEqual(result.err,
                                 "error: io error when %s: Broken pipe (os error 32)\n" % doing)
                self.assertEqual(result.status, 101)

    def test_a_closed_standard_output_is_reported(self):
        result = run(["--list"], stdout=None, preexec_fn=lambda: os.close(1))
        self.assertEqual(result.err,
                         "error: io error when listing tests: Bad file descriptor (os error 9)\n")
        self.assertEqual(result.status, 101)

    def test_listing_into_a_pipe_that_closes_early(self):
        # As `selftest --list | head -n 1`: either everything fitted into the
        # pipe, or the program reports the broken pipe; never a signal.
        listing = driver.start(["--list"])
        first = listing.stdout.readline()
        listing.stdout.close()
        status = listing.wait(timeout=60)
        err = listing.stderr.read().decode()
        listing.stderr.close()
        self.assertEqual(first, b"crash_abort: test\n")
        self.assertIn(status, (0, 101))
        if status == 101:
            self.assertTrue(err.startswith("error: io error when listing tests: "))


if __name__ == "__main__":
    driver.main()
