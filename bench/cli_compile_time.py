#!/usr/bin/env python3
"""What the grammar library costs to compile.

Compiles every translation unit of src/cli with the flags the build gives it
(from BUILD_DIR/compile_commands.json, so configure with
CMAKE_EXPORT_COMPILE_COMMANDS, as every preset does), each to a throw-away
object, and prints the user CPU time of each and of all of them: the median
of ROUNDS rounds, after one round that warms the caches. The optimisation
level of the build can be replaced (--opt=-O2), so that trees configured
with another level compare on the same footing.

With --edit FILE the figure is also given for one edit: the TUs whose
dependencies (as the compiler lists them, -MM) include FILE, which is what a
build rebuilds after that file is touched.

Usage: bench/cli_compile_time.py BUILD_DIR [--rounds N] [--opt=-O2]
                                 [--edit src/cli/internal/tables/messaging_tables.h]
"""
import argparse
import json
import os
import resource
import shlex
import statistics
import subprocess
import sys
import tempfile


def tu_commands(build_dir, opt):
    with open(os.path.join(build_dir, "compile_commands.json")) as f:
        entries = json.load(f)
    marker = os.sep + os.path.join("src", "cli") + os.sep
    units = []
    for entry in entries:
        if marker not in entry["file"]:
            continue
        args = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
        kept = []
        skip = False
        for arg in args:
            if skip:
                skip = False
                continue
            if arg in ("-o", "-MF", "-MT", "-MQ"):
                skip = True
                continue
            if arg in ("-MD", "-MMD", "-c") or arg == entry["file"]:
                continue
            if opt and arg.startswith("-O"):
                arg = opt
            kept.append(arg)
        units.append((entry["file"], entry["directory"], kept))
    return sorted(units)


def user_time(args, directory):
    before = resource.getrusage(resource.RUSAGE_CHILDREN).ru_utime
    subprocess.run(args, cwd=directory, check=True)
    return resource.getrusage(resource.RUSAGE_CHILDREN).ru_utime - before


def depends_on(unit, target):
    source, directory, args = unit
    out = subprocess.run(args + ["-MM", source], cwd=directory, check=True,
                         capture_output=True, text=True).stdout
    words = out.replace("\\\n", " ").split()[1:]
    return any(os.path.realpath(os.path.join(directory, w)) == target for w in words)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build_dir")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--opt", default="", help="replaces the build's -O level: --opt=-O2")
    parser.add_argument("--edit", default="", help="a source file whose edit is timed")
    options = parser.parse_args()

    units = tu_commands(options.build_dir, options.opt)
    if not units:
        sys.exit("no src/cli translation unit in compile_commands.json")
    root = os.path.commonpath([u[0] for u in units])
    times = {u[0]: [] for u in units}
    with tempfile.TemporaryDirectory() as work:
        obj = os.path.join(work, "out.o")
        for round_ in range(options.rounds + 1):  # round 0 warms the caches
            for source, directory, args in units:
                spent = user_time(args + ["-c", source, "-o", obj], directory)
                if round_ > 0:
                    times[source].append(spent)

    flags = options.opt or "the build's level"
    print("%d translation units of src/cli, %s, median of %d rounds, user CPU:"
          % (len(units), flags, options.rounds))
    total = 0.0
    for source, _, _ in units:
        median = statistics.median(times[source])
        total += median
        print("  %6.2f s  %s" % (median, os.path.relpath(source, root)))
    print("  %6.2f s  all" % total)

    if options.edit:
        target = os.path.realpath(options.edit)
        rebuilt = [u for u in units if depends_on(u, target)]
        spent = sum(statistics.median(times[u[0]]) for u in rebuilt)
        print("an edit of %s rebuilds %d of them: %.2f s"
              % (os.path.relpath(target), len(rebuilt), spent))


if __name__ == "__main__":
    main()
