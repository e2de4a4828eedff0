#!/usr/bin/env python3
"""The link check passes a small documentation tree whose links all lead
somewhere, and catches each planted link that leads nowhere."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_links  # noqa: E402

# Links to a file, to a heading of another file and of the same one (one
# in Japanese, one with code in it, one given twice), to a picture, and
# what is no link to check: a web address, a link in code.
SOUND = {
    'README.md': ('# Plant\n\n![A sheet](docs/sheet.png)\n'
                  'See [the guide](docs/guide.md), [its utilities](docs/guide.md#再集計-a-past-period)\n'
                  'and [the web](https://example.com/x.md).\n'),
    'docs/guide.md': ('# Guide\n\n## `再集計`: a past period\n\n## Notes\n\n## Notes\n\n'
                      'Back to [the notes](#notes-1) and [the top](../README.md#plant).\n'
                      '`[not a link](nowhere.md)`\n\n```\n[nor this](nowhere.md)\n```\n'),
    'docs/sheet.png': '',
}

# Each planted fault: the file it replaces and what it holds.
PLANTED = [
    ('a file that is not there', 'README.md', '# Plant\n\nSee [the guide](docs/gide.md).\n'),
    ('a heading that is not there', 'README.md', '# Plant\n\n[Notes](docs/guide.md#noted).\n'),
    ('a heading of the same file', 'docs/guide.md',
     '# Guide\n\n## `再集計`: a past period\n\n[Up](#guid).\n'),
    ('a picture that is not there', 'README.md', '# Plant\n\n![A sheet](docs/sheet.jpg)\n'),
    ('a heading given once linked as the second', 'docs/guide.md',
     '# Guide\n\n## `再集計`: a past period\n\n## Notes\n\n[Notes](#notes-1)\n'),
]


def make_tree(root, files):
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, 'w', encoding='utf-8') as f:
            f.write(text)


class LinkCheckTest(unittest.TestCase):
    def test_the_sound_tree_passes(self):
        with tempfile.TemporaryDirectory() as root:
            make_tree(root, SOUND)
            self.assertEqual(check_links.check(root), [])

    def test_each_planted_fault_is_caught(self):
        for name, path, text in PLANTED:
            with self.subTest(name), tempfile.TemporaryDirectory() as root:
                make_tree(root, {**SOUND, path: text})
                faults = check_links.check(root)
                self.assertEqual(len(faults), 1, f'{name}: {faults}')
                self.assertIn(path, faults[0])


if __name__ == '__main__':
    unittest.main()
