#!/usr/bin/env python3
"""Counts clang-tidy findings per check and per file, each finding once.

A header's finding is reported by every source that includes it, so the log holds duplicates.
Usage: tidy-summary.py ROOT TIDY_LOG
"""
import collections
import os
import re
import sys

FINDING = re.compile(r"^(?P<path>/[^:]+):(?P<line>\d+):(?P<col>\d+): (?:warning|error): "
                     r"(?P<message>.*?) \[(?P<checks>[\w.,-]+)\]$")
COLOUR = re.compile(r"\x1b\[[0-9;]*m")


def main() -> int:
    root, log = sys.argv[1], sys.argv[2]
    seen = set()
    per_check = collections.Counter()
    per_file = collections.defaultdict(collections.Counter)
    with open(log, encoding="utf-8", errors="replace") as f:
        for text in f:
            m = FINDING.match(COLOUR.sub("", text.rstrip("\n")))
            if not m:
                continue
            path = os.path.relpath(os.path.realpath(m["path"]), root)
            check = m["checks"].split(",")[0]
            key = (path, m["line"], m["col"], check)
            if key in seen:
                continue
            seen.add(key)
            per_check[check] += 1
            per_file[path][check] += 1
    print(f"{len(seen)} findings in {len(per_file)} files")
    if not seen:
        return 0
    print("\nper check:")
    for check, n in sorted(per_check.items(), key=lambda kv: (-kv[1], kv[0])):
        print(f"  {n:5d}  {check}")
    print("\nper file:")
    for path in sorted(per_file):
        checks = ", ".join(f"{c} {n}" for c, n in sorted(per_file[path].items()))
        print(f"  {path}: {checks}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
