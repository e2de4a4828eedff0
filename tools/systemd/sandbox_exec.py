#!/usr/bin/env python3
"""Runs a command under a template unit's sandbox, as far as it can be
applied without systemd as the service manager, so a test can run the
programs as a unit would where systemd-run cannot start one (a container).

    sandbox_exec.py UNIT_FILE FOLDER ACCOUNT [--writable PATH]... -- COMMAND...

Run as root. It reads the unit's [Service] settings and applies, in a
mount namespace of its own:

  ProtectSystem=strict      every mount read-only, but FOLDER and each
                            --writable PATH (the drop-in's ReadWritePaths=)
  PrivateTmp=               a tmpfs of its own on /tmp and /var/tmp
  ProtectHome=              an empty read-only tmpfs on /home, /root, /run/user
  PrivateDevices=           a /dev of null, zero, full, random, urandom, tty,
                            pts, shm and mqueue alone
  ProtectProc=invisible     a /proc of its own that hides other accounts'
  ProtectKernelTunables=, ProtectControlGroups=, ProtectKernelLogs=
                            /proc and /sys read-only (with the rest)
  User=                     ACCOUNT, its own group, no other groups
  UMask=                    as the unit says
  CapabilityBoundingSet=    the bounding set emptied
  NoNewPrivileges=          set
  SystemCallFilter=, SystemCallArchitectures=native
                            a seccomp allow-list of the groups named
                            (expanded by systemd-analyze syscall-filter);
                            another call, or another architecture's, kills
                            the process with SIGSYS, as the unit's default
  RestrictAddressFamilies=  socket() of another family fails with
                            EAFNOSUPPORT, as systemd's filter answers
  MemoryDenyWriteExecute=   mmap() writable and executable at once, and
                            mprotect()/pkey_mprotect() or shmat() asking
                            for executable, fail with EPERM, as systemd's

What it cannot apply is left out and said on standard error: the host
name's namespace (ProtectHostname=), the namespace, personality, realtime
and set-user-id refusals (RestrictNamespaces=, LockPersonality=,
RestrictRealtime=, RestrictSUIDSGID=, whose calls the allow-list mostly
keeps out anyway), the clock's device rule (ProtectClock=) and the
kernel's own module and log refusals beyond the allow-list.
"""

import ctypes
import ctypes.util
import errno
import os
import pwd
import subprocess
import sys

CLONE_NEWNS = 0x00020000
MS_RDONLY, MS_NOSUID, MS_NODEV, MS_NOEXEC = 1, 2, 4, 8
MS_REMOUNT, MS_BIND, MS_REC, MS_PRIVATE = 32, 4096, 16384, 1 << 18
PR_SET_NO_NEW_PRIVS, PR_CAPBSET_DROP = 38, 24
PROT_WRITE, PROT_EXEC, SHM_EXEC = 2, 4, 0o100000

SCMP_ACT_KILL_PROCESS = 0x80000000
SCMP_ACT_ALLOW = 0x7FFF0000
SCMP_CMP_EQ, SCMP_CMP_GT, SCMP_CMP_MASKED_EQ = 4, 6, 7
FAMILIES = {"AF_UNIX": 1, "AF_INET": 2, "AF_INET6": 10, "AF_NETLINK": 16, "AF_PACKET": 17}
AF_MAX = 46


def scmp_act_errno(number):
    return 0x00050000 | (number & 0xFFFF)


class ArgCmp(ctypes.Structure):
    _fields_ = [("arg", ctypes.c_uint), ("op", ctypes.c_int),
                ("datum_a", ctypes.c_uint64), ("datum_b", ctypes.c_uint64)]


libc = ctypes.CDLL(None, use_errno=True)
libc.mount.argtypes = [ctypes.c_char_p] * 3 + [ctypes.c_ulong, ctypes.c_char_p]
libc.prctl.argtypes = [ctypes.c_int] + [ctypes.c_ulong] * 4


def check(result, what):
    if result != 0:
        error = ctypes.get_errno()
        sys.exit(f"sandbox_exec: {what}: {os.strerror(error)}")


def mount(source, target, fstype, flags, data=None):
    check(libc.mount(source.encode() if source else None, target.encode(),
                     fstype.encode() if fstype else None, flags,
                     data.encode() if data else None), f"mount {target}")


def unit_settings(path):
    """The [Service] settings of the unit, each a list of its values."""
    settings, section = {}, None
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if line.startswith("["):
                section = line
            elif section == "[Service]" and "=" in line and not line.startswith("#"):
                key, value = line.split("=", 1)
                settings.setdefault(key, []).append(value)
    return settings


def mount_points():
    with open("/proc/self/mountinfo", encoding="utf-8") as f:
        return [line.split()[4].replace("\\040", " ") for line in f]


def protect_system_strict(writable):
    # Each writable path its own mount first, so it keeps its write access
    # when everything else is made read-only.
    for path in writable:
        mount(path, path, None, MS_BIND | MS_REC)
    keep = set(writable)
    for point in sorted(set(mount_points()), key=len):
        # /dev, /tmp and /proc are the other settings' (ProtectKernelTunables=
        # makes /proc/sys read-only below).
        if point in keep or any(point == p or point.startswith(p + "/")
                                for p in list(keep) + ["/dev", "/proc", "/tmp", "/var/tmp"]):
            continue
        # Remounts of points beneath another mount may fail (a lazily
        # detached one): those stay as they were, which the caller's
        # checks still see.
        libc.mount(None, point.encode(), None, MS_REMOUNT | MS_BIND | MS_RDONLY, None)
    for path in ("/proc/sys", "/proc/sysrq-trigger"):
        if not os.path.exists(path):
            continue
        mount(path, path, None, MS_BIND)
        mount(None, path, None, MS_REMOUNT | MS_BIND | MS_RDONLY)


def private_devices():
    # The host's nodes are bound in from where the host's /dev was put
    # aside (in the private /tmp, gone with the namespace).
    host = "/tmp/.host-dev"
    os.mkdir(host)
    mount("/dev", host, None, MS_BIND)
    mount("tmpfs", "/dev", "tmpfs", MS_NOSUID | MS_NOEXEC, "mode=0755")
    for name in ("null", "zero", "full", "random", "urandom", "tty"):
        open(f"/dev/{name}", "w").close()
        mount(f"{host}/{name}", f"/dev/{name}", None, MS_BIND)
    check(libc.umount2(host.encode(), 2), "umount " + host)  # MNT_DETACH
    os.rmdir(host)
    for name, fstype, options in (("pts", "devpts", "newinstance,ptmxmode=0666,mode=620"),
                                  ("shm", "tmpfs", "mode=1777"), ("mqueue", "mqueue", None)):
        os.mkdir(f"/dev/{name}")
        mount(fstype, f"/dev/{name}", fstype, MS_NOSUID | MS_NOEXEC, options)
    os.symlink("pts/ptmx", "/dev/ptmx")
    for link, target in (("fd", "/proc/self/fd"), ("stdin", "/proc/self/fd/0"),
                         ("stdout", "/proc/self/fd/1"), ("stderr", "/proc/self/fd/2")):
        os.symlink(target, f"/dev/{link}")


def syscalls_of(groups):
    names = set()
    for group in groups:
        if not group.startswith("@"):
            names.add(group)
            continue
        out = subprocess.run(["systemd-analyze", "syscall-filter", "--no-pager", group],
                             check=True, capture_output=True, text=True).stdout
        for line in out.splitlines()[1:]:
            word = line.strip()
            if word.startswith("@"):
                names |= syscalls_of([word])
            elif word and not word.startswith("#"):
                names.add(word)
    return names


def seccomp_filter(settings):
    lib = ctypes.CDLL(ctypes.util.find_library("seccomp") or "libseccomp.so.2")
    lib.seccomp_init.restype = ctypes.c_void_p
    lib.seccomp_init.argtypes = [ctypes.c_uint32]
    lib.seccomp_syscall_resolve_name.argtypes = [ctypes.c_char_p]
    lib.seccomp_rule_add_array.argtypes = [ctypes.c_void_p, ctypes.c_uint32, ctypes.c_int,
                                           ctypes.c_uint, ctypes.POINTER(ArgCmp)]
    lib.seccomp_load.argtypes = [ctypes.c_void_p]
    ctx = lib.seccomp_init(SCMP_ACT_KILL_PROCESS)

    def rule(action, name, *cmps):
        number = lib.seccomp_syscall_resolve_name(name.encode())
        if number < 0:
            return  # not a call of this architecture
        array = (ArgCmp * max(1, len(cmps)))(*[ArgCmp(*c) for c in cmps])
        rc = lib.seccomp_rule_add_array(ctx, action, number, len(cmps), array)
        if rc != 0:
            sys.exit(f"sandbox_exec: seccomp rule for {name}: {os.strerror(-rc)}")

    groups = [g for v in settings.get("SystemCallFilter", []) for g in v.split()]
    if not groups or any(g.startswith("~") for g in groups):
        sys.exit("sandbox_exec: only an allow-list SystemCallFilter= is understood")
    allowed = syscalls_of(groups) | {"execve", "exit", "exit_group", "rt_sigreturn"}
    guarded = set()
    if settings.get("MemoryDenyWriteExecute") == ["yes"]:
        guarded |= {"mmap", "mprotect", "pkey_mprotect", "shmat"}
        both = PROT_WRITE | PROT_EXEC
        for value in (0, PROT_WRITE, PROT_EXEC):
            rule(SCMP_ACT_ALLOW, "mmap", (2, SCMP_CMP_MASKED_EQ, both, value))
        rule(scmp_act_errno(errno.EPERM), "mmap", (2, SCMP_CMP_MASKED_EQ, both, both))
        for name in ("mprotect", "pkey_mprotect"):
            rule(SCMP_ACT_ALLOW, name, (2, SCMP_CMP_MASKED_EQ, PROT_EXEC, 0))
            rule(scmp_act_errno(errno.EPERM), name, (2, SCMP_CMP_MASKED_EQ, PROT_EXEC, PROT_EXEC))
        rule(SCMP_ACT_ALLOW, "shmat", (2, SCMP_CMP_MASKED_EQ, SHM_EXEC, 0))
        rule(scmp_act_errno(errno.EPERM), "shmat", (2, SCMP_CMP_MASKED_EQ, SHM_EXEC, SHM_EXEC))
    families = [FAMILIES[f] for v in settings.get("RestrictAddressFamilies", []) for f in v.split()]
    if families:
        guarded.add("socket")
        for family in range(AF_MAX):
            action = SCMP_ACT_ALLOW if family in families else scmp_act_errno(errno.EAFNOSUPPORT)
            rule(action, "socket", (0, SCMP_CMP_EQ, family, 0))
        rule(scmp_act_errno(errno.EAFNOSUPPORT), "socket", (0, SCMP_CMP_GT, AF_MAX - 1, 0))
    for name in sorted(allowed - guarded):
        rule(SCMP_ACT_ALLOW, name)
    return lib, ctx


def main():
    args = sys.argv[1:]
    if "--" not in args or len(args) < 4:
        sys.exit(__doc__)
    split = args.index("--")
    unit, folder, account = args[0], args[1], args[2]
    options, command = args[3:split], args[split + 1:]
    writable = [os.path.realpath(folder)]
    while options:
        if options[0] != "--writable" or len(options) < 2:
            sys.exit(__doc__)
        writable.append(os.path.realpath(options[1]))
        options = options[2:]
    settings = unit_settings(unit)
    user = pwd.getpwnam(account)

    check(libc.unshare(CLONE_NEWNS), "unshare")
    mount(None, "/", None, MS_REC | MS_PRIVATE)
    left_out = []
    if settings.get("PrivateTmp") == ["yes"]:
        for tmp in ("/tmp", "/var/tmp"):
            mount("tmpfs", tmp, "tmpfs", MS_NOSUID | MS_NODEV, "mode=1777")
    if settings.get("PrivateDevices") == ["yes"]:
        if settings.get("PrivateTmp") != ["yes"]:
            sys.exit("sandbox_exec: PrivateDevices= is applied with PrivateTmp= alone")
        private_devices()
    if settings.get("ProtectProc") == ["invisible"]:
        mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, "hidepid=invisible")
    if settings.get("ProtectSystem") == ["strict"]:
        protect_system_strict(writable)
    if settings.get("ProtectHome") == ["yes"]:
        for home in ("/home", "/root", "/run/user"):
            if os.path.isdir(home):
                mount("tmpfs", home, "tmpfs", MS_NOSUID | MS_NODEV | MS_RDONLY, "mode=0755")
    for key in ("ProtectHostname", "RestrictNamespaces", "LockPersonality", "RestrictRealtime",
                "RestrictSUIDSGID", "ProtectClock"):
        if settings.get(key) == ["yes"]:
            left_out.append(key)
    if left_out:
        print("sandbox_exec: not applied: " + " ".join(left_out), file=sys.stderr)

    os.umask(int(settings.get("UMask", ["0022"])[-1], 8))
    if settings.get("CapabilityBoundingSet") == [""]:
        cap = 0
        while libc.prctl(PR_CAPBSET_DROP, cap, 0, 0, 0) == 0:
            cap += 1
    os.setgroups([])
    os.setgid(user.pw_gid)
    os.setuid(user.pw_uid)
    check(libc.prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0), "no new privileges")
    lib, ctx = seccomp_filter(settings)
    # Found before the filter, which may keep the search's calls out.
    program = command[0] if "/" in command[0] else subprocess.run(
        ["sh", "-c", 'command -v "$0"', command[0]], capture_output=True, text=True).stdout.strip()
    rc = lib.seccomp_load(ctx)
    if rc != 0:
        sys.exit(f"sandbox_exec: seccomp: {os.strerror(-rc)}")
    os.execv(program, command)


if __name__ == "__main__":
    main()
