#!/usr/bin/env python3
"""The soak: a stretch of plant time replayed twice on two demonstration
installations, once undisturbed and once with seeded random faults, then
every table, the counter memory, the CSV files and the sheets' text compared.

Faults of the disturbed run: SIGKILL and SIGTERM of each batch program at a
random moment of its run, two copies started at once, a run started while
the previous slot's run still works, the online copy and the compaction of
the data database while the hourly run writes, and a full LX_DataBase for a
while (a small tmpfs mounted over it, where mounting is allowed). After the
replay, every slot that was not aggregated is given to the programs again,
one start per slot with the slot on the command line, as 再集計 does.

With --database both installations keep their databases on a private
durable PostgreSQL server, each in a database of its own, moved there from
files by mkinstall --database --from. The server's faults come beside the
programs': an immediate and a fast restart during a run (pg_amcheck
--heapallindexed after each), a table lock held past the programs' lock
wait, the server process serving a run stopped (SIGSTOP; the run must give
up within its bound with the running flag down and its slot logged;
SIGCONT after), and VACUUM while a run writes. The full disk is left out
there. Every table of both installations' schemas is compared on the
server and again through 設定's copy into files (db-maint copy).

Prints what it injected, what it ran again and every difference; exit
status 1 on any difference, 2 when the soak itself could not run.
Called by scripts/soak.sh; see there for the options.
"""

import argparse
import contextlib
import datetime as dt
import hashlib
import os
import random
import re
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time
from pathlib import Path

import soak_server

HOURLY = "集計"
# The programs whose slot can be run again from a command line, in the
# order the slots are given to them.
SLOT_PROGRAMS = ["fivecount", "halfcount", HOURLY]
BATCH = ["fivecount", "halfcount", HOURLY, "snapcount", "autoprint"]
FMT = "%Y/%m/%d %H:%M:%S"


def stamp(t):
    return t.strftime(FMT)


def parse_time(text):
    for f in (FMT, "%Y/%m/%d %H:%M", "%Y/%m/%d"):
        try:
            return dt.datetime.strptime(text, f)
        except ValueError:
            pass
    raise SystemExit(f"soak: not a date and time: {text}")


class SoakError(Exception):
    pass


# ---------------------------------------------------------------- processes

def pids_of(program_path):
    """Processes whose executable is `program_path`."""
    want = os.path.realpath(program_path)
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            if os.readlink(f"/proc/{entry}/exe") == want:
                found.append(int(entry))
        except OSError:
            pass
    return found


def processes_under(folder):
    """Processes that run a program of `folder` or name it on their command
    line (an office started with a profile beneath run/)."""
    folder = os.path.realpath(folder)
    me = os.getpid()
    found = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) == me:
            continue
        try:
            exe = os.readlink(f"/proc/{entry}/exe")
        except OSError:
            exe = ""
        try:
            with open(f"/proc/{entry}/cmdline", "rb") as f:
                cmd = f.read().replace(b"\0", b" ").decode("utf-8", "replace")
        except OSError:
            continue
        if exe.startswith(folder + "/") or folder in cmd:
            found[int(entry)] = cmd.strip()[:160]
    return found


def wait_gone(program_path, limit=120):
    deadline = time.monotonic() + limit
    while pids_of(program_path):
        if time.monotonic() > deadline:
            raise SoakError(f"{program_path} still runs after {limit} s")
        time.sleep(0.005)


# ------------------------------------------------------------ installation

class Install:
    """One demonstration installation and the way its programs are run."""

    def __init__(self, root, bindir, name, server=None):
        self.root = Path(root) / name
        self.inst = self.root / "install"
        self.bindir = bindir
        self.env = dict(os.environ, ODBCSYSINI=str(self.root), ODBCINI=str(self.root / "odbc.ini"))
        # With a server the databases are its database of this name.
        self.server = server
        self.database = name
        if server is not None:
            self.env.update(PGPASSFILE=server.env["PGPASSFILE"])
        self.durations = {}  # program -> list of seconds, for the fault moments

    def tool(self, *args, check=True):
        r = subprocess.run([str(a) for a in args], env=self.env, stdout=subprocess.PIPE,
                           stderr=subprocess.STDOUT, text=True)
        if check and r.returncode != 0:
            raise SoakError(f"{' '.join(map(str, args))} failed ({r.returncode}):\n{r.stdout}")
        return r

    def make(self, start, end):
        """The demonstration installation; with a server it is made on
        files first and then moved there, as a plant's is."""
        self.root.mkdir(parents=True)
        files = self.inst if self.server is None else self.root / "on-files"
        self.tool(self.bindir / "mkinstall", files)
        self.tool(files / "demo-setup", "fill", files, self.root,
                  start.strftime("%Y/%m/%d %H:%M"))
        self.tool(files / "standin-engine", "write", files,
                  start.strftime("%Y/%m/%d %H:%M"), end.strftime("%Y/%m/%d %H:%M"))
        if self.server is not None:
            self.server.create_database(self.database)
            self.tool(self.bindir / "mkinstall", "--database", self.server.db_uri(self.database),
                      "--from", files, self.inst)
            # For the integrity check, after the move: mkinstall takes an
            # empty database only.
            self.server.psql(self.database, "CREATE EXTENSION IF NOT EXISTS amcheck")

    def running_flag(self):
        return ini_value(self.inst / "VELMORI.ini", "SYUKEI", "FLG")

    def start(self, program, now, argument=""):
        env = dict(self.env, VELMORI_NOW=stamp(now))
        argv = [str(self.inst / program)] + ([argument] if argument else [])
        return subprocess.Popen(argv, env=env, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL, cwd=self.inst)

    def run(self, program, now, argument=""):
        began = time.monotonic()
        p = self.start(program, now, argument)
        status = p.wait()
        self.durations.setdefault(program, []).append(time.monotonic() - began)
        return status


def ini_value(path, section, key):
    """The value of `key` in `[section]` of a configuration file (CP932),
    or None when it is not there."""
    current = None
    for line in Path(path).read_bytes().decode("cp932", "replace").splitlines():
        line = line.strip()
        if line.startswith("[") and line.endswith("]"):
            current = line[1:-1].strip().upper()
        elif current == section.upper() and "=" in line:
            name, value = line.split("=", 1)
            if name.strip().upper() == key.upper():
                return value.strip()
    return None


# ------------------------------------------------------------ the schedule

def schedule(start, end):
    """The plant's batch starts from `start` to `end`, in order: fivecount
    20 s after every 5-minute slot (halfcount follows it at :00 and :30),
    集計 at minute 1 of every hour, snapcount at minute 31 for the hour in
    progress, autoprint at 06:00 of every morning after a replayed day."""
    steps = []
    t = start + dt.timedelta(minutes=5)
    while t <= end:
        slot = stamp(t)
        steps.append(("fivecount", t + dt.timedelta(seconds=20), slot))
        if t.minute == 0:
            steps.append((HOURLY, t + dt.timedelta(minutes=1), slot))
        if t.minute == 30:
            steps.append(("snapcount", t + dt.timedelta(minutes=1), slot))
        t += dt.timedelta(minutes=5)
    return steps


def print_moments(start, end):
    """autoprint at 06:00 after each replayed day, the last of them also as
    on the first of the next month (demo-setup print)."""
    days = []
    d = dt.datetime(start.year, start.month, start.day)
    while d < end:
        days.append(d + dt.timedelta(days=1, hours=6))
        d += dt.timedelta(days=1)
    return days


def halfcount_slot(fivecount_slot):
    t = parse_time(fivecount_slot)
    return fivecount_slot if t.minute in (0, 30) else None


def replay(inst, start, end, faults=None):
    """The schedule on `inst`; with `faults`, each step goes through it."""
    for program, now, slot in schedule(start, end):
        if faults is not None:
            faults.step(program, now, slot)
            continue
        status = inst.run(program, now)
        if program == "fivecount":
            wait_gone(inst.inst / "halfcount")
        if status != 0:
            raise SoakError(f"undisturbed {program} at {stamp(now)} ended with {status}")


def print_all(inst, start, end, faults=None):
    moments = print_moments(start, end)
    for i, now in enumerate(moments):
        last = i == len(moments) - 1
        if faults is not None:
            faults.print_step(now, last)
            continue
        if last:
            inst.tool(inst.inst / "demo-setup", "print", inst.inst, stamp(now))
        elif inst.run("autoprint", now) != 0:
            raise SoakError(f"undisturbed autoprint at {stamp(now)} failed")


# ------------------------------------------------------------ the faults

# The length of a run the undisturbed replay did not time (halfcount is
# started by fivecount), for the moment of its fault.
DEFAULT_DURATION = {"halfcount": 0.1}


# The server's faults and the program each falls on where it can: a
# restart, the stopped server process and VACUUM on an hourly run, which
# works longest (a 5-minute run is mostly over before the server has gone
# down); a held lock on a 5-minute run.
# What a run's error log says when it ended by one of its bounds on a
# server: the programs' own limit on an answer (or on making a connection),
# the server's statement limit, or the lock wait.
BOUND_CAUSES = ("did not answer within", "[57014]", "[55P03]")

SERVER_FAULTS = {"stop": HOURLY, "immediate": HOURLY, "fast": HOURLY, "vacuum": HOURLY,
                 "lock": "fivecount"}


def plan_server_faults(rng, steps, taken, start, end):
    """{step index: kind}: each of the server's faults once per plant day
    (once at least), on starts that no other fault takes: of its own
    program, or of the other one when none of those is left."""
    days = max(1, round((end - start) / dt.timedelta(days=1)))
    plan = {}
    for kind, program in SERVER_FAULTS.items():
        for _ in range(days):
            free = [i for i, s in enumerate(steps) if s[0] in ("fivecount", HOURLY)
                    and i not in taken and i not in plan]
            pool = [i for i in free if steps[i][0] == program] or free
            if pool:
                plan[rng.choice(pool)] = kind
    return plan


class Faults:
    """Injects the faults into the disturbed replay and records them."""

    def __init__(self, inst, rng, start, end, durations, work, disk_full, rate):
        self.inst = inst
        self.rate = rate
        self.rng = rng
        self.durations = durations
        self.work = work
        self.injected = []   # text lines for the report
        # (program, slot) of every start that may have left its slot undone,
        # as known from outside: what was injected and how the runs ended.
        self.missed = []
        # Of those, the runs that ended by SIGKILL: no process can log them.
        self.killed = []
        # Runs that ended with a failure status: the log must name their slot.
        self.failed = []
        self.leftovers = []  # text lines: processes that outlived their run
        self.prints = []     # autoprint moments that did not end in a whole run
        steps = schedule(start, end)
        # Every batch program gets one SIGKILL and one SIGTERM at least; more
        # faults fall at random on the other starts.
        self.planned = {}
        for program in ("fivecount", "halfcount", HOURLY, "snapcount"):
            if program == "halfcount":
                idx = [i for i, s in enumerate(steps)
                       if s[0] == "fivecount" and halfcount_slot(s[2])]
            else:
                idx = [i for i, s in enumerate(steps) if s[0] == program]
            kinds = ("kill", "term", "twin") + (("overlap",) if program == "fivecount" else ())
            for kind in kinds:
                # An overlap needs a next slot of the same program.
                pool = idx[:-1] if kind == "overlap" else idx
                if pool:
                    self.planned.setdefault(self.rng.choice(pool), []).append((program, kind))
        # autoprint: SIGKILL and SIGTERM on the first two mornings (one of
        # them where only one is replayed).
        mornings = len(print_moments(start, end))
        self.print_plan = ({0: "kill", 1: "term"} if mornings > 1
                           else {0: self.rng.choice(["kill", "term"])})
        self.print_kinds = ["kill", "term", "twin"]
        # The middle of the replay: the copy and the compaction beside an
        # hourly run. A while before it: the full disk.
        hourly = [i for i, s in enumerate(steps) if s[0] == HOURLY]
        self.maintenance_at = hourly[len(hourly) // 2] if hourly else None
        self.disk = disk_full
        self.full_from = self.full_to = None
        if disk_full is not None and len(hourly) > 1:
            h = hourly[max(0, len(hourly) // 2 - 1)]
            self.full_from, self.full_to = max(0, h - 2), h + 3
        self.index = -1
        self.print_index = 0
        self.steps = steps
        self.skip = set()  # (program, slot) already started by an overlap
        # The server's faults, each on a start of its own.
        self.server_plan = {}
        self.amcheck_skipped = False
        if inst.server is not None:
            self.server_plan = plan_server_faults(self.rng, steps, set(self.planned)
                                                  | {self.maintenance_at}, start, end)

    def next_of(self, i):
        """The next step of the same program after step i."""
        for j in range(i + 1, len(self.steps)):
            if self.steps[j][0] == self.steps[i][0]:
                return self.steps[j]
        return None

    def moment(self, program):
        seen = self.durations.get(program) or [DEFAULT_DURATION.get(program, 0.2)]
        typical = sorted(seen)[len(seen) // 2]
        return self.rng.uniform(0.0, 1.2 * typical)

    def note(self, text):
        self.injected.append(text)

    def check_leftovers(self, after):
        """Whatever of the installation still runs a while after a run ended."""
        deadline = time.monotonic() + 10
        while True:
            left = processes_under(self.inst.inst)
            if not left or time.monotonic() > deadline:
                break
            time.sleep(0.1)
        for pid, cmd in left.items():
            self.leftovers.append(f"after {after}: pid {pid} still runs: {cmd}")
            try:
                os.kill(pid, signal.SIGKILL)
            except OSError:
                pass

    def signal_at(self, proc, sig, delay, began):
        """`sig` to the run `delay` seconds after it began; false when it
        had ended by then."""
        time.sleep(max(0.0, began + delay - time.monotonic()))
        if proc.poll() is not None:
            return False
        proc.send_signal(sig)
        return True

    def step(self, program, now, slot):
        self.index += 1
        i = self.index
        if self.disk is not None and i == self.full_from:
            self.disk.fill()
            self.note(f"disk full: LX_DataBase from the start of {program} at {stamp(now)}")
        maintenance = i == self.maintenance_at
        if (program, slot) in self.skip:
            # Started already by an overlap: the server's fault goes to
            # the next start.
            if i in self.server_plan and i + 1 not in self.server_plan:
                self.server_plan[i + 1] = self.server_plan.pop(i)
            return
        if i in self.server_plan:
            self.server_step(program, now, slot, self.server_plan[i])
            return
        kinds = list(self.planned.get(i, []))
        if not kinds and not maintenance and self.rng.random() < self.rate:
            target = program
            if program == "fivecount" and halfcount_slot(slot) and self.rng.random() < 0.5:
                target = "halfcount"
            choices = ["kill", "term", "twin"]
            if target == "fivecount" and self.next_of(i) is not None:
                choices.append("overlap")
            kinds = [(target, self.rng.choice(choices))]
        self.run_step(program, now, slot, kinds, maintenance)
        if self.disk is not None and i == self.full_to:
            self.disk.free()
            self.note(f"disk free again after {program} at {stamp(now)}")

    def run_step(self, program, now, slot, kinds, maintenance):
        inst = self.inst
        half = halfcount_slot(slot) if program == "fivecount" else None
        own = [k for (p, k) in kinds if p == program]
        on_half = [k for (p, k) in kinds if p == "halfcount"]
        began = time.monotonic()
        proc = inst.start(program, now)
        twin = None
        if "twin" in own:
            twin = inst.start(program, now)
            self.note(f"twin: two {program} at {stamp(now)} started at once")
        overlap = None
        if "overlap" in own:
            # The next slot's start comes while this one still works, and
            # takes the place of its scheduled start.
            _, later, overlap_slot = self.next_of(self.index)
            self.skip.add((program, overlap_slot))
            overlap = (inst.start(program, later), overlap_slot, later)
            self.note(f"overlap: {program} for {overlap_slot} started while the one for {slot} runs")
        if maintenance:
            time.sleep(0.3)
            target = self.work / "copy" / "LXData.mdb"
            target.parent.mkdir(parents=True, exist_ok=True)
            c = inst.tool(inst.inst / "db-maint", "copy", target, check=False)
            k = inst.tool(inst.inst / "db-maint", "compact", check=False)
            self.note(f"online copy (status {c.returncode}) and compaction (status {k.returncode}) "
                      f"of the data database while {program} at {stamp(now)} runs")
            for r, what in ((c, "copy"), (k, "compaction")):
                if r.returncode != 0:
                    self.leftovers.append(f"the {what} failed: {r.stdout.strip()}")
            self.copy_check(target)
        hits = sorted((self.moment(program), signal.SIGKILL if kind == "kill" else signal.SIGTERM)
                      for kind in own if kind in ("kill", "term"))
        for delay, sig in hits:
            hit = self.signal_at(proc, sig, delay, began)
            self.note(f"{sig.name} {program} at {stamp(now)} after {delay:.3f} s"
                      + ("" if hit else " (it had ended)"))
        status = proc.wait()
        ended_normally = status == 0
        self.ended(program, slot, status)
        if half:
            self.halfcount_faults(half, on_half)
            wait_gone(inst.inst / "halfcount")
            if not ended_normally:
                # Killed before it could start halfcount, or halfcount failed.
                self.missed.append(("halfcount", half))
        if twin is not None:
            self.ended(program, slot, twin.wait())
            self.missed.append((program, slot))
        if overlap is not None:
            # Which of the two met the other still running is not known
            # from outside: both slots are given to the programs again.
            o, oslot, later = overlap
            self.ended(program, oslot, o.wait())
            wait_gone(inst.inst / "halfcount")
            for s in (slot, oslot):
                self.missed.append((program, s))
                if program == "fivecount" and halfcount_slot(s):
                    self.missed.append(("halfcount", s))
        self.check_leftovers(f"{program} at {stamp(now)}")

    def server_step(self, program, now, slot, kind):
        """One start with a fault of the server beside it: a restart, a
        held lock, its server process stopped, or VACUUM."""
        inst, server, db = self.inst, self.inst.server, self.inst.database
        half = halfcount_slot(slot) if program == "fivecount" else None
        lock = vacuum = None
        if kind == "lock":
            table = soak_server.LOCKED_TABLE[program]
            wait = min(soak_server.LOCK_WAIT_S, server.statement_timeout_s)
            held = wait + 8
            lock = server.hold_lock(db, table, held)
            self.note(f"lock: data.{table} held {held} s from the start of {program} at "
                      f"{stamp(now)} (the programs wait {wait} s)")
        began = time.monotonic()
        proc = inst.start(program, now)
        if kind in ("immediate", "fast"):
            # Early in the run: the stop itself takes a while to begin.
            delay = self.moment(program) / 2
            time.sleep(delay)
            running = proc.poll() is None
            took = server.restart(kind)
            self.note(f"{kind} restart of the server {delay:.3f} s into {program} at {stamp(now)}"
                      f" (serving again after {took:.1f} s)" + ("" if running else
                                                                 " (the run had ended)"))
            self.check_server(f"the {kind} restart")
        elif kind == "stop":
            self.stop_backend(program, now, slot, proc)
        elif kind == "vacuum":
            time.sleep(self.moment(program) / 2)
            vacuum = server.vacuum(db)
            self.note(f"VACUUM (ANALYZE) of the database while {program} at {stamp(now)} runs")
        status = proc.wait()
        took = time.monotonic() - began
        if kind != "stop":
            self.note(f"  {program} at {stamp(now)} ended with {status} after {took:.1f} s")
        if lock is not None:
            lock.wait()
        if vacuum is not None and vacuum.wait() != 0:
            self.leftovers.append(f"VACUUM failed: {vacuum.stdout.read().strip()}")
        self.ended(program, slot, status)
        if half:
            wait_gone(inst.inst / "halfcount")
            if status != 0:
                self.missed.append(("halfcount", half))
        if inst.running_flag() != "0":
            self.leftovers.append(f"after {program} at {stamp(now)} ({kind}): the running flag "
                                  f"is {inst.running_flag()!r}")
        self.check_leftovers(f"{program} at {stamp(now)}")

    def stop_backend(self, program, now, slot, proc):
        """SIGSTOP to the server process serving the run, as soon as it has
        one; SIGCONT once the run ended. The run must end by its own bound:
        one that fails says so in its log, a wait on the stopped process
        given up at the programs' limit ("did not answer within"), or a
        wait on a lock it holds ended by the server's statement limit or
        the lock wait. How long the run works before it needs the stopped
        process, and what a busy machine adds to every step, is the
        machine's: the times are noted, never checked (a run that hangs
        is ended by the test's own time limit)."""
        server, db = self.inst.server, self.inst.database
        app = soak_server.APPLICATION_NAME[program]
        pid = None
        while pid is None and proc.poll() is None:
            pid = server.backend_of(db, app)
        if pid is None:
            self.note(f"stop: {program} at {stamp(now)} ended before its server process was seen")
            return
        os.kill(pid, signal.SIGSTOP)
        bound = server.statement_timeout_s + soak_server.ANSWER_MARGIN_S
        began = time.monotonic()
        # The moment the run's request reached the stopped process: its wait
        # began there.
        asked = None
        while proc.poll() is None:
            if asked is None and (soak_server.unread_bytes(pid) or 0) > 0:
                asked = time.monotonic()
            time.sleep(0.05)
        status = proc.returncode
        ended = time.monotonic()
        soak_server.cont(pid)
        waited = (f"asked it {asked - began:.1f} s after the stop and ended {ended - asked:.1f} s "
                  f"later" if asked is not None else "never asked it")
        self.note(f"SIGSTOP of the server process of {program} at {stamp(now)}: the run {waited}, "
                  f"with {status} (bound {bound} s); SIGCONT then")
        if status != 0 and slot is not None:
            named = f"   Value:{program} {slot}   Index:"
            lines = [line for f in sorted((self.inst.inst / "LXLOG").glob("*.TXT"))
                     for line in f.read_bytes().decode("cp932", "replace").splitlines()
                     if named in line]
            if not any(cause in line for line in lines for cause in BOUND_CAUSES):
                self.leftovers.append(f"{program} at {stamp(now)} failed after its server process "
                                      f"was stopped, but not by its bound: {lines}")

    def check_server(self, after):
        problem = self.inst.server.amcheck(["undisturbed", "disturbed"])
        if problem is None:
            self.note(f"  pg_amcheck --heapallindexed after {after}: sound")
        elif problem.startswith("skipped"):
            if not self.amcheck_skipped:
                print(f"soak: no integrity check of the server: {problem}")
            self.amcheck_skipped = True
        else:
            self.leftovers.append(f"pg_amcheck after {after}: {problem}")

    def ended(self, program, slot, status):
        if status == 0:
            return
        self.missed.append((program, slot))
        # Ended by the signal itself: SIGKILL, or a stop that came before the
        # program had its handlers (under load, the first tens of
        # milliseconds). Nothing had been written, and nothing could log.
        if status < 0:
            self.killed.append((program, slot))
        elif program in SLOT_PROGRAMS:
            self.failed.append((program, slot))

    def halfcount_faults(self, slot, kinds):
        """The halfcount that fivecount started: signalled once it runs, or
        a second copy started beside it."""
        path = self.inst.inst / "halfcount"
        if not kinds:
            return
        deadline = time.monotonic() + 10
        pids = []
        while not pids and time.monotonic() < deadline:
            pids = pids_of(path)
            time.sleep(0.002)
        for kind in kinds:
            if kind == "twin" or kind == "overlap":
                self.inst.start("halfcount", parse_time(slot) + dt.timedelta(seconds=25), slot).wait()
                self.note(f"twin: a second halfcount for {slot} while the first runs")
                self.missed.append(("halfcount", slot))
            elif pids:
                sig = signal.SIGKILL if kind == "kill" else signal.SIGTERM
                delay = self.moment("halfcount")
                time.sleep(delay)
                try:
                    os.kill(pids[0], sig)
                    self.note(f"{sig.name} halfcount for {slot} after {delay:.3f} s")
                    if sig == signal.SIGKILL:
                        self.killed.append(("halfcount", slot))
                except ProcessLookupError:
                    self.note(f"{sig.name} halfcount for {slot} after {delay:.3f} s (it had ended)")
                self.missed.append(("halfcount", slot))
            else:
                self.note(f"halfcount for {slot} was over before it could be signalled")

    def copy_check(self, target):
        for f in (target, target.parent / "Velmori.mdb"):
            if not f.exists():
                self.leftovers.append(f"the online copy left no {f.name}")
                continue
            with read_only(f) as db:
                ok = db.execute("PRAGMA integrity_check").fetchone()[0]
            if ok != "ok":
                self.leftovers.append(f"the online copy {f.name} is not sound: {ok}")

    def print_step(self, now, last):
        """autoprint for one morning, disturbed as planned, then run again
        as an operator would until one run ends whole."""
        i = self.print_index
        self.print_index += 1
        kind = self.print_plan.get(i)
        if kind is None and self.rng.random() < 0.3:
            kind = self.rng.choice(self.print_kinds)
        inst = self.inst
        if kind is not None:
            began = time.monotonic()
            proc = inst.start("autoprint", now)
            twin = inst.start("autoprint", now) if kind == "twin" else None
            if kind in ("kill", "term"):
                sig = signal.SIGKILL if kind == "kill" else signal.SIGTERM
                delay = self.moment("autoprint")
                hit = self.signal_at(proc, sig, delay, began)
                self.note(f"{sig.name} autoprint at {stamp(now)} after {delay:.3f} s"
                          + ("" if hit else " (it had ended)"))
            else:
                self.note(f"twin: two autoprint at {stamp(now)} started at once")
            statuses = [proc.wait()] + ([twin.wait()] if twin is not None else [])
            self.check_leftovers(f"autoprint at {stamp(now)}")
            if 0 in statuses and not last:
                return
            self.prints.append(stamp(now))
        # The morning's run as it should have been (again); the last morning
        # also as on the first of the next month.
        if last:
            inst.tool(inst.inst / "demo-setup", "print", inst.inst, stamp(now))
        elif inst.run("autoprint", now) != 0:
            raise SoakError(f"autoprint at {stamp(now)} failed when run again")


# ------------------------------------------------------------ the full disk

class SmallDisk:
    """LX_DataBase on a small tmpfs of its own, filled up on demand."""

    def __init__(self, folder, size_mb):
        self.folder = Path(folder)
        self.filler = self.folder / ".soak-filler"
        self.size_mb = size_mb
        self.mounted = False

    def mount(self):
        keep = self.folder.parent / ".LX_DataBase.soak"
        shutil.copytree(self.folder, keep)
        r = subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={self.size_mb}m,mode=0700",
                            "tmpfs", str(self.folder)], stderr=subprocess.PIPE, text=True)
        if r.returncode != 0:
            shutil.rmtree(keep)
            return r.stderr.strip() or "mount failed"
        self.mounted = True
        for f in keep.iterdir():
            shutil.copy2(f, self.folder / f.name)
        shutil.rmtree(keep)
        return None

    def fill(self):
        # Unbuffered, so that every write meets the full disk at once.
        with open(self.filler, "wb", buffering=0) as f:
            for size in (1 << 20, 4096, 1):
                try:
                    while f.write(b"\0" * size) == size:
                        pass
                except OSError:
                    pass

    def free(self):
        try:
            self.filler.unlink()
        except FileNotFoundError:
            pass

    def unmount(self, keep_in):
        """Copies the files out and lets the mount go."""
        if not self.mounted:
            return
        self.free()
        keep = Path(keep_in)
        keep.mkdir(parents=True, exist_ok=True)
        for f in self.folder.iterdir():
            shutil.copy2(f, keep / f.name)
        for _ in range(50):
            if subprocess.run(["umount", str(self.folder)], stderr=subprocess.DEVNULL).returncode == 0:
                break
            time.sleep(0.2)
        else:
            subprocess.run(["umount", "-l", str(self.folder)], check=False)
        self.mounted = False
        for f in keep.iterdir():
            shutil.copy2(f, self.folder / f.name)
        shutil.rmtree(keep)


# ------------------------------------------------------------ slots to run again

# A log line of a run that did not aggregate its slot names the program and
# the slot in its Value field: the command line that runs the slot again.
SLOT_IN_LOG = re.compile(r"   Value:(集計|fivecount|halfcount) "
                         r"(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2})   Index:")


def slots_named_in_log(install):
    named = set()
    for f in sorted((Path(install) / "LXLOG").glob("*.TXT")):
        named.update(SLOT_IN_LOG.findall(f.read_bytes().decode("cp932", "replace")))
    return named


def slots_not_aggregated(install, faults, source, diffs):
    """Every (program, slot) the disturbed replay left undone, in the order
    再集計 would be given them: the 5-minute slots, the half hours, then the
    hours.

    "log": the slots the error log names, and those of the runs ended by
    the signal itself (SIGKILL, or a stop before the program could catch
    it), which nothing can log (an operator learns of a crash otherwise). A run that ended with a failure status and whose slot the
    log does not name is a difference. "injected": every slot a fault may
    have touched, known from outside, for programs that do not yet name
    their slots."""
    if source == "log":
        named = slots_named_in_log(install)
        for program, slot in sorted(set(faults.failed)):
            if (program, slot) not in named:
                diffs.append(f"the log does not name {program} {slot}, which ended with a failure")
        wanted = named | set(faults.killed)
    else:
        wanted = set(faults.missed)
    order = {p: i for i, p in enumerate(SLOT_PROGRAMS)}
    wanted = {(p, s) for (p, s) in wanted if p in order}
    return sorted(wanted, key=lambda ps: (order[ps[0]], ps[1]))


def reaggregate(inst, slots, now):
    """One start per slot with the slot on the command line, one at a time,
    each waited for with the halfcount it may start (as 再集計's loop)."""
    lines = []
    for program, slot in slots:
        status = inst.run(program, now, slot)
        wait_gone(inst.inst / "halfcount")
        lines.append(f"{program} {slot}: status {status}")
    return lines


def next_scheduled_hour(inst, end, diffs):
    """The counter memory moves only with a scheduled run: an hour run
    again from the command line measures its counters from the raw data
    and leaves the memory where the last scheduled run put it, so when the
    disturbed replay's last hour was run again the two installations'
    memories differ in their time and reading. Both end with the next hour's scheduled run (the raw
    data reaches it), which moves both memories and books that hour from
    each: a lagging memory that books it wrong is a difference in its cells."""
    t = end + dt.timedelta(hours=1)
    status = inst.run(HOURLY, t + dt.timedelta(minutes=1))
    if status != 0:
        diffs.append(f"{inst.root.name}: the scheduled {HOURLY} at {stamp(t)} ended with {status}")
    return f"{HOURLY} at {stamp(t + dt.timedelta(minutes=1))}: status {status} (the next scheduled hour)"


# ------------------------------------------------------------ comparing

# Tables left out of the comparison, and why. Every other table of both
# databases is compared row by row.
EXCLUDED_TABLES = {
    # SQLite's own bookkeeping: the compaction rebuilds its statistics.
    "sqlite_stat1", "sqlite_stat4", "sqlite_sequence",
}


def read_only(path):
    """A read-only connection that closes when its block ends (sqlite3's own
    block only ends the transaction; an open file would hold the mount)."""
    return contextlib.closing(sqlite3.connect(f"file:{path}?mode=ro", uri=True))


def table_rows(path):
    tables = {}
    with read_only(path) as db:
        names = [r[0] for r in db.execute(
            "SELECT name FROM sqlite_master WHERE type='table' ORDER BY name")]
        for name in names:
            if name in EXCLUDED_TABLES:
                continue
            cols = [r[1] for r in db.execute(f'PRAGMA table_info("{name}")')]
            rows = db.execute(f'SELECT * FROM "{name}"').fetchall()
            tables[name] = (cols, sorted(rows, key=repr))
        ok = db.execute("PRAGMA integrity_check").fetchone()[0]
    return tables, ok


def compare_tables(label, a_path, b_path, diffs):
    a, a_ok = table_rows(a_path)
    b, b_ok = table_rows(b_path)
    if b_ok != "ok":
        diffs.append(f"{label}: integrity_check: {b_ok}")
    compare_table_sets(label, a, b, diffs)


def compare_table_sets(label, a, b, diffs):
    """Two sets of tables, {name: (columns, sorted rows)}, row by row; a
    server's row number that only one side has is left out."""
    for name in sorted(set(a) | set(b)):
        if name not in b:
            diffs.append(f"{label}: table {name} missing")
            continue
        if name not in a:
            diffs.append(f"{label}: extra table {name}")
            continue
        (cols, ra), (cols_b, rb) = soak_server.drop_one_sided(a[name], b[name])
        if cols != cols_b:
            diffs.append(f"{label} {name}: columns {cols} -> {cols_b}")
            continue
        if ra == rb:
            continue
        # Rows keyed by their leading columns (tag and date), cell by cell.
        key_n = min(2, len(cols))
        ka = {r[:key_n]: r for r in ra}
        kb = {r[:key_n]: r for r in rb}
        if len(ka) != len(ra) or len(kb) != len(rb):
            ka = {r: r for r in ra}
            kb = {r: r for r in rb}
        shown = 0
        for key in sorted(set(ka) | set(kb), key=repr):
            x, y = ka.get(key), kb.get(key)
            if x == y:
                continue
            shown += 1
            if shown > 40:
                continue
            if x is None:
                diffs.append(f"{label} {name} {key}: extra row {y}")
            elif y is None:
                diffs.append(f"{label} {name} {key}: row missing {x}")
            else:
                cells = [f"{c}: {u!r} -> {v!r}" for c, u, v in zip(cols, x, y) if u != v]
                diffs.append(f"{label} {name} {key}: " + ", ".join(cells))
        if shown > 40:
            diffs.append(f"{label} {name}: … {shown - 40} more rows differ")


def file_digest(path):
    return hashlib.sha256(path.read_bytes()).hexdigest()


def pdf_text(path):
    r = subprocess.run(["pdftotext", "-layout", str(path), "-"], stdout=subprocess.PIPE,
                       stderr=subprocess.PIPE)
    return r.stdout.decode("utf-8", "replace") if r.returncode == 0 else f"<pdftotext: {r.returncode}>"


def text_changes(ta, tb, indent):
    """What differs between two texts, one line each, led by `indent`: the
    first five lines that differ, then the lengths when those differ."""
    la, lb = ta.splitlines(), tb.splitlines()
    changed = [f"{indent}line {n + 1}: {x.strip()!r} -> {y.strip()!r}"
               for n, (x, y) in enumerate(zip(la, lb)) if x != y][:5]
    if len(la) != len(lb):
        changed.append(f"{indent}{len(la)} lines -> {len(lb)} lines")
    return "\n".join(changed)


def compare_folder(label, a, b, diffs, text_of=None):
    fa = {p.relative_to(a) for p in a.rglob("*") if p.is_file()} if a.exists() else set()
    fb = {p.relative_to(b) for p in b.rglob("*") if p.is_file()} if b.exists() else set()
    for rel in sorted(fa - fb):
        diffs.append(f"{label}: {rel} missing")
    for rel in sorted(fb - fa):
        diffs.append(f"{label}: extra file {rel}")
    for rel in sorted(fa & fb):
        if text_of is not None:
            ta, tb = text_of(a / rel), text_of(b / rel)
            if ta != tb:
                diffs.append(f"{label}: {rel} text differs\n" + text_changes(ta, tb, "  "))
        elif file_digest(a / rel) != file_digest(b / rel):
            diffs.append(f"{label}: {rel} differs")


# Beneath the installation, what may differ between the runs and why:
# the error log records the faults themselves; the office's profile is its
# own working state; a compaction or copy leaves its own files; the
# databases are compared by their rows, not their bytes.
def stray_file_ignored(rel):
    parts = rel.parts
    if parts[0] in ("LXLOG", "LX_RawData", "LX_DataBase"):
        return True
    if parts[0] == "run" and len(parts) > 1 and parts[1].startswith("office-"):
        return True
    # An office killed while saving the workbook leaves its temporary copy
    # (lu*.tmp) beside it; the next save writes a new one and never reads it.
    if (parts[0] == "LX_Format" and len(parts) == 2 and parts[1].startswith("lu")
            and parts[1].endswith(".tmp")):
        return True
    return False


def sheet_kinds(folder):
    """The PDF files of a printer folder by the sheet they hold (the name's
    part before the print time); each kind's files oldest first. Anything
    else in the folder is listed under its own name."""
    kinds = {}
    if folder.exists():
        for f in sorted(folder.iterdir()):
            parts = f.name.split("_")
            if f.suffix == ".pdf" and len(parts) == 3 and not f.name.startswith("."):
                kinds.setdefault(parts[0], []).append(f)
            else:
                kinds.setdefault(f.name, []).append(f)
    for files in kinds.values():
        files.sort(key=lambda f: (f.name.split("_")[1:2], int(f.stem.split("_")[-1])
                                  if f.stem.split("_")[-1].isdigit() else 0))
    return kinds


def compare_sheets(a, b, diffs, notes):
    """The text of the last print of each sheet. A sheet's file name holds
    the moment it was printed, which follows the clock; a sheet printed
    again after a stopped run, or by two runs at once, is noted."""
    ka, kb = sheet_kinds(a), sheet_kinds(b)
    for kind in sorted(set(ka) | set(kb)):
        if kind not in kb:
            diffs.append(f"sheets: {kind} not printed")
            continue
        if kind not in ka:
            diffs.append(f"sheets: extra file(s) {', '.join(f.name for f in kb[kind])}")
            continue
        if len(kb[kind]) != len(ka[kind]):
            notes.append(f"sheets: {kind} printed {len(kb[kind])} times (undisturbed "
                         f"{len(ka[kind])})")
        x, y = ka[kind][-1], kb[kind][-1]
        tx, ty = pdf_text(x), pdf_text(y)
        if tx != ty:
            diffs.append(f"sheets: {kind} ({y.name}) text differs\n" + text_changes(tx, ty, "    "))


def compare_server(a, b, diffs):
    """Both installations' schemas on the server, read there, and again as
    設定's copy makes them into files (db-maint)."""
    compare_table_sets("server", a.server.tables(a.database), b.server.tables(b.database), diffs)
    for inst in (a, b):
        target = inst.root / "copied" / "LXData.mdb"
        target.parent.mkdir(exist_ok=True)
        r = inst.tool(inst.inst / "db-maint", "copy", target, check=False)
        if r.returncode != 0:
            diffs.append(f"{inst.root.name}: the copy into files failed: {r.stdout.strip()}")
            return
    for db in ("LXData.mdb", "Velmori.mdb"):
        compare_tables(f"copied {db}", a.root / "copied" / db, b.root / "copied" / db, diffs)


def compare_installs(a, b, diffs, notes):
    """a: the undisturbed installation, b: the disturbed one."""
    if a.server is not None:
        compare_server(a, b, diffs)
    else:
        for db in ("LXData.mdb", "Velmori.mdb"):
            compare_tables(db, a.inst / "LX_DataBase" / db, b.inst / "LX_DataBase" / db, diffs)
    compare_folder("CSV", a.root / "CSV", b.root / "CSV", diffs)
    compare_sheets(a.root / "PDF", b.root / "PDF", diffs, notes)
    # Work files left beside the programs and layouts (*.tmp and the like).
    fa = {p.relative_to(a.inst) for p in a.inst.rglob("*") if p.is_file()}
    fb = {p.relative_to(b.inst) for p in b.inst.rglob("*") if p.is_file()}
    for rel in sorted(fb - fa):
        if not stray_file_ignored(rel):
            diffs.append(f"installation: extra file {rel}")
    for rel in sorted(fa - fb):
        if not stray_file_ignored(rel):
            diffs.append(f"installation: {rel} missing")
    # The configuration as a whole; the running flag must be down.
    # The printer and CSV folders name each installation's own folder, and
    # [DB] Name on a server its own database.
    ia = (a.inst / "VELMORI.ini").read_bytes().decode("cp932", "replace")
    ib = (b.inst / "VELMORI.ini").read_bytes().decode("cp932", "replace")
    ia, ib = ia.replace(str(a.root), "<root>"), ib.replace(str(b.root), "<root>")
    if a.server is not None:
        ia = ia.replace(a.server.db_uri(a.database), "<database>")
        ib = ib.replace(b.server.db_uri(b.database), "<database>")
    if ia != ib:
        la, lb = ia.splitlines(), ib.splitlines()
        for x, y in zip(la, lb):
            if x != y:
                diffs.append(f"VELMORI.ini: {x!r} -> {y!r}")
        if len(la) != len(lb):
            diffs.append(f"VELMORI.ini: {len(la)} lines -> {len(lb)} lines")


# ------------------------------------------------------------ main

def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawTextHelpFormatter)
    ap.add_argument("--bin", required=True, help="the build's bin folder")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--start", default="2026/03/30 00:00", help="first minute of raw data")
    ap.add_argument("--hours", type=int, default=4, help="plant hours to replay")
    ap.add_argument("--days", type=int, help="plant days to replay (instead of --hours)")
    ap.add_argument("--rate", type=float, default=0.08,
                    help="chance of a further fault at each start (besides the planned ones)")
    ap.add_argument("--work", help="folder for the two installations (kept); a temporary one "
                                   "removed at the end otherwise")
    ap.add_argument("--slots-from", choices=["log", "injected"], default="log",
                    help="where the slots to run again come from (see slots_not_aggregated)")
    ap.add_argument("--no-mount", action="store_true", help="leave out the full disk")
    ap.add_argument("--database", action="store_true",
                    help="both installations' databases on a private durable PostgreSQL server, "
                         "with the server's own faults")
    ap.add_argument("--short-waits", action="store_true",
                    help=f"with --database: the URIs ask for a statement limit of "
                         f"{soak_server.SHORT_STATEMENT_TIMEOUT_S} s instead of "
                         f"{soak_server.STATEMENT_TIMEOUT_S} s, so the held lock and the "
                         f"stopped server process cost a run that much less")
    o = ap.parse_args()

    start = parse_time(o.start)
    if o.days:
        o.hours = 24 * o.days
    end = start + dt.timedelta(hours=o.hours)
    bindir = Path(o.bin).resolve()
    work = Path(o.work).resolve() if o.work else Path(tempfile.mkdtemp(prefix="velmori-soak-"))
    if o.work:
        shutil.rmtree(work, ignore_errors=True)
        work.mkdir(parents=True)
    rng = random.Random(o.seed)
    began = time.monotonic()
    # A soak told to stop still stops its server and its programs (below).
    for sig in (signal.SIGTERM, signal.SIGHUP):
        signal.signal(sig, lambda signum, _: sys.exit(128 + signum))
    print(f"soak: seed {o.seed}, {stamp(start)} to {stamp(end)} ({o.hours} h), in {work}")

    # The server's folder in /tmp of its own: as root the server runs as
    # `postgres`, who must reach it.
    limit = (soak_server.SHORT_STATEMENT_TIMEOUT_S if o.short_waits
             else soak_server.STATEMENT_TIMEOUT_S)
    server = (soak_server.Server(tempfile.mkdtemp(prefix="velmori-soak-pg-"), limit)
              if o.database else None)
    clean = Install(work, bindir, "undisturbed", server)
    hurt = Install(work, bindir, "disturbed", server)
    disk = None
    try:
        if server is not None:
            server.start()
            print(f"soak: databases on the server {server.uri}")
        clean.make(start, end + dt.timedelta(hours=1))
        replay(clean, start, end)
        print(f"soak: undisturbed replay done in {time.monotonic() - began:.0f} s")

        hurt.make(start, end + dt.timedelta(hours=1))
        if server is not None:
            print("soak: no full disk in this run: the databases are on the server")
        elif not o.no_mount:
            disk = SmallDisk(hurt.inst / "LX_DataBase", 64)
            why = disk.mount()
            if why is not None:
                print(f"soak: no full disk in this run: cannot mount a small file system ({why})")
                disk = None
        else:
            print("soak: no full disk in this run (--no-mount)")
        faults = Faults(hurt, rng, start, end, clean.durations, work, disk, o.rate)
        replay(hurt, start, end, faults)
        if disk is not None:
            disk.free()

        diffs = []
        slots = slots_not_aggregated(hurt.inst, faults, o.slots_from, diffs)
        later = end + dt.timedelta(minutes=50)
        again = reaggregate(hurt, slots, later)
        clean_again = [next_scheduled_hour(clean, end, diffs)]
        again.append(next_scheduled_hour(hurt, end, diffs))
        print_all(clean, start, end)
        faults.check_leftovers("the runs again")
        print_all(hurt, start, end, faults)
        if server is not None:
            faults.check_server("the last run")
        print("\nsoak: injected")
        for line in faults.injected:
            print(f"  {line}")
        print(f"\nsoak: run again with the slot on the command line (clock {stamp(later)})")
        for line in again:
            print(f"  {line}")
        for line in faults.prints:
            print(f"  autoprint {line}: run again")
        for line in clean_again:
            print(f"  and on the undisturbed installation: {line}")
        if disk is not None:
            disk.unmount(work / "lxdb-keep")
            disk = None

        notes = []
        compare_installs(clean, hurt, diffs, notes)
        diffs[:0] = faults.leftovers
        if notes:
            print("\nsoak: noted (not differences)")
            for line in notes:
                print(f"  {line}")
        print(f"\nsoak: {len(diffs)} difference(s) after {time.monotonic() - began:.0f} s")
        for line in diffs:
            print(f"  {line}")
        return 1 if diffs else 0
    except (SoakError, soak_server.ServerError) as e:
        print(f"soak: {e}", file=sys.stderr)
        return 2
    finally:
        if disk is not None:
            disk.unmount(work / "lxdb-keep")
        for inst in (clean, hurt):
            if inst.inst.exists():
                for pid in processes_under(inst.inst):
                    try:
                        os.kill(pid, signal.SIGKILL)
                    except OSError:
                        pass
        if server is not None:
            server.stop()
        if not o.work:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
