"""Death checks end to end: where the call runs in each mode (a fork where
the case's thread is the only one, a fresh process of the test program
where other threads run), death checks beside a case that allocates
without pause, calls that the fresh process never reaches, the checks
around several calls in one case, and a fresh process killed at its
deadline. Runs the death-check program (first argument) in thread mode
unless a row says otherwise."""

import os
import re
import signal
import tempfile
import unittest

import selftest_driver as driver

# The thread sanitizer runs a thread of its own in every process, so no
# case's thread is ever the only one there.
THREAD_SANITIZER = os.environ.get("HARNESS_THREAD_SANITIZER") == "1"
ALONE = "a fresh process" if THREAD_SANITIZER else "a fork"
NOT_REACHED = ("the call was run in a fresh process of the test program, but there the case did "
               "not reach it: ")


def run(filters, env=None, exact=True, timeout=120, preexec_fn=None):
    args = ["--test-threads", "2", "--include-ignored"] + (["--exact"] if exact else []) + filters
    result = driver.run(args, env, timeout=timeout, preexec_fn=preexec_fn)
    result.context = "status %d\nstdout:\n%s\nstderr:\n%s" % (result.status, result.out, result.err)
    return result


def failed_cases(text):
    """The names listed under "failures:" at the end of a pretty report."""
    listed = re.search(r"\nfailures:\n((?:    \S+\n)+)", text)
    return listed.group(1).split() if listed else []


class WhereTheCallRuns(unittest.TestCase):
    # mode, its environment, the cases run, where the call runs
    ROWS = [
        ("thread", {}, ["busy_while_child_kind_runs", "child_kind"], "a fresh process"),
        ("process", {"KIV_TEST_ISOLATION": "process"}, ["child_kind"], ALONE),
        ("case", {"KIV_TEST_ISOLATION": "case"}, ["child_kind"], ALONE),
    ]

    def test_a_fork_where_the_case_runs_alone_else_a_fresh_process(self):
        for mode, env, cases, where in self.ROWS:
            with self.subTest(mode=mode):
                result = run(cases, dict(env, EXPECTED_CHILD="the call ran in " + where))
                self.assertEqual(result.status, 0, result.context)
                self.assertIn("test result: ok. %d passed" % len(cases), result.out, result.context)

    def test_the_call_starts_with_the_signal_mask_the_run_started_with(self):
        def block_sigusr2():
            signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGUSR2})

        for mode in ("thread", "process"):
            with self.subTest(mode=mode):
                result = run(["mask_of_the_start"], {"KIV_TEST_ISOLATION": mode},
                             preexec_fn=block_sigusr2)
                self.assertEqual(result.status, 0, result.context)


class BesideAnAllocatingCase(unittest.TestCase):
    def test_death_checks_pass_while_another_case_allocates(self):
        # A forked child that copied the allocator's lock as the other
        # thread held it would hang until its deadline.
        result = run(["allocates_while_deaths_run", "dies_while_another_allocates"], exact=False,
                     timeout=500)
        self.assertEqual(result.status, 0, result.context)
        self.assertIn("test result: ok. 41 passed", result.out, result.context)


class NotReached(unittest.TestCase):
    def test_a_check_made_only_after_an_earlier_run_fails_saying_why(self):
        result = run(["earlier_run_needed::1", "earlier_run_needed::2"])
        self.assertEqual(result.status, 101, result.context)
        failed = failed_cases(result.out)
        self.assertEqual(len(failed), 1, result.context)
        block = driver.stdout_blocks(result.out)[failed[0]]
        self.assertIn(NOT_REACHED + "the case made 0 calls in a child and ended; this one is its "
                      "1st\nnote: a case with death checks must do the same things each time it "
                      "runs, up to the check", block)

    def test_a_case_the_fresh_process_does_not_have_fails_saying_so(self):
        result = run(["named_by_pid"], exact=False)
        self.assertEqual(result.status, 101, result.context)
        self.assertRegex(result.out, re.escape(NOT_REACHED) +
                         r"the program started again has no case named `named_by_pid::pid_\d+`")


    def test_a_request_the_program_cannot_read_ends_it_as_a_failed_run(self):
        result = driver.run([], {"KIV_TEST_CHILD_CALL": "x"})
        self.assertEqual((result.out, result.err, result.status),
                         ("", "error: the harness could not read its request to run a call in a "
                          "child\n", 101))


class ChecksAroundDeathChecks(unittest.TestCase):
    def test_each_call_is_found_by_its_count_and_gets_only_its_own_output(self):
        with tempfile.TemporaryDirectory() as folder:
            log = os.path.join(folder, "calls")
            result = run(["deaths_in_order"], {"DEATH_LOG": log})
            self.assertEqual(result.status, 0, result.context)
            with open(log) as calls:
                ran = sorted(calls.read().split())
        # Each death check once; the third call, whose result the case uses,
        # also in the fresh process started for the fourth.
        self.assertEqual(ran, ["first", "fourth", "second", "third", "third"])

    def test_checks_before_and_after_keep_their_verdicts(self):
        result = run(["soft_failure_around_deaths"])
        self.assertEqual(result.status, 101, result.context)
        block = driver.stdout_blocks(result.out)["soft_failure_around_deaths"]
        failures = re.findall(r"^case 'soft_failure_around_deaths' failed at .*\n(.*)\n(.*)\n(.*)$",
                              block, re.M)
        self.assertEqual(failures, [("values differ", "  actual: 2", "expected: 3"),
                                    ("values differ", "  actual: 4", "expected: 5")], block)


class Deadline(unittest.TestCase):
    def test_killing_a_fresh_process_ends_the_children_it_started(self):
        with tempfile.TemporaryDirectory() as directory:
            env = {"DEATH_CHECK_PID_FILE": os.path.join(directory, "grandchild")}
            result = run(["deadline_ends_the_fresh_process_and_its_children"], env)
            self.assertEqual(result.status, 0, result.context)


if __name__ == "__main__":
    driver.main()
