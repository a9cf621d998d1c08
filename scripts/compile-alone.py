#!/usr/bin/env python3
"""Proves that every file of a batched (unity) build compiles on its own, as the everyday build
compiles it.

In a batch the files share one translation unit, so a file that leaves out an include still
compiles when a neighbour earlier in the batch brought the header in; the everyday build, which
compiles each file alone, then stops. Each batched file is parsed through its batch's own command
(its flags, the precompiled header, the generated moc folders), followed by a failing
static_assert: with -Wfatal-errors the compiler stops there, after every name in the file has been
looked up but before it instantiates the templates the file used, which is most of a compile and
tells nothing about includes. The file compiles on its own when that assertion is the first error.

Usage: compile-alone.py BUILD_DIR [JOBS]. Exits 1 and names the files that do not compile alone.
"""
import os
import re
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

import compile_flags

SENTINEL = "kirralo: the file above compiled on its own"

build = os.path.abspath(sys.argv[1])
jobs = int(sys.argv[2]) if len(sys.argv) > 2 else os.cpu_count() or 2
entries = compile_flags.entries(build)
scratch = tempfile.mkdtemp(prefix="compile-alone-")

include = re.compile(r'^#include "([^"]+)"', re.M)
checks = []
for entry in entries:
    batch = entry["file"]
    if "/Unity/unity_" not in batch:
        continue  # compiled alone already
    kept = compile_flags.flags(entry)
    with open(batch, encoding="utf-8") as f:
        for source in include.findall(f.read()):
            wrapper = os.path.join(scratch, f"{len(checks)}.cpp")
            with open(wrapper, "w", encoding="utf-8") as w:
                w.write(f'#include "{source}"\nstatic_assert(false, "{SENTINEL}");\n')
            checks.append((entry["directory"], kept + ["-fsyntax-only", "-Wfatal-errors", wrapper], source))


def parse(check):
    directory, command, source = check
    run = subprocess.run(command, cwd=directory, capture_output=True, text=True)
    first_error = next((line for line in run.stderr.splitlines() if " error: " in line), "")
    return source, SENTINEL in first_error, run.stderr


root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
failed = []
with ThreadPoolExecutor(max_workers=jobs) as pool:
    for source, alone, errors in pool.map(parse, checks):
        if not alone:
            failed.append(source)
            sys.stderr.write(errors)
for name in os.listdir(scratch):
    os.remove(os.path.join(scratch, name))
os.rmdir(scratch)
if failed:
    print("These files compile only beside a neighbour in their batch (an include of their own is missing):")
    for source in failed:
        print("  " + os.path.relpath(source, root))
    sys.exit(1)
print(f"{len(checks)} batched files compile on their own.")
