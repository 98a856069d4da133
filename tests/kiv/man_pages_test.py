#!/usr/bin/env python3
"""kiv's installed manual pages, read by the real tools.

Usage: man_pages_test.py PREFIX KIV
  PREFIX  an installation prefix holding share/man/man1
  KIV     the kiv program, whose help lists the visible commands

Checks that the pages are exactly one for kiv and one for every visible
command and `live` subcommand, that `mandoc -T lint` reports nothing on any
of them, that man finds them below PREFIX, and that each page shows its
synopsis at a fixed width, `man -l` showing those of the commands with
subcommands with every visible subcommand.

Exit status 0 when all hold, 1 when one does not, 77 (skipped) when mandoc
or man is not installed, unless KIV_REQUIRE_TOOLS is set: then a missing
tool fails the test.
"""
import glob
import os
import re
import shutil
import subprocess
import sys

SKIPPED = 77
failures = 0


def fail(message):
    global failures
    failures += 1
    print(f"FAIL: {message}")


def help_listing(kiv, path):
    """The usage line and the visible subcommands in `kiv help PATH`."""
    text = subprocess.run([kiv, "help"] + path, capture_output=True, text=True,
                          check=True).stdout
    usage = re.search(r"^Usage: (.*)$", text, re.M).group(1)
    names = []
    section = re.search(r"^Commands:\n((?:  .*\n)+)", text, re.M)
    if section:
        names = [line.split()[0] for line in section.group(1).splitlines()]
    return usage, [name for name in names if name != "help"]


def rendered(page, by_man):
    """The page as text 80 columns wide, by man (as users read it) or, faster,
    by mandoc."""
    env = dict(os.environ, MANWIDTH="80", MANPAGER="cat", PAGER="cat", LC_ALL="C.UTF-8")
    command = ["man", "-l", page] if by_man else ["mandoc", "-T", "utf8", "-O", "width=80", page]
    out = subprocess.run(command, capture_output=True, text=True, env=env, check=False)
    if out.returncode != 0:
        fail(f"{' '.join(command)}: {out.stderr.strip()}")
    # Remove any overstriking that marks bold and underlined text.
    return re.sub(r".\x08", "", out.stdout)


def section(text, name):
    match = re.search(rf"^{name}\n(.*?)(?=^\S|\Z)", text, re.M | re.S)
    return match.group(1) if match else ""


def main():
    prefix, kiv = os.path.abspath(sys.argv[1]), sys.argv[2]
    for tool in ("mandoc", "man"):
        if shutil.which(tool) is None:
            if os.environ.get("KIV_REQUIRE_TOOLS"):
                print(f"FAIL: {tool} is not installed, and KIV_REQUIRE_TOOLS is set")
                return 1
            print(f"SKIP: {tool} is not installed")
            return SKIPPED
    man1 = os.path.join(prefix, "share/man/man1")

    # The pages kiv's help leads to: kiv, every visible command, and below
    # each command with subcommands its visible subcommands.
    expected = {}
    pending = [[]]
    while pending:
        path = pending.pop()
        usage, names = help_listing(kiv, path)
        expected["-".join(["kiv"] + path) + ".1"] = (usage, names)
        pending += [path + [name] for name in names]
    present = {os.path.basename(p) for p in glob.glob(os.path.join(man1, "*.1"))}
    for name in sorted(expected.keys() - present):
        fail(f"no page {name}")
    for name in sorted(present - expected.keys()):
        fail(f"page {name} is for no visible command")

    for name in sorted(present & expected.keys()):
        page = os.path.join(man1, name)
        lint = subprocess.run(["mandoc", "-T", "lint", page], capture_output=True, text=True,
                              check=False)
        if lint.returncode != 0 or lint.stdout or lint.stderr:
            fail(f"mandoc -T lint {name}:\n{lint.stdout}{lint.stderr}")
        usage, names = expected[name]
        text = rendered(page, by_man=bool(names))
        synopsis = " ".join(section(text, "SYNOPSIS").split())
        if synopsis != usage:
            fail(f"{name}: synopsis {synopsis!r}, want {usage!r}")
        listed = [line.split()[0] for line in section(text, "COMMANDS").splitlines()
                  if re.match(r"^ {7}\S", line)]
        if names and listed != names + ["help"]:
            fail(f"{name}: COMMANDS lists {listed}, want {names + ['help']}")

    # Installed below PREFIX, man finds a page by its name.
    env = dict(os.environ, MANPATH=os.path.join(prefix, "share/man"))
    found = subprocess.run(["man", "-w", "kiv-live-start"], capture_output=True, text=True,
                           env=env, check=False).stdout.strip()
    if found != os.path.join(man1, "kiv-live-start.1"):
        fail(f"man -w kiv-live-start found {found!r}")

    print(f"man pages: {len(present)} pages checked, {failures} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
