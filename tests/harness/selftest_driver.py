"""Runs the harness's self-test program and compares what it prints with
golden text. The program's path is the first command-line argument of the
test script; the rest goes to unittest."""

import os
import pty
import re
import subprocess
import sys
import unittest

GOLDEN_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "golden")
PROGRAM = None
# What a build system that runs this suite sets for the program it runs.
BUILD_SYSTEM_VARIABLES = {"TEST_TOTAL_SHARDS", "TEST_SHARD_INDEX", "TEST_SHARD_STATUS_FILE",
                          "XML_OUTPUT_FILE", "TEST_PREMATURE_EXIT_FILE"}


class Run:
    def __init__(self, status, out, err):
        self.status = status
        self.out = out
        self.err = err


def clean_environment(env):
    """This environment without the harness's variables and NO_COLOR, plus
    `env`."""
    full_env = {k: v for k, v in os.environ.items()
                if not k.startswith("KIV_TEST_") and k not in BUILD_SYSTEM_VARIABLES | {"NO_COLOR"}}
    full_env.update(env or {})
    return full_env


def run(args, env=None, stdout=subprocess.PIPE, preexec_fn=None, timeout=60):
    """Runs the program as "selftest" with `args`; `env` adds to a clean
    environment."""
    full_env = clean_environment(env)
    completed = subprocess.run(
        ["selftest"] + list(args), executable=PROGRAM, env=full_env, stdout=stdout,
        stderr=subprocess.PIPE, preexec_fn=preexec_fn, timeout=timeout)
    out = completed.stdout.decode("utf-8", "replace") if completed.stdout is not None else ""
    return Run(completed.returncode, out, completed.stderr.decode("utf-8", "replace"))


def run_on_terminal(args, env=None):
    """Runs the program with its standard output on a terminal of its own;
    gives what it printed there."""
    leader, follower = pty.openpty()
    process = subprocess.Popen(["selftest"] + list(args), executable=PROGRAM, env=clean_environment(env),
                               stdout=follower, stderr=subprocess.PIPE)
    os.close(follower)
    chunks = []
    while True:
        try:
            chunk = os.read(leader, 4096)
        except OSError:  # the terminal closed
            break
        if not chunk:
            break
        chunks.append(chunk)
    os.close(leader)
    process.wait(timeout=60)
    process.stderr.close()
    return b"".join(chunks).decode()


def masked(text):
    """Durations and check locations vary by machine and compiler."""
    text = re.sub(r"finished in \d+\.\d\ds", "finished in X.XXs", text)
    text = re.sub(r"<\d+\.\d{3}s>", "<X.XXXs>", text)
    return re.sub(r"(tests/harness/[a-z_]+\.cpp):\d+:\d+:", r"\1:LINE:COL:", text)


def golden(name):
    with open(os.path.join(GOLDEN_DIR, name), encoding="utf-8") as file:
        return file.read()


def stdout_blocks(text):
    """The "---- NAME stdout ----" blocks of a report, by case name."""
    blocks = {}
    for match in re.finditer(r"^---- (\S+) stdout ----\n(.*?)\n(?=---- |\n(?:failures|successes):)",
                             text, re.S | re.M):
        blocks[match.group(1)] = match.group(2)
    return blocks


def main():
    global PROGRAM
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main()
