"""The soak's database server: a private durable PostgreSQL cluster that
the two installations keep their databases on, each in a database of its
own (its schemas `master` and `data`), and what the soak does to it and
reads from it: restarts, a lock held past the programs' lock wait, a
stopped server process, VACUUM, the integrity check and every table's
rows. Used by soak.py with --database."""

import json
import os
import signal
import subprocess
import time
from pathlib import Path
from urllib.parse import quote

ROOT = Path(__file__).resolve().parent.parent
SCHEMAS = ("master", "data")

# How long the programs wait for a lock another session holds (the
# database layer's lock_timeout, which a URI cannot change).
LOCK_WAIT_S = 60
# The statement time-out the soak's URIs ask for: above the lock wait, so
# a held lock ends a run by the lock wait, and low enough that a stopped
# server process costs a run a minute, not half an hour. The programs give
# a server that does not answer this long and their margin more.
STATEMENT_TIMEOUT_S = 70
# The short form's (--short-waits): below the lock wait, so a held lock
# ends a run by the statement limit instead, which the lock's own tests
# leave to the lock wait; what the soak looks at after either is the same
# (the flag down, the slot logged, the tables after its re-run).
SHORT_STATEMENT_TIMEOUT_S = 15
ANSWER_MARGIN_S = 10

# The column the database layer adds to every table on a server (a
# bigserial): the server's own row number, never the installation's. Its
# sequence moves on with every insert rolled back, so the disturbed run's
# numbers run ahead, and a file copy has no such column.
SERVER_ONLY_COLUMNS = {"velmori_rowid"}

# The tables a run of each program writes first: the one a held lock
# keeps it from.
LOCKED_TABLE = {"fivecount": "D_5DAT", "halfcount": "D_30DAT", "集計": "D_DDAT",
                "snapcount": "D_DDAT"}


# The name each batch program gives its connections.
APPLICATION_NAME = {"fivecount": "velmori-fivecount", "halfcount": "velmori-halfcount",
                    "集計": "velmori-hourly", "snapcount": "velmori-snapcount",
                    "autoprint": "velmori-autoprint"}


class ServerError(Exception):
    pass


def server_bin(name):
    """A program of the PostgreSQL server's installation, or None."""
    for folder in [Path("/usr/lib/postgresql/15/bin")] + sorted(
            Path("/usr/lib/postgresql").glob("*/bin")):
        if (folder / name).is_file():
            return folder / name
    return None


def uri_for(base, database, statement_timeout_s=STATEMENT_TIMEOUT_S):
    """The installation's URI: `base` (…/postgres) on `database`, with the
    soak's statement time-out."""
    head = base.rsplit("/", 1)[0]
    options = quote(f"-c statement_timeout={statement_timeout_s * 1000}", safe="")
    return f"{head}/{database}?options={options}"


def without_options(uri):
    return uri.split("?", 1)[0]


class Server:
    """A durable cluster of pg_cluster.sh in `folder`."""

    def __init__(self, folder, statement_timeout_s=STATEMENT_TIMEOUT_S):
        self.folder = Path(folder)
        self.statement_timeout_s = statement_timeout_s
        self.uri = None
        self.env = dict(os.environ, PGPASSFILE=str(self.folder / "pgpass"))

    def start(self):
        self.folder.mkdir(mode=0o755, exist_ok=True)
        self.folder.chmod(0o755)
        r = subprocess.run([str(ROOT / "scripts/pg_cluster.sh"), "start", str(self.folder),
                            "--durable", "--until-gone", str(os.getpid())], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        if r.returncode != 0:
            raise ServerError(f"the database server did not start:\n{r.stderr}")
        self.uri = r.stdout.strip()

    def stop(self):
        subprocess.run([str(ROOT / "scripts/pg_cluster.sh"), "stop", str(self.folder)],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def restart(self, mode):
        """Stops the running server in `mode` (immediate, fast) and starts
        it again; the seconds it took."""
        began = time.monotonic()
        r = subprocess.run([str(ROOT / "scripts/pg_cluster.sh"), "restart", str(self.folder),
                            f"--{mode}"], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                           text=True)
        if r.returncode != 0:
            raise ServerError(f"the {mode} restart failed:\n{r.stdout}")
        return time.monotonic() - began

    def db_uri(self, database):
        return uri_for(self.uri, database, self.statement_timeout_s)

    def conn(self, database):
        """What psql and pg_amcheck are given for `database`: its URI
        without the programs' options."""
        return f"{without_options(self.uri).rsplit('/', 1)[0]}/{database}"

    def psql(self, database, sql, check=True):
        """`sql` on `database`; its output unaligned, without headers."""
        r = subprocess.run([str(server_bin("psql")), "-X", "-q", "-A", "-t", "-v", "ON_ERROR_STOP=1",
                            "-d", self.conn(database), "-c", sql], env=self.env, stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE, text=True)
        if check and r.returncode != 0:
            raise ServerError(f"psql on {database}: {sql}\n{r.stderr}")
        return r.stdout

    def create_database(self, name):
        self.psql("postgres", f'CREATE DATABASE "{name}"')

    def amcheck(self, databases):
        """pg_amcheck --heapallindexed on `databases`: None when sound, the
        report otherwise; a line saying so when pg_amcheck is missing."""
        tool = server_bin("pg_amcheck")
        if tool is None:
            return "skipped: pg_amcheck is missing"
        port = without_options(self.uri).rsplit(":", 1)[1].split("/")[0]
        args = [str(tool), "-h", "127.0.0.1", "-p", port, "-U", "postgres", "--heapallindexed"]
        for d in databases:
            args += ["-d", d]
        r = subprocess.run(args, env=self.env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                           text=True)
        return None if r.returncode == 0 else (r.stdout.strip() or f"status {r.returncode}")

    def table_name(self, database, schema, table):
        """`table` as the server keeps it in `schema` (a name the programs
        created bare is folded to lower case there)."""
        out = self.psql(database, "SELECT table_name FROM information_schema.tables WHERE "
                        f"table_schema = '{schema}' AND lower(table_name) = lower('{table}')")
        if not out.strip():
            raise ServerError(f"no table {schema}.{table} in the database {database}")
        return out.split()[0]

    def hold_lock(self, database, table, seconds):
        """A session that locks data.`table` in a transaction, holds it
        `seconds` and lets it go; returned once the lock is held."""
        table = self.table_name(database, "data", table)
        script = (f'BEGIN;\nLOCK TABLE data."{table}" IN ACCESS EXCLUSIVE MODE;\n'
                  f"\\echo locked\nSELECT pg_sleep({seconds});\nCOMMIT;\n")
        p = subprocess.Popen([str(server_bin("psql")), "-X", "-q", "-A", "-t", "-v",
                              "ON_ERROR_STOP=1", "-d", self.conn(database)],
                             env=self.env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                             stderr=subprocess.STDOUT, text=True)
        p.stdin.write(script)
        p.stdin.close()
        line = p.stdout.readline()
        if line.strip() != "locked":
            p.wait()
            raise ServerError(f"the lock on {table} was not taken: {line}{p.stdout.read()}")
        return p

    def backend_of(self, database, application):
        """The process id of a server process serving `application` on
        `database`, or None."""
        out = self.psql("postgres", "SELECT pid FROM pg_stat_activity WHERE datname = "
                        f"'{database}' AND application_name = '{application}' LIMIT 1",
                        check=False)
        return int(out.split()[0]) if out.split() else None

    def vacuum(self, database):
        return subprocess.Popen([str(server_bin("psql")), "-X", "-q", "-v", "ON_ERROR_STOP=1",
                                 "-d", self.conn(database), "-c", "VACUUM (ANALYZE)"], env=self.env,
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)

    def tables(self, database):
        """Every table of the installation's schemas: {"schema.table":
        (columns, rows)}, the server-only columns left out; each row a
        tuple in the columns' order."""
        listing = self.psql(database, "SELECT table_schema, table_name, column_name FROM "
                            "information_schema.columns WHERE table_schema IN ('master', 'data') "
                            "ORDER BY table_schema, table_name, ordinal_position")
        columns = {}
        for line in listing.splitlines():
            schema, table, column = line.split("|", 2)
            columns.setdefault((schema, table), []).append(column)
        out = {}
        for (schema, table), cols in sorted(columns.items()):
            kept = [c for c in cols if c not in SERVER_ONLY_COLUMNS]
            listed = ", ".join(f'"{c}"' for c in kept)
            text = self.psql(database, f"SELECT coalesce(json_agg(t), '[]') FROM "
                             f'(SELECT {listed} FROM "{schema}"."{table}") t')
            out[f"{schema}.{table}"] = (kept, rows_of_json(kept, text))
        return out


def rows_of_json(columns, text):
    """The rows of a json_agg of objects as tuples in `columns`' order,
    sorted as the comparison takes them."""
    rows = [tuple(obj[c] for c in columns) for obj in json.loads(text)]
    return sorted(rows, key=repr)


def drop_one_sided(a, b, names=SERVER_ONLY_COLUMNS):
    """Two tables' (columns, rows) without a column of `names` that only
    one of them has: a server's row number is no difference from a file
    that never had it."""
    ca, ra = a
    cb, rb = b
    for cols, rows, other in ((ca, ra, cb), (cb, rb, ca)):
        gone = [i for i, c in enumerate(cols) if c in names and c not in other]
        if gone:
            keep = [i for i in range(len(cols)) if i not in gone]
            rows[:] = sorted((tuple(r[i] for i in keep) for r in rows), key=repr)
            cols[:] = [cols[i] for i in keep]
    return (ca, ra), (cb, rb)


def unread_bytes(pid):
    """What waits unread in the TCP sockets of process `pid` (a server
    process: its client's requests), or None when its sockets cannot be
    read. A stopped server process reads nothing: once this is above 0,
    its client waits on it."""
    try:
        inodes = set()
        for fd in os.listdir(f"/proc/{pid}/fd"):
            target = os.readlink(f"/proc/{pid}/fd/{fd}")
            if target.startswith("socket:["):
                inodes.add(target[8:-1])
        total = 0
        for table in ("tcp", "tcp6"):
            with open(f"/proc/{pid}/net/{table}") as f:
                for line in f.readlines()[1:]:
                    fields = line.split()
                    if fields[9] in inodes:
                        total += int(fields[4].split(":")[1], 16)
        return total
    except OSError:
        return None


def cont(pid):
    try:
        os.kill(pid, signal.SIGCONT)
    except ProcessLookupError:
        pass
