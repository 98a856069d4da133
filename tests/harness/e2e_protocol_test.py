"""The protocol of build systems that spread a suite over shards and collect
report files: TEST_TOTAL_SHARDS and TEST_SHARD_INDEX, TEST_SHARD_STATUS_FILE,
XML_OUTPUT_FILE and TEST_PREMATURE_EXIT_FILE, in thread and process mode. The
reports are read by a real XML parser."""

import fcntl
import json
import os
import re
import select
import socket
import stat
import subprocess
import tempfile
import threading
import unittest
import xml.etree.ElementTree as ElementTree

import selftest_driver as driver
from selftest_driver import MODES, UNSTABLE, Z, result_names, run_unstable, selected_names
from selftest_driver import splitmix64_shuffled
from selftest_driver import run

REGISTRY_SIZE = 32
# Ignored cases that wait for a partner that may be in another shard, and
# in thread mode those that would end the whole run.
SKIP_FOR_IGNORED = {"thread": ["--skip", "crash", "--skip", "thread_pair"],
                    "process": ["--skip", "thread_pair"]}


def fnv1a64(name):
    """The documented shard hash."""
    value = 0xCBF29CE484222325
    for byte in name.encode("utf-8"):
        value = ((value ^ byte) * 0x100000001B3) & ((1 << 64) - 1)
    return value


def shard(index, total):
    return {"TEST_TOTAL_SHARDS": str(total), "TEST_SHARD_INDEX": str(index)}


def report_cases(path):
    """The testcase elements of a JUnit file, by name."""
    root = ElementTree.parse(path).getroot()
    return {case.get("name"): case for case in root.iter("testcase")}


def filtered_out(out):
    return int(re.search(r"; (\d+) filtered out;", out).group(1))


class Sharding(unittest.TestCase):
    def test_three_shards_partition_the_selection_by_the_documented_hash(self):
        for mode, env in MODES.items():
            for args in ([], ["fail_", "pass_", "sleep_"], ["--ignored"] + SKIP_FOR_IGNORED[mode]):
                with self.subTest(mode=mode, args=args):
                    selected = selected_names(args)
                    self.assertGreaterEqual(len(selected), 3)
                    union = []
                    for index in range(3):
                        with tempfile.TemporaryDirectory() as folder:
                            xml = os.path.join(folder, "test.xml")
                            result = run(args + ["--test-threads", "2"],
                                         {**env, **shard(index, 3), "XML_OUTPUT_FILE": xml})
                            self.assertIn(result.status, (0, 101), result.err)
                            names = result_names(result.out)
                            self.assertEqual(sorted(names), sorted(report_cases(xml)))
                        self.assertEqual(sorted(names),
                                         sorted(n for n in selected if fnv1a64(n) % 3 == index))
                        self.assertEqual(filtered_out(result.out), REGISTRY_SIZE - len(names))
                        union += names
                    self.assertEqual(sorted(union), sorted(selected))

    def test_one_shard_of_one_runs_the_whole_selection(self):
        plain = run(["pass_", "fail_"])
        sharded = run(["pass_", "fail_"], shard(0, 1))
        self.assertEqual(sorted(result_names(sharded.out)), sorted(result_names(plain.out)))
        self.assertEqual(filtered_out(sharded.out), filtered_out(plain.out))

    def test_the_listing_is_not_sharded(self):
        self.assertEqual(run(["--list"], shard(1, 3)).out, run(["--list"]).out)

    def test_json_counts_other_shards_as_filtered_out(self):
        result = run_unstable(["--format", "json"], shard(2, 3))
        events = [json.loads(line) for line in result.out.splitlines()]
        ran = [e["name"] for e in events if e["type"] == "test" and e["event"] != "started"]
        self.assertEqual(events[0]["test_count"], len(ran))
        self.assertEqual(events[-1]["filtered_out"], REGISTRY_SIZE - len(ran))
        self.assertTrue(all(fnv1a64(name) % 3 == 2 for name in ran))

    def test_a_seed_shuffles_the_shard_alone_in_both_modes(self):
        filters = ["pass_", "sleep_", "fail_", "ignored_"]
        mine = [n for n in selected_names(filters) if fnv1a64(n) % 2 == 1]
        for mode, env in MODES.items():
            with self.subTest(mode=mode):
                result = run_unstable(["--shuffle-seed", "7", "--test-threads", "1"] + filters,
                                      {**env, **shard(1, 2)})
                self.assertEqual(result_names(result.out), splitmix64_shuffled(mine, 7))

    def test_bad_values_stop_the_run_before_any_case(self):
        cases = [
            ({"TEST_TOTAL_SHARDS": "three", "TEST_SHARD_INDEX": "0"},
             'TEST_TOTAL_SHARDS is `three`; it should be a positive integer'),
            ({"TEST_TOTAL_SHARDS": "0", "TEST_SHARD_INDEX": "0"},
             'TEST_TOTAL_SHARDS is `0`; it should be a positive integer'),
            ({"TEST_TOTAL_SHARDS": "", "TEST_SHARD_INDEX": "0"},
             'TEST_TOTAL_SHARDS is ``; it should be a positive integer'),
            ({"TEST_TOTAL_SHARDS": "99999999999999999999", "TEST_SHARD_INDEX": "0"},
             'TEST_TOTAL_SHARDS is `99999999999999999999`; it should be a positive integer'),
            ({"TEST_TOTAL_SHARDS": "3", "TEST_SHARD_INDEX": "3"},
             'TEST_SHARD_INDEX is `3`; it should be a number below TEST_TOTAL_SHARDS (3)'),
            ({"TEST_TOTAL_SHARDS": "3", "TEST_SHARD_INDEX": "-1"},
             'TEST_SHARD_INDEX is `-1`; it should be a number below TEST_TOTAL_SHARDS (3)'),
            ({"TEST_TOTAL_SHARDS": "3", "TEST_SHARD_INDEX": "1\n\x1b[2J"},
             'TEST_SHARD_INDEX is `1\\n\\u{1b}[2J`; it should be a number below '
             'TEST_TOTAL_SHARDS (3)'),
            ({"TEST_TOTAL_SHARDS": "3"},
             'TEST_TOTAL_SHARDS is `3` but TEST_SHARD_INDEX is not set; set both or neither'),
            ({"TEST_SHARD_INDEX": "0"},
             'TEST_SHARD_INDEX is `0` but TEST_TOTAL_SHARDS is not set; set both or neither'),
        ]
        for env, message in cases:
            for mode, mode_env in MODES.items():
                with self.subTest(env=env, mode=mode):
                    result = run(["pass_"], {**mode_env, **env})
                    self.assertEqual(result.err, "error: the environment variable " + message + "\n")
                    self.assertEqual(result.out, "")
                    self.assertEqual(result.status, 101)


class StatusFile(unittest.TestCase):
    def test_the_status_file_is_created_or_touched(self):
        with tempfile.TemporaryDirectory() as folder:
            status = os.path.join(folder, "status")
            env = {**shard(0, 2), "TEST_SHARD_STATUS_FILE": status}
            self.assertEqual(run(["pass_"], env).status, 0)
            self.assertTrue(os.path.isfile(status))
            with open(status, "w") as file:
                file.write("kept")
            os.utime(status, (1000, 1000))
            self.assertEqual(run(["pass_"], env).status, 0)
            self.assertGreater(os.stat(status).st_mtime, 1000)
            with open(status) as file:
                self.assertEqual(file.read(), "kept")

    def test_a_status_file_that_cannot_be_made_stops_the_run(self):
        with tempfile.TemporaryDirectory() as folder:
            status = os.path.join(folder, "missing", "status")
            result = run(["pass_"], {**shard(0, 2), "TEST_SHARD_STATUS_FILE": status})
            self.assertEqual(result.err, 'error: io error when touching TEST_SHARD_STATUS_FILE "%s": '
                             "No such file or directory (os error 2)\n" % status)
            self.assertIn("\n\ntest result: FAILED. 0 passed; 0 failed; 0 ignored; 0 measured; "
                          "31 filtered out; 1 not run;", result.out)
            self.assertEqual(result.status, 101)


class ReportFile(unittest.TestCase):
    def test_the_junit_report_is_written_whatever_the_console_format(self):
        for console in ([], ["-q"]):
            with self.subTest(console=console), tempfile.TemporaryDirectory() as folder:
                xml = os.path.join(folder, "test.xml")
                result = run(console + ["--test-threads", "4"], {"XML_OUTPUT_FILE": xml})
                self.assertEqual(result.status, 101)
                self.assertNotIn("<testsuite", result.out)
                suite = ElementTree.parse(xml).getroot().find("testsuite")
                self.assertEqual(suite.get("name"), "selftest")
                self.assertEqual(suite.get("tests"), str(REGISTRY_SIZE))
                counts = re.search(r"(\d+) passed; (\d+) failed; (\d+) ignored", result.out)
                self.assertEqual(suite.get("failures"), counts.group(2))
                self.assertEqual(suite.get("skipped"), counts.group(3))
                cases = report_cases(xml)
                self.assertIsNotNone(cases["fail_check"].find("failure"))
                self.assertEqual(cases["ignored_with_reason"].find("skipped").get("message"),
                                 "needs a network")
                self.assertEqual(os.listdir(folder), ["test.xml"])

    def test_what_a_case_prints_past_the_capture_stays_out_of_the_file(self):
        for mode, env in MODES.items():
            with self.subTest(mode=mode), tempfile.TemporaryDirectory() as folder:
                xml = os.path.join(folder, "test.xml")
                result = run(["--include-ignored", "print_every_channel", "print_invalid_utf8"],
                             {**env, "XML_OUTPUT_FILE": xml})
                self.assertEqual(result.status, 101)
                cases = report_cases(xml)
                captured = cases["print_every_channel"].find("failure").text
                self.assertIn("1 std::cout", captured)
                self.assertIn("\ufffd", cases["print_invalid_utf8"].find("failure").text)
                if mode == "thread":
                    self.assertNotIn("2 printf", captured)
                    self.assertIn("2 printf", result.out)
                else:
                    self.assertIn("2 printf", captured)

    def test_an_earlier_report_is_replaced_whole(self):
        with tempfile.TemporaryDirectory() as folder:
            xml = os.path.join(folder, "test.xml")
            with open(xml, "w") as file:
                file.write("old " * 10000)
            self.assertEqual(run(["pass_"], {"XML_OUTPUT_FILE": xml}).status, 0)
            self.assertEqual(sorted(report_cases(xml)), ["pass_plain", "pass_prints", "pass_status_zero"])
            self.assertEqual(os.listdir(folder), ["test.xml"])



def works(command):
    """Whether `command` runs here and succeeds (namespaces may be refused)."""
    try:
        return subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                              timeout=30).returncode == 0
    except OSError:
        return False


# Runs the rest of the command line with a tmpfs mounted on a folder, in a
# mount namespace of its own: `sh -c MOUNT sh OPTIONS FOLDER FILL PROGRAM
# ARGS...`; FILL "full" fills the file system up first.
MOUNT_THEN_RUN = ('mount -t tmpfs -o "$1" tmpfs "$2" || exit 99; '
                  'if [ "$3" = full ]; then cat /dev/zero > "$2/filler" 2>/dev/null; fi; '
                  'shift 3; exec "$@"')


class UnwritableReportFiles(unittest.TestCase):
    """A report file that cannot be written, whether that shows when the run
    opens it before the first case or when it writes it, fails the run in
    every report; a FIFO without a reader is refused, never waited on."""

    def run_with_file(self, variable, path, format_name, good_xml, mount):
        args = Z + ["--format", format_name, "--test-threads", "1", "pass_"]
        env = {**UNSTABLE}
        if variable == "logfile":
            args += ["--logfile", path]
            env["XML_OUTPUT_FILE"] = good_xml
        else:
            env[variable] = path
        if mount is None:
            return run(args, env, timeout=30)
        options, folder, fill = mount
        command = ["unshare", "-rm", "sh", "-c", MOUNT_THEN_RUN, "sh", options, folder, fill,
                   driver.PROGRAM] + args
        process = subprocess.Popen(command, env=driver.clean_environment(env),
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        return driver.finished(process, timeout=30)

    def test_every_report_says_failed_and_why(self):
        mounts = works(["unshare", "-rm", "true"])
        no_space = "No space left on device (os error 28)"
        # where, the file, mount (options, folder, fill) or None, what the
        # harness was doing, the system's reason
        rows = [
            ("missing folder", "XML_OUTPUT_FILE", "missing/test.xml", None, "opening",
             "No such file or directory (os error 2)"),
            ("missing folder", "logfile", "missing/log", None, "opening",
             "No such file or directory (os error 2)"),
            ("read-only file system", "XML_OUTPUT_FILE", "mounted/test.xml", ("ro", "mounted", ""),
             "opening", "Read-only file system (os error 30)"),
            ("read-only file system", "logfile", "mounted/log", ("ro", "mounted", ""), "opening",
             "Read-only file system (os error 30)"),
            # The file beside the report is made at the start; the bytes
            # find no room at the end.
            ("full file system", "XML_OUTPUT_FILE", "mounted/test.xml",
             ("size=16k", "mounted", "full"), "writing", no_space),
            ("full file system", "logfile", "/dev/full", None, "writing", no_space),
            ("fifo without a reader", "XML_OUTPUT_FILE", "fifo", None, "opening",
             "No such device or address (os error 6)"),
            ("fifo without a reader", "logfile", "fifo", None, "opening",
             "No such device or address (os error 6)"),
        ]
        for where, variable, name, mount, doing, reason in rows:
            for format_name in ("pretty", "json", "junit"):
                with self.subTest(where=where, file=variable, format=format_name), \
                        tempfile.TemporaryDirectory() as folder:
                    if mount is not None and not mounts:
                        self.skipTest("no mount namespace here")
                    path = os.path.join(folder, name)
                    if name == "fifo":
                        os.mkfifo(path)
                    mounted = None
                    if mount is not None:
                        mounted = (mount[0], os.path.join(folder, mount[1]), mount[2])
                        os.mkdir(mounted[1])
                    good_xml = os.path.join(folder, "good.xml")
                    result = self.run_with_file(variable, path, format_name, good_xml, mounted)
                    if variable == "logfile":
                        error = "io error when %s the logfile `%s`: %s" % (doing, path, reason)
                    else:
                        error = 'io error when %s %s "%s": %s' % (doing, variable, path, reason)
                    context = "status %d\nstdout:\n%s\nstderr:\n%s" % (result.status, result.out,
                                                                       result.err)
                    self.assertEqual(result.status, 101, context)
                    self.assertIn("error: " + error + "\n", result.err, context)
                    documents = [good_xml] if variable == "logfile" else []
                    if format_name == "pretty":
                        self.assertIn("test result: FAILED.", result.out, context)
                    elif format_name == "json":
                        last = json.loads(result.out.splitlines()[-1])
                        self.assertEqual(last["event"], "failed", context)
                        self.assertIn(error, last["message"], context)
                    else:
                        documents.append(result.out)
                    for document in documents:
                        if document == good_xml:
                            with open(good_xml, encoding="utf-8") as file:
                                document = file.read()
                        suite = ElementTree.fromstring(document).find("testsuite")
                        self.assertEqual(suite.get("errors"), "1", context)
                        self.assertIn(error, suite.find("system-err").text, context)
                    leftovers = [entry for entry in os.listdir(folder) if ".tmp-" in entry]
                    self.assertEqual(leftovers, [], context)

    def test_concurrent_runs_in_other_pid_namespaces_keep_each_others_files(self):
        # Each run's process has an id of its own in a namespace of its own,
        # where the others' ids are those of processes that have ended.
        if not works(["unshare", "-rp", "--fork", "true"]):
            self.skipTest("no PID namespace here")
        with tempfile.TemporaryDirectory() as folder:
            xml = os.path.join(folder, "test.xml")
            # LeakSanitizer stops the process's threads to scan it, which
            # fails now and then as the first process of a PID namespace; the
            # leak check of these runs is left to the other tests.
            asan_options = ":".join(filter(None, [os.environ.get("ASAN_OPTIONS"), "detect_leaks=0"]))
            env = driver.clean_environment({"XML_OUTPUT_FILE": xml, "ASAN_OPTIONS": asan_options})
            runs = []
            for earlier in range(4):
                script = "/bin/true; " * earlier + '"$@"; exit $?'
                runs.append(subprocess.Popen(
                    ["unshare", "-rp", "--fork", "sh", "-c", script, "sh", driver.PROGRAM,
                     "--test-threads", "1", "sleep_", "pass_"],
                    env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE))
            for process in runs:
                result = driver.finished(process)
                self.assertEqual((result.status, result.err), (0, ""), result.out)
            self.assertEqual(os.listdir(folder), ["test.xml"])
            self.assertEqual(len(report_cases(xml)), 6)


class PrematureExitFile(unittest.TestCase):
    def run_marked(self, args, env=None):
        with tempfile.TemporaryDirectory() as folder:
            marker = os.path.join(folder, "premature")
            result = run(args, {**(env or {}), "TEST_PREMATURE_EXIT_FILE": marker})
            return result, os.path.exists(marker)

    def test_a_normal_end_removes_the_file(self):
        for args in (["pass_"], ["fail_check"]):
            with self.subTest(args=args):
                result, left = self.run_marked(args)
                self.assertIn(result.status, (0, 101))
                self.assertFalse(left)

    def test_a_case_that_ends_the_process_leaves_the_file(self):
        # In thread mode the exit ends the run, reported as failed.
        result, left = self.run_marked(["--ignored", "--exact", "crash_exit_zero"])
        self.assertEqual(result.status, 101)
        self.assertIn("test result: FAILED.", result.out)
        self.assertTrue(left)
        # In process mode the case's own process ends and the run goes on.
        result, left = self.run_marked(["--ignored", "--exact", "crash_exit_zero"], MODES["process"])
        self.assertEqual(result.status, 101)
        self.assertFalse(left)

    def test_a_file_that_cannot_be_created_stops_the_run(self):
        with tempfile.TemporaryDirectory() as folder:
            marker = os.path.join(folder, "missing", "premature")
            result = run(["pass_"], {"TEST_PREMATURE_EXIT_FILE": marker})
            self.assertEqual(result.err, 'error: io error when creating TEST_PREMATURE_EXIT_FILE "%s": '
                             "No such file or directory (os error 2)\n" % marker)
            self.assertIn("\n\ntest result: FAILED. 0 passed; 0 failed; 0 ignored; 0 measured; "
                          "29 filtered out; 3 not run;", result.out)
            self.assertEqual(result.status, 101)


def gather_from_fifo(path):
    """Opens the FIFO for reading at once, so that it has a reader when the
    program opens it; a thread gathers what arrives until the writer closes
    it. Gives the thread and the list of chunks."""
    descriptor = os.open(path, os.O_RDONLY | os.O_NONBLOCK)
    chunks = []

    def gather():
        poller = select.poll()
        poller.register(descriptor, select.POLLIN)
        # Until a writer has come and gone, poll() reports no hang-up.
        while poller.poll(30000):
            chunk = os.read(descriptor, 65536)
            if not chunk:
                break
            chunks.append(chunk)
        os.close(descriptor)

    thread = threading.Thread(target=gather, daemon=True)
    thread.start()
    return thread, chunks


class PathsThatAreNotNewFiles(unittest.TestCase):
    """Report and marker paths where something is already: a device, a FIFO,
    a socket, a directory, another's file, leftovers of a killed run."""

    def test_what_is_at_the_path_is_written_in_place_refused_or_left_alone(self):
        is_root = os.geteuid() == 0
        live = os.getpid()

        def device(folder, minor):
            path = os.path.join(folder, "device")
            os.mknod(path, 0o666 | stat.S_IFCHR, os.makedev(1, minor))
            return path

        def full_device(folder):
            # As root a copy of the node, so that a harness that replaced
            # device nodes could not replace the machine's own.
            return device(folder, 7) if is_root else "/dev/full"

        def fifo(folder):
            path = os.path.join(folder, "fifo")
            os.mkfifo(path)
            return path

        def bound_socket(folder):
            path = os.path.join(folder, "socket")
            listener = socket.socket(socket.AF_UNIX)
            listener.bind(path)
            self.addCleanup(listener.close)
            return path

        def link_to(target):
            def make(folder):
                path = os.path.join(folder, "link")
                os.symlink(target(folder), path)
                return path
            return make

        def subfolder(folder):
            path = os.path.join(folder, "sub")
            os.mkdir(path)
            return path

        def anothers_file(folder):
            path = os.path.join(folder, "premature")
            with open(path, "w") as file:
                file.write("not this run's")
            os.utime(path, (1000, 1000))
            return path

        # The lock of the file beside the report, not the process id in its
        # name, tells a live writer: this test holds the lock of the second,
        # as a run in another PID namespace would.
        leftovers = ["test.xml.tmp-99999999-0", "test.xml.tmp-99999999-1",
                     "test.xml.tmp-99999999-0.bak", "other.xml.tmp-99999999-0",
                     "test.xml.tmp-%d-3" % live]
        kept = leftovers[1:4]

        def with_leftovers(folder):
            for name in leftovers:
                with open(os.path.join(folder, name), "w") as file:
                    file.write("partial")
            held = open(os.path.join(folder, leftovers[1]))
            self.addCleanup(held.close)
            fcntl.flock(held, fcntl.LOCK_EX)
            return os.path.join(folder, "test.xml")

        def kind(check):
            return lambda path: check(os.stat(path).st_mode)

        def unchanged_file(path):
            with open(path) as file:
                return file.read() == "not this run's" and os.stat(path).st_mtime == 1000

        def still_link_to(check):
            return lambda path: os.path.islink(path) and check(os.stat(path).st_mode)

        def leftovers_of_live_writers_only(path):
            folder = os.path.dirname(path)
            return (sorted(os.listdir(folder)) == sorted(["test.xml"] + kept)
                    and "pass_plain" in report_cases(path))

        def touched(path):
            return stat.S_ISFIFO(os.stat(path).st_mode) and os.stat(path).st_mtime > 1000

        def untouched_fifo(folder):
            path = fifo(folder)
            os.utime(path, (1000, 1000))
            return path

        # Refused when the run opens the file, before the first case.
        no_reader = "opening", "No such device or address (os error 6)"
        # name, variable, what to make, reader, status, (doing, error reason), what is there after
        cases = [
            ("null device", "XML_OUTPUT_FILE", lambda folder: device(folder, 3), False, 0, None,
             kind(stat.S_ISCHR)),
            ("full device", "XML_OUTPUT_FILE", full_device, False, 101,
             ("writing", "No space left on device (os error 28)"), kind(stat.S_ISCHR)),
            ("link to a device", "XML_OUTPUT_FILE", link_to(lambda folder: device(folder, 3)),
             False, 0, None, still_link_to(stat.S_ISCHR)),
            ("fifo with a reader", "XML_OUTPUT_FILE", fifo, True, 0, None, kind(stat.S_ISFIFO)),
            ("fifo without a reader", "XML_OUTPUT_FILE", fifo, False, 101, no_reader,
             kind(stat.S_ISFIFO)),
            ("socket", "XML_OUTPUT_FILE", bound_socket, False, 101, no_reader, kind(stat.S_ISSOCK)),
            ("link to a directory", "XML_OUTPUT_FILE", link_to(subfolder), False, 101,
             ("opening", "Is a directory (os error 21)"), still_link_to(stat.S_ISDIR)),
            ("leftovers of killed runs", "XML_OUTPUT_FILE", with_leftovers, False, 0, None,
             leftovers_of_live_writers_only),
            ("another's premature exit file", "TEST_PREMATURE_EXIT_FILE", anothers_file, False, 0,
             None, unchanged_file),
            ("status file a fifo without a reader", "TEST_SHARD_STATUS_FILE", untouched_fifo, False,
             0, None, touched),
        ]
        for name, variable, make, reader, status, reason, after in cases:
            with self.subTest(name), tempfile.TemporaryDirectory() as folder:
                if name in ("null device", "link to a device") and not is_root:
                    self.skipTest("making a device node needs root")
                path = make(folder)
                if reader:
                    thread, chunks = gather_from_fifo(path)
                env = {variable: path}
                if variable == "TEST_SHARD_STATUS_FILE":
                    env.update(shard(0, 1))
                result = run(["pass_"], env, timeout=30)
                self.assertIn("test result: ok. 3 passed" if status == 0 else "test result: FAILED.",
                              result.out)
                expected_err = ("" if reason is None else 'error: io error when %s %s "%s": %s\n'
                                % (reason[0], variable, path, reason[1]))
                self.assertEqual(result.err, expected_err)
                self.assertEqual(result.status, status)
                self.assertTrue(after(path), sorted(os.listdir(folder)))
                if reader:
                    thread.join(30)
                    root = ElementTree.fromstring(b"".join(chunks))
                    self.assertEqual(sorted(c.get("name") for c in root.iter("testcase")),
                                     ["pass_plain", "pass_prints", "pass_status_zero"])


if __name__ == "__main__":
    driver.main()
