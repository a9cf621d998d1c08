#!/usr/bin/env python3
"""Proves that the compiler refuses what a file marks as refused.

A rule the compiler keeps (a constructor only a friend can call, a method that is gone) holds only
as long as nobody loosens it; this check fails the moment one of its lines compiles. The file is
parsed (-fsyntax-only) through its own entry in the build's compile_commands.json (an object
library never built, so it has the application's include folders and flags) and every error is
matched to a line: each line whose comment says "// refused" must have one, and no other line of
any file may, so the check cannot pass on a missing include or a typo.

Usage: compile-refused.py BUILD_DIR SOURCE. Exits 1 and says which lines compiled or failed unasked.
"""
import os
import re
import subprocess
import sys

import compile_flags

build = os.path.abspath(sys.argv[1])
source = os.path.realpath(sys.argv[2])
entries = [e for e in compile_flags.entries(build)
           if os.path.realpath(os.path.join(e["directory"], e["file"])) == source]
if not entries:
    sys.exit(f"compile-refused: {source} has no entry in {build}/compile_commands.json")
entry = entries[0]
run = subprocess.run(compile_flags.flags(entry) + ["-fsyntax-only", entry["file"]], cwd=entry["directory"],
                     capture_output=True, text=True)

with open(source, encoding="utf-8") as f:
    lines = f.read().split("\n")
wanted = {n for n, line in enumerate(lines, 1) if re.search(r"//\s*refused\b", line)}
found = set()
unasked = []
for m in re.finditer(r"^(.*?):(\d+):\d+: (?:fatal )?error: (.*)$", run.stderr, re.M):
    path, line, text = m.group(1), int(m.group(2)), m.group(3)
    if os.path.realpath(os.path.join(entry["directory"], path)) == source and line in wanted:
        found.add(line)
    else:
        unasked.append(f"{path}:{line}: {text}")

failed = False
for line in sorted(wanted - found):
    print(f"{source}:{line}: no error here, and this must not compile: {lines[line - 1].strip()}")
    failed = True
if unasked:
    print("errors the file does not ask for (a missing include or a typo proves nothing):")
    print("\n".join(unasked))
    failed = True
if not wanted:
    print(f"{source} marks no line refused")
    failed = True
if failed:
    sys.exit(1)
print(f"{len(wanted)} lines refused, as marked")
