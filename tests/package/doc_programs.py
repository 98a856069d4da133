#!/usr/bin/env python3
"""Builds and runs every C++ program that the documentation shows.

Usage: doc_programs.py SOURCE_ROOT PREFIX WORK_DIR [CMAKE_ARGS...]

A program is a ```cpp block, in a README.md anywhere in SOURCE_ROOT or in a
page of SOURCE_ROOT/docs, that defines `main`; blocks without one are
fragments and are left alone. Each program becomes an executable of one
CMake project written into WORK_DIR, which finds the package installed in
PREFIX with find_package(kiv_cli) and links every library of it, as a user
of the installed package would; CMAKE_ARGS (the compiler, its flags) go to
that project's configure step. Every program must compile without a
warning and exit with 0 when run without arguments.

Each failure names the page and the line its block starts on; the status
is 1 when any program fails, or when the pages hold no program at all.
"""
import pathlib
import re
import shutil
import subprocess
import sys

# A fenced block of C++: its opening line, then everything up to the fence
# that closes it.
CPP_BLOCK = re.compile(r"^```cpp[ \t]*\n(.*?)^```[ \t]*$", re.MULTILINE | re.DOTALL)
MAIN = re.compile(r"\bint\s+main\s*\(")
# Folders that hold no page of this tree: build trees and tool caches.
SKIPPED = {"build", ".git", ".cache", "node_modules"}

PROJECT = """cmake_minimum_required(VERSION 3.25)
project(doc_programs LANGUAGES CXX)
find_package(kiv_cli CONFIG REQUIRED)
# One folder for the programs whatever the generator ($<0:> keeps a
# multi-config generator from adding the configuration's name).
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin$<0:>)
set(libraries kiv::argparse kiv::cli kiv::harness kiv::text)
foreach(program IN LISTS programs)
  add_executable(${program} ${program}.cpp)
  target_compile_options(${program} PRIVATE -Wall -Wextra -Wpedantic -Werror)
  target_link_libraries(${program} PRIVATE ${libraries})
endforeach()
"""


def pages(root):
    """The pages that may show programs, in a stable order."""
    found = []
    for path in sorted(root.rglob("README.md")):
        parts = path.relative_to(root).parts[:-1]
        if not any(part in SKIPPED or part.startswith("bazel-") for part in parts):
            found.append(path)
    found.extend(sorted((root / "docs").glob("*.md")))
    return found


def programs(root):
    """(name, where, source) of every block with a main, where being PAGE:LINE."""
    found = []
    for page in pages(root):
        text = page.read_text(encoding="utf-8")
        for block in CPP_BLOCK.finditer(text):
            if not MAIN.search(block.group(1)):
                continue
            line = text.count("\n", 0, block.start()) + 1
            where = "%s:%d" % (page.relative_to(root), line)
            name = "program_%02d" % (len(found) + 1)
            found.append((name, where, block.group(1)))
    return found


def run(command, cwd=None):
    """The command's status and its output (standard output and error)."""
    done = subprocess.run(command, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                          stdin=subprocess.DEVNULL, text=True, errors="replace", timeout=600)
    return done.returncode, done.stdout


def main(argv):
    if len(argv) < 4:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    root, prefix, work = (pathlib.Path(a).resolve() for a in argv[1:4])
    cmake_args = argv[4:]
    found = programs(root)
    if not found:
        print("no ```cpp block with a main in the README files or docs/ of %s" % root,
              file=sys.stderr)
        return 1

    if work.exists():
        shutil.rmtree(work)
    source, build = work / "source", work / "build"
    source.mkdir(parents=True)
    for name, where, text in found:
        (source / (name + ".cpp")).write_text("// %s\n%s" % (where, text), encoding="utf-8")
    names = ";".join(name for name, _, _ in found)
    (source / "CMakeLists.txt").write_text(PROJECT, encoding="utf-8")

    status, output = run(["cmake", "-S", str(source), "-B", str(build),
                          "-DCMAKE_PREFIX_PATH=%s" % prefix, "-Dprograms=%s" % names]
                         + cmake_args)
    if status != 0:
        print(output, file=sys.stderr)
        print("the project of the documentation's programs does not configure", file=sys.stderr)
        return 1

    faults = 0
    for name, where, _ in found:
        status, output = run(["cmake", "--build", str(build), "--target", name])
        if status != 0:
            print(output, file=sys.stderr)
            print("FAIL %s: does not build against the installed package" % where,
                  file=sys.stderr)
            faults += 1
            continue
        status, output = run([str(build / "bin" / name)], cwd=build)
        if status != 0:
            print(output, file=sys.stderr)
            print("FAIL %s: exited with %d" % (where, status), file=sys.stderr)
            faults += 1
            continue
        print("ok %s" % where)
    if faults:
        print("%d of %d documented programs failed" % (faults, len(found)), file=sys.stderr)
        return 1
    print("%d documented programs built against the installed package and passed" % len(found))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
