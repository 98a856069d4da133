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


def check(files, table=TABLE):
    """Runs the checker on a tree of {relative path: text}; (status, stderr)."""
    with tempfile.TemporaryDirectory() as root:
        (pathlib.Path(root) / "rooms.txt").write_text(table)
        for name, text in files.items():
            path = pathlib.Path(root) / name
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(text)
        done = subprocess.run([sys.executable, CHECKER, root], capture_output=True, text=True)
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


if __name__ == "__main__":
    CHECKER = sys.argv.pop(1)
    unittest.main()
