#!/usr/bin/env python3
"""The layering check catches each kind of violation planted in a small
tree, and passes the same tree without it."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_layers  # noqa: E402

# A sound little tree: each file with the includes it has.
SOUND = {
    'platform/db/db.h': ['<sqlite3.h>'],
    'platform/db/db.cc': ['"platform/db/db.h"', '"platform/db/db_engine.h"',
                          'const char* kSync = "PRAGMA synchronous = FULL";'],
    'platform/db/db_engine.h': ['// the catalog: sqlite_master, pg_class'],
    'platform/db/db_place.cc': ['for (const char* side : {"-journal", "-wal", "-shm"}) {',
                                'bool OnServer() const; // VACUUM, "_QueryDefs"'],
    'platform/db/db_place_kind.h': [],
    'platform/db/testing/handle.h': ['"platform/db/db_engine.h"'],
    'platform/print/print_pdf.cc': ['<cairo/cairo.h>', '<pango/pango.h>'],
    'core/run.h': ['"platform/db/db.h"'],
    'core/run.cc': ['"core/run.h"', '"run.h"'],
    'core/run_test.cc': ['"core/run.h"', '<sqlite3.h>', '"core/testing/fixture.h"',
                         '"platform/db/testing/handle.h"', '"platform/db/db_engine.h"',
                         'Rows(db, "SELECT name FROM sqlite_master"); // PRAGMA, pg_class',
                         'if (place.OnServer()) EXPECT_TRUE(exists(path + "-wal"));'],
    'core/config/settings.cc': ['// a server is asked once (RunHourOnServer); -walk is no side file',
                                '// synchronously? no: asynchronous_commit is no word of ours'],
    'core/testing/fixture.h': ['"core/run.h"'],
    'core/config/keys.h': [],
    'core/run/frame.h': ['"core/config/keys.h"'],
    'hourly/hourly_run.h': ['"core/run.h"'],
    'hourly/hourly_main.cc': ['"hourly/hourly_run.h"'],
    'interval/interval_run.h': ['"core/run.h"', '<vector>'],
    'interval/interval_main.cc': ['"interval/interval_run.h"'],
    'autoprint/report.h': [],
    'autoprint/csv/csv_file.h': ['"autoprint/report.h"'],
    'autoprint/autoprint_main.cc': ['"autoprint/csv/csv_file.h"'],
    'settings/forms/menu.cc': ['<QWidget>', '<QtCore/QTimer>', '"settings/session.h"'],
    'settings/session.h': ['#pragma once'],
    'tests/e2e_test.cc': ['"hourly/hourly_run.h"', '"interval/interval_run.h"', '<QWidget>'],
    'testsupport/wait.h': [],
    'testsupport/source.h': ['<sqlite3.h>'],
    'testsupport/qt/controls.h': ['<QWidget>', '<QtTest/QTest>', '"testsupport/wait.h"'],
}

# Each violation: the files it adds or replaces, and a word the report
# must hold.
PLANTED = [
    ('angled include of a sibling program',
     {'interval/interval_run.cc': ['<hourly/hourly_run.h>']}, 'interval/interval_run.cc'),
    ('relative include of a sibling program',
     {'interval/interval_run.cc': ['"../hourly/hourly_run.h"']}, 'interval/interval_run.cc'),
    ('a lower layer reaching up',
     {'core/run.cc': ['"core/run.h"', '"hourly/hourly_run.h"']}, 'above or beside'),
    ('a lower folder of core reaching a higher one',
     {'core/config/keys.h': ['"core/run/frame.h"']}, 'core/config/keys.h includes core/run/frame.h'),
    ('an entry point reaching a sibling program',
     {'interval/interval_main.cc': ['"hourly/hourly_run.h"']}, 'sibling program'),
    ('two headers including each other',
     {'core/a.h': ['"core/b.h"'], 'core/b.h': ['"core/a.h"']}, 'include loop'),
    ('a loop through header and source pairs',
     {'core/a.h': [], 'core/a.cc': ['"core/b.h"'], 'core/b.h': [], 'core/b.cc': ['"core/a.h"']},
     'header and source'),
    ('a loop of folders',
     {'autoprint/report.cc': ['"autoprint/csv/csv_file.h"']}, 'folder include loop'),
    ('test support reaching above platform',
     {'testsupport/temp.h': ['"core/run.h"']}, 'test support'),
    ('the database engine outside the record-set layer',
     {'core/run.cc': ['<sqlite3.h>']}, 'SQLite'),
    ('the server database outside the record-set layer',
     {'core/run.cc': ['<libpq-fe.h>']}, 'PostgreSQL'),
    ('Qt outside the forms', {'settings/session.cc': ['<QString>']}, 'Qt'),
    ('Qt by module path outside the forms', {'settings/session.cc': ['<QtCore/QString>']}, 'Qt'),
    ('Qt in a forms folder of a program without windows',
     {'autoprint/forms/preview.cc': ['<QWidget>']}, 'autoprint/forms/preview.cc includes <QWidget>'),
    ('Qt in a forms folder of core', {'core/forms/dialog.h': ['<QDialog>']}, 'Qt'),
    ('Qt in test support outside its widget helpers',
     {'testsupport/wait.h': ['<QCoreApplication>']}, 'Qt'),
    ('cairo outside the print engine', {'autoprint/report.cc': ['<cairo/cairo.h>']}, 'cairo'),
    ('ODBC outside its connection', {'core/run.cc': ['<sql.h>']}, 'ODBC'),
    ('the office outside its link',
     {'core/run.cc': ['<com/sun/star/uno/Reference.hxx>']}, 'office'),
    ("an engine's table outside the database layer",
     {'core/run.cc': ['"core/run.h"', 'file.OpenRecordset("SELECT [seq] FROM [sqlite_sequence]");']},
     'core/run.cc:2'),
    ("an engine's setting in a program",
     {'hourly/hourly_main.cc': ['"hourly/hourly_run.h"', 'db.Execute("PRAGMA synchronous = FULL");']},
     'hourly/hourly_main.cc:2'),
    ("an engine's function in a tool, in a comment",
     {'tools/copy.cc': ['// reads pg_sequence_last_value']}, 'tools/copy.cc:1'),
    ("a place asked for its engine in a program",
     {'settings/menu.cc': ['"settings/session.h"', 'if (session.MasterDbPath.OnServer()) return;']},
     'settings/menu.cc:2'),
    ("a place asked whether it is a file, in core",
     {'core/run.cc': ['"core/run.h"', 'if (!db::Place(name).IsFile ()) return name;']},
     'core/run.cc:2'),
    ("an engine's side file in a tool",
     {'tools/made.cc': ['fs::remove(path + "-journal", ec);']}, 'tools/made.cc:1'),
    ("an engine's write-ahead log in a program",
     {'hourly/hourly_main.cc': ['"hourly/hourly_run.h"', 'fs::remove(p + "-shm");']},
     'hourly/hourly_main.cc:2'),
    ("an engine's storage setting in a comment",
     {'core/run.cc': ['"core/run.h"', '// the file keeps journal_mode WAL']}, 'core/run.cc:2'),
    ("an engine's synchronous setting",
     {'core/run.cc': ['"core/run.h"', 'Execute("SET synchronous = 1");']}, 'core/run.cc:2'),
    ("an engine's checkpoint setting",
     {'interval/interval_run.cc': ['db.Execute(std::string("wal_autocheckpoint"));']},
     'interval/interval_run.cc:1'),
    ("an engine's upkeep statement",
     {'settings/session.cc': ['db.Execute("VACUUM");']}, 'settings/session.cc:1'),
    ("the layer's table of stored queries, in any case",
     {'core/run.cc': ['"core/run.h"', 'SameName(table, "_querydefs")']}, 'core/run.cc:2'),
    ('a testing folder\'s helper in a program',
     {'core/run.cc': ['"core/run.h"', '"core/testing/fixture.h"']}, 'for tests only'),
    ("the database layer's inside in a program",
     {'core/run.cc': ['"core/run.h"', '"platform/db/db_engine.h"']}, 'inside of the database'),
    ("the kind of a place in a program",
     {'settings/menu.cc': ['"settings/session.h"', '"platform/db/db_place_kind.h"']},
     'inside of the database'),
    ('an unlisted top folder reaching two programs',
     {'glue/both.cc': ['"hourly/hourly_run.h"', '"interval/interval_run.h"']},
     'glue is a top folder the layers do not list'),
    ('a source at the top of the tree', {'stray.cc': ['"core/run.h"']},
     'stray.cc is a source the layers do not list'),
]


def write_tree(root, files):
    for path, includes in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, 'w', encoding='utf-8') as f:
            # An include as it stands, or any other line of the source.
            for inc in includes:
                f.write(f'#include {inc}\n' if inc[0] in '<"' else inc + '\n')


class LayerCheckTest(unittest.TestCase):
    def test_the_sound_tree_passes(self):
        with tempfile.TemporaryDirectory() as root:
            write_tree(root, SOUND)
            self.assertEqual(check_layers.check(root), [])

    def test_each_planted_violation_is_caught(self):
        for name, files, word in PLANTED:
            with self.subTest(name), tempfile.TemporaryDirectory() as root:
                write_tree(root, {**SOUND, **files})
                faults = check_layers.check(root)
                self.assertTrue(any(word in f for f in faults), f'{name}: {faults}')


if __name__ == '__main__':
    unittest.main()
