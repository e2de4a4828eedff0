#!/usr/bin/env python3
"""The layering check catches each kind of violation planted in a small
tree, and passes the same tree without it. The tree comes with the build
folder CMake would make of it: what each object read, and which targets
build test code."""
import json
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
    ("an included file of core, whatever its name, reaching a program's form",
     {'core/rows.inc': ['"settings/forms/menu.h"'], 'settings/forms/menu.h': [],
      'core/rows.cc': ['"core/rows.inc"']}, 'core/rows.inc includes settings/forms/menu.h'),
    ("core reaching a program's included file",
     {'hourly/hourly_rows.inc': [], 'core/run.cc': ['"core/run.h"', '"hourly/hourly_rows.inc"']},
     'core/run.cc includes hourly/hourly_rows.inc'),
    ("the file engine's function outside the database layer",
     {'core/run.cc': ['"core/run.h"', 'sqlite3_busy_timeout(handle, 500);']},
     'core/run.cc:2 names the SQLite engine'),
    ("the server's storage parameter outside the database layer",
     {'core/schema.cc': ['const char* kRoom = "fillfactor = 95";']},
     'core/schema.cc:1 names the PostgreSQL engine'),
    ("the server's vacuum parameter outside the database layer",
     {'core/schema.cc': ['// autovacuum_vacuum_scale_factor = 0.01']},
     'core/schema.cc:1 names the PostgreSQL engine'),
    ("the server's client library outside the database layer",
     {'hourly/hourly_run.cc': ['PGresult* r = PQexec(conn, sql);']},
     'hourly/hourly_run.cc:1 names the PostgreSQL engine'),
    ('a library source named as a test',
     {'core/test_rows.cc': ['"hourly/hourly_run.h"']},
     'core/test_rows.cc includes hourly/hourly_run.h'),
    ('an include of a macro', {'core/run.cc': ['"core/run.h"', '#include VELMORI_ROWS']},
     'core/run.cc:2 includes a macro'),
]


def target_of(path):
    """The target CMake builds a file of the tree into, and whether it is
    test code: each folder's tests, its library, its programs, and the
    folders of tests and their support whole."""
    place = os.path.dirname(path).replace('/', '_') or 'top'
    if path.startswith(('tests/', 'testsupport/', 'bench/', 'fuzz/')) or '/testing/' in path \
            or path.endswith('_test.cc'):
        return place + '_test', True
    if path.endswith('_main.cc'):
        return place + '_program', False
    return place, False


def reads(path, files):
    """`path` and every file of `files` its includes reach, as the
    compiler would read them."""
    seen, todo = set(), [path]
    while todo:
        p = todo.pop()
        if p in seen or p not in files:
            continue
        seen.add(p)
        for line in files[p]:
            if line[0] in '<"':
                name = line[1:-1]
                todo += [os.path.normpath(os.path.join(os.path.dirname(p), name)), name]
    return seen


def write_build(root, files, built=True):
    """The build folder of the tree, in root/build; `built`: with what each
    object read (a .d file beside it), else only configured. A header is
    compiled on its own too, so that one nobody includes yet is read."""
    build = os.path.join(root, 'build')
    os.makedirs(build)
    commands, tests = [], set()
    for path in sorted(p for p in files if not p.endswith('.inc')):
        target, test = target_of(path)
        if test:
            tests.add(target)
        obj = os.path.join(build, 'CMakeFiles', target + '.dir', path.replace('/', '.') + '.o')
        commands.append({'directory': build, 'file': os.path.join(root, path),
                         'command': f'c++ -I{root} -o {obj} -c {os.path.join(root, path)}'})
        if built:
            os.makedirs(os.path.dirname(obj), exist_ok=True)
            with open(obj + '.d', 'w', encoding='utf-8') as f:
                f.write(f'{obj}: ' + ' \\\n  '.join(os.path.join('..', p)
                                                    for p in sorted(reads(path, files))) + '\n')
    with open(os.path.join(build, 'compile_commands.json'), 'w', encoding='utf-8') as f:
        json.dump(commands, f)
    with open(os.path.join(build, 'test_targets.txt'), 'w', encoding='utf-8') as f:
        f.write('\n'.join(sorted(tests)) + '\n')
    return build


def write_tree(root, files):
    for path, includes in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, 'w', encoding='utf-8') as f:
            # An include as it stands, or any other line of the source.
            for inc in includes:
                f.write(f'#include {inc}\n' if inc[0] in '<"' else inc + '\n')


def check(files, built=True):
    with tempfile.TemporaryDirectory() as root:
        write_tree(root, files)
        return check_layers.check(write_build(root, files, built), root)


class LayerCheckTest(unittest.TestCase):
    def test_the_sound_tree_passes(self):
        self.assertEqual(check(SOUND), [])
        self.assertEqual(check(SOUND, built=False), [])

    def test_each_planted_violation_is_caught(self):
        for name, files, word in PLANTED:
            with self.subTest(name):
                faults = check({**SOUND, **files})
                self.assertTrue(any(word in f for f in faults), f'{name}: {faults}')

    def test_an_object_not_built_yet_is_followed_through_its_includes(self):
        name = "core reaching a program's included file"
        _, files, word = next(p for p in PLANTED if p[0] == name)
        faults = check({**SOUND, **files}, built=False)
        self.assertTrue(any(word in f for f in faults), faults)


if __name__ == '__main__':
    unittest.main()
