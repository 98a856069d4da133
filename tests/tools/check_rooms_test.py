#!/usr/bin/env python3
"""Runs the room checker on small hand-made trees.

Usage: check_rooms_test.py PATH_TO_CHECK_ROOMS
"""
import pathlib
import subprocess
import sys
import tempfile
import unittest

CHECKER = None
TABLE = "top: low\nlow:\n"
PUBLIC_TABLE = TABLE + "lib/top.h: top\nlib/low.h: low\n"


def write_tree(root, files):
    for name, text in files.items():
        path = pathlib.Path(root) / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text)


def check(files, table=TABLE, public=None):
    """Runs the checker on a tree of {relative path: text}, and with
    `public` on a folder of public headers too; (status, stderr)."""
    with tempfile.TemporaryDirectory() as root, tempfile.TemporaryDirectory() as include:
        (pathlib.Path(root) / "rooms.txt").write_text(table)
        write_tree(root, files)
        command = [sys.executable, CHECKER, root]
        if public is not None:
            write_tree(include, public)
            command.append(include)
        done = subprocess.run(command, capture_output=True, text=True)
        return done.returncode, done.stderr


class Checker(unittest.TestCase):
    def test_downward_own_room_and_public_includes_pass(self):
        status, err = check({"top/a.cpp": '#include "top/a.h"\n#include "low/b.h"\n'
                                          '#include "kiv/x.h"\n#include <vector>\n',
                             "top/a.h": "", "low/b.h": '#include "low/c.h"\n', "low/c.h": ""})
        self.assertEqual((status, err), (0, ""))

    def test_faults(self):
        rows = [
            ("an include back up", {"low/b.cpp": '  #  include "top/a.h"\n', "top/a.h": ""},
             TABLE, "low/b.cpp: includes 'top/a.h', but 'low' may not use 'top'"),
            ("a folder that is no room", {"side/x.cpp": ""}, TABLE,
             "side/x.cpp: not in a room of rooms.txt"),
            ("a file outside the rooms", {"loose.h": ""}, TABLE, "loose.h: not in a room"),
            ("a circle", {}, "a: b\nb: a\n", "rooms.txt goes round in a circle: a -> b -> a"),
            ("a room named below that is none", {}, "a: ghost\n",
             "rooms.txt: 'a' names 'ghost', which is no room"),
        ]
        for what, files, table, expected in rows:
            with self.subTest(what):
                status, err = check(files, table)
                self.assertEqual(status, 1)
                self.assertIn(expected, err)

    def test_public_headers_pass_where_their_rooms_would(self):
        status, err = check({"top/a.cpp": '#include "lib/top.h"\n#include "lib/low.h"\n',
                             "low/b.cpp": '#include "lib/low.h"\n#include "other/x.h"\n'},
                            PUBLIC_TABLE,
                            {"lib/top.h": '#include "lib/low.h"\n#include "other/y.h"\n',
                             "lib/low.h": "#include <vector>\n"})
        self.assertEqual((status, err), (0, ""))

    def test_public_header_faults(self):
        rows = [
            ("an internal file includes a public header above it",
             {"low/b.cpp": '#include "lib/top.h"\n'}, PUBLIC_TABLE, {},
             "low/b.cpp: includes 'lib/top.h' of 'top', but 'low' may not use 'top'"),
            ("a public header includes one above it", {}, PUBLIC_TABLE,
             {"lib/low.h": '#include "lib/top.h"\n'},
             "lib/low.h: includes 'lib/top.h' of 'top', but 'low' may not use 'top'"),
            ("a public header includes an internal file", {}, PUBLIC_TABLE,
             {"lib/top.h": '#include "low/b.h"\n'},
             "lib/top.h: includes 'low/b.h', but a public header may include no internal file"),
            ("a public header in no room", {}, PUBLIC_TABLE, {"lib/loose.h": ""},
             "lib/loose.h: a public header in no room of rooms.txt"),
            ("a public header put in a room that is none", {}, TABLE + "lib/x.h: ghost\n",
             {"lib/x.h": ""}, "rooms.txt: 'lib/x.h' is put in 'ghost', which is no room"),
            ("a room given to a header that is gone", {}, PUBLIC_TABLE + "lib/gone.h: low\n",
             {}, "rooms.txt: 'lib/gone.h' is no public header"),
        ]
        # Headers of the table that a row does not write are there, empty.
        for what, files, table, public, expected in rows:
            with self.subTest(what):
                status, err = check(files, table, {"lib/top.h": "", "lib/low.h": "", **public})
                self.assertEqual(status, 1)
                self.assertIn(expected, err)

    def test_without_the_include_folder_the_table_still_places_public_headers(self):
        status, err = check({"low/b.cpp": '#include "lib/top.h"\n'}, PUBLIC_TABLE)
        self.assertEqual(status, 1)
        self.assertIn("low/b.cpp: includes 'lib/top.h' of 'top'", err)


if __name__ == "__main__":
    CHECKER = sys.argv.pop(1)
    unittest.main()
