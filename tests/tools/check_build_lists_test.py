#!/usr/bin/env python3
"""Runs the build list checker on small hand-made trees built both ways.

Usage: check_build_lists_test.py PATH_TO_CHECK_BUILD_LISTS
"""
import pathlib
import subprocess
import sys
import tempfile
import unittest

CHECKER = None

# A library whose Bazel sources come from a macro's glob, and a program that
# CMake builds in one branch of an if() and Bazel from a list comprehension.
TREE = {
    "CMakeLists.txt": "cmake_minimum_required(VERSION 3.25)\nproject(demo LANGUAGES CXX)\n"
                      "add_subdirectory(lib)\nif(DEMO_TOOL)\n  add_executable(tool tool/main.cpp)\n"
                      "endif()\n",
    "lib/CMakeLists.txt": "# internal/ holds the sources\nadd_library(lib STATIC\n  internal/a.cpp\n"
                          "  ${CMAKE_CURRENT_SOURCE_DIR}/internal/deep/b.cpp)\n",
    "WORKSPACE": "",
    "BUILD.bazel": 'load("@rules_cc//cc:defs.bzl", "cc_binary")\n'
                   '[cc_binary(name = n, srcs = ["tool/main.cpp"] + select({\n'
                   '    "//conditions:default": [],\n})) for n in ["tool"]]\n',
    "build_defs/BUILD.bazel": "",
    "build_defs/defs.bzl": 'load("@rules_cc//cc:defs.bzl", "cc_library")\n\n'
                           'def lib(name):\n'
                           '    cc_library(name = name, srcs = native.glob(["internal/**/*.cpp"]))\n',
    "lib/BUILD.bazel": 'load("//build_defs:defs.bzl", "lib")\n\nlib(name = "lib")\n',
    "lib/internal/a.cpp": "", "lib/internal/a.h": "", "lib/internal/deep/b.cpp": "",
    "tool/main.cpp": "",
}
# A benchmark that only CMake builds.
BENCH = {"CMakeLists.txt": TREE["CMakeLists.txt"] + "add_subdirectory(bench)\n",
         "bench/CMakeLists.txt": "add_executable(b b.cpp)\n", "bench/b.cpp": ""}
ALLOWED = "tools/build_lists_cmake_only.txt"


def check(changes):
    """Runs the checker on TREE with `changes` ({path: text}); (status, stdout, stderr)."""
    with tempfile.TemporaryDirectory() as root:
        for name, text in dict(TREE, **changes).items():
            path = pathlib.Path(root) / name
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(text)
        done = subprocess.run([sys.executable, CHECKER, root], capture_output=True, text=True)
        return done.returncode, done.stdout, done.stderr


class Checker(unittest.TestCase):
    def test_agreeing_lists_pass(self):
        status, out, err = check({})
        self.assertEqual((status, err), (0, ""))
        self.assertIn("3 sources in both builds", out)

    def test_a_deliberately_cmake_only_source_with_its_reason_passes(self):
        status, _, err = check(dict(BENCH, **{ALLOWED: "bench/*.cpp: needs a benchmark library\n"}))
        self.assertEqual((status, err), (0, ""))

    def test_drifts(self):
        rows = [
            ("a source only CMake compiles", BENCH,
             "bench/b.cpp: compiled by CMake (bench/CMakeLists.txt), not by Bazel"),
            ("a new file that only the glob takes", {"lib/internal/c.cpp": ""},
             "lib/internal/c.cpp: compiled by Bazel (lib/BUILD.bazel), not by CMake"),
            ("a CMake list naming a file that is gone",
             {"lib/CMakeLists.txt": "add_library(lib internal/a.cpp internal/deep/b.cpp gone.cpp)\n"},
             "lib/CMakeLists.txt:1: add_library(lib) lists 'gone.cpp', which does not exist"),
            ("an allowed source without a reason", dict(BENCH, **{ALLOWED: "bench/*.cpp:\n"}),
             f"{ALLOWED}:1: 'bench/*.cpp' gives no reason"),
            ("an allowed source that both builds compile", {ALLOWED: "lib/internal/a.cpp: old\n"},
             f"{ALLOWED}:1: 'lib/internal/a.cpp' matches no source that CMake compiles"),
        ]
        for what, changes, expected in rows:
            with self.subTest(what):
                status, _, err = check(changes)
                self.assertEqual(status, 1)
                self.assertIn(expected, err)


if __name__ == "__main__":
    CHECKER = sys.argv.pop(1)
    unittest.main()
