"""Prints the medians that bench/side_by_side.sh measured, side by side, and
the target ratios.

Usage: side_by_side_summary.py RESULTS_DIR CPUS WORKERS"""

import glob
import json
import os
import statistics
import subprocess
import sys

PEERS = ["gtest", "catch2", "doctest"]


def read_medians(directory):
    """Median wall time over every round and mean CPU time (user + system), in
    ms, by label."""
    times, cpu = {}, {}
    for path in sorted(glob.glob(os.path.join(directory, "*.json"))):
        with open(path, encoding="utf-8") as file:
            for result in json.load(file)["results"]:
                label = result["command"]
                times.setdefault(label, []).extend(result["times"])
                cpu.setdefault(label, []).append(result["user"] + result["system"])
    return {label: (statistics.median(times[label]) * 1000, statistics.mean(cpu[label]) * 1000)
            for label in times}


def main():
    directory, cpus, workers = sys.argv[1], sys.argv[2], sys.argv[3]
    figures = read_medians(directory)
    with open(os.path.join(directory, "fork_floor.txt"), encoding="utf-8") as file:
        floor_us = float(file.read().strip())
    load = open("/proc/loadavg", encoding="utf-8").read().split()[0]
    commit = subprocess.run(["git", "rev-parse", "--short", "HEAD"], capture_output=True,
                            text=True, check=False).stdout.strip()
    print("commit %s, nproc %d, cpus %s, %s harness workers, load average %s, fork floor %.1f us\n"
          % (commit, os.cpu_count(), cpus, workers, load, floor_us))

    def ms(label):
        return figures.get(label, (None, None))[0]

    def cell(label):
        value = ms(label)
        return "" if value is None else "%.2f ms" % value

    rows = [
        ("48 cases, whole run", "48"),
        ("48 cases, one-case filter", "48 one"),
        ("48 cases, filter selecting none", "48 none"),
        ("1,000 cases, whole run", "1000"),
        ("1,000 cases, `--list`", "1000 list"),
        ("1,000 cases, one-case filter", "1000 one"),
        ("10,000 cases, whole run", "10000"),
    ]
    print("| | harness | " + " | ".join(PEERS) + " |")
    print("|---|---|" + "---|" * len(PEERS))
    print("| empty `main` | %s |%s" % (cell("empty main"), " |" * len(PEERS)))
    print("| harness, 0 cases | %s |%s" % (cell("harness 0"), " |" * len(PEERS)))
    for title, suffix in rows:
        peers = " | ".join(cell("%s %s" % (peer, suffix)) for peer in PEERS)
        print("| %s | %s | %s |" % (title, cell("harness " + suffix), peers))

    print("\n| harness mode | 48 cases | 1,000 cases | 10,000 cases |")
    print("|---|---|---|---|")
    for title, suffix in (("thread", ""), ("worker", " worker"), ("per case", " case"),
                          ("per case, 1 worker", " case 1 worker"),
                          ("self-registered, thread", " registered")):
        print("| %s | %s |" % (title, " | ".join(cell("harness %s%s" % (n, suffix))
                                             for n in ("48", "1000", "10000"))))
    print("| fork floor | | %s | |" % cell("fork floor 1000"))

    def ratio(a, b):
        return None if ms(a) is None or ms(b) is None else ms(a) / ms(b)

    best_peer_48 = min((ms("%s 48" % p) for p in PEERS if ms("%s 48" % p) is not None), default=None)
    one_extra = None
    if ms("harness 48 one") is not None and ms("harness 48 none") is not None:
        one_extra = ms("harness 48 one") - ms("harness 48 none")
    best_peer_1000 = min((ms("%s 1000" % p) for p in PEERS if ms("%s 1000" % p) is not None),
                         default=None)
    checks = [
        ("48 cases / empty main", ratio("harness 48", "empty main"), 1.3),
        ("48 cases / best peer", None if best_peer_48 is None else ms("harness 48") / best_peer_48, 1.0),
        ("one-case filter - none, 48 cases (ms)", one_extra, 0.1),
        ("1,000 cases / best peer", None if best_peer_1000 is None else ms("harness 1000") / best_peer_1000, 1.0),
        ("self-registered / registry, 1,000 cases", ratio("harness 1000 registered", "harness 1000"), 1.1),
        ("worker / thread, 48 cases", ratio("harness 48 worker", "harness 48"), 1.3),
        ("worker / thread, 1,000 cases", ratio("harness 1000 worker", "harness 1000"), 1.3),
        ("worker / thread, 10,000 cases", ratio("harness 10000 worker", "harness 10000"), 1.3),
        ("per case / fork floor, 1,000 cases", ratio("harness 1000 case", "fork floor 1000"), 1.5),
        ("per case, 1 worker / fork floor, 1,000 cases",
         ratio("harness 1000 case 1 worker", "fork floor 1000"), 1.5),
    ]
    print("\n| target | measured | limit | |")
    print("|---|---|---|---|")
    for label, value, limit in checks:
        if value is None:
            print("| %s | not measured | <= %.2f | |" % (label, limit))
        else:
            print("| %s | %.2f | <= %.2f | %s |" % (label, value, limit, "met" if value <= limit else "missed"))


if __name__ == "__main__":
    main()
