#!/usr/bin/env python3
"""Checks that a library's internal rooms include only downward.

Usage: check_rooms.py INTERNAL_DIR

INTERNAL_DIR holds one folder per room and a rooms.txt that names, for each
room, the rooms below it that its files may include:

    execute: report os
    report: os
    os:

Every file of a room is read for its #include "ROOM/FILE" lines; an include
of a room that is not its own and not named for it, a folder that is not a
room, a file outside any room and a table that goes round in a circle are
faults. Each fault is printed on standard error and the status is 1; a
sound tree prints one line on standard output and exits with 0.
"""
import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def read_table(path):
    table = {}
    for number, line in enumerate(path.read_text().splitlines(), 1):
        line = line.split("#", 1)[0].strip()
        if not line:
            continue
        room, colon, below = line.partition(":")
        if not colon:
            raise SystemExit(f"{path}:{number}: expected `ROOM: ROOMS BELOW IT`")
        table[room.strip()] = set(below.split())
    return table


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


def main(argv):
    if len(argv) != 2:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    root = pathlib.Path(argv[1])
    table = read_table(root / "rooms.txt")
    faults = []
    for room, below in sorted(table.items()):
        for lower in sorted(below - table.keys()):
            faults.append(f"rooms.txt: {room!r} names {lower!r}, which is no room")
    found = circle(table)
    if found:
        faults.append("rooms.txt goes round in a circle: " + " -> ".join(found))
    files = 0
    for path in sorted(root.rglob("*")):
        if path.is_dir() or path.suffix not in (".h", ".cpp"):
            continue
        relative = path.relative_to(root)
        if len(relative.parts) != 2 or relative.parts[0] not in table:
            faults.append(f"{relative}: not in a room of rooms.txt")
            continue
        files += 1
        room = relative.parts[0]
        for included in INCLUDE.findall(path.read_text(errors="replace")):
            target = included.split("/", 1)[0]
            if "/" not in included or target not in table or target == room:
                continue
            if target not in table[room]:
                faults.append(f"{relative}: includes {included!r}, but {room!r} may not use "
                              f"{target!r}")
    for fault in faults:
        print(fault, file=sys.stderr)
    if faults:
        return 1
    print(f"{files} files in {len(table)} rooms include only downward")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
