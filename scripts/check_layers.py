#!/usr/bin/env python3
"""Holds the source tree's layering: platform, then core, then one folder
per program, then tools, tests and benchmarks. A file may include from its
own folder, from a folder that holds it, and from a lower layer; never from
a higher layer or from a sibling program. Tests and program entry points may
reach across (they sit on top of what they test), and so may test support
(testsupport/, any testing/ folder), but no two files may include each other
through any chain."""
import os
import re
import sys

ROOT = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..'))
LAYERS = {'platform': 0, 'core': 1, 'core/hour_pass': 2}
PROGRAMS = ['hourly', 'interval', 'snapcount', 'autoprint', 'settings', 'reaggregate',
            'slotconvert', 'enginewatch']
TOP = ['tools', 'tests', 'bench', 'fuzz', 'layouts', 'testsupport']
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def folder(path):
    return os.path.dirname(path)


def layer(path):
    d = folder(path)
    best = None
    for prefix, rank in LAYERS.items():
        if d == prefix or d.startswith(prefix + '/'):
            if best is None or len(prefix) > len(best[0]):
                best = (prefix, rank)
    if best:
        return best[1]
    top = d.split('/')[0]
    if top in PROGRAMS:
        return 3
    return 4


def exempt(path):
    base = os.path.basename(path)
    return (base.endswith('_test.cc') or base.endswith('_main.cc') or base.startswith('test_')
            or '/testing/' in path or path.endswith('_test_plant.h') or layer(path) == 4)


def main():
    files = {}
    for dirpath, dirnames, names in os.walk(ROOT):
        dirnames[:] = [d for d in dirnames if not d.startswith('.') and not d.startswith('build')
                       and d not in ('demo',)]
        for n in names:
            if n.endswith(('.cc', '.h')):
                rel = os.path.relpath(os.path.join(dirpath, n), ROOT)
                with open(os.path.join(dirpath, n), encoding='utf-8', errors='replace') as f:
                    files[rel] = [i for i in INCLUDE.findall(f.read())]
    faults = []
    for path, includes in files.items():
        for inc in includes:
            if inc not in files:
                continue
            # Platform's own tests use testsupport/: it stands on platform alone.
            if folder(path).split('/')[0] == 'testsupport' and \
                    folder(inc).split('/')[0] not in ('testsupport', 'platform'):
                faults.append(f'{path} includes {inc}, but test support stands on platform alone')
                continue
            if exempt(path):
                continue
            mine, theirs = folder(path), folder(inc)
            if mine == theirs or mine.startswith(theirs + '/') and layer(inc) >= layer(path):
                continue
            if layer(inc) < layer(path):
                continue
            faults.append(f'{path} includes {inc}, which sits above or beside it')
    # No loops, tests included.
    state = {}
    stack = []

    def visit(node):
        state[node] = 1
        stack.append(node)
        for inc in files.get(node, []):
            if inc not in files:
                continue
            if state.get(inc) == 1:
                faults.append('include loop: ' + ' -> '.join(stack[stack.index(inc):] + [inc]))
            elif inc not in state:
                visit(inc)
        stack.pop()
        state[node] = 2

    for node in sorted(files):
        if node not in state:
            visit(node)
    for f in faults:
        print(f)
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main())
