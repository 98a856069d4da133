#!/usr/bin/env python3
"""Checks that the CMake build and the Bazel build compile the same sources.

Usage: check_build_lists.py ROOT

ROOT is a source tree built both ways: a CMakeLists.txt at the top and the
Bazel workspace around it. The CMake side is every source of the
add_library, add_executable and target_sources calls in the CMakeLists.txt
files that the top one reaches through add_subdirectory, whatever branch of
an if() they stand in. The Bazel side is every source in the srcs of the
cc_library, cc_binary and cc_test targets of the workspace's BUILD files
(those below a folder of .bazelignore or of another workspace left out), the
BUILD files and the macros they load evaluated as Bazel would: globs, list
comprehensions and the branches of select() included. Only translation
units count (.c, .cc, .cpp, .cxx): headers are not compiled on their own.

A source that one build compiles and the other does not is a fault, unless
ROOT/tools/build_lists_cmake_only.txt names it as deliberately CMake-only,
one line for each path or fnmatch pattern with its reason:

    bench/*.cpp: the benchmarks need Google Benchmark
    # comments and blank lines are skipped

A line without a reason, and one that matches no CMake-only source (Bazel
compiles it now, or CMake no longer does), are faults too, as are a listed
source that does not exist and a CMake source list that cannot be read.
Each fault is printed on standard error and the status is 1; agreeing lists
print one line on standard output and exit with 0.
"""
import ast
import builtins
import fnmatch
import os
import pathlib
import re
import sys

UNITS = (".c", ".cc", ".cpp", ".cxx")
ALLOWED_LIST = "tools/build_lists_cmake_only.txt"
CC_RULES = {"cc_library", "cc_binary", "cc_test"}


# ---------------------------------------------------------------- CMake --

# One token of the CMake language: a bracket comment, a line comment, a
# bracket argument, a quoted argument, a parenthesis, a line end or a run
# of anything else (an identifier or an unquoted argument).
CMAKE_TOKEN = re.compile(r"""
    (?P<bracket_comment>\#\[(?P<bc_eq>=*)\[.*?\](?P=bc_eq)\])
  | (?P<comment>\#[^\n]*)
  | (?P<bracket>\[(?P<b_eq>=*)\[.*?\](?P=b_eq)\])
  | (?P<quoted>"(?:\\.|[^"\\])*")
  | (?P<open>\()
  | (?P<close>\))
  | (?P<space>[ \t\r]+)
  | (?P<newline>\n)
  | (?P<word>(?:\\.|[^\s()#"\\])(?:\\.|[^\s()"\\])*)
""", re.VERBOSE | re.DOTALL)


def cmake_commands(text):
    """The commands of a CMake file: (name, [(argument, quoted)], line)."""
    commands = []
    # A match's last group is the outermost one that matched: its kind.
    tokens = [(m.lastgroup, m) for m in CMAKE_TOKEN.finditer(text)]
    at = 0
    while at < len(tokens):
        kind, match = tokens[at]
        at += 1
        if kind != "word":
            continue
        name = match.group()
        look = at
        while look < len(tokens) and tokens[look][0] == "space":
            look += 1
        if look == len(tokens) or tokens[look][0] != "open":
            continue
        line = text.count("\n", 0, match.start()) + 1
        at = look + 1
        depth, args = 1, []
        while at < len(tokens) and depth:
            kind, match = tokens[at]
            at += 1
            if kind == "open":
                depth += 1
            elif kind == "close":
                depth -= 1
            elif kind == "quoted":
                args.append((match.group()[1:-1], True))
            elif kind == "bracket":
                body = match.group()
                eq = len(match.group("b_eq"))
                args.append((body[2 + eq:-(2 + eq)].lstrip("\n"), True))
            elif kind == "word":
                args.append((match.group(), False))
        commands.append((name.lower(), args, line))
    return commands


VARIABLE = re.compile(r"\$\{([A-Za-z0-9_.+-]+)\}")


def expand(text, variables):
    """`text` with the variables it names replaced, innermost first; names
    that are not known stay as they are (as does a value that names itself)."""
    for _ in range(32):
        replaced = VARIABLE.sub(lambda m: variables.get(m.group(1), "\0{" + m.group(1) + "}"),
                                text)
        if replaced == text:
            break
        text = replaced
    return text.replace("\0{", "${")


def cmake_sources(root, faults):
    """{source path relative to root: the CMakeLists.txt that lists it}."""
    sources = {}
    seen = set()

    def read(folder, variables):
        listfile = folder / "CMakeLists.txt"
        if listfile in seen or not listfile.is_file():
            return
        seen.add(listfile)
        where = listfile.relative_to(root).as_posix()
        variables = dict(variables, CMAKE_CURRENT_SOURCE_DIR=str(folder),
                         CMAKE_CURRENT_LIST_DIR=str(folder))
        for name, raw_args, line in cmake_commands(listfile.read_text(encoding="utf-8")):
            args = []
            for value, quoted in raw_args:
                value = expand(value, variables)
                # An unquoted argument is a list: its ;-separated items are
                # arguments of their own.
                args.extend([value] if quoted else [v for v in value.split(";") if v])
            if name == "project" and args:
                variables.update(PROJECT_SOURCE_DIR=str(folder), CMAKE_SOURCE_DIR=str(root))
                variables[args[0] + "_SOURCE_DIR"] = str(folder)
            elif name == "set" and args:
                values = args[1:]
                for keyword in ("CACHE", "PARENT_SCOPE"):
                    if keyword in values:
                        values = values[:values.index(keyword)]
                variables[args[0]] = ";".join(values)
            elif name == "add_subdirectory" and args:
                below = (folder / args[0]).resolve()
                if below == root or root in below.parents:
                    read(below, variables)
            elif name in ("add_library", "add_executable", "target_sources") and args:
                listed = args[1:]
                if name != "target_sources" and {"IMPORTED", "ALIAS"} & set(listed):
                    continue
                for source in listed:
                    if "$<" in source or "${" in source:
                        if "CMAKE_CURRENT_BINARY_DIR" in source or "PROJECT_BINARY_DIR" in source:
                            continue  # written by the build
                        faults.append(f"{where}:{line}: {name}({args[0]}): cannot read the "
                                      f"source '{source}'")
                        continue
                    if not source.endswith(UNITS):
                        continue  # a keyword (STATIC, PRIVATE, ...) or a header
                    path = pathlib.Path(source)
                    path = (path if path.is_absolute() else folder / path).resolve()
                    if not path.is_file():
                        faults.append(f"{where}:{line}: {name}({args[0]}) lists '{source}', "
                                      f"which does not exist")
                        continue
                    if root in path.parents:
                        sources.setdefault(path.relative_to(root).as_posix(), where)

    root = root.resolve()
    read(root, {"CMAKE_SOURCE_DIR": str(root), "PROJECT_SOURCE_DIR": str(root)})
    return sources


# ---------------------------------------------------------------- Bazel --

def glob_regex(pattern):
    """Bazel's glob pattern as a regular expression over package-relative
    paths: `**` is any number of whole folders, `*` and `?` stay within one."""
    segments = pattern.split("/")
    regex = ""
    for index, segment in enumerate(segments):
        last = index == len(segments) - 1
        if segment == "**":
            regex += ".*" if last else "(?:[^/]+/)*"
            continue
        regex += "".join("[^/]*" if c == "*" else "[^/]" if c == "?" else re.escape(c)
                         for c in segment)
        if not last:
            regex += "/"
    return re.compile(regex + r"\Z")


class Workspace:
    """The BUILD files of a workspace, run with stand-ins for Bazel's
    functions that record the sources of the C++ targets."""

    def __init__(self, root, faults):
        self.root = root
        self.faults = faults
        self.sources = {}
        self.package = ""
        self.build_file = ""
        self.loaded = {}
        self.packages = set()
        self.ignored = set()
        # The workspace's own name, which its labels may start with.
        workspace = root / "WORKSPACE"
        named = re.search(r'workspace\(\s*name\s*=\s*"([^"]+)"',
                          workspace.read_text() if workspace.is_file() else "")
        self.name = named.group(1) if named else None
        ignore = root / ".bazelignore"
        if ignore.is_file():
            for line in ignore.read_text().splitlines():
                line = line.split("#", 1)[0].strip().strip("/")
                if line:
                    self.ignored.add(line)
        for folder, subfolders, files in os.walk(root):
            relative = pathlib.Path(folder).relative_to(root).as_posix()
            relative = "" if relative == "." else relative
            if relative in self.ignored or relative.startswith(".") or (
                    relative and ("WORKSPACE" in files or "WORKSPACE.bazel" in files)):
                subfolders[:] = []
                continue
            subfolders.sort()
            if "BUILD.bazel" in files or "BUILD" in files:
                self.packages.add(relative)

    # What BUILD files and macros call.
    def glob(self, include, exclude=(), exclude_directories=1, allow_empty=True):
        del exclude_directories, allow_empty
        base = self.root / self.package
        found = []
        for folder, subfolders, files in os.walk(base):
            relative = pathlib.Path(folder).relative_to(base).as_posix()
            prefix = "" if relative == "." else relative + "/"
            # A glob does not reach into a package below its own.
            subfolders[:] = sorted(s for s in subfolders
                                   if (self.package + "/" if self.package else "") + prefix + s
                                   not in self.packages)
            found += [prefix + f for f in sorted(files)]
        keep = [glob_regex(p) for p in include]
        drop = [glob_regex(p) for p in exclude]
        return [f for f in found if any(r.match(f) for r in keep)
                and not any(r.match(f) for r in drop)]

    @staticmethod
    def select(branches, no_match_error=""):
        del no_match_error
        merged = []
        for value in branches.values():
            merged += [v for v in value if v not in merged]
        return merged

    def rule(self, kind):
        def record(*args, **kwargs):
            del args
            if kind in CC_RULES:
                for label in kwargs.get("srcs", []):
                    self.record(kwargs.get("name", "?"), kind, label)
        return record

    def record(self, target, kind, label):
        if label.startswith("@" + str(self.name) + "//"):
            label = label[len(self.name) + 1:]
        if label.startswith("@"):
            return
        if label.startswith("//"):
            package, _, name = label[2:].partition(":")
        else:
            package, name = self.package, label.lstrip(":")
        path = (package + "/" if package else "") + name
        if not path.endswith(UNITS):
            return  # a header, or a rule's output
        if not (self.root / path).is_file():
            self.faults.append(f"{self.build_file}: {kind}({target}) lists '{label}', "
                               f"which does not exist")
            return
        self.sources.setdefault(path, self.build_file)

    def names(self, tree):
        """Stand-ins for every name a file uses and does not define."""
        stand_ins = {}
        for node in ast.walk(tree):
            if isinstance(node, ast.Name) and not hasattr(builtins, node.id):
                stand_ins[node.id] = self.rule(node.id)
        return stand_ins

    def run(self, path):
        text = path.read_text(encoding="utf-8")
        tree = ast.parse(text, str(path))
        scope = self.names(tree)
        scope.update(glob=self.glob, select=self.select, load=self.load(scope),
                     Label=lambda label: label, native=self, package_name=self.package_name,
                     repository_name=self.repository_name)
        exec(compile(tree, str(path), "exec"), scope)  # pylint: disable=exec-used
        return scope

    def load(self, scope):
        def load(label, *names, **aliases):
            if label.startswith("@" + str(self.name) + "//"):
                label = label[len(self.name) + 1:]
            if label.startswith("@"):
                return  # rules of another repository: the stand-ins do
            package, _, name = label.split("//", 1)[1].partition(":")
            path = self.root / package / name
            if path not in self.loaded:
                self.loaded[path] = self.run(path)
            module = self.loaded[path]
            for n in names:
                scope[n] = module[n]
            for alias, n in aliases.items():
                scope[alias] = module[n]
        return load

    # native.package_name() and the others, inside macros.
    def package_name(self):
        return self.package

    @staticmethod
    def repository_name():
        return "@"

    def __getattr__(self, name):
        return self.rule(name)


def bazel_sources(root, faults):
    """{source path relative to root: the BUILD file that lists it}."""
    workspace = Workspace(root.resolve(), faults)
    for package in sorted(workspace.packages):
        folder = workspace.root / package
        build = folder / "BUILD.bazel" if (folder / "BUILD.bazel").is_file() else folder / "BUILD"
        workspace.package = package
        workspace.build_file = build.relative_to(workspace.root).as_posix()
        try:
            workspace.run(build)
        except Exception as error:  # pylint: disable=broad-except
            faults.append(f"{workspace.build_file}: cannot be read: {type(error).__name__}: {error}")
    return workspace.sources


# ---------------------------------------------------------------- both --

def read_allowed(root, faults):
    allowed = []
    path = root / ALLOWED_LIST
    if not path.is_file():
        return allowed
    for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        pattern, _, reason = line.partition(":")
        if not reason.strip():
            faults.append(f"{ALLOWED_LIST}:{number}: '{pattern.strip()}' gives no reason")
        allowed.append((number, pattern.strip()))
    return allowed


def main(argv):
    if len(argv) != 2:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    root = pathlib.Path(argv[1]).resolve()
    faults = []
    cmake = cmake_sources(root, faults)
    bazel = bazel_sources(root, faults)
    allowed = read_allowed(root, faults)
    used = set()
    for path in sorted(cmake.keys() - bazel.keys()):
        matches = [number for number, pattern in allowed if fnmatch.fnmatchcase(path, pattern)]
        used.update(matches)
        if not matches:
            faults.append(f"{path}: compiled by CMake ({cmake[path]}), not by Bazel")
    for path in sorted(bazel.keys() - cmake.keys()):
        faults.append(f"{path}: compiled by Bazel ({bazel[path]}), not by CMake")
    for number, pattern in allowed:
        if number not in used:
            faults.append(f"{ALLOWED_LIST}:{number}: '{pattern}' matches no source that CMake "
                       f"compiles and Bazel does not")
    for fault in faults:
        print(fault, file=sys.stderr)
    if faults:
        return 1
    both = len(cmake.keys() & bazel.keys())
    summary = f"build lists: {both} sources in both builds"
    if len(cmake) > both:
        summary += f", {len(cmake) - both} CMake-only as {ALLOWED_LIST} allows"
    print(summary)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
