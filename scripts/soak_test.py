#!/usr/bin/env python3
"""The soak's own parts that decide what it reports: the comparison finds
what differs and only that, and the slots are read from the error log."""

import random
import sqlite3
import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import soak  # noqa: E402
import soak_server  # noqa: E402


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


class ServerRowsTest(unittest.TestCase):
    def test_row_number_of_one_side_only_is_left_out(self):
        # The server's rows carry their row number; a file copy does not.
        server = {"D_DDAT": (["TAG_ID", "DATE", "TOTAL", "velmori_rowid"],
                             [(2, "2026/3/30", "5", 7), (1, "2026/3/30", "3406", 9)])}
        copied = {"D_DDAT": (["TAG_ID", "DATE", "TOTAL"],
                             sorted([(1, "2026/3/30", "3406"), (2, "2026/3/30", "5")], key=repr))}
        for a, b in ((server, copied), (copied, server)):
            diffs = []
            soak.compare_table_sets("LXData.mdb", dict(a), dict(b), diffs)
            self.assertEqual(diffs, [])
        # Any other column of one side only is a difference, as is a cell.
        extra = {"D_DDAT": (["TAG_ID", "DATE", "TOTAL", "NOTE"],
                            [(1, "2026/3/30", "3406", None), (2, "2026/3/30", "5", None)])}
        diffs = []
        soak.compare_table_sets("LXData.mdb", dict(copied), extra, diffs)
        self.assertEqual(len(diffs), 1, diffs)
        self.assertIn("columns", diffs[0])

    def test_json_rows_keep_null_apart_from_empty(self):
        rows = soak_server.rows_of_json(
            ["TAG_ID", "NOTE"], '[{"NOTE": "", "TAG_ID": 2}, {"TAG_ID": 1, "NOTE": null}]')
        self.assertEqual(rows, [(1, None), (2, "")])

    def test_uri_asks_for_the_statement_timeout_and_psql_gets_it_bare(self):
        base = "postgresql://postgres@127.0.0.1:41234/postgres"
        uri = soak_server.uri_for(base, "disturbed")
        self.assertEqual(uri, "postgresql://postgres@127.0.0.1:41234/disturbed"
                              "?options=-c%20statement_timeout%3D70000")
        self.assertEqual(soak_server.without_options(uri),
                         "postgresql://postgres@127.0.0.1:41234/disturbed")


class ServerFaultPlanTest(unittest.TestCase):
    def test_each_fault_once_a_day_on_a_free_start_of_its_program_where_one_is_left(self):
        start = soak.parse_time("2026/03/30 00:00")
        for hours, days, free_hours in ((4, 1, 4), (48, 2, 12), (48, 2, 1)):
            end = start + soak.dt.timedelta(hours=hours)
            steps = soak.schedule(start, end)
            hourly = sorted(i for i, s in enumerate(steps) if s[0] == soak.HOURLY)
            taken = set(hourly[:-free_hours])
            plan = soak.plan_server_faults(random.Random(3), steps, taken, start, end)
            self.assertEqual(sorted(plan.values()), sorted(list(soak.SERVER_FAULTS) * days))
            self.assertFalse(set(plan) & taken)
            on_hours = sum(steps[i][0] == soak.HOURLY for i in plan)
            self.assertEqual(on_hours, min(free_hours, 4 * days), (hours, free_hours))
            for i, kind in plan.items():
                if steps[i][0] != soak.SERVER_FAULTS[kind]:
                    # Only once its own program's starts are all taken.
                    self.assertEqual(steps[i][0], "fivecount")


class IniValueTest(unittest.TestCase):
    def test_key_of_its_own_section_only(self):
        with tempfile.TemporaryDirectory() as d:
            ini = Path(d, "VELMORI.ini")
            ini.write_bytes("[SERVER]\r\nFLG=1\r\n[syukei]\r\nflg = 0\r\n[表]\r\nX=帳票\r\n"
                            .encode("cp932"))
            self.assertEqual(soak.ini_value(ini, "SYUKEI", "FLG"), "0")
            self.assertEqual(soak.ini_value(ini, "SERVER", "FLG"), "1")
            self.assertEqual(soak.ini_value(ini, "表", "X"), "帳票")
            self.assertIsNone(soak.ini_value(ini, "SYUKEI", "NONE"))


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
