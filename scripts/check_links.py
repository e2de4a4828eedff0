#!/usr/bin/env python3
"""Every relative link of the documentation (README.md and the other
Markdown files of the tree) leads to a file that exists and, with a
#fragment, to a heading of it, named as GitHub names headings.

    check_links.py ROOT      prints each link that leads nowhere; status 1
"""
import os
import re
import subprocess
import sys
import urllib.parse

LINK = re.compile(r'!?\[[^\]]*\]\(\s*<?([^)\s>]+)>?(?:\s+"[^"]*")?\s*\)')
FENCE = re.compile(r'^\s*(```|~~~)')
CODE_SPAN = re.compile(r'(`+).*?\1')
HEADING = re.compile(r'^\s{0,3}(#{1,6})\s+(.*?)\s*#*\s*$')


def markdown_files(root):
    try:
        out = subprocess.run(['git', '-C', root, 'ls-files', '-z', '--', '*.md'],
                             check=True, capture_output=True).stdout.decode('utf-8')
        return sorted(p for p in out.split('\0') if p)
    except (OSError, subprocess.CalledProcessError):
        found = []
        for top, dirs, files in os.walk(root):
            dirs[:] = [d for d in dirs if not d.startswith(('.', 'build')) and d != 'node_modules']
            found += [os.path.relpath(os.path.join(top, f), root) for f in files if f.endswith('.md')]
        return sorted(found)


def prose_lines(text):
    """The lines outside fenced code, with code spans blanked."""
    fenced = False
    for number, line in enumerate(text.splitlines(), 1):
        if FENCE.match(line):
            fenced = not fenced
            continue
        if not fenced:
            yield number, CODE_SPAN.sub('', line)


def slug(heading):
    """GitHub's anchor of a heading: lower case, punctuation dropped (letters
    of every script kept), blanks to hyphens."""
    text = re.sub(r'\[([^\]]*)\]\([^)]*\)', r'\1', heading)  # a link's text
    text = re.sub(r'[^\w\- ]', '', text.lower())
    return text.replace(' ', '-')


def anchors(text):
    seen = {}
    for _, line in prose_lines(text.replace('`', '')):
        m = HEADING.match(line)
        if not m:
            continue
        base = slug(m.group(2))
        n = seen.get(base, 0)
        seen[base] = n + 1
        yield base if n == 0 else f'{base}-{n}'


def check(root):
    faults = []
    cache = {}

    def anchors_of(path):
        if path not in cache:
            with open(path, encoding='utf-8') as f:
                cache[path] = set(anchors(f.read()))
        return cache[path]

    for name in markdown_files(root):
        path = os.path.join(root, name)
        with open(path, encoding='utf-8') as f:
            text = f.read()
        for number, line in prose_lines(text):
            for target in LINK.findall(line):
                if re.match(r'^[a-zA-Z][a-zA-Z0-9+.-]*:', target):
                    continue  # https:, mailto: and the like
                file_part, _, fragment = urllib.parse.unquote(target).partition('#')
                dest = os.path.normpath(os.path.join(os.path.dirname(path), file_part)) \
                    if file_part else path
                where = f'{name}:{number}: {target}'
                if not os.path.exists(dest):
                    faults.append(f'{where}: no file {os.path.relpath(dest, root)}')
                elif fragment and dest.endswith('.md') and fragment not in anchors_of(dest):
                    faults.append(f'{where}: no heading #{fragment} in {os.path.relpath(dest, root)}')
    return faults


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else '.'
    faults = check(root)
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main())
