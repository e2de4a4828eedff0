#!/usr/bin/env python3
"""The soak's own parts that decide what it reports: the comparison finds
what differs and only that, and the slots are read from the error log."""

import sqlite3
import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import soak  # noqa: E402


def make_db(path, rows):
    with sqlite3.connect(path) as db:
        db.execute("CREATE TABLE D_DDAT (TAG_ID INTEGER, DATE TEXT, DATA_1 TEXT, TOTAL TEXT)")
        db.executemany("INSERT INTO D_DDAT VALUES (?, ?, ?, ?)", rows)


class CompareTablesTest(unittest.TestCase):
    def test_changed_missing_and_extra_rows_and_nothing_else(self):
        with tempfile.TemporaryDirectory() as d:
            a, b = Path(d, "a.mdb"), Path(d, "b.mdb")
            make_db(a, [(1, "2026/3/30", "779", "3406"), (2, "2026/3/30", "1", "1"),
                        (3, "2026/3/30", "5", "5")])
            # The same rows in another order, one cell changed, one row
            # missing and one added.
            make_db(b, [(3, "2026/3/31", "5", "5"), (1, "2026/3/30", "779", "4185"),
                        (3, "2026/3/30", "5", "5")])
            diffs = []
            soak.compare_tables("LXData.mdb", a, b, diffs)
            self.assertEqual(len(diffs), 3, diffs)
            self.assertIn("(1, '2026/3/30'): TOTAL: '3406' -> '4185'", diffs[0])
            self.assertTrue(any("(2, '2026/3/30'): row missing" in x for x in diffs), diffs)
            self.assertTrue(any("(3, '2026/3/31'): extra row" in x for x in diffs), diffs)
            same = []
            soak.compare_tables("LXData.mdb", a, a, same)
            self.assertEqual(same, [])


class SlotsInLogTest(unittest.TestCase):
    def test_value_fields_name_program_and_slot(self):
        with tempfile.TemporaryDirectory() as d:
            log = Path(d, "LXLOG")
            log.mkdir()
            lines = [
                "2026/3/30  02:01:00    ﾒｲﾝDBの集計保存エラー発生   Value:集計 2026/03/30 02:00:00   Index:999",
                "2026/3/30  02:01:00    ｴﾗｰ番号  61\rdisk full   Value:集計 2026/03/30 02:00:00   Index:999",
                "2026/3/30  04:35:01    二重起動のため集計していません   Value:fivecount 2026/03/30 04:35:00   Index:999",
                "2026/3/30  04:35:01    5ﾒｲﾝDBの集計保存エラー発生   Value:   Index:999",
                "2026/3/30  04:35:01    現時点集計保存エラー発生   Value:snapcount 2026/03/30 04:00:00   Index:999",
            ]
            Path(log, "20260330.TXT").write_bytes("\r\n".join(lines).encode("cp932") + b"\r\n")
            self.assertEqual(soak.slots_named_in_log(d),
                             {("集計", "2026/03/30 02:00:00"),
                              ("fivecount", "2026/03/30 04:35:00")})


class SheetsTest(unittest.TestCase):
    def test_kinds_order_prints_by_time_then_number(self):
        with tempfile.TemporaryDirectory() as d:
            for name in ("日報_20260331-060001_1.pdf", "日報_20260331-060000_2.pdf",
                         "日報_20260331-060000_10.pdf", ".日報.123.1.tmp"):
                Path(d, name).write_bytes(b"")
            kinds = soak.sheet_kinds(Path(d))
            self.assertEqual([f.name for f in kinds["日報"]],
                             ["日報_20260331-060000_2.pdf", "日報_20260331-060000_10.pdf",
                              "日報_20260331-060001_1.pdf"])
            # A work file left behind is a file of its own, so it shows.
            self.assertIn(".日報.123.1.tmp", kinds)


class TextChangesTest(unittest.TestCase):
    def test_first_five_changed_lines_then_the_lengths(self):
        a = "\n".join(f"line {n}" for n in range(10))
        b = "\n".join(f"LINE {n}" for n in range(10)) + "\nmore"
        cases = [
            ("a\nb\nc", "a\nb\nc", "", ""),
            ("a\n b \nc", "a\nB\nc", "  ", "  line 2: 'b' -> 'B'"),
            ("a\nb", "a\nb\nc", "    ", "    2 lines -> 3 lines"),
            (a, b, "  ", "\n".join([f"  line {n + 1}: 'line {n}' -> 'LINE {n}'" for n in range(5)]
                                   + ["  10 lines -> 11 lines"])),
        ]
        for ta, tb, indent, told in cases:
            self.assertEqual(soak.text_changes(ta, tb, indent), told)

    def test_files_and_sheets_tell_their_changed_lines(self):
        with tempfile.TemporaryDirectory() as d:
            a, b = Path(d, "a"), Path(d, "b")
            a.mkdir()
            b.mkdir()
            name = "日報_20260331-060000_1.pdf"
            Path(a, name).write_text("title\nx 1\n")
            Path(b, name).write_text("title\nx 2\n")
            diffs = []
            soak.compare_folder("CSV", a, b, diffs, text_of=Path.read_text)
            self.assertEqual(diffs, [f"CSV: {name} text differs\n  line 2: 'x 1' -> 'x 2'"])
            # The sheets' text as pdftotext would give it.
            pdf_text, soak.pdf_text = soak.pdf_text, Path.read_text
            try:
                diffs, notes = [], []
                soak.compare_sheets(a, b, diffs, notes)
            finally:
                soak.pdf_text = pdf_text
            self.assertEqual(diffs, [f"sheets: 日報 ({name}) text differs\n"
                                     "    line 2: 'x 1' -> 'x 2'"])
            self.assertEqual(notes, [])


if __name__ == "__main__":
    unittest.main()
