#!/usr/bin/env python3
"""Checks the JUnit reports of a sharded test run against the program's cases.

Usage: check_shard_reports.py --shards N --listing FILE TESTLOGS_DIR

TESTLOGS_DIR is the test target's folder of reports, as Bazel lays it out:
TESTLOGS_DIR/shard_I_of_N/test.xml for I from 1 to N. FILE is the program's
listing (`PROGRAM --list --format terse`: one `NAME: test` line per case).

The run is sound when the reports together hold every listed case exactly
once and each of them passed (no failure, error or skipped element). A
testcase names its case by its classname and name: the listed case
CLASSNAME::NAME or CLASSNAME.NAME, or NAME under the suite's own class. Every
fault found is printed on standard error and the exit status is 1; a sound
run prints one line on standard output and exits with 0.
"""
import argparse
import collections
import os
import sys
import xml.etree.ElementTree as ElementTree

LISTING_SUFFIX = ": test"
NOT_PASSED = ("failure", "error", "skipped")


def quoted(text):
    """Outside text in a message: quoted, with control characters escaped."""
    out = []
    for char in text:
        if char in "'\\":
            out.append("\\" + char)
        elif char == "\n":
            out.append("\\n")
        elif char == "\t":
            out.append("\\t")
        elif ord(char) < 0x20 or ord(char) == 0x7F:
            out.append(f"\\u{{{ord(char):x}}}")
        else:
            out.append(char)
    return "'" + "".join(out) + "'"


def read_listing(path, faults):
    names = []
    try:
        with open(path, encoding="utf-8", errors="replace") as listing:
            lines = listing.read().split("\n")
    except OSError as error:
        faults.append(f"cannot read the listing {quoted(path)}: {error.strerror}")
        return names
    for number, line in enumerate(lines, 1):
        if not line:
            continue
        if not line.endswith(LISTING_SUFFIX):
            faults.append(f"{quoted(path)} line {number}: {quoted(line)} is not a `NAME: test` line")
            continue
        names.append(line[: -len(LISTING_SUFFIX)])
    if not names and not faults:
        faults.append(f"the listing {quoted(path)} holds no case")
    return names


def case_name(suite, case, listed, where, faults):
    """The listed case a testcase names by its class and its name, split
    from the case's name; one that names none by its name under the
    suite's class, else by CLASSNAME::NAME."""
    classname, name = case.get("classname"), case.get("name")
    if classname is None:
        return name
    candidates = [classname + "::" + name, classname + "." + name]
    if classname == suite:
        candidates.append(name)
    found = [candidate for candidate in candidates if candidate in listed]
    if len(found) > 1:
        faults.append(f"{where}: the testcase {quoted(name)} of class {quoted(classname)} may be "
                      + " or ".join(quoted(candidate) for candidate in found))
    if found:
        return found[0]
    return name if classname == suite else candidates[0]


def read_shard(path, shard, total, listed, faults):
    """The (name, verdict) of every testcase in one shard's report."""
    where = f"shard {shard} of {total}"
    if not os.path.isfile(path):
        faults.append(f"{where}: no report at {quoted(path)}")
        return []
    try:
        root = ElementTree.parse(path).getroot()
    except ElementTree.ParseError as error:
        faults.append(f"{where}: {quoted(path)} is not well-formed XML: {error}")
        return []
    except OSError as error:
        faults.append(f"{where}: cannot read {quoted(path)}: {error.strerror}")
        return []
    cases = []
    for suite in root.iter("testsuite"):
        for case in suite.findall("testcase"):
            if case.get("name") is None:
                faults.append(f"{where}: a testcase without a name")
                continue
            cases.append((case_name(suite.get("name"), case, listed, where, faults),
                          verdict_of(case)))
    return cases


def verdict_of(case):
    """None for a passed testcase, else its first failure, error or skip."""
    for kind in NOT_PASSED:
        element = case.find(kind)
        if element is not None:
            message = element.get("message")
            return kind if message is None else f"{kind}: {quoted(message)}"
    return None


def check(testlogs, total, listing_path):
    faults = []
    expected = read_listing(listing_path, faults)
    duplicates = [name for name, count in collections.Counter(expected).items() if count > 1]
    for name in duplicates:
        faults.append(f"the listing names the case {quoted(name)} more than once")

    listed = set(expected)
    shards_of = collections.defaultdict(list)
    for shard in range(1, total + 1):
        path = os.path.join(testlogs, f"shard_{shard}_of_{total}", "test.xml")
        for name, verdict in read_shard(path, shard, total, listed, faults):
            shards_of[name].append(shard)
            if verdict is not None:
                faults.append(f"case {quoted(name)} did not pass in shard {shard}: {verdict}")

    for name, shards in shards_of.items():
        where = ", ".join(str(shard) for shard in shards)
        if name not in listed:
            plural = "s" if len(shards) > 1 else ""
            faults.append(f"case {quoted(name)} is not a listed case (reported by shard{plural} {where})")
        elif len(shards) > 1:
            faults.append(f"case {quoted(name)} is reported {len(shards)} times (shards {where})")
    for name in expected:
        if name not in shards_of:
            faults.append(f"case {quoted(name)} is in no shard's report")
    return len(listed), faults


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--shards", type=int, required=True, help="the number of shards")
    parser.add_argument("--listing", required=True, help="the program's terse listing")
    parser.add_argument("testlogs", help="the test target's folder of reports")
    args = parser.parse_args(argv)
    if args.shards < 1:
        parser.error(f"--shards must be at least 1 (was {args.shards})")

    cases, faults = check(args.testlogs, args.shards, args.listing)
    for fault in faults:
        print(f"error: {fault}", file=sys.stderr)
    if faults:
        return 1
    print(f"{cases} cases over {args.shards} shards: each reported once, all passed")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
