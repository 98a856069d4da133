"""The state directory and reruns end to end, in the three modes: what a
run records, --rerun-failed after a failure, a crash and a real signal,
shards of one program recording into one directory at once, a rerun with a
filter expression, nothing to rerun, no state directory, a directory that
cannot be created or written, and a malformed state file. The argument is
state_program."""

import os
import re
import resource
import signal
import stat
import subprocess
import tempfile
import time
import unittest

import selftest_driver as driver
from selftest_driver import run

STEADY = ["steady::%d" % i for i in range(12)]
HOSTILE = "turn::\"odd\\name\"\twith\u202e tab"
TURNS = ["turn::fails", "turn::crashes", "turn::hangs", HOSTILE]
ALL = sorted(STEADY + TURNS)
MODES = [("thread", {}), ("process", {"KIV_TEST_ISOLATION": "process"}),
         ("case", {"KIV_TEST_ISOLATION": "case"})]
PROGRAM = "harness_state"


def read_state(directory):
    """The state file's records, {name: (verdict, nanoseconds or None)}, read
    by the documented format."""
    with open(os.path.join(directory, PROGRAM + ".state"), "rb") as file:
        lines = file.read().split(b"\n")
    assert lines[0] == b"kiv-test-state 1", lines[0]
    assert lines[-1] == b"", "the file ends with a line feed"
    records = {}
    for line in lines[1:-1]:
        verdict, duration, quoted = line.split(b" ", 2)
        assert quoted[:1] == b'"' and quoted[-1:] == b'"', line
        name = re.sub(rb'\\(["\\])|\\x([0-9a-f]{2})',
                      lambda m: m.group(1) or bytes([int(m.group(2), 16)]), quoted[1:-1])
        assert re.fullmatch(rb"[\x20-\x7e]*", quoted), "every other byte is escaped"
        key = name.decode("utf-8")
        assert key not in records, "one record per case: " + key
        records[key] = (verdict.decode(), None if duration == b"-" else int(duration))
    return records


def printed(name):
    """A name as the pretty report shows it."""
    return name.replace("\\", "\\\\").replace("\t", "\\t").replace(
        "\u202e", "\\u{202e}")


def ran(out):
    """The cases a pretty report gives results of, by their names."""
    shown = {printed(name): name for name in ALL}
    return sorted(shown[m] for m in re.findall(r"^test (.+) \.\.\. ", out, re.M))


def state_run(directory, args=(), env=None, **kwargs):
    return run(["--state-dir", directory] + list(args), env=env, program=driver.PROGRAM,
               name=PROGRAM, **kwargs)


class RerunTest(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory()
        self.addCleanup(self.scratch.cleanup)
        self.dir = os.path.join(self.scratch.name, "state", "nested")

    def test_rerun_after_a_failure_then_nothing_left(self):
        for mode, env in MODES:
            with self.subTest(mode=mode):
                directory = os.path.join(self.scratch.name, mode)
                first = state_run(directory, env={**env, "FAIL": "1"})
                self.assertEqual(first.status, 101, first.err)
                records = read_state(directory)
                self.assertEqual(sorted(records), ALL)
                self.assertEqual(records["turn::fails"][0], "failed")
                self.assertEqual(records[HOSTILE][0], "failed")
                self.assertTrue(all(records[n][0] == "passed" for n in STEADY))
                self.assertTrue(all(d is not None and d > 0 for _, d in records.values()))

                rerun = state_run(directory, ["--rerun-failed"], env=env)
                self.assertEqual(rerun.status, 0, rerun.err)
                self.assertEqual(ran(rerun.out), sorted(["turn::fails", HOSTILE]))
                self.assertIn("14 filtered out", rerun.out)
                self.assertEqual(read_state(directory)["turn::fails"][0], "passed")
                # The cases the rerun left alone keep their records.
                self.assertEqual(sorted(read_state(directory)), ALL)

                none_left = state_run(directory, ["--rerun-failed"], env=env)
                self.assertEqual(none_left.status, 0, none_left.err)
                self.assertEqual(ran(none_left.out), [])
                self.assertIn("nothing to rerun: no case of `harness_state` failed, timed out, "
                              "crashed or was left unfinished in its last recorded run",
                              none_left.err)

    def test_rerun_after_a_crash(self):
        for mode, env in MODES:
            with self.subTest(mode=mode):
                directory = os.path.join(self.scratch.name, mode)
                first = state_run(directory, ["--test-threads", "1"], env={**env, "CRASH": "1"})
                self.assertNotEqual(first.status, 0, first.err)
                records = read_state(directory)
                self.assertEqual(records["turn::crashes"][0], "crashed")
                rerun_set = ran(state_run(directory, ["--rerun-failed"], env=env).out)
                self.assertIn("turn::crashes", rerun_set)
                if mode == "thread":
                    # The crash ended the process: what had not run is
                    # unfinished and reruns too.
                    self.assertEqual(records["turn::hangs"][0], "unfinished")
                    self.assertIn("turn::hangs", rerun_set)
                else:
                    self.assertEqual(rerun_set, ["turn::crashes"])

    def test_rerun_after_an_interrupt_by_a_signal(self):
        for mode, env in MODES:
            for number in (signal.SIGINT, signal.SIGTERM):
                with self.subTest(mode=mode, signal=number.name):
                    directory = os.path.join(self.scratch.name, mode + number.name)
                    marker = os.path.join(self.scratch.name, mode + number.name + ".started")
                    process = driver.start(["--state-dir", directory, "--test-threads", "1"],
                                           env={**env, "HANG": marker}, program=driver.PROGRAM,
                                           name=PROGRAM)
                    deadline = time.monotonic() + 30
                    while not os.path.exists(marker) and time.monotonic() < deadline:
                        time.sleep(0.02)
                    process.send_signal(number)
                    stopped = driver.finished(process)
                    self.assertNotEqual(stopped.status, 0, stopped.err)
                    self.assertIn("interrupted by signal", stopped.err)
                    records = read_state(directory)
                    self.assertIn(records["turn::hangs"][0], ("interrupted", "unfinished"))
                    self.assertIsNone(records["turn::hangs"][1])
                    finished = [n for n, (v, _) in records.items() if v == "passed"]
                    rerun = state_run(directory, ["--rerun-failed"], env=env)
                    self.assertEqual(rerun.status, 0, rerun.err)
                    self.assertIn("turn::hangs", ran(rerun.out))
                    self.assertEqual(sorted(ran(rerun.out) + finished), ALL)

    def test_shards_at_once_record_into_one_file(self):
        for mode, env in MODES:
            with self.subTest(mode=mode):
                directory = os.path.join(self.scratch.name, mode)
                total = 4

                def shards(args, extra):
                    processes = [driver.start(["--state-dir", directory] + args,
                                              env={**env, **extra, "TEST_TOTAL_SHARDS": str(total),
                                                   "TEST_SHARD_INDEX": str(index)},
                                              program=driver.PROGRAM, name=PROGRAM)
                                 for index in range(total)]
                    return [driver.finished(process) for process in processes]

                for _ in range(3):
                    shards([], {"FAIL": "1"})
                records = read_state(directory)
                self.assertEqual(sorted(records), ALL)
                self.assertEqual(sorted(n for n, (v, _) in records.items() if v != "passed"),
                                 sorted(["turn::fails", HOSTILE]))
                reruns = shards(["--rerun-failed"], {})
                self.assertTrue(all(r.status == 0 for r in reruns), [r.err for r in reruns])
                rerun_cases = [name for r in reruns for name in ran(r.out)]
                self.assertEqual(sorted(rerun_cases), sorted(["turn::fails", HOSTILE]))
                self.assertTrue(all(v == "passed" for v, _ in read_state(directory).values()))
                self.assertEqual([f for f in os.listdir(directory) if ".tmp." in f], [])

    def test_rerun_with_a_filter_expression_and_a_filter(self):
        state_run(self.dir, env={"FAIL": "1"})
        for args, expected in [
                (["--filter-expr", "name(turn::f*)"], ["turn::fails"]),
                (["--filter-expr", "not exact(turn::fails)"], [HOSTILE]),
                (["fails"], ["turn::fails"]),
                (["--filter-expr", "name(steady::*)"], []),
        ]:
            with self.subTest(args=args):
                listed = state_run(self.dir, ["--rerun-failed", "--list"] + args)
                self.assertEqual(listed.status, 0, listed.err)
                self.assertEqual(len(re.findall(r": test$", listed.out, re.M)), len(expected),
                                 listed.out)
                self.assertEqual("turn::fails: test" in listed.out, "turn::fails" in expected)
        only = state_run(self.dir, ["--rerun-failed", "--filter-expr", "name(turn::f*)"])
        self.assertEqual(ran(only.out), ["turn::fails"])
        # The other failed case keeps its record, and is left to rerun.
        self.assertEqual(read_state(self.dir)[HOSTILE][0], "failed")
        none = state_run(self.dir, ["--rerun-failed", "--filter-expr", "name(steady::*)"])
        self.assertEqual((none.status, ran(none.out)), (0, []))
        self.assertIn("nothing to rerun: no selected case of `harness_state`", none.err)

    def test_records_of_cases_the_program_no_longer_has_are_dropped(self):
        os.makedirs(self.dir)
        with open(os.path.join(self.dir, PROGRAM + ".state"), "wb") as file:
            file.write(b'kiv-test-state 1\nfailed 5 "gone::case"\nfailed 7 "turn::fails"\n')
        rerun = state_run(self.dir, ["--rerun-failed"])
        self.assertEqual((rerun.status, ran(rerun.out)), (0, ["turn::fails"]))
        records = read_state(self.dir)
        self.assertEqual(list(records), ["turn::fails"])
        self.assertEqual(records["turn::fails"][0], "passed")

    def test_the_variable_names_the_directory(self):
        run([], env={"KIV_TEST_STATE_DIR": self.dir, "FAIL": "1"}, program=driver.PROGRAM,
            name=PROGRAM)
        rerun = run(["--rerun-failed"], env={"KIV_TEST_STATE_DIR": self.dir},
                    program=driver.PROGRAM, name=PROGRAM)
        self.assertEqual(ran(rerun.out), sorted(["turn::fails", HOSTILE]))

    def test_no_recorded_run(self):
        rerun = state_run(self.dir, ["--rerun-failed"])
        self.assertEqual((rerun.status, ran(rerun.out)), (0, []))
        self.assertIn("nothing to rerun: no run of `harness_state` is recorded", rerun.err)


class NothingWrittenTest(unittest.TestCase):
    def test_rerun_without_a_state_directory_is_an_error(self):
        for args, env in [(["--rerun-failed"], {}), (["--rerun-failed", "--list"], {}),
                          (["--rerun-failed"], {"KIV_TEST_ISOLATION": "case"})]:
            with self.subTest(args=args, env=env):
                result = run(args, env=env, program=driver.PROGRAM, name=PROGRAM)
                self.assertEqual(result.status, 101)
                self.assertEqual(result.out, "")
                self.assertEqual(result.err, "error: `--rerun-failed` needs a state directory: "
                                 "give `--state-dir DIR` or set KIV_TEST_STATE_DIR\n")

    def test_nothing_is_written_without_a_state_directory_or_for_a_listing(self):
        with tempfile.TemporaryDirectory() as scratch:
            home = os.path.join(scratch, "home")
            os.mkdir(home)
            for args in [[], ["--list"]]:
                extra = ["--state-dir", os.path.join(scratch, "unmade")] if args else []
                subprocess.run([PROGRAM] + args + extra, executable=driver.PROGRAM, cwd=scratch,
                               env=driver.clean_environment({"HOME": home, "TMPDIR": home,
                                                             "FAIL": "1"}),
                               capture_output=True, check=False)
            self.assertEqual(sorted(os.listdir(scratch)), ["home"])
            self.assertEqual(os.listdir(home), [])


class UnwritableTest(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory()
        self.addCleanup(self.scratch.cleanup)

    def test_a_directory_that_cannot_be_created_stops_before_any_case(self):
        blocker = os.path.join(self.scratch.name, "file")
        with open(blocker, "w"):
            pass
        marker = os.path.join(self.scratch.name, "started")
        result = state_run(os.path.join(blocker, "state"), env={"HANG": marker})
        self.assertEqual(result.status, 101)
        self.assertEqual(result.out, "")
        self.assertRegex(result.err, r'^error: cannot create the state directory ".*/file/state": '
                         r"Not a directory \(os error 20\)\n$")
        self.assertFalse(os.path.exists(marker))

    def test_a_record_that_cannot_be_written_keeps_the_verdict(self):
        # A full disk is the file size limit, which holds for root as well.
        rows = ["state file is a directory", "file size limit"]
        if os.geteuid() != 0:
            rows.append("read-only directory")
        else:
            print("skipped the read-only directory: running as root, permissions do not hold")
        for row in rows:
            for mode, env in MODES:
                for fail, status in [(False, 0), (True, 101)]:
                    with self.subTest(row=row, mode=mode, fail=fail):
                        directory = tempfile.mkdtemp(dir=self.scratch.name)
                        limit = None
                        if row == "read-only directory":
                            os.chmod(directory, stat.S_IRUSR | stat.S_IXUSR)
                            self.addCleanup(os.chmod, directory, stat.S_IRWXU)
                        elif row == "file size limit":
                            limit = lambda: resource.setrlimit(resource.RLIMIT_FSIZE, (100, 100))
                        else:
                            os.mkdir(os.path.join(directory, PROGRAM + ".state"))
                        result = state_run(directory, env={**env, **({"FAIL": "1"} if fail else {})},
                                           preexec_fn=limit)
                        self.assertEqual(result.status, status, result.err)
                        self.assertEqual(len(ran(result.out)), len(ALL))
                        self.assertRegex(result.err, r"warning: cannot (read|write|lock) the state file "
                                         r'".*harness_state.(state|lock)".*: \w')
                        # One report of it, not one per attempt.
                        self.assertEqual(result.err.count("warning:"), 1, result.err)
                        self.assertEqual([f for f in os.listdir(directory) if ".tmp." in f], [])
                        if row == "file size limit":
                            self.assertIn("File too large", result.err)

    def test_a_malformed_state_file(self):
        directory = os.path.join(self.scratch.name, "state")
        os.mkdir(directory)
        path = os.path.join(directory, PROGRAM + ".state")
        for text, line in [(b"kiv-test-state 1\nfailed 12 \"unclosed\n", 2),
                           (b"kiv-test-state 1\nsomething 12 \"a\"\n", 2),
                           (b"kiv-test-state 1\nfailed -4 \"a\"\n", 2),
                           (b"kiv-test-state 1\npassed 1 \"a\"\nfailed 12 \"b\\q\"\n", 3)]:
            with self.subTest(text=text):
                with open(path, "wb") as file:
                    file.write(text)
                rerun = state_run(directory, ["--rerun-failed"])
                self.assertEqual(rerun.status, 101)
                self.assertEqual(ran(rerun.out), [])
                self.assertRegex(rerun.err, r'^error: the state file ".*" is malformed at line '
                                 + str(line) + "\n$")
        # A run replaces it, and says so.
        replaced = state_run(directory)
        self.assertEqual(replaced.status, 0, replaced.err)
        self.assertIn("is malformed at line 3; it is replaced by this run's records", replaced.err)
        records = read_state(directory)
        self.assertEqual(sorted(records), ALL)
        self.assertTrue(all(verdict == "passed" for verdict, _ in records.values()), records)


if __name__ == "__main__":
    driver.main()
