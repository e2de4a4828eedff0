#!/usr/bin/env python3
"""Holds the source tree's layering: platform, then core, then one folder
per program, then tools, tests and benchmarks. A file may include from its
own folder, from a folder that holds it, and from a lower layer; never from
a higher layer or from a sibling program. Tests may reach across (they sit
on top of what they test), and so may their support (testsupport/, any
testing/ folder's helpers); a program's entry point (*_main.cc) may reach down but
never into a sibling program. No two files, no header and source pair and
no two folders include each other through any chain.

An outside library is included only where its stand-in lives: the database
engines in the record-set layer, the print libraries in the print engine,
ODBC in its connection, the office in platform/spreadsheet, Qt in the
desktop programs' forms (no other program's) and the few tools that show a
window. Tests and
benchmarks may use any of them to look at what the programs did; test
support too, but Qt only in its widget helpers (testsupport/qt/), so that
the tests without a window never link it.

Only the database layer (platform/db/) knows there are two engines: no
other source outside the tests names an engine's own tables, settings or
functions, in code or in comments: SQLite's (sqlite3_..., sqlite_...,
PRAGMA) or the server's (pg_..., its client library's PQ..., a table's
storage parameters such as fillfactor; a table names a db::StorageProfile
instead). The refusal names the engine. Only tests reach the layer's
inside (the engine under a database, its connection) or any testing/
folder's helpers.

Nor does any other source ask which engine a place is (db_place_kind.h,
OnServer, IsFile), or name what an engine keeps in its own way: a file's
side files (-wal, -shm, -journal), the storage settings (journal_mode,
synchronous, wal_...), the upkeep statement (VACUUM) and the layer's
table of stored queries (_QueryDefs); a caller asks db::Place or
db_catalog.h for the work instead. The tests keep all of these, on purpose: they look at what an
engine left on the disk and run each case on both engines by name.

Every top folder that holds sources is listed here with its place: a new
one is refused until it is given one, so that it cannot pass unchecked.

Includes are read in every form the compiler accepts: "quoted" (beside the
file first, then from the top of the tree), <angled> from the top of the
tree, and relative paths with "..". An include of a macro is refused: no
reader can follow it.

The files are the build's: every file of the tree the compiler reads for
an object of the build folder (compile_commands.json, with the files each
object read as Ninja keeps them or as the compiler's .d file beside the
object lists them), whatever its name ends in. An object not built yet is
followed through its includes instead. A file is test code when only test
targets read it (the build folder's test_targets.txt, which CMake writes:
velmori_test_code in cmake/modules.cmake); what a program or a library
reads holds to the layers, whatever its name.

Usage: check_layers.py [BUILD [ROOT]]; BUILD is ROOT/build unless given,
ROOT the tree this script is in. Prints each violation, exits 1 if any, 2
when BUILD is no configured build folder."""
import json
import os
import re
import shlex
import subprocess
import sys

# The platform's primitives stack by idea: the error type and the text
# conversions, then files and descriptors, then the profile file and the
# processes, then the conversations between programs and the message seam.
# Its libraries build on them: text first, then what stores, prints or
# talks through it. Core's subfolders stack the same way:
# the configuration and the error log under the databases, the periods and
# values and tags they hold, then the run and the passes that use them all.
LAYERS = {'platform': 0, 'platform/base': 0.1, 'platform/files': 0.2,
          'platform/profile': 0.3, 'platform/process': 0.3, 'platform/ipc': 0.4,
          'platform/notice': 0.4, 'platform/text': 0.5, 'platform/db': 0.7, 'platform/print': 0.7,
          'platform/spreadsheet': 0.7, 'platform/opcua': 0.7, 'platform/qt': 0.7,
          'core': 1, 'core/config': 1, 'core/log': 1.1, 'core/databases': 1.2,
          'core/periods': 1.3, 'core/values': 1.3, 'core/tags': 1.4, 'core/run': 1.5,
          'core/passes': 1.6, 'core/hour_pass': 2}
PROGRAMS = ['hourly', 'interval', 'snapcount', 'autoprint', 'settings', 'reaggregate',
            'slotconvert', 'enginewatch']
TOP = ['tools', 'tests', 'bench', 'fuzz', 'layouts', 'testsupport']
# The programs with windows; only their forms/ folders hold Qt widgets.
DESKTOP = ['settings', 'reaggregate', 'slotconvert', 'enginewatch']
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)
MACRO_INCLUDE = re.compile(r'^\s*#\s*include\s*([^\s<"].*?)\s*$', re.M)

# What names each engine: its catalog and counters, its settings, its
# functions, and the server's storage parameters of a table. A
# preprocessor #pragma is no engine's.
ENGINES = [
    ('SQLite', re.compile(r'(?i:\bsqlite3?_)|\bPRAGMA\b|\bpragma_\w')),
    ('PostgreSQL', re.compile(r'\bpg_\w|\bPQ[a-z]\w*|\bPG(?:conn|result|cancel|notify)\b'
                              r'|\bPGRES_\w|\bfillfactor\b|\bautovacuum_\w|\btoast[_.]\w'
                              r'|\bparallel_workers\b|\bvacuum_(?:truncate|index_cleanup)\b'
                              r'|\buser_catalog_table\b')),
]
# What a caller asks db::Place for instead of knowing the engine: the kind
# of a place, an engine's side files, storage settings and upkeep, and the
# layer's table of stored queries.
ENGINE_KEEPING = re.compile(r'\b(?:OnServer|IsFile|KindOfPlace)\s*\(|-(?:wal|shm|journal)\b'
                            r'|\bjournal_mode\b|\bsynchronous\b|\bwal_\w|\bVACUUM\b'
                            r'|(?i:\b_QueryDefs\b)')
# The database layer's inside: the engines under a database, the
# connection they share and the kind of a place.
DB_INSIDE = ('platform/db/db_access.h', 'platform/db/db_connection.h', 'platform/db/db_engine.h',
             'platform/db/db_sqlite.h', 'platform/db/db_pg.h', 'platform/db/db_place_kind.h')

# Outside libraries: the headers that name them, and the files allowed to
# include them (a test over a path relative to the top of the tree).
OUTSIDE = [
    ('SQLite', re.compile(r'^sqlite3(ext)?\.h$'),
     lambda p: p.startswith('platform/db/')),
    ('PostgreSQL', re.compile(r'^(libpq-fe\.h|libpq/|postgresql/|pg_config)'),
     lambda p: p.startswith('platform/db/')),
    ('Qt', re.compile(r'^Q[A-Za-z]+$|^Qt[A-Za-z]+/'),
     lambda p: qt_allowed(p)),
    ('CUPS, cairo or Pango', re.compile(r'^(cups|cairo|pango)/'),
     lambda p: p.startswith('platform/print/')),
    ('ODBC', re.compile(r'^(sql|sqlext|sqltypes|sqlucode)\.h$'),
     lambda p: p.startswith('platform/db/odbc')),
    ('the office', re.compile(r'^(com/sun/|cppu|cppuhelper/|rtl/|osl/|sal/|uno/)'),
     lambda p: p.startswith('platform/spreadsheet/')),
]


def qt_allowed(path):
    """Qt's place: the desktop programs' forms, the platform's Qt stand-ins,
    the tools that show a window and the tests' widget helpers."""
    forms = tuple(f'{program}/forms/' for program in DESKTOP)
    return path.startswith(forms + ('platform/qt/', 'tools/msgbox/', 'tools/screengrab/',
                                    'testsupport/qt/'))


def unlisted_folders(files):
    """Sources outside every listed top folder: such a folder would be
    exempt from every rule of the layers."""
    listed = {top(prefix) for prefix in LAYERS} | set(PROGRAMS) | set(TOP)
    faults = []
    for name in sorted({top(path) for path in files} - listed):
        where = f'{name} is a top folder' if any(p.startswith(name + '/') for p in files) \
            else f'{name} is a source'
        faults.append(f'{where} the layers do not list: give it a place in '
                      f'scripts/check_layers.py')
    return faults


def folder(path):
    return os.path.dirname(path)


def top(path):
    return path.split('/')[0]


def layer(path):
    d = folder(path)
    best = None
    for prefix, rank in LAYERS.items():
        if d == prefix or d.startswith(prefix + '/'):
            if best is None or len(prefix) > len(best[0]):
                best = (prefix, rank)
    if best:
        return best[1]
    if top(path) in PROGRAMS:
        return 3
    return 4


def is_test(path, tests):
    """Test code: what only test targets read (`tests`)."""
    return path in tests


def is_main(path):
    return path.endswith('_main.cc')


def exempt(path, tests):
    return is_test(path, tests) or is_main(path) or layer(path) == 4


def unit(path):
    """A header and its source are one unit: 'a/b.h' and 'a/b.cc' are 'a/b'."""
    return os.path.splitext(path)[0]


def object_files(build):
    """Each object of the build: (object, source, compiler's folder,
    target), paths whole."""
    with open(os.path.join(build, 'compile_commands.json'), encoding='utf-8') as f:
        entries = json.load(f)
    objects = []
    for e in entries:
        args = e.get('arguments') or shlex.split(e['command'])
        cwd = e['directory']
        obj = os.path.join(cwd, e.get('output') or args[args.index('-o') + 1])
        target = re.search(r'CMakeFiles/([^/]+)\.dir/', obj)
        objects.append((os.path.normpath(obj), os.path.normpath(os.path.join(cwd, e['file'])), cwd,
                        target.group(1) if target else ''))
    return objects


def ninja_deps(build):
    """The files each object read, as Ninja keeps them, by object."""
    program = 'ninja'
    with open(os.path.join(build, 'CMakeCache.txt'), encoding='utf-8') as f:
        for line in f:
            if line.startswith('CMAKE_MAKE_PROGRAM:'):
                program = line.split('=', 1)[1].strip()
    out = subprocess.run([program, '-C', build, '-t', 'deps'], capture_output=True, text=True,
                         check=True).stdout
    deps, obj = {}, None
    for line in out.splitlines():
        if line.startswith(' '):
            deps[obj].append(os.path.normpath(os.path.join(build, line.strip())))
        elif line.strip():
            obj = os.path.normpath(os.path.join(build, line.split(': #deps')[0]))
            deps[obj] = []
    return deps


def depfile(path, cwd):
    """The files a compiler's .d file lists, or None without one."""
    if not os.path.isfile(path):
        return None
    with open(path, encoding='utf-8') as f:
        text = f.read().replace('\\\n', ' ')
    files = []
    for rule in text.splitlines():
        for name in re.findall(r'(?:\\ |\S)+', rule.partition(': ')[2]):
            files.append(os.path.normpath(os.path.join(cwd, name.replace('\\ ', ' '))))
    return files


class Tree:
    """The files of the source tree at `root`, the build folder left out."""

    def __init__(self, root, build):
        self.root = root
        self.build = os.path.relpath(build, root).replace(os.sep, '/')
        self.texts = {}

    def path(self, full):
        """A whole path as the tree names it, or None outside the tree."""
        rel = os.path.relpath(full, self.root).replace(os.sep, '/')
        if rel.startswith('../') or rel == self.build or rel.startswith(self.build + '/'):
            return None
        return rel

    def has(self, path):
        return path in self.texts or (self.path(os.path.join(self.root, path)) is not None and
                                      os.path.isfile(os.path.join(self.root, path)))

    def text(self, path):
        if path not in self.texts:
            with open(os.path.join(self.root, path), encoding='utf-8', errors='replace') as f:
                self.texts[path] = f.read()
        return self.texts[path]

    def followed(self, path):
        """`path` and every file of the tree its includes reach."""
        seen, todo = set(), [path]
        while todo:
            p = todo.pop()
            if p not in seen:
                seen.add(p)
                todo += filter(None, (resolve(p, form, text, self.has)
                                      for form, text in INCLUDE.findall(self.text(p))))
        return seen


def read_build(build, root):
    """Every file of the tree the build's compiler reads, its text by path,
    and which of them only test targets read."""
    with open(os.path.join(build, 'test_targets.txt'), encoding='utf-8') as f:
        test_targets = set(f.read().split())
    deps = ninja_deps(build) if os.path.isfile(os.path.join(build, 'build.ninja')) else None
    tree = Tree(root, build)
    production, tested = set(), set()
    for obj, source, cwd, target in object_files(build):
        read = deps.get(obj) if deps is not None else depfile(obj + '.d', cwd)
        source = tree.path(source)
        if read is not None:
            files = {p for p in map(tree.path, read) if p} | ({source} if source else set())
        elif source and tree.has(source):
            files = tree.followed(source)
        else:
            continue
        # A source gone since the build was configured is no file to check.
        files = {p for p in files if tree.has(p)}
        (tested if target in test_targets else production).update(files)
    for path in production | tested:
        tree.text(path)
    return tree, tested - production


def resolve(path, form, text, has):
    """The tree's file an include names, or None for an outside header;
    `has` tells whether the tree holds a path."""
    candidates = []
    if form == '"':
        candidates.append(os.path.normpath(os.path.join(folder(path), text)))
    candidates.append(os.path.normpath(text))
    for c in candidates:
        c = c.replace(os.sep, '/')
        if not c.startswith('../') and has(c):
            return c
    return None


def find_loops(graph):
    """Every loop met by a depth-first walk of `graph` (node -> set of nodes)."""
    loops = []
    state = {}
    stack = []

    def visit(node):
        state[node] = 1
        stack.append(node)
        for nxt in sorted(graph.get(node, ())):
            if state.get(nxt) == 1:
                loops.append(stack[stack.index(nxt):] + [nxt])
            elif nxt not in state:
                visit(nxt)
        stack.pop()
        state[node] = 2

    for node in sorted(graph):
        if node not in state:
            visit(node)
    return loops


# What only the database layer may say, each with its refusal.
ENGINE_RULES = [
    (words, lambda w, name=name: f'names the {name} engine ({w}): ask platform/db for it')
    for name, words in ENGINES
] + [
    (ENGINE_KEEPING, lambda w: f'knows how the engine keeps a database ({w.rstrip("( ")}): '
                               f'ask db::Place or db_catalog.h'),
]


def engine_words(texts, tests):
    """Outside the database layer and the tests, an engine named, a place
    asked for its engine or what an engine keeps named: by path and line."""
    faults = []
    for path, text in sorted(texts.items()):
        if is_test(path, tests) or path.startswith('platform/db/'):
            continue
        for number, line in enumerate(text.splitlines(), 1):
            for pattern, refusal in ENGINE_RULES:
                word = pattern.search(line)
                if word:
                    faults.append(f'{path}:{number} {refusal(word.group(0))}')
    return faults


def macro_includes(texts):
    """Includes of a macro, which no reader of the tree can follow."""
    return [f'{path}:{text.count(chr(10), 0, m.start()) + 1} includes a macro ({m.group(1)}): '
            f'name the file' for path, text in sorted(texts.items())
            for m in MACRO_INCLUDE.finditer(text)]


def check(build, root):
    """Every violation in the files the build at `build` reads of `root`."""
    tree, tests = read_build(build, root)
    texts = tree.texts
    faults = engine_words(texts, tests) + macro_includes(texts) + unlisted_folders(texts)
    resolved = {}
    for path, source in sorted(texts.items()):
        resolved[path] = []
        for form, text in INCLUDE.findall(source):
            inc = resolve(path, form, text, tree.has)
            if inc is None:
                for name, header, allowed in OUTSIDE:
                    if is_test(path, tests) and not (name == 'Qt' and top(path) == 'testsupport'):
                        continue
                    if header.search(text) and not allowed(path):
                        faults.append(f'{path} includes <{text}>: {name} belongs elsewhere')
                continue
            resolved[path].append(inc)
            if form == '<' or '..' in text.split('/'):
                faults.append(f'{path} includes {form}{text}: name a file of the tree as '
                              f'"{inc}"')
            # Test support stands on platform alone, so platform's own tests can use it.
            if top(path) == 'testsupport' and top(inc) not in ('testsupport', 'platform'):
                faults.append(f'{path} includes {inc}, but test support stands on platform alone')
                continue
            if is_main(path) and top(path) in PROGRAMS and top(inc) in PROGRAMS and \
                    top(inc) != top(path) and not is_test(inc, tests):
                faults.append(f'{path} includes {inc}, a sibling program')
                continue
            if not is_test(path, tests) and ('/testing/' in inc or inc.startswith('testing/')):
                faults.append(f'{path} includes {inc}, which is for tests only')
                continue
            if inc in DB_INSIDE and not is_test(path, tests) and \
                    not path.startswith('platform/db/'):
                faults.append(f'{path} includes {inc}, the inside of the database layer')
                continue
            if exempt(path, tests):
                continue
            mine, theirs = folder(path), folder(inc)
            if mine == theirs or mine.startswith(theirs + '/') and layer(inc) >= layer(path):
                continue
            if layer(inc) < layer(path):
                continue
            faults.append(f'{path} includes {inc}, which sits above or beside it')

    # No loops of files, of header and source pairs, or of folders. A test
    # support folder is not a folder of the programs: a test reaching it
    # from beside the code it tests makes no loop of the code.
    file_graph = {p: set(incs) for p, incs in resolved.items()}
    for loop in find_loops(file_graph):
        faults.append('include loop: ' + ' -> '.join(loop))
    unit_graph, folder_graph = {}, {}
    for path, incs in resolved.items():
        for inc in incs:
            if unit(inc) != unit(path):
                unit_graph.setdefault(unit(path), set()).add(unit(inc))
            if not exempt(path, tests) and not is_test(inc, tests) and folder(inc) != folder(path):
                folder_graph.setdefault(folder(path), set()).add(folder(inc))
    file_loops = {tuple(map(unit, l)) for l in find_loops(file_graph)}
    for loop in find_loops(unit_graph):
        if tuple(loop) not in file_loops:
            faults.append('include loop through header and source: ' + ' -> '.join(loop))
    for loop in find_loops(folder_graph):
        faults.append('folder include loop: ' + ' -> '.join(loop))
    return faults


def main():
    root = os.path.abspath(sys.argv[2] if len(sys.argv) > 2 else
                           os.path.join(os.path.dirname(__file__), '..'))
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, 'build'))
    if not os.path.isfile(os.path.join(build, 'test_targets.txt')):
        print(f'{build} is no build folder of the tree: configure and build it first '
              f'(docs/developer-guide.md)')
        return 2
    faults = check(build, root)
    for f in faults:
        print(f)
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main())
