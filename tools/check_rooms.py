#!/usr/bin/env python3
"""Checks that a library's internal rooms include only downward.

Usage: check_rooms.py INTERNAL_DIR [INCLUDE_DIR]

INTERNAL_DIR holds one folder per room and a rooms.txt that names, for each
room, the rooms below it that its files may include, and the room of each
public header, by its path below INCLUDE_DIR:

    execute: report os
    report: os
    os:
    lib/clock.h: os

Every file of a room is read for its #include "ROOM/FILE" lines, and for
its includes of the public headers that the table places; with
INCLUDE_DIR, every public header is read too, as a file of its room. An
include of a room that is not its own and not named for it, a folder that
is not a room, a file outside any room, a table that goes round in a
circle, a public header put in no room or in one that is none, and a
public header that includes an internal file are faults. Each fault is
printed on standard error and the status is 1; a sound tree prints one
line on standard output and exits with 0.
"""
import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)
SUFFIXES = (".h", ".cpp")


def read_table(path):
    """({room: rooms below it}, {public header: its room})."""
    table = {}
    public = {}
    for number, line in enumerate(path.read_text().splitlines(), 1):
        line = line.split("#", 1)[0].strip()
        if not line:
            continue
        name, colon, rest = line.partition(":")
        name = name.strip()
        if not colon:
            raise SystemExit(f"{path}:{number}: expected `ROOM: ROOMS BELOW IT` "
                             "or `PUBLIC/HEADER.h: ROOM`")
        if "/" in name:
            rooms = rest.split()
            if len(rooms) != 1:
                raise SystemExit(f"{path}:{number}: a public header belongs to one room")
            public[name] = rooms[0]
        else:
            table[name] = set(rest.split())
    return table, public


def circle(table):
    """A room reached again from itself through the table, or None."""
    state = {}

    def visit(room, path):
        if state.get(room) == "open":
            return path[path.index(room):] + [room]
        if state.get(room) == "done":
            return None
        state[room] = "open"
        for lower in sorted(table.get(room, ())):
            found = visit(lower, path + [room])
            if found:
                return found
        state[room] = "done"
        return None

    for room in sorted(table):
        found = visit(room, [])
        if found:
            return found
    return None


def include_faults(shown, room, text, table, public, is_public):
    """The faults of the includes of one file of `room`."""
    faults = []
    for included in INCLUDE.findall(text):
        if included in public:
            target = public[included]
            if target not in table or target == room or target in table[room]:
                continue
            faults.append(f"{shown}: includes {included!r} of {target!r}, but {room!r} may not "
                          f"use {target!r}")
            continue
        target = included.split("/", 1)[0]
        if "/" not in included or target not in table:
            continue
        if is_public:
            faults.append(f"{shown}: includes {included!r}, but a public header may include "
                          "no internal file")
        elif target != room and target not in table[room]:
            faults.append(f"{shown}: includes {included!r}, but {room!r} may not use "
                          f"{target!r}")
    return faults


def main(argv):
    if len(argv) not in (2, 3):
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    root = pathlib.Path(argv[1])
    table, public = read_table(root / "rooms.txt")
    faults = []
    for room, below in sorted(table.items()):
        for lower in sorted(below - table.keys()):
            faults.append(f"rooms.txt: {room!r} names {lower!r}, which is no room")
    for header, room in sorted(public.items()):
        if room not in table:
            faults.append(f"rooms.txt: {header!r} is put in {room!r}, which is no room")
    found = circle(table)
    if found:
        faults.append("rooms.txt goes round in a circle: " + " -> ".join(found))
    files = 0
    for path in sorted(root.rglob("*")):
        if path.is_dir() or path.suffix not in SUFFIXES:
            continue
        relative = path.relative_to(root)
        if len(relative.parts) != 2 or relative.parts[0] not in table:
            faults.append(f"{relative}: not in a room of rooms.txt")
            continue
        files += 1
        faults += include_faults(relative, relative.parts[0], path.read_text(errors="replace"),
                                 table, public, False)
    headers = 0
    if len(argv) == 3:
        include_root = pathlib.Path(argv[2])
        present = set()
        for path in sorted(include_root.rglob("*")):
            if path.is_dir() or path.suffix not in SUFFIXES:
                continue
            header = path.relative_to(include_root).as_posix()
            present.add(header)
            if header not in public:
                faults.append(f"{header}: a public header in no room of rooms.txt")
                continue
            headers += 1
            faults += include_faults(header, public[header], path.read_text(errors="replace"),
                                     table, public, True)
        for header in sorted(public.keys() - present):
            faults.append(f"rooms.txt: {header!r} is no public header")
    for fault in faults:
        print(fault, file=sys.stderr)
    if faults:
        return 1
    print(f"{files} files in {len(table)} rooms and {headers} public headers include only "
          "downward")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
