#!/usr/bin/env python3
"""Runs the dispatcher generator on the real tables and on broken copies of the family table.

Usage: check_dispatch_generator.py <generate_dispatch.py> <rule_tables.txt> <builtin_families.txt>

The real tables must generate one case label per id and one declaration per listed body; every
broken copy must fail with exit status 1 and name its fault, and write nothing.
"""

import os
import re
import subprocess
import sys
import tempfile


def run(generator, rule_tables, families_text, folder):
    families = os.path.join(folder, "families.txt")
    with open(families, "w", encoding="utf-8") as f:
        f.write(families_text)
    bodies = os.path.join(folder, "BuiltinBodies.inc")
    dispatch = os.path.join(folder, "BuiltinDispatch.cpp")
    for path in (bodies, dispatch):
        if os.path.exists(path):
            os.unlink(path)
    result = subprocess.run(
        [sys.executable, generator, rule_tables, families, bodies, dispatch], capture_output=True, text=True
    )
    return result, bodies, dispatch


def check_real_tables(generator, rule_tables, text, folder):
    result, bodies, dispatch = run(generator, rule_tables, text, folder)
    if result.returncode != 0:
        return [f"real tables rejected: {result.stderr.strip()}"]
    faults = []
    with open(dispatch, encoding="utf-8") as f:
        code = f.read()
    labels = [int(n) for n in re.findall(r"^    case (\d+):", code, re.M)]
    if sorted(labels) != list(range(599)):
        faults.append(f"case labels are not each id 0..598 once ({len(labels)} labels)")
    kinds = re.findall(r'^    "([A-Za-z]*)", // (\d+)$', code, re.M)
    if [int(i) for _, i in kinds] != list(range(599)):
        faults.append("argument-kind table is not one row per id in id order")
    section = text.split("\n[bodies]\n")[1].split("\n[")[0]
    listed = [line for line in section.splitlines() if line.strip() and not line.startswith("#")]
    with open(bodies, encoding="utf-8") as f:
        declarations = [line for line in f if re.match(r"^[\w:<>]+ [\w$]+\(.*\); // \d+ ", line)]
    if len(declarations) != len(listed):
        faults.append(f"{len(declarations)} body declarations for {len(listed)} listed bodies")
    calls = re.findall(r"this->([\w$]+)\(", code)
    if len(calls) != len(listed):
        faults.append(f"{len(calls)} body calls for {len(listed)} listed bodies")
    pending = code.count("vm::throwPendingBuiltin(id)")
    if pending != 1:
        faults.append("pending rows do not share the one throwing case")
    return faults


def broken_copies(text):
    """(description, family text, expected words of the failure)."""
    yield "a builtin in no family", text.replace(" sqrt tan", " tan"), "in no family"
    yield "a builtin in two families", text.replace("Print values: print", "Print values: print sqrt"), "already in family"
    yield (
        "a row moved to another owner",
        text.replace("Print values: print", "Print occlusion: print"),
        "owner values has",
    )
    yield "an exemption dropped", text.replace("\nsize (F*)D\n", "\n"), "checked doubles"
    yield "a _$ row named as exempt", text.replace("\nsize (F*)D\n", "\nsize (F*)D\n_$item (F*D)D\n"), "_$ rows are exempt"
    yield "a body that is no row", text.replace("\nsqrt (D)D\n", "\nsqrt (I)I\n"), "is no builtin row"
    yield "a body listed twice", text.replace("\nsqrt (D)D\n", "\nsqrt (D)D\nsqrt (D)D\n"), "listed twice"
    yield "a third dispatcher row", text.replace("[dispatcher]\n", "[dispatcher]\nsel (s)s\n"), "dispatcher"
    yield "a dispatcher row with a body", text.replace("\nsqrt (D)D\n", "\nsqrt (D)D\nbool (Z)Z\n"), "done by the dispatcher"
    yield "a family of an unknown owner", text.replace("Print values:", "Print printing:"), "known owner"
    yield "a missing section", text.replace("[unchecked]", "[exempt]"), "section"


def main(argv):
    if len(argv) != 4:
        sys.stderr.write(__doc__)
        return 2
    generator, rule_tables, families = argv[1:]
    with open(families, encoding="utf-8") as f:
        text = f.read()
    faults = []
    with tempfile.TemporaryDirectory() as folder:
        faults += check_real_tables(generator, rule_tables, text, folder)
        for description, broken, words in broken_copies(text):
            if broken == text:
                faults.append(f"{description}: the edit did not apply to the family table")
                continue
            result, bodies, dispatch = run(generator, rule_tables, broken, folder)
            if result.returncode != 1:
                faults.append(f"{description}: exit status {result.returncode}, expected 1")
            elif words not in result.stderr:
                faults.append(f"{description}: failure text '{result.stderr.strip()}' lacks '{words}'")
            if os.path.exists(bodies) or os.path.exists(dispatch):
                faults.append(f"{description}: output written despite the failure")
    for fault in faults:
        print("FAIL:", fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
