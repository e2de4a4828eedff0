#!/usr/bin/env python3
"""Where a build folder's time went, as the developer's table of the test
command has it:

    scripts/where_time_goes.py BUILD_DIR

The build from Ninja's log (.ninja_log): the seconds of every compile and
link, summed by the top folder of what they made, beside the wall time
from the first step to the last. The tests from CTest's record of its last
run (Testing/Temporary/LastTest.log, each test's time as it ran beside the
others), summed by label. Both are sums over steps that ran side by side:
they say where the time goes, the stage times of scripts/test.sh say how
long a run took.
"""

import collections
import json
import re
import subprocess
import sys
from pathlib import Path


def build_table(build):
    """{top folder: seconds}, wall seconds, or None without a log."""
    log = build / ".ninja_log"
    if not log.is_file():
        return None, None
    # A step built twice counts once, as its last build: the log keeps
    # every build of an output, the newest last.
    steps = {}
    for line in log.read_text().splitlines()[1:]:
        parts = line.split("\t")
        if len(parts) >= 4:
            steps[parts[3]] = (int(parts[0]), int(parts[1]))
    if not steps:
        return None, None
    by_folder = collections.Counter()
    for output, (start, end) in steps.items():
        path = Path(output)
        if path.is_absolute():
            try:
                path = path.relative_to(build.resolve())
            except ValueError:
                path = Path("(outside the folder)")
        top = path.parts[0]
        if top == "test-bin":
            top = "test links"
        elif top in ("bin", "fuzz-bin"):
            top = "program links"
        by_folder[top] += (end - start) / 1000
    wall = (max(e for _, e in steps.values()) - min(s for s, _ in steps.values())) / 1000
    return by_folder, wall


def test_table(build):
    """{label set: (tests, seconds)} of CTest's last run, or None."""
    log = build / "Testing" / "Temporary" / "LastTest.log"
    if not log.is_file():
        return None
    times = {}
    name = None
    for line in log.read_text(errors="replace").splitlines():
        m = re.match(r'^\d+/\d+ Test: (.+)$', line)
        if m:
            name = m.group(1)
        m = re.match(r'^Test time = +([\d.]+) sec', line)
        if m and name:
            times[name] = float(m.group(1))
    listing = subprocess.run(["ctest", "--test-dir", str(build), "--show-only=json-v1"],
                             capture_output=True, text=True, check=True)
    labels = {}
    for test in json.loads(listing.stdout)["tests"]:
        for prop in test.get("properties", []):
            if prop["name"] == "LABELS":
                labels[test["name"]] = ",".join(sorted(prop["value"]))
    table = collections.defaultdict(lambda: [0, 0.0])
    for test, seconds in times.items():
        row = table[labels.get(test, "(none)")]
        row[0] += 1
        row[1] += seconds
    return table


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    build = Path(sys.argv[1])
    by_folder, wall = build_table(build)
    if by_folder is not None:
        print(f"build of {build}: {wall:.0f} s from the first step to the last; "
              f"steps summed by folder:")
        for folder, seconds in by_folder.most_common():
            print(f"  {folder:24} {seconds:8.0f} s")
    tests = test_table(build)
    if tests is not None:
        print(f"tests of {build}, summed by label:")
        for label, (count, seconds) in sorted(tests.items(), key=lambda kv: -kv[1][1]):
            print(f"  {label:24} {count:5d} tests {seconds:8.0f} s")


if __name__ == "__main__":
    main()
