"""Prints the medians that bench/scale.sh measured and the target ratios.

Usage: scale_summary.py RESULTS_DIR WORKERS"""

import json
import os
import statistics
import sys


def medians(directory, name):
    with open(os.path.join(directory, name + ".json"), encoding="utf-8") as file:
        results = json.load(file)["results"]
    return [statistics.median(result["times"]) * 1000 for result in results]  # ms


def main():
    directory, workers = sys.argv[1], int(sys.argv[2])
    with open(os.path.join(directory, "fork_floor.txt"), encoding="utf-8") as file:
        floor_ms = min(float(line) for line in file if line.strip()) / 1000
    empty, suite_t, suite_w, suite_c, cli_t, cli_w, cli_c, zero = medians(directory, "small")
    print("fork floor: %.3f ms per fork, exit and wait; %d workers\n" % (floor_ms, workers))
    print("| program | thread | worker | per case | GoogleTest |")
    print("|---|---|---|---|---|")
    print("| empty `main` | %.2f ms | | | |" % empty)
    print("| harness, 0 cases | %.2f ms | | | |" % zero)
    print("| 48 trivial cases | %.2f ms | %.2f ms | %.2f ms | |" % (suite_t, suite_w, suite_c))
    print("| cli_parse, 48 cases | %.2f ms | %.2f ms | %.2f ms | |" % (cli_t, cli_w, cli_c))
    full = {}
    for n in (1000, 10000):
        thread, worker, gtest = medians(directory, "full_%d" % n)
        case, forks = medians(directory, "case_%d" % n)
        full[n] = (thread, worker, case, gtest, forks / n)
        listed, gtest_listed = medians(directory, "list_%d" % n)
        f_thread, f_worker, f_case, f_gtest = medians(directory, "filter_%d" % n)
        print("| %d cases, full run | %.2f ms | %.2f ms | %.2f ms | %.2f ms |" % (n, thread, worker, case, gtest))
        print("| %d forks, exits and waits | | | %.2f ms | |" % (n, forks))
        print("| %d cases, `--list` | %.2f ms | | | %.2f ms |" % (n, listed, gtest_listed))
        print("| %d cases, 1%% filter | %.2f ms | %.2f ms | %.2f ms | %.2f ms |" % (n, f_thread, f_worker, f_case, f_gtest))

    def check(label, value, limit):
        print("| %s | %.2f | %s %.2f | %s |" % (label, value, "<=", limit, "met" if value <= limit else "missed"))

    print("\n| target | measured | limit | |")
    print("|---|---|---|---|")
    check("worker / thread, 48 cases", suite_w / suite_t, 1.3)
    check("worker / thread, cli_parse", cli_w / cli_t, 1.3)
    check("worker / thread, 10,000 cases", full[10000][1] / full[10000][0], 1.3)
    check("thread / GoogleTest, 10,000 cases", full[10000][0] / full[10000][3], 1.0)
    first = full[1000][0] - zero
    check("thread: (10,000 - 1,000) / (1,000 - 0) marginal", (full[10000][0] - full[1000][0]) / first, 12)
    check("cli_parse default run / empty main", cli_t / empty, 1.3)
    check("48 trivial cases / empty main", suite_t / empty, 1.3)
    for n in (1000, 10000):
        thread, _, case, _, floor = full[n]
        check("per case / (thread + %d x floor / %d), floor %.2f ms" % (n, workers, floor),
              case / (thread + n * floor / workers), 1.2)


if __name__ == "__main__":
    main()
