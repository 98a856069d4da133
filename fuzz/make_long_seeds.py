#!/usr/bin/env python3
"""Writes seeds of long command lines for the parse fuzzer into DIR.

The checked-in corpus holds short lines; these start a run with -max_len at
the sizes where time could grow faster than the input: a list of 150,000
words, and single words of 300,000 bytes that name nothing and are answered
with similar names. Arguments are separated by NUL bytes, as the fuzzer cuts
them.

Usage: make_long_seeds.py DIR
"""
import pathlib
import sys


def main() -> int:
    if len(sys.argv) != 2:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    out = pathlib.Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    seeds = {
        "alarm_words": [b"new-alarm", b"me", b"5m"] + [b"w"] * 150_000,
        "unknown_subcommand": [b"x" * 300_000],
        "unknown_option": [b"list", b"--" + b"y" * 300_000],
    }
    for name, words in seeds.items():
        (out / name).write_bytes(b"\0".join(words))
    return 0


if __name__ == "__main__":
    sys.exit(main())
