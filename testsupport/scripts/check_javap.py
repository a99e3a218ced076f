#!/usr/bin/env python3
"""Checks the shared rule fixtures with javap, an outside decoder of the class-file layout.

Usage: check_javap.py <mox_lbcasm> <fixture folder>

Every *.lbca file is assembled, decoded with `javap -v -p`, and each of its "# javap: TEXT" lines
must appear in javap's output. javap checks the encoding only (pool, members, attributes,
instructions, annotations), not what the runtime makes of it. Exits 77 (skipped) without javap.
"""

import os
import shutil
import subprocess
import sys
import tempfile

SKIPPED = 77


def expectations(path):
    found = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            stripped = line.strip()
            if stripped.startswith("# javap:"):
                found.append(stripped[len("# javap:") :].strip())
    return found


def main(argv):
    if len(argv) != 3:
        sys.stderr.write(__doc__)
        return 2
    assembler, folder = argv[1], argv[2]
    javap = shutil.which("javap")
    if javap is None:
        print("javap not found: skipped")
        return SKIPPED
    fixtures = sorted(f for f in os.listdir(folder) if f.endswith(".lbca"))
    if not fixtures:
        print(f"no fixtures in {folder}")
        return 1
    failures = 0
    with tempfile.TemporaryDirectory() as work:
        for name in fixtures:
            source = os.path.join(folder, name)
            wanted = expectations(source)
            if not wanted:
                print(f"{name}: no '# javap:' lines")
                failures += 1
                continue
            target = os.path.join(work, os.path.splitext(name)[0] + ".class")
            assembled = subprocess.run([assembler, source, target], capture_output=True, text=True)
            if assembled.returncode != 0:
                print(f"{name}: assembler failed: {assembled.stderr.strip()}")
                failures += 1
                continue
            decoded = subprocess.run([javap, "-v", "-p", target], capture_output=True, text=True)
            output = decoded.stdout
            if decoded.returncode != 0 or "Error" in decoded.stderr:
                print(f"{name}: javap failed ({decoded.returncode}): {decoded.stderr.strip()}")
                failures += 1
                continue
            missing = [text for text in wanted if text not in output]
            for text in missing:
                print(f"{name}: javap output lacks: {text}")
            failures += 1 if missing else 0
            print(f"{name}: {len(wanted) - len(missing)} of {len(wanted)} javap checks passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
