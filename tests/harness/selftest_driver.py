"""The one driver of the harness's end-to-end tests: it runs the test
programs in a clean environment, compares what they print with golden
text, and holds the helpers that several tests read reports with. The
self-test program's path is the first command-line argument of a test
script; the rest goes to unittest."""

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


def start(args, env=None, program=None, name="selftest", stdout=subprocess.PIPE, preexec_fn=None):
    """Starts `program` (the self-test program unless given) as NAME with
    `args`; `env` adds to a clean environment."""
    return subprocess.Popen([name] + list(args), executable=program or PROGRAM,
                            env=clean_environment(env), stdout=stdout, stderr=subprocess.PIPE,
                            preexec_fn=preexec_fn)


def finished(process, timeout=60):
    """What a started program printed, once it has ended."""
    out, err = process.communicate(timeout=timeout)
    out = out.decode("utf-8", "replace") if out is not None else ""
    return Run(process.returncode, out, err.decode("utf-8", "replace"))


def run(args, env=None, stdout=subprocess.PIPE, preexec_fn=None, timeout=60, program=None,
        name="selftest"):
    """Runs `program` (the self-test program unless given) as NAME with
    `args` to its end; `env` adds to a clean environment."""
    return finished(start(args, env, program, name, stdout, preexec_fn), timeout)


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


# The unstable options, and the modes a report must read the same in.
UNSTABLE = {"KIV_TEST_UNSTABLE": "1"}
Z = ["-Z", "unstable-options"]
MODES = {"thread": {}, "process": {"KIV_TEST_ISOLATION": "process"}}


def run_unstable(args, env=None):
    return run(Z + args, {**UNSTABLE, **(env or {})})


def junit_case_name(suite, case):
    """A JUnit testcase's case name: its class and name joined by `::`, or
    its name alone under the suite's class. (The programs these tests run
    split no name at a `.`.)"""
    if case.get("classname") == suite.get("name"):
        return case.get("name")
    return case.get("classname") + "::" + case.get("name")


def selected_names(filters):
    """The cases `filters` select, as the listing gives them."""
    listing = run(["--list", "-q"] + filters).out
    return [line[:-len(": test")] for line in listing.splitlines()]


def result_names(out):
    """The cases of a pretty report, in the order their results came."""
    return re.findall(r"^test (\S+) \.\.\. ", out, re.M)


def splitmix64_shuffled(items, seed):
    """The documented order: SplitMix64 draws, Fisher-Yates from the end."""
    mask = (1 << 64) - 1
    state = seed
    items = list(items)
    for i in range(len(items), 1, -1):
        state = (state + 0x9E3779B97F4A7C15) & mask
        z = state
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & mask
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & mask
        z ^= z >> 31
        j = z % i
        items[i - 1], items[j] = items[j], items[i - 1]
    return items


def main():
    global PROGRAM
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main()
