#!/usr/bin/env python3
"""Writes the C++ tables of builtin methods, array aliases and enum types from rule_tables.txt.

Usage: generate_rule_tables.py <rule_tables.txt> <output.cpp>

The tables are checked before anything is written; a failed check prints its reason, writes
nothing and exits with status 1, which fails the build. The parsing functions are kept apart from
the C++ writer so that further generated code can share the same source of names and descriptors.
"""

import os
import sys
import tempfile

BUILTIN_COUNT = 599
FIRST_INTERNAL_ID = 417
ALIAS_COUNT = 23
ENUM_TYPE_COUNT = 57
ENUM_VALUE_COUNT = 338

RX_PACKAGE = "Lcom/vorn/rx/"
ABBREVIATIONS = {
    "s": "Ljava/lang/String;",
    "F*": RX_PACKAGE + "FloatArray;",
    "B*": RX_PACKAGE + "BoolArray;",
    "S*": RX_PACKAGE + "StringArray;",
    "N": RX_PACKAGE + "SplitNode;",
}
ALIAS_REWRITES = [
    ("[D", RX_PACKAGE + "FloatArray;"),
    ("[Z", RX_PACKAGE + "BoolArray;"),
    ("[Ljava/lang/String;", RX_PACKAGE + "StringArray;"),
]


class TableError(Exception):
    pass


class Tables:
    def __init__(self):
        self.builtins = []  # (name, descriptor) in id order
        self.aliases = []  # (key, listed id) in file order
        self.enums = []  # (type name, [value names]) in file order
        self.enum_refs = []  # (line number, enum type) for every {Type} of a descriptor


def read_sections(path):
    sections = {}
    current = None
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            line = raw.rstrip("\n")
            if not line.strip() or line.startswith("#"):
                continue
            if line.startswith("[") and line.endswith("]") and " " not in line:
                current = line[1:-1]
                if current in sections:
                    raise TableError(f"line {number}: section [{current}] repeated")
                sections[current] = []
                continue
            if current is None:
                raise TableError(f"line {number}: text before the first section")
            sections[current].append((number, line))
    for name in ("builtins", "aliases", "enums"):
        if name not in sections:
            raise TableError(f"section [{name}] missing")
    return sections


def expand_descriptor(text, number, tables):
    """Expands the abbreviations of one descriptor and checks its method-descriptor syntax."""
    out = []
    i = 0
    while i < len(text):
        c = text[i]
        if c == "{":
            end = text.find("}", i)
            if end < 0:
                raise TableError(f"line {number}: unclosed {{ in {text}")
            enum = text[i + 1 : end]
            if not enum.isidentifier():
                raise TableError(f"line {number}: bad enum name {{{enum}}} in {text}")
            tables.enum_refs.append((number, enum))
            out.append(RX_PACKAGE + enum + ";")
            i = end + 1
        elif text.startswith(("F*", "B*", "S*"), i):
            out.append(ABBREVIATIONS[text[i : i + 2]])
            i += 2
        elif c in "sN":
            out.append(ABBREVIATIONS[c])
            i += 1
        elif c in "()DIVZ[":
            out.append(c)
            i += 1
        else:
            raise TableError(f"line {number}: unknown descriptor element '{c}' in {text}")
    descriptor = "".join(out)
    check_method_descriptor(descriptor, number)
    return descriptor


def skip_field_type(d, p, number, allow_void):
    while p < len(d) and d[p] == "[":
        p += 1
        allow_void = False
    if p >= len(d):
        raise TableError(f"line {number}: descriptor {d} ends inside a type")
    c = d[p]
    if c == "L":
        end = d.find(";", p)
        if end < 0:
            raise TableError(f"line {number}: descriptor {d} has an L type without ;")
        return end + 1
    if c in "DIZ" or (c == "V" and allow_void):
        return p + 1
    raise TableError(f"line {number}: descriptor {d} has no type at position {p}")


def check_method_descriptor(d, number):
    if not d.startswith("("):
        raise TableError(f"line {number}: descriptor {d} does not start with (")
    p = 1
    while p < len(d) and d[p] != ")":
        p = skip_field_type(d, p, number, False)
    if p >= len(d):
        raise TableError(f"line {number}: descriptor {d} has no )")
    if skip_field_type(d, p + 1, number, True) != len(d):
        raise TableError(f"line {number}: descriptor {d} has text after its result")


def parse_builtins(lines, tables):
    seen_names = set()
    for number, line in lines:
        head, sep, rest = line.partition(": ")
        first, _, name = head.partition(" ")
        if not sep or not first.isdigit() or not name or " " in name:
            raise TableError(f"line {number}: expected '<id> <name>: <descriptors>'")
        if int(first) != len(tables.builtins):
            raise TableError(
                f"line {number}: ids not consecutive: {name} starts at {first}, expected {len(tables.builtins)}"
            )
        if name in seen_names:
            raise TableError(f"line {number}: name {name} on two lines")
        seen_names.add(name)
        for text in rest.split(" | "):
            tables.builtins.append((name, expand_descriptor(text.strip(), number, tables)))


def parse_aliases(lines, tables):
    for number, line in lines:
        parts = line.split()
        if len(parts) != 2 or not parts[1].isdigit():
            raise TableError(f"line {number}: expected '<key> <id>'")
        tables.aliases.append((parts[0], int(parts[1])))


def parse_enums(lines, tables):
    for number, line in lines:
        name, sep, rest = line.partition(": ")
        if not sep or not name.isidentifier():
            raise TableError(f"line {number}: expected '<Type>: <value>, <value>, ...'")
        values = [v.strip() for v in rest.split(",")]
        if any(not v for v in values):
            raise TableError(f"line {number}: empty value name in {name}")
        tables.enums.append((name, values))


def check(tables):
    if len(tables.builtins) != BUILTIN_COUNT:
        raise TableError(f"{len(tables.builtins)} builtin rows, expected {BUILTIN_COUNT}")
    keys = {}
    for i, (name, desc) in enumerate(tables.builtins):
        key = name + desc
        if key in keys:
            raise TableError(f"builtin key {key} at ids {keys[key]} and {i}")
        keys[key] = i
        internal = name.startswith("_$")
        if internal != (i >= FIRST_INTERNAL_ID):
            raise TableError(f"id {i} ({name}): only ids {FIRST_INTERNAL_ID} and above are _$ names")
        if i > FIRST_INTERNAL_ID and name.encode() < tables.builtins[i - 1][0].encode():
            raise TableError(f"id {i} ({name}): _$ names not in byte order")

    if len(tables.aliases) != ALIAS_COUNT:
        raise TableError(f"{len(tables.aliases)} aliases, expected {ALIAS_COUNT}")
    all_keys = dict(keys)
    for key, listed in tables.aliases:
        converted = key
        for old, new in ALIAS_REWRITES:
            converted = converted.replace(old, new)
        if converted == key:
            raise TableError(f"alias {key} has no native-array descriptor")
        if keys.get(converted) != listed:
            raise TableError(f"alias {key} converts to {converted} (id {keys.get(converted)}), listed as {listed}")
        if key in all_keys:
            raise TableError(f"alias {key} repeated or equal to a table key")
        all_keys[key] = listed
    if len(all_keys) != BUILTIN_COUNT + ALIAS_COUNT:
        raise TableError(f"{len(all_keys)} lookup keys, expected {BUILTIN_COUNT + ALIAS_COUNT}")

    types = {}
    for name, values in tables.enums:
        if name in types:
            raise TableError(f"enum type {name} repeated")
        if len(set(values)) != len(values):
            raise TableError(f"enum type {name} repeats a value")
        types[name] = values
    if len(types) != ENUM_TYPE_COUNT:
        raise TableError(f"{len(types)} enum types, expected {ENUM_TYPE_COUNT}")
    value_count = sum(len(v) for v in types.values())
    if value_count != ENUM_VALUE_COUNT:
        raise TableError(f"{value_count} enum values, expected {ENUM_VALUE_COUNT}")
    for number, enum in tables.enum_refs:
        if enum not in types:
            raise TableError(f"line {number}: {{{enum}}} is not a listed enum type")


def load(path):
    sections = read_sections(path)
    tables = Tables()
    parse_builtins(sections["builtins"], tables)
    parse_aliases(sections["aliases"], tables)
    parse_enums(sections["enums"], tables)
    check(tables)
    return tables


def literal(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def write_cpp(tables, out):
    out.write("// Generated by generate_rule_tables.py from rule_tables.txt. Do not edit.\n")
    out.write('#include "rules/RuleTables.h"\n\n')
    out.write("const BuiltinMethodRow BuiltinMethodTable[BUILTIN_METHOD_COUNT] = {\n")
    for i, (name, desc) in enumerate(tables.builtins):
        out.write(f"    {{{literal(name)}, {literal(desc)}}}, // {i}\n")
    out.write("};\n\n")
    out.write("const char* const BuiltinArrayAliases[BUILTIN_ALIAS_COUNT] = {\n")
    for key, _ in tables.aliases:
        out.write(f"    {literal(key)},\n")
    out.write("};\n\n")
    out.write("static const char* const enumValueNames[] = {\n")
    for name, values in tables.enums:
        out.write("    " + ", ".join(literal(v) for v in values) + ", // " + name + "\n")
    out.write("};\n\n")
    out.write("const EnumTypeRow EnumTypeTable[ENUM_TYPE_COUNT] = {\n")
    first = 0
    for name, values in tables.enums:
        out.write(f"    {{{literal(name)}, enumValueNames + {first}, {len(values)}}},\n")
        first += len(values)
    out.write("};\n")


def main(argv):
    if len(argv) != 3:
        sys.stderr.write(__doc__)
        return 2
    source, target = argv[1], argv[2]
    try:
        tables = load(source)
    except (TableError, OSError) as e:
        sys.stderr.write(f"{source}: {e}\n")
        return 1
    folder = os.path.dirname(os.path.abspath(target))
    os.makedirs(folder, exist_ok=True)
    fd, temporary = tempfile.mkstemp(dir=folder, suffix=".tmp")
    try:
        with os.fdopen(fd, "w", encoding="utf-8") as out:
            write_cpp(tables, out)
        os.replace(temporary, target)
    except BaseException:
        os.unlink(temporary)
        raise
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
