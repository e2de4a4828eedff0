#!/usr/bin/env python3
"""The format check catches a misformatted line planted in a small tracked
tree, passes the same tree without it, and skips outside a git checkout."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_format  # noqa: E402

STYLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '.clang-format')

# A small tree formatted to the tree's own style.
SOUND = {
    'core/run.h': '#pragma once\n\nint Run(int hour);\n',
    'core/run.cc': ('#include "core/run.h"\n\n'
                    'int Run(int hour) { return hour + 1; }\n'),
}

# Each planted fault: the file it replaces and what it holds.
PLANTED = [
    ('a misformatted line', 'core/run.cc',
     '#include "core/run.h"\n\nint Run(int hour) {   return hour+1; }\n'),
    ('unsorted includes', 'core/run.cc',
     '#include <vector>\n#include <string>\n\nint Run(int hour) { return hour + 1; }\n'),
    ('a line past the column limit', 'core/run.h',
     '#pragma once\n\nint Run(int hour, int minute, int second, int slot, int tag, int page, '
     'int column, int row, int sheet, int book);\n'),
]


def make_tree(root, files):
    shutil.copy(STYLE, os.path.join(root, '.clang-format'))
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, 'w', encoding='utf-8') as f:
            f.write(text)
    subprocess.run(['git', 'init', '-q', root], check=True)
    subprocess.run(['git', '-C', root, 'add', '.'], check=True)


class FormatCheckTest(unittest.TestCase):
    def test_the_sound_tree_passes_and_untracked_files_do_not_count(self):
        with tempfile.TemporaryDirectory() as root:
            make_tree(root, SOUND)
            with open(os.path.join(root, 'core', 'scratch.cc'), 'w') as f:
                f.write('int  Scratch( ) {return 0;}\n')
            self.assertEqual(check_format.check(root), [])

    def test_each_planted_fault_is_caught(self):
        for name, path, text in PLANTED:
            with self.subTest(name), tempfile.TemporaryDirectory() as root:
                make_tree(root, {**SOUND, path: text})
                faults = check_format.check(root)
                self.assertEqual(len(faults), 1, f'{name}: {faults}')
                self.assertIn(path, faults[0])

    def test_outside_a_git_checkout_it_skips(self):
        with tempfile.TemporaryDirectory() as root:
            self.assertIsNone(check_format.check(root))
            run = subprocess.run([sys.executable, check_format.__file__, root],
                                 capture_output=True)
            self.assertEqual(run.returncode, check_format.SKIP)


if __name__ == '__main__':
    unittest.main()
