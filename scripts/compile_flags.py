"""A build's compile commands (compile_commands.json), for the checks that parse a file with a
target's own flags rather than build it."""
import json
import os
import shlex


def entries(build):
    with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as f:
        return json.load(f)


def flags(entry):
    """The entry's command without its source, its output and its dependency file: what is left
    parses another file as the build would, once that file and -fsyntax-only are added."""
    args = entry.get("arguments") or shlex.split(entry["command"])
    kept = []
    skip = False
    for a in args:
        if skip:
            skip = False
            continue
        if a in ("-o", "-MF", "-MT", "-MQ"):
            skip = True
            continue
        if a in ("-c", "-MD", "-MMD") or a == entry["file"]:
            continue
        kept.append(a)
    return kept
