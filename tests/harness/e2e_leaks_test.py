"""Processes a case leaves running, end to end on the leaks program (first
argument): in the process modes each leaking case (a child, a grandchild
in its group, a daemon in a session of its own, a child with a hostile
name) is reported with the processes' ids and names in every format, and
they are gone after the run; KIV_TEST_LEAKS=fail fails those cases, a
JUnit error of type leak, and an unknown value stops the run before any
case. In every mode a run whose standard output or error is a pipe ends
with the run, whatever its cases left holding the pipe."""

import json
import os
import re
import subprocess
import time
import unittest
import xml.etree.ElementTree as ElementTree

import selftest_driver as driver
from selftest_driver import UNSTABLE, Z

HERE = os.path.dirname(os.path.abspath(__file__))
SCHEMA = os.path.join(HERE, "junit_report.xsd")
PROCESS_MODES = ("process", "case")
# Each leaking case and the name its leaked process is reported by.
LEAKING = {
    "leaks_a_child": '"sleep"',
    "leaks_a_grandchild": '"sleep"',
    "leaks_a_daemon": '"sleep"',
    "leaks_an_odd_name": '"odd\\"na\\nme\\u{1b}"',
}
# A case that fails on its own besides, and one that leaves nothing.
SKIPPED = ["--skip", "leaks_and_fails", "--skip", "helper::"]
LINE = re.compile(r"^test (\S+) \.\.\. (ok|FAILED)(?: \(left 1 process running, killed: "
                  r"(\d+) (.*)\))?$", re.M)
# The leaked processes sleep for a minute: a run that waits for them
# takes that long.
PROMPT = 20


def run(mode, args, env=None):
    result = driver.run(args, {"KIV_TEST_ISOLATION": mode, **UNSTABLE, **(env or {})})
    result.context = "mode %s\nstdout:\n%s\nstderr:\n%s" % (mode, result.out, result.err)
    return result


def running(pid):
    """Whether the process is there and not a zombie."""
    try:
        with open("/proc/%d/stat" % pid, encoding="utf-8", errors="replace") as stat:
            return stat.read().rsplit(")", 1)[1].split()[0] not in ("Z", "X")
    except (FileNotFoundError, ProcessLookupError):
        return False


class Leaks(unittest.TestCase):
    def check_gone(self, pids, context):
        for pid in pids:
            self.assertFalse(running(pid), "%d\n%s" % (pid, context))

    def test_a_leak_is_reported_and_killed_and_fails_the_case_only_when_asked(self):
        for mode in PROCESS_MODES:
            for setting, status, verdict in ((None, 0, "ok"), ("report", 0, "ok"),
                                             ("fail", 101, "FAILED")):
                with self.subTest(mode=mode, setting=setting):
                    env = {"KIV_TEST_LEAKS": setting} if setting else {}
                    result = run(mode, SKIPPED, env)
                    self.assertEqual(result.status, status, result.context)
                    lines = {match.group(1): match.groups()[1:] for match in LINE.finditer(result.out)}
                    self.assertEqual(set(lines), set(LEAKING) | {"waits_for_its_child"},
                                     result.context)
                    self.assertEqual(lines["waits_for_its_child"], ("ok", None, None),
                                     result.context)
                    pids = []
                    for name, process in LEAKING.items():
                        found, pid, named = lines[name]
                        self.assertEqual((found, named), (verdict, process), result.context)
                        pids.append(int(pid))
                        if setting == "fail":
                            self.assertIn("---- %s stdout ----\nnote: left 1 process running, "
                                          "killed: %s %s\n" % (name, pid, process),
                                          result.out, result.context)
                    self.assertEqual(len(set(pids)), len(pids), result.context)
                    self.check_gone(pids, result.context)

    def test_a_case_that_fails_on_its_own_keeps_its_failure_and_shows_its_leak(self):
        for mode in PROCESS_MODES:
            for setting in ("report", "fail"):
                with self.subTest(mode=mode, setting=setting):
                    result = run(mode, ["--exact", "leaks_and_fails"], {"KIV_TEST_LEAKS": setting})
                    self.assertEqual(result.status, 101, result.context)
                    self.assertRegex(result.out, r"test leaks_and_fails \.\.\. FAILED \(left 1 "
                                     r'process running, killed: \d+ "sleep"\)\n', result.context)
                    self.assertIn("values differ", result.out, result.context)
                    self.assertNotIn("note: left", result.out, result.context)

    def test_what_a_suite_set_up_starts_is_the_fixtures_and_no_leak(self):
        for mode in PROCESS_MODES:
            with self.subTest(mode=mode):
                result = run(mode, ["helper::", "--test-threads", "1"], {"KIV_TEST_LEAKS": "fail"})
                self.assertEqual(result.status, 0, result.context)
                self.assertIn("test helper::uses_it ... ok\n", result.out, result.context)
                self.assertIn("test helper::uses_it_again ... ok\n", result.out, result.context)

    def test_the_json_events_name_the_leaked_processes(self):
        for mode in PROCESS_MODES:
            for setting in ("report", "fail"):
                with self.subTest(mode=mode, setting=setting):
                    result = run(mode, Z + ["--format", "json"] + SKIPPED,
                                 {"KIV_TEST_LEAKS": setting})
                    events = {event["name"]: event for event in map(json.loads, result.out.splitlines())
                              if event["type"] == "test" and event["event"] != "started"}
                    self.assertNotIn("leaked", events["waits_for_its_child"], result.context)
                    for name, process in LEAKING.items():
                        event = events[name]
                        self.assertEqual(event["event"], "failed" if setting == "fail" else "ok",
                                         result.context)
                        [leaked] = event["leaked"]
                        pid, named = leaked.split(" ", 1)
                        self.assertEqual('"%s"' % named.replace('"', '\\"').replace("\n", "\\n")
                                         .replace("\x1b", "\\u{1b}"), process, result.context)
                        self.check_gone([int(pid)], result.context)

    def test_junit_has_a_leak_error_when_it_fails_and_the_note_in_the_output_when_not(self):
        for mode in PROCESS_MODES:
            for setting in ("report", "fail"):
                with self.subTest(mode=mode, setting=setting):
                    result = run(mode, Z + ["--format", "junit"], {"KIV_TEST_LEAKS": setting})
                    checked = subprocess.run(["xmllint", "--noout", "--schema", SCHEMA, "-"],
                                             input=result.out.encode(), capture_output=True)
                    self.assertEqual(checked.returncode, 0,
                                     checked.stderr.decode() + "\n" + result.context)
                    suite = ElementTree.fromstring(result.out).find("testsuite")
                    cases = {case.get("name"): case for case in suite.findall("testcase")}
                    self.assertEqual(suite.get("errors"), "4" if setting == "fail" else "0")
                    self.assertEqual(list(cases["waits_for_its_child"]), [], result.context)
                    # Its own failure, and its leak beside it, in both settings.
                    own = cases["leaks_and_fails"]
                    self.assertEqual([part.tag for part in own], ["failure", "system-out"])
                    for name, process in LEAKING.items():
                        parts = list(cases[name])
                        self.assertEqual(len(parts), 1, result.context)
                        if setting == "fail":
                            self.assertEqual((parts[0].tag, parts[0].get("type")), ("error", "leak"))
                            text = parts[0].get("message")
                        else:
                            self.assertEqual(parts[0].tag, "system-out", result.context)
                            text = parts[0].text
                        self.assertRegex(text, r"^left 1 process running, killed: \d+ " +
                                         re.escape(process) + "$", result.context)

    def test_the_other_formats_name_the_leaked_processes(self):
        with self.subTest(format="terse"):
            result = run("case", ["--format", "terse", "--exact", "leaks_a_daemon"])
            self.assertRegex(result.out, r'\nleaks_a_daemon --- ok \(left 1 process running, '
                             r'killed: \d+ "sleep"\)\n', result.context)
        with self.subTest(format="tap"):
            result = run("case", Z + ["--format", "tap", "--exact", "leaks_a_daemon"])
            self.assertRegex(result.out, r'\nok 1 - leaks_a_daemon\n# left 1 process running, '
                             r'killed: \d+ "sleep"\n', result.context)

    def test_an_unknown_setting_stops_the_run_before_any_case(self):
        for mode in PROCESS_MODES + ("thread",):
            with self.subTest(mode=mode):
                result = run(mode, [], {"KIV_TEST_LEAKS": "yes"})
                self.assertEqual(result.status, 101, result.context)
                self.assertEqual(result.out, "", result.context)
                self.assertEqual(result.err, "error: the environment variable KIV_TEST_LEAKS is "
                                 "`yes`; it should be `report` or `fail`\n", result.context)

    def test_a_run_on_a_pipe_ends_with_the_run_whatever_its_cases_left_holding_it(self):
        # A real shell pipeline into a real reader: the reader ends when
        # every writer of the pipe has closed it.
        program = driver.PROGRAM
        pipelines = {
            "stdout": "'%s' %s | cat",
            "stdout and stderr": "'%s' %s 2>&1 | cat",
            "a document on stdout": "'%s' -Z unstable-options --format json %s | cat",
        }
        for mode in ("thread",) + PROCESS_MODES:
            for kind, pipeline in pipelines.items():
                with self.subTest(mode=mode, pipe=kind):
                    began = time.monotonic()
                    ended = subprocess.run(
                        ["sh", "-c", pipeline % (program, " ".join(SKIPPED))],
                        env=driver.clean_environment({"KIV_TEST_ISOLATION": mode,
                                                      "KIV_TEST_UNSTABLE": "1"}),
                        capture_output=True, timeout=120)
                    took = time.monotonic() - began
                    context = "mode %s, %s: %.1f s\n%s\n%s" % (mode, kind, took, ended.stdout.decode(
                        errors="replace"), ended.stderr.decode(errors="replace"))
                    self.assertEqual(ended.returncode, 0, context)
                    self.assertLess(took, PROMPT, context)
                    out = (ended.stdout + ended.stderr).decode(errors="replace")
                    self.assertIn("leaks_a_daemon", out, context)
                    if mode == "thread":
                        warning = re.search(r"warning: the cases left 4 processes running that held "
                                            r"the program's standard output or error; killed at "
                                            r"the end of the run: (.*)\n", out)
                        self.assertIsNotNone(warning, context)
                        pids = [int(pid) for pid in re.findall(r"(\d+) \"", warning.group(1))]
                        self.assertEqual(len(pids), 4, context)
                        self.check_gone(pids, context)
                        self.assertEqual(sorted(re.findall(r'\d+ ("[^,]*")', warning.group(1))),
                                         sorted(LEAKING.values()), context)


if __name__ == "__main__":
    driver.main()
