"""The status line of the pretty report, read from a real terminal (a pty
whose screen these tests replay from the bytes the program wrote to it),
where it must not appear, its option and variable, and --slowest."""

import fcntl
import os
import pty
import re
import select
import struct
import subprocess
import tempfile
import termios
import time
import unicodedata
import unittest

import selftest_driver as driver
from selftest_driver import run

TERMINAL = {"TERM": "xterm"}
STATUS = re.compile(r"\d+/\d+ done")
ERASE = b"\r\x1b[K"


def columns_of(text):
    return sum(0 if unicodedata.combining(c) else 2 if unicodedata.east_asian_width(c) in "WF" else 1
               for c in text)


class Screen:
    """The part of a terminal this harness may drive: printable text with
    wrapping at the width, carriage return, line feed, colours and erase to
    the end of the line. Any other control character fails the test."""

    def __init__(self, width):
        self.width = width
        self.lines = [[]]
        self.column = 0

    def feed(self, text):
        i = 0
        while i < len(text):
            c = text[i]
            if text.startswith("\x1b[K", i):
                del self.lines[-1][self.column:]
                i += 3
                continue
            colour = re.match(r"\x1b\[[0-9;]*m", text[i:])
            if colour:  # the result words' colours
                i += colour.end()
                continue
            if c == "\r":
                self.column = 0
            elif c == "\n":
                self.lines.append([])
                self.column = 0
            elif unicodedata.category(c) == "Cc":
                raise AssertionError("a control character reached the terminal: %r" % text[i:i + 20])
            else:
                wide = 2 if unicodedata.east_asian_width(c) in "WF" else 1
                if self.column + wide > self.width:
                    self.lines.append([])
                    self.column = 0
                line = self.lines[-1]
                line[self.column:self.column + 1] = [c] + ([""] if wide == 2 else [])
                self.column += wide
            i += 1

    def text(self):
        return ["".join(line).rstrip() for line in self.lines]


def open_terminal(width):
    leader, follower = pty.openpty()
    fcntl.ioctl(follower, termios.TIOCSWINSZ, struct.pack("HHHH", 24, width, 0, 0))
    # Line feeds as the program writes them: no carriage return added.
    attributes = termios.tcgetattr(follower)
    attributes[1] &= ~termios.OPOST
    termios.tcsetattr(follower, termios.TCSANOW, attributes)
    return leader, follower


def read_until(leader, process, chunks, done, timeout=30):
    """Reads the terminal into `chunks` until done(bytes so far) or the end."""
    give_up = time.monotonic() + timeout
    while not done(b"".join(chunks)) and time.monotonic() < give_up:
        ready, _, _ = select.select([leader], [], [], 0.05)
        if not ready:
            if process.poll() is not None:
                break
            continue
        try:
            chunk = os.read(leader, 65536)
        except OSError:  # the terminal closed
            break
        if not chunk:
            break
        chunks.append(chunk)
    return b"".join(chunks)


def run_on_pty(args, env, width=100, stdout_too=True, gate=None,
               until=rb"running: waiting \(\d"):
    """Runs the program with standard error (and output, unless told) on a
    terminal of `width` columns. With `gate`, a path: takes the screen
    once the line matches `until`, then lets the waiting cases end. Gives
    the screen then (or None), the final screen, all the terminal's bytes,
    the standard output when it was a pipe, and the status."""
    leader, follower = open_terminal(width)
    full_env = dict(env)
    if gate:
        full_env["PROGRESS_GATE"] = gate
    process = subprocess.Popen(["progress"] + list(args), executable=driver.PROGRAM,
                               env=driver.clean_environment(full_env),
                               stdout=follower if stdout_too else subprocess.PIPE, stderr=follower)
    os.close(follower)
    chunks = []
    during = None
    if gate:
        seen = read_until(leader, process, chunks,
                          lambda got: re.search(until, got.rsplit(ERASE, 1)[-1]))
        screen = Screen(width)
        screen.feed(seen.decode())
        during = screen.text()
        open(gate, "w").close()
    out = None
    if not stdout_too:
        out = process.stdout.read().decode()
        process.stdout.close()
    everything = read_until(leader, process, chunks, lambda got: False, timeout=60)
    os.close(leader)
    process.wait(timeout=60)
    screen = Screen(width)
    screen.feed(everything.decode())
    return during, screen.text(), everything, out, process.returncode


def drawn_lines(raw):
    """Each status line as drawn: the text after an erase, up to the next."""
    return [part.decode() for part in raw.split(ERASE)[1:] if STATUS.match(part.decode())]


class OnATerminal(unittest.TestCase):
    def test_the_line_shows_the_run_and_is_gone_from_the_final_screen(self):
        for mode, env in driver.MODES.items():
            for threads in ("1", "3"):
                with self.subTest(mode=mode, threads=threads), tempfile.TemporaryDirectory() as scratch:
                    during, final, raw, _, status = run_on_pty(
                        ["--test-threads", threads], {**TERMINAL, **env},
                        gate=os.path.join(scratch, "gate"))
                    self.assertEqual(status, 101)
                    self.assertIsNotNone(during, raw)
                    bottom = during[-1]
                    self.assertRegex(bottom, r"^\d+/13 done, 1 failed, \d+\.\ds elapsed")
                    self.assertIn("running: waiting (", bottom)
                    # Whole result lines above it, none cut by the line.
                    for line in during[:-1]:
                        self.assertNotRegex(line, STATUS)
                    self.assertIn("test fails ... FAILED", during)
                    self.assertFalse([line for line in final if STATUS.search(line)], final)
                    self.assertIn("test waiting ... ok", final)
                    self.assertEqual(sum(line.startswith("test quick::") for line in final), 8)
                    summary = [line for line in final if line.startswith("test result: ")]
                    self.assertRegex(summary[0], r"^test result: FAILED\. 12 passed; 1 failed")
                    self.assertEqual(final[-2:], ["", ""])

    def test_the_running_cases_come_longest_running_first(self):
        # One slot holds early_waiter while the other runs the rest up to
        # waiting, which starts last; a line with both must come.
        with tempfile.TemporaryDirectory() as scratch:
            gate = os.path.join(scratch, "gate")
            during, _, raw, _, status = run_on_pty(
                ["--test-threads", "2"], {**TERMINAL, "EARLY_GATE": gate}, width=300, gate=gate,
                until=rb"running: early_waiter \(\d+\.\ds\), waiting \(\d")
        self.assertEqual(status, 101)
        self.assertRegex(during[-1], r"; running: early_waiter \((\d+\.\d)s\), waiting \(0\.\ds\)$")
        for line in drawn_lines(raw):
            times = [float(t) for t in re.findall(r" \((\d+\.\d)s\)", line)]
            self.assertEqual(times, sorted(times, reverse=True), line)

    def test_every_line_fits_the_width_with_hostile_names_escaped(self):
        for width in (30, 61):
            with self.subTest(width=width):
                # Standard output on a pipe: the terminal holds only the line.
                _, final, raw, out, status = run_on_pty(
                    ["--test-threads", "4"], TERMINAL, width=width, stdout_too=False)
                self.assertEqual(status, 101)
                self.assertIn("test result: FAILED", out)
                lines = drawn_lines(raw)
                self.assertTrue(lines, raw)
                for line in lines:
                    self.assertLessEqual(columns_of(line), width - 1, line)
                    self.assertFalse([c for c in line if unicodedata.category(c) == "Cc"], line)
                self.assertEqual([line for line in final if line], [])
        wide = drawn_lines(run_on_pty(["hostile"], TERMINAL, width=200, stdout_too=False)[2])
        self.assertTrue(any("hostile\\u{1b}[2J\\r\\n中文字_wide" in line for line in wide), wide)


class Where(unittest.TestCase):
    def test_drawn_only_where_asked_and_on_a_terminal(self):
        cases = [
            # (args, env, stderr on a terminal, drawn)
            ([], TERMINAL, True, True),
            ([], {"TERM": "dumb"}, True, False),
            ([], {"TERM": ""}, True, False),
            (["--no-capture"], TERMINAL, True, False),
            (["--progress", "never"], TERMINAL, True, False),
            ([], {**TERMINAL, "KIV_TEST_PROGRESS": "never"}, True, False),
            (["--progress", "always"], {**TERMINAL, "KIV_TEST_PROGRESS": "never"}, True, True),
            (["--progress", "always"], {"TERM": "dumb"}, True, True),
            (["--format", "terse"], TERMINAL, True, False),
            (driver.Z + ["--format", "json"], {**TERMINAL, **driver.UNSTABLE}, True, False),
            (driver.Z + ["--format", "junit", "--progress", "always"],
             {**TERMINAL, **driver.UNSTABLE}, True, False),
            ([], TERMINAL, False, False),
            (["--progress", "always"], TERMINAL, False, True),
        ]
        for args, env, terminal, drawn in cases:
            with self.subTest(args=args, env=env, terminal=terminal):
                if terminal:
                    _, _, raw, _, _ = run_on_pty(args + ["quick"], env, stdout_too=False)
                else:
                    raw = run(args + ["quick"], env, program=driver.PROGRAM).err.encode()
                self.assertEqual(bool(drawn_lines(raw)), drawn, raw)
                if not drawn:
                    self.assertNotIn(b"\x1b", raw)

    def test_a_report_on_a_pipe_is_the_same_byte_for_byte(self):
        plain = run(["--test-threads", "1", "--progress", "never"], program=driver.PROGRAM)
        auto = run(["--test-threads", "1"], TERMINAL, program=driver.PROGRAM)
        self.assertEqual(driver.masked(auto.out), driver.masked(plain.out))
        self.assertEqual(auto.err, "")

    def test_unknown_words_are_refused_before_any_case_runs(self):
        cases = [
            (["--progress", "sometimes"], {},
             "error: argument for --progress must be auto, always, or never (was sometimes)\n"),
            ([], {"KIV_TEST_PROGRESS": "yes"},
             "error: the environment variable KIV_TEST_PROGRESS is `yes`; it should be auto, "
             "always, or never\n"),
            (["--slowest", "-1"], {}, None),
        ]
        for args, env, message in cases:
            with self.subTest(args=args, env=env):
                result = run(args, env, program=driver.PROGRAM)
                self.assertEqual(result.status, 101)
                self.assertEqual(result.out, "")
                if message:
                    self.assertEqual(result.err, message)
                else:
                    self.assertRegex(result.err, r"^error: argument for --slowest must be a number")


class Slowest(unittest.TestCase):
    def slowest_section(self, out):
        return out[out.index("\nslowest "):] if "\nslowest " in out else None

    def test_the_summary_ends_with_the_slowest_cases(self):
        for args in (["--test-threads", "4"], ["-q"], ["--test-threads", "1"]):
            with self.subTest(args=args):
                result = run(args + ["--slowest", "2"], program=driver.PROGRAM)
                section = self.slowest_section(result.out)
                self.assertRegex(section, r"^\nslowest 2 tests:\n    0\.3\d\ds  waiting\n"
                                          r"    0\.2\d\ds  a_bit\n\n$")
                self.assertLess(result.out.index("test result: "), result.out.index(section))

    def test_more_than_ran_shows_those_that_ran_and_zero_shows_none(self):
        result = run(["--slowest", "5", "a_bit", "hostile"], program=driver.PROGRAM)
        self.assertRegex(self.slowest_section(result.out),
                         r"^\nslowest 2 tests:\n    0\.2\d\ds  a_bit\n    0\.1\d\ds  "
                         r"hostile\\u\{1b\}\[2J\\r\\n中文字_wide")
        self.assertIsNone(self.slowest_section(run(["--slowest", "0"], program=driver.PROGRAM).out))

    def test_machine_formats_carry_times_of_their_own_and_no_section(self):
        for format in ("json", "junit", "tap"):
            with self.subTest(format=format):
                with_slowest = driver.run_unstable(["--format", format, "--slowest", "3", "quick"])
                self.assertEqual(with_slowest.status, 0)
                self.assertNotIn("slowest", with_slowest.out + with_slowest.err)


if __name__ == "__main__":
    driver.main()
