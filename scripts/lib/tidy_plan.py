#!/usr/bin/env python3
"""Which translation units clang-tidy must check, for tidy_check in checks.sh.

Usage: tidy_plan.py ROOT BUILD_DIR CACHE_DIR FILE...

Picks the units of BUILD_DIR's compile_commands.json among FILE... (a header through the .cpp
beside it) and prints, one per line, "<unit path> <key>" for those that need a run. A unit's key
is a hash of everything its findings can depend on: clang-tidy's version and every .clang-tidy
of the tree, the compiler's version, the compile command, and the text of the unit and of every
header it read (the build's dependency log, `ninja -t deps`; a header outside the clone by its
path, size and time, as packages install them). A unit whose key names a file in CACHE_DIR
passed with exactly these inputs before and is left out. Paths inside the clone enter the key
relative to ROOT, so a second clone at another path finds the first one's results.
"""
import hashlib
import json
import os
import shlex
import subprocess
import sys


def main():
    root, build_dir, cache_dir = (os.path.realpath(a) for a in sys.argv[1:4])
    names = sys.argv[4:]
    entries = {}
    for e in json.load(open(os.path.join(build_dir, "compile_commands.json"))):
        entries.setdefault(os.path.realpath(e["file"]), e)

    picked = []
    for name in names:
        for candidate in (name, os.path.splitext(name)[0] + ".cpp"):
            path = os.path.realpath(candidate)
            if path in entries and path not in picked:
                picked.append(path)
    if not picked:
        return

    def run(*cmd):
        try:
            return subprocess.run(cmd, capture_output=True, text=True, cwd=build_dir).stdout
        except OSError:
            return ""

    def rel(path):
        path = os.path.normpath(os.path.join(build_dir, path))
        return "@/" + os.path.relpath(path, root) if path.startswith(root + os.sep) else path

    digests = {}

    def file_digest(path):
        full = os.path.normpath(os.path.join(build_dir, path))
        if full not in digests:
            try:
                if full.startswith(root + os.sep):
                    with open(full, "rb") as f:
                        digests[full] = hashlib.sha256(f.read()).hexdigest()
                else:
                    st = os.stat(full)
                    digests[full] = f"{st.st_size}:{st.st_mtime_ns}"
            except OSError:
                digests[full] = "missing"
        return digests[full]

    common = hashlib.sha256()
    common.update(run("clang-tidy", "--version").encode())
    for dirpath, dirnames, filenames in os.walk(root):
        dirnames[:] = sorted(d for d in dirnames if d not in (".git", "build", "artifacts"))
        if ".clang-tidy" in filenames:
            path = os.path.join(dirpath, ".clang-tidy")
            common.update(rel(path).encode() + b"\0" + file_digest(path).encode() + b"\0")

    # object file -> the files it was built from, from the last build
    deps = {}
    current = None
    for line in run("ninja", "-t", "deps").splitlines():
        if not line.strip():
            current = None
        elif not line[0].isspace():
            obj, _, state = line.partition(":")
            current = deps.setdefault(os.path.normpath(obj), []) if "(VALID)" in state else None
        elif current is not None:
            current.append(line.strip())

    compilers = {}
    for unit in picked:
        e = entries[unit]
        args = e["arguments"] if "arguments" in e else shlex.split(e["command"])
        obj = e.get("output")
        if obj is None and "-o" in args:
            obj = args[args.index("-o") + 1]
        inputs = deps.get(os.path.normpath(obj or ""), [])
        if not inputs:
            print(unit, "unknown")  # no dependency record: always checked
            continue
        if args[0] not in compilers:
            compilers[args[0]] = run(args[0], "--version")
        key = common.copy()
        key.update(compilers[args[0]].encode())
        key.update(rel(unit).encode() + b"\0")
        key.update(" ".join(a.replace(root, "@") for a in args).encode() + b"\0")
        for dep in sorted(inputs):
            key.update(rel(dep).encode() + b"\0" + file_digest(dep).encode() + b"\0")
        digest = key.hexdigest()
        marker = os.path.join(cache_dir, digest)
        try:
            os.utime(marker)  # still in use: kept from pruning
        except OSError:
            print(unit, digest)


if __name__ == "__main__":
    main()
