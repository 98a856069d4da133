"""What a CTest run of bench/sleeping_cases (1,000 cases of 1 ms) costs
with kiv_discover_cases(... SHARDS ...) beside one CTest test per case, beside
hand-written shard tests (no reports, no discovery: the floor of CTest
shards), and beside the harness's own run on as many threads as ctest has
jobs; and CTest's own floor: as many tests as jobs that only sleep (about
as long as a shard runs), beside one such sleep alone.

Each way is a scratch project of its own over the same program; the runs go
in rounds, one of each way a round, so that a change in the machine's load
falls on all of them alike. Prints the load average before and after, and
the median, fastest and slowest wall time of each way, and each median over
the harness's own.

Usage: bench/ctest_shards.py BUILD_DIR [--jobs 14] [--rounds 15] [--scratch DIR]
                             [--floor-sleep 0.08]
       (BUILD_DIR holds bench/sleeping_cases; build it first, e.g.
        cmake --build --preset release --target sleeping_cases)
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

CMAKE_DIRECTORY = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "cmake")


def scratch_project(root, name, program, arguments):
    source = os.path.join(root, name, "source")
    build = os.path.join(root, name, "build")
    os.makedirs(source)
    with open(os.path.join(source, "CMakeLists.txt"), "w", encoding="utf-8") as file:
        file.write("\n".join([
            "cmake_minimum_required(VERSION 3.25)",
            f"project({name} NONE)",
            f'include("{CMAKE_DIRECTORY}/kiv_discover_cases.cmake")',
            "enable_testing()",
            "add_executable(sleeping_cases IMPORTED)",
            f'set_target_properties(sleeping_cases PROPERTIES IMPORTED_LOCATION "{program}")',
            f"kiv_discover_cases(sleeping_cases DISCOVERY_MODE PRE_TEST {arguments})", ""]))
    subprocess.run(["cmake", "-S", source, "-B", build], check=True, stdout=subprocess.DEVNULL)
    return build


def hand_written_shards(root, program, shards):
    """The floor of what CTest shards cost: plain tests, one per shard,
    with no report files and no discovery."""
    source = os.path.join(root, "hand_written", "source")
    build = os.path.join(root, "hand_written", "build")
    os.makedirs(source)
    with open(os.path.join(source, "CMakeLists.txt"), "w", encoding="utf-8") as file:
        file.write("\n".join([
            "cmake_minimum_required(VERSION 3.25)",
            "project(hand_written NONE)",
            "enable_testing()",
            f"foreach(index RANGE {shards - 1})",
            f'  add_test(NAME shard_${{index}} COMMAND "{program}")',
            "  set_tests_properties(shard_${index} PROPERTIES ENVIRONMENT",
            f'    "TEST_TOTAL_SHARDS={shards};TEST_SHARD_INDEX=${{index}};KIV_TEST_THREADS=1")',
            "endforeach()", ""]))
    subprocess.run(["cmake", "-S", source, "-B", build], check=True, stdout=subprocess.DEVNULL)
    return build


def sleeping_tests(root, count, seconds):
    """CTest's own floor: tests that only sleep, about as long as a shard."""
    source = os.path.join(root, "sleeping", "source")
    build = os.path.join(root, "sleeping", "build")
    os.makedirs(source)
    with open(os.path.join(source, "CMakeLists.txt"), "w", encoding="utf-8") as file:
        file.write("\n".join([
            "cmake_minimum_required(VERSION 3.25)",
            "project(sleeping NONE)",
            "enable_testing()",
            f"foreach(index RANGE {count - 1})",
            f"  add_test(NAME sleep_${{index}} COMMAND sleep {seconds})",
            "endforeach()", ""]))
    subprocess.run(["cmake", "-S", source, "-B", build], check=True, stdout=subprocess.DEVNULL)
    return build


def timed(command, environment):
    start = time.perf_counter()
    subprocess.run(command, check=True, env=environment, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    return time.perf_counter() - start


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build_dir")
    parser.add_argument("--jobs", type=int, default=14)
    parser.add_argument("--rounds", type=int, default=15)
    parser.add_argument("--floor-sleep", default="0.08",
                        help="seconds that each test of CTest's floor sleeps (about a shard's time)")
    parser.add_argument("--scratch", help="where the scratch projects go (default: a temporary "
                        "folder); ctest writes its logs and the shards their reports there")
    options = parser.parse_args()
    program = os.path.abspath(os.path.join(options.build_dir, "bench", "sleeping_cases"))
    environment = {key: value for key, value in os.environ.items()
                   if not key.startswith(("KIV_TEST", "TEST_", "CTEST_", "XML_OUTPUT"))}
    jobs = str(options.jobs)
    with tempfile.TemporaryDirectory(dir=options.scratch) as root:
        ways = {
            "harness alone, --test-threads %d" % options.jobs:
                [program, "--test-threads", jobs],
            "ctest -j%d, SHARDS %d" % (options.jobs, options.jobs):
                ["ctest", "--test-dir", scratch_project(root, "shards", program,
                                                         f"SHARDS {jobs}"), "-j", jobs],
            "ctest -j%d, SHARDS AUTO" % options.jobs:
                ["ctest", "--test-dir", scratch_project(root, "auto", program, "SHARDS AUTO"),
                 "-j", jobs],
            "ctest -j%d, %d hand-written shard tests" % (options.jobs, options.jobs):
                ["ctest", "--test-dir", hand_written_shards(root, program, options.jobs),
                 "-j", jobs],
            "sleep %s alone" % options.floor_sleep: ["sleep", options.floor_sleep],
            "ctest -j%d, %d tests of sleep %s" % (options.jobs, options.jobs, options.floor_sleep):
                ["ctest", "--test-dir", sleeping_tests(root, options.jobs, options.floor_sleep),
                 "-j", jobs],
            "ctest -j%d, a test per case" % options.jobs:
                ["ctest", "--test-dir", scratch_project(root, "per_case", program, ""),
                 "-j", jobs],
        }
        # The first ctest run lists the cases (PRE_TEST); none is timed.
        for command in ways.values():
            timed(command, environment)
        load_before = os.getloadavg()
        times = {name: [] for name in ways}
        for _ in range(options.rounds):
            for name, command in ways.items():
                times[name].append(timed(command, environment))
        load_after = os.getloadavg()
    print("load average before: %.2f %.2f %.2f, after: %.2f %.2f %.2f; %d processors"
          % (*load_before, *load_after, os.cpu_count()))
    alone = statistics.median(next(iter(times.values())))
    print("| Run | Median | Fastest | Slowest | Median over the harness alone |")
    print("|---|---|---|---|---|")
    for name, samples in times.items():
        median = statistics.median(samples)
        print("| %s | %.3f s | %.3f s | %.3f s | %.2fx |"
              % (name, median, min(samples), max(samples), median / alone))
    return 0


if __name__ == "__main__":
    sys.exit(main())
