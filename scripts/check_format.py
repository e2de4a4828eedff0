#!/usr/bin/env python3
"""Holds every tracked C++ source (*.cc, *.h) to the tree's .clang-format:
clang-format --dry-run -Werror over each, so a file left unformatted fails
the tests rather than the next person's diff.

The files are the ones git tracks, so a build folder or a scratch file
never counts. Outside a git checkout (an unpacked copy of the tree) there
is nothing to go by, and the check is skipped.

Usage: check_format.py [ROOT]; prints each file clang-format would change,
exits 1 if any, 77 (skipped) without git."""
import os
import re
import shutil
import subprocess
import sys

SKIP = 77
# Files per clang-format run: few runs, short command lines.
BATCH = 100
# clang-format's warning names the file first: "path:line:col: error: ...".
WARNING = re.compile(r'^(.+?):\d+:\d+: (?:error|warning):', re.M)


def tracked_sources(root):
    """The tracked C++ sources under root, or None outside a git checkout."""
    if shutil.which('git') is None:
        return None
    result = subprocess.run(['git', '-C', root, 'ls-files', '-z', '--', '*.cc', '*.h'],
                            capture_output=True)
    if result.returncode != 0:
        return None
    return [p for p in result.stdout.decode('utf-8').split('\0') if p]


def check(root):
    """A line for each file clang-format would change; None without git."""
    files = tracked_sources(root)
    if files is None:
        return None
    faults = []
    for start in range(0, len(files), BATCH):
        batch = files[start:start + BATCH]
        result = subprocess.run(['clang-format', '--dry-run', '-Werror', *batch], cwd=root,
                                capture_output=True, text=True)
        if result.returncode == 0:
            continue
        named = WARNING.findall(result.stderr)
        if not named:
            # A failure that names no file (clang-format itself broken, a
            # bad .clang-format) must not pass as a clean tree.
            faults.append('clang-format failed: ' + result.stderr.strip())
        for path in dict.fromkeys(named):
            faults.append(f'{path}: not formatted (clang-format -i {path})')
    return faults


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else
                           os.path.join(os.path.dirname(__file__), '..'))
    faults = check(root)
    if faults is None:
        print('not a git checkout: no tracked sources to check')
        return SKIP
    for f in faults:
        print(f)
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main())
