#!/usr/bin/env python3
"""Writes the builtin dispatcher of the rule machine from rule_tables.txt and builtin_families.txt.

Usage: generate_dispatch.py <rule_tables.txt> <builtin_families.txt> <BuiltinBodies.inc> <BuiltinDispatch.cpp>

Names and descriptors come from rule_tables.txt, read with the parser of generate_rule_tables.py;
builtin_families.txt adds the family and owner of every builtin, the rows that have a body, the
rows the dispatcher does itself and the named rows exempt from the float check.

Outputs:
  BuiltinBodies.inc    the declaration of every written body, included inside class Processor;
  BuiltinDispatch.cpp  Processor::dispatchBuiltin (one case per id) and the table of argument kinds
                       that the dispatcher checks before its first pop.

Body names: the builtin name without a leading "_$", each "$" or "_" between two words dropped and
the next letter put in upper case (comp$index -> compIndex, _$dot_add -> dotAdd), except i ->
insert, bool -> toBool, _$float -> toFloat, str -> toStr, NIL -> nil, and the material getters,
which keep their builtin name (material$ambient$b). Bodies are overloaded by their C++ signature;
where two rows of one name would get the same signature (only the _$createSplitNode rows, whose
first arguments are different enum types), each such body gets the enum type's name appended
(createSplitNodeComp, createSplitNodeScale, ...). Any other collision fails the build.

Every check must pass before anything is written; a failed check prints its reason, writes nothing
and exits with status 1, which fails the build.
"""

import os
import re
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "rules"))
import generate_rule_tables as rule_tables  # noqa: E402

TableError = rule_tables.TableError

# Owners in the order of the table, with the number of rows each owns.
OWNER_COUNTS = [
    ("attributes", 16),
    ("shapequeries", 45),
    ("materials", 84),
    ("values", 263),
    ("shape", 98),
    ("split", 24),
    ("polygon", 56),
    ("occlusion", 13),
]
CHECKED_DOUBLES = 285
CHECKED_FLOAT_ARRAYS = 19
RESULT_COUNTS = {"V": 151, "D": 179, "Z": 51, "I": 1, "ref": 217}
ROWS_WITHOUT_ARGUMENTS = 162
DISPATCHER_ROWS = {("bool", "(Z)Z"), ("_$float", "(D)D")}
# Every "_$" row is exempt from the float check except these.
CHECKED_INTERNAL_NAMES = {"_$createSequenceFloatArray"}
NAME_EXCEPTIONS = {"i": "insert", "bool": "toBool", "_$float": "toFloat", "str": "toStr", "NIL": "nil"}
MATERIAL_GETTER_PREFIX = "material$"
MATERIAL_GETTER_IDS = range(151, 235)
# The one name whose rows may collide; the colliding bodies are told apart by their first argument.
COLLIDING_NAME = "_$createSplitNode"
PLAIN_ARRAY_NAME = "_$createArray"

RX = "Lcom/vorn/rx/"
STRING = "Ljava/lang/String;"
# Descriptor element -> (argument kind letter of the runtime check, C++ parameter type,
# C++ result type, reference class, pointee type for the typed pop).
REFERENCE_KINDS = {
    STRING: ("S", "const vm::StringRef&", "vm::StringRef", "String", "const std::wstring"),
    RX + "FloatArray;": ("F", "const vm::FloatArrayRef&", "vm::FloatArrayRef", "FloatArray", "const RX::FloatArray"),
    RX + "BoolArray;": ("B", "const vm::BoolArrayRef&", "vm::BoolArrayRef", "BoolArray", "const RX::BoolArray"),
    RX + "StringArray;": ("T", "const vm::StringArrayRef&", "vm::StringArrayRef", "StringArray", "const RX::StringArray"),
    RX + "SplitNode;": ("N", "const vm::SplitNodeRef&", "vm::SplitNodeRef", "SplitNode", "RX::SplitNode"),
}
PLAIN_KINDS = {
    "[Z": ("z", "std::uint8_t", "PlainBools"),
    "[I": ("i", "std::int32_t", "PlainInts"),
    "[D": ("d", "double", "PlainDoubles"),
    "[" + STRING: ("s", "vm::StringRef", "PlainStrings"),
    "[" + RX + "FloatArray;": ("f", "vm::FloatArrayRef", "PlainFloatArrays"),
    "[" + RX + "BoolArray;": ("b", "vm::BoolArrayRef", "PlainBoolArrays"),
    "[" + RX + "StringArray;": ("t", "vm::StringArrayRef", "PlainStringArrays"),
}
FLOAT_ARRAY = RX + "FloatArray;"


class Argument:
    def __init__(self, element, enums, where):
        self.element = element
        self.enum = None
        self.checked = False  # set for D and FloatArray arguments of checked rows
        if element == "D":
            self.letter, self.cpp = "D", "double"
        elif element == "Z":
            self.letter, self.cpp = "I", "bool"
        elif element == "I":
            self.letter, self.cpp = "I", "std::int32_t"
        elif element in REFERENCE_KINDS:
            self.letter, self.cpp = REFERENCE_KINDS[element][0], REFERENCE_KINDS[element][1]
        elif element in PLAIN_KINDS:
            letter, item, _ = PLAIN_KINDS[element]
            self.letter, self.cpp = letter, f"const vm::PlainArrayRef<{item}>&"
        elif element.startswith(RX) and element.endswith(";"):
            self.enum = element[len(RX) : -1]
            if self.enum not in enums:
                raise TableError(f"{where}: {element} is neither a value class nor a listed enum type")
            self.letter, self.cpp = "E", "std::int32_t"
        else:
            raise TableError(f"{where}: argument type {element} has no operand kind")

    @property
    def signature_type(self):
        return self.cpp


class Row:
    def __init__(self, index, name, descriptor, enums):
        self.id = index
        self.name = name
        self.descriptor = descriptor
        where = f"id {index} ({name}{descriptor})"
        elements, self.result = split_descriptor(descriptor)
        self.args = [Argument(e, enums, where) for e in elements]
        if self.result not in "VDZI" and self.result not in REFERENCE_KINDS:
            raise TableError(f"{where}: result type {self.result} has no operand kind")
        self.family = None
        self.owner = None
        self.kind = "pending"  # "body", "dispatcher" or "pending"
        self.named_unchecked = False
        self.body = None

    @property
    def key(self):
        return self.name + self.descriptor

    @property
    def result_kind(self):
        return self.result if self.result in "VDZI" else "ref"

    @property
    def result_cpp(self):
        return {"V": "void", "D": "double", "Z": "bool", "I": "std::int32_t"}.get(self.result) or REFERENCE_KINDS[
            self.result
        ][2]

    @property
    def float_checked(self):
        internal = self.name.startswith("_$") and self.name not in CHECKED_INTERNAL_NAMES
        return not internal and not self.named_unchecked


def split_descriptor(descriptor):
    elements = []
    p = 1
    while descriptor[p] != ")":
        q = rule_tables.skip_field_type(descriptor, p, 0, False)
        elements.append(descriptor[p:q])
        p = q
    return elements, descriptor[p + 1 :]


def body_name(name):
    if name in NAME_EXCEPTIONS:
        return NAME_EXCEPTIONS[name]
    if name.startswith(MATERIAL_GETTER_PREFIX):
        return name
    text = name[2:] if name.startswith("_$") else name
    return re.sub(r"(?<=[A-Za-z0-9])[$_]([A-Za-z])", lambda m: m.group(1).upper(), text)


def check_naming_rule():
    examples = {"comp$index": "compIndex", "_$dot_add": "dotAdd", "initialShape$origin$ox": "initialShapeOriginOx"}
    for name, expected in examples.items():
        if body_name(name) != expected:
            raise TableError(f"naming rule gives {body_name(name)} for {name}, expected {expected}")


def read_family_sections(path):
    sections = {"families": [], "bodies": [], "dispatcher": [], "unchecked": []}
    current = None
    seen = set()
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            line = raw.rstrip("\n")
            if not line.strip() or line.startswith("#"):
                continue
            if line.startswith("[") and line.endswith("]"):
                current = line[1:-1]
                if current not in sections or current in seen:
                    raise TableError(f"line {number}: unknown or repeated section [{current}]")
                seen.add(current)
                continue
            if current is None:
                raise TableError(f"line {number}: text before the first section")
            sections[current].append((number, line))
    missing = set(sections) - seen
    if missing:
        raise TableError("section(s) missing: " + ", ".join(sorted(missing)))
    return sections


def row_list(lines, rows_by_key, section, tables):
    found = []
    for number, line in lines:
        name, _, short = line.partition(" ")
        if not name or not short or " " in short:
            raise TableError(f"[{section}] line {number}: expected '<name> <descriptor>'")
        key = name + rule_tables.expand_descriptor(short, number, tables)
        if key not in rows_by_key:
            raise TableError(f"[{section}] line {number}: {key} is no builtin row")
        row = rows_by_key[key]
        if row in found:
            raise TableError(f"[{section}] line {number}: {key} listed twice")
        found.append(row)
    return found


def load(rule_tables_path, families_path):
    tables = rule_tables.load(rule_tables_path)
    enums = {name for name, _ in tables.enums}
    rows = [Row(i, name, desc, enums) for i, (name, desc) in enumerate(tables.builtins)]
    rows_by_key = {row.key: row for row in rows}
    rows_by_name = {}
    for row in rows:
        rows_by_name.setdefault(row.name, []).append(row)

    sections = read_family_sections(families_path)
    families = []  # (family, owner, [rows])
    owners = [owner for owner, _ in OWNER_COUNTS]
    for number, line in sections["families"]:
        head, sep, rest = line.partition(": ")
        family, _, owner = head.partition(" ")
        if not sep or not family.isidentifier() or owner not in owners:
            raise TableError(f"[families] line {number}: expected '<Family> <owner>: <names>' with a known owner")
        if any(f == family for f, _, _ in families):
            raise TableError(f"[families] line {number}: family {family} repeated")
        members = []
        for word in rest.split():
            if word.endswith("*"):
                names = [n for n in rows_by_name if n.startswith(word[:-1])]
                if not names:
                    raise TableError(f"[families] line {number}: {word} matches no builtin")
            elif word in rows_by_name:
                names = [word]
            else:
                raise TableError(f"[families] line {number}: {word} is no builtin name")
            for n in names:
                for row in rows_by_name[n]:
                    if row.family is not None:
                        raise TableError(f"[families] line {number}: {n} is already in family {row.family}")
                    row.family, row.owner = family, owner
                    members.append(row)
        families.append((family, owner, members))
    for row in rows:
        if row.family is None:
            raise TableError(f"id {row.id} ({row.name}) is in no family")
    for owner, expected in OWNER_COUNTS:
        count = sum(1 for row in rows if row.owner == owner)
        if count != expected:
            raise TableError(f"owner {owner} has {count} rows, expected {expected}")

    for row in row_list(sections["unchecked"], rows_by_key, "unchecked", tables):
        if row.name.startswith("_$"):
            raise TableError(f"[unchecked] {row.key}: _$ rows are exempt by their name")
        row.named_unchecked = True
    for row in row_list(sections["dispatcher"], rows_by_key, "dispatcher", tables):
        row.kind = "dispatcher"
    for row in row_list(sections["bodies"], rows_by_key, "bodies", tables):
        if row.kind == "dispatcher":
            raise TableError(f"[bodies] {row.key} is done by the dispatcher")
        row.kind = "body"

    check_naming_rule()
    assign_body_names(rows, rows_by_name)
    check(rows)
    return rows, families


def assign_body_names(rows, rows_by_name):
    exceptions = set()
    owners_of_body = {}
    for name, named_rows in rows_by_name.items():
        body = body_name(name)
        if name in NAME_EXCEPTIONS:
            exceptions.add(name)
        elif name.startswith(MATERIAL_GETTER_PREFIX):
            exceptions.add(MATERIAL_GETTER_PREFIX)
            if any(r.id not in MATERIAL_GETTER_IDS or r.owner != "materials" for r in named_rows):
                raise TableError(f"{name} is named like a material getter but is not one")
        if not re.fullmatch(r"[A-Za-z][A-Za-z0-9]*", body) and not name.startswith(MATERIAL_GETTER_PREFIX):
            raise TableError(f"body name {body} of {name} is not a plain identifier")
        if body in owners_of_body:
            raise TableError(f"body name {body} given to both {owners_of_body[body]} and {name}")
        owners_of_body[body] = name
        signatures = {}
        for row in named_rows:
            signature = tuple(a.signature_type for a in row.args)
            signatures.setdefault(signature, []).append(row)
        for signature, same in signatures.items():
            if len(same) == 1:
                same[0].body = body
                continue
            if name != COLLIDING_NAME:
                ids = ", ".join(str(r.id) for r in same)
                raise TableError(f"rows {ids} of {name} would have one body signature {signature}")
            for row in same:
                row.body = body + row.args[0].enum
    if exceptions != set(NAME_EXCEPTIONS) | {MATERIAL_GETTER_PREFIX}:
        raise TableError(f"naming exceptions found: {sorted(exceptions)}, expected six")
    material_rows = [r for r in rows if r.name.startswith(MATERIAL_GETTER_PREFIX)]
    if [r.id for r in material_rows] != list(MATERIAL_GETTER_IDS):
        raise TableError("the material getters are not exactly the rows 151 to 234")
    # After the renaming, no two rows of one body may share a signature.
    seen = {}
    for row in rows:
        signature = (row.body, tuple(a.signature_type for a in row.args))
        if signature in seen:
            raise TableError(f"ids {seen[signature]} and {row.id} share the body {row.body}{signature[1]}")
        seen[signature] = row.id


def check(rows):
    checked_doubles = checked_arrays = without_arguments = 0
    results = {}
    for row in rows:
        if not row.args:
            without_arguments += 1
        if len(row.args) > 255:
            raise TableError(f"id {row.id} ({row.name}): more arguments than the count table's byte holds")
        results[row.result_kind] = results.get(row.result_kind, 0) + 1
        for a in row.args:
            if a.element in PLAIN_KINDS and row.name != PLAIN_ARRAY_NAME:
                raise TableError(f"id {row.id} ({row.name}): plain array arguments belong to {PLAIN_ARRAY_NAME} only")
            if row.float_checked and a.element in ("D", FLOAT_ARRAY):
                a.checked = True
                if a.element == "D":
                    checked_doubles += 1
                else:
                    checked_arrays += 1
    if checked_doubles != CHECKED_DOUBLES or checked_arrays != CHECKED_FLOAT_ARRAYS:
        raise TableError(
            f"{checked_doubles} checked doubles and {checked_arrays} checked FloatArrays, "
            f"expected {CHECKED_DOUBLES} and {CHECKED_FLOAT_ARRAYS}"
        )
    if results != RESULT_COUNTS:
        raise TableError(f"result kinds {results}, expected {RESULT_COUNTS}")
    if without_arguments != ROWS_WITHOUT_ARGUMENTS:
        raise TableError(f"{without_arguments} rows without arguments, expected {ROWS_WITHOUT_ARGUMENTS}")

    dispatcher = {(r.name, short_descriptor(r)) for r in rows if r.kind == "dispatcher"}
    if dispatcher != DISPATCHER_ROWS:
        raise TableError(f"dispatcher rows {sorted(dispatcher)}, expected {sorted(DISPATCHER_ROWS)}")
    for row in rows:
        if row.kind == "dispatcher":
            if len(row.args) != 1 or row.args[0].element != row.result or row.args[0].checked:
                raise TableError(f"{row.key}: a dispatcher row passes its one unchecked argument through")
            if row.owner != "values":
                raise TableError(f"{row.key}: the rows without a body are value builtins")


def short_descriptor(row):
    """The descriptor in rule_tables.txt's abbreviations."""
    text = row.descriptor.replace(STRING, "s")
    for cls, short in (("FloatArray", "F*"), ("BoolArray", "B*"), ("StringArray", "S*"), ("SplitNode", "N")):
        text = text.replace(RX + cls + ";", short)
    return re.sub(r"Lcom/vorn/rx/(\w+);", r"{\1}", text)


def pop_expression(row, position, arg):
    if arg.element == "D":
        return f"popDoubleArg(stack, {position})" if arg.checked else "stack.popDouble()"
    if arg.element == "Z":
        return "stack.popInt() != 0"
    if arg.element == "I":
        return "stack.popInt()"
    if arg.enum is not None:
        return "vm::popEnumValue(stack)"
    if arg.element == FLOAT_ARRAY and arg.checked:
        return f"popFloatArrayArg(stack, {position})"
    if arg.element in REFERENCE_KINDS:
        return f"vm::popTyped<{REFERENCE_KINDS[arg.element][4]}>(stack)"
    return f"vm::popTyped<vm::PlainArray<{PLAIN_KINDS[arg.element][1]}>>(stack)"


def local_type(arg):
    if arg.element in REFERENCE_KINDS or arg.element in PLAIN_KINDS:
        return arg.cpp[: -1]
    return "const " + arg.cpp


def push_statement(row, value):
    if row.result == "V":
        return f"{value};"
    if row.result == "D":
        return f"stack.pushDouble({value});"
    if row.result == "Z":
        return f"stack.pushInt({value} ? 1 : 0);"
    if row.result == "I":
        return f"stack.pushInt({value});"
    return f"vm::pushTyped(stack, {value}, vm::RefClass::{REFERENCE_KINDS[row.result][3]});"


def literal(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def write_bodies(rows, families, out):
    out.write("// Generated by generate_dispatch.py from rule_tables.txt and builtin_families.txt. Do not edit.\n")
    out.write("// Included inside class Processor: every builtin body that is written, by family.\n")
    for family, owner, members in families:
        written = [r for r in members if r.kind == "body"]
        if not written:
            continue
        out.write(f"\n// {family} (builtins/{family}.cpp, {owner})\n")
        for row in sorted(written, key=lambda r: r.id):
            params = ", ".join(a.cpp for a in row.args)
            out.write(f"{row.result_cpp} {row.body}({params}); // {row.id} {row.name}{short_descriptor(row)}\n")
    out.write("\n// The dispatcher's check of a row's operands before its first pop (vm/BuiltinArguments.cpp):\n")
    out.write("// a count or tag the bytecode got wrong is malformed bytecode, a wrong or null reference\n")
    out.write("// fails through failBuiltinArgument.\n")
    out.write("void checkBuiltinArguments(const OperandStack& stack, std::int32_t id) const;\n")
    out.write("[[noreturn]] void failMalformedBuiltinCall(const std::string& reason) const;\n")


# Argument kind letter -> (operand tag, reference class or None, null allowed), as
# vm/BuiltinArguments.cpp reads the letters.
LETTER_OPERANDS = {
    "I": ("TAG_INT", None, False),
    "D": ("TAG_DOUBLE", None, False),
    "S": ("TAG_REF", "String", False),
    "F": ("TAG_REF", "FloatArray", False),
    "B": ("TAG_REF", "BoolArray", False),
    "T": ("TAG_REF", "StringArray", False),
    "N": ("TAG_REF", "SplitNode", False),
    "E": ("TAG_REF", "Enum", False),
    "z": ("TAG_REF", "PlainBools", True),
    "i": ("TAG_REF", "PlainInts", True),
    "d": ("TAG_REF", "PlainDoubles", True),
    "s": ("TAG_REF", "PlainStrings", True),
    "f": ("TAG_REF", "PlainFloatArrays", True),
    "b": ("TAG_REF", "PlainBoolArrays", True),
    "t": ("TAG_REF", "PlainStringArrays", True),
}


def operands_misfit(row):
    """The condition under which a row's operands differ from its descriptor: the count first,
    then every tag, and the reference classes only once the tags have shown where they are."""
    n = len(row.args)
    terms = [f"stack.height() < base + {n}"]
    for k, arg in enumerate(row.args):
        tag = LETTER_OPERANDS[arg.letter][0]
        terms.append(f"stack.tags.end()[{k - n}] != OperandStack::{tag}")
    refs = [LETTER_OPERANDS[a.letter] for a in row.args if LETTER_OPERANDS[a.letter][1] is not None]
    for j, (_, cls, null_allowed) in enumerate(refs):
        ref = f"stack.refs.end()[{j - len(refs)}].cls"
        if null_allowed:
            terms.append(f"({ref} != vm::RefClass::{cls} && {ref} != vm::RefClass::Null)")
        else:
            terms.append(f"{ref} != vm::RefClass::{cls}")
    return " ||\n            ".join(terms)


def write_dispatch(rows, out):
    out.write("// Generated by generate_dispatch.py from rule_tables.txt and builtin_families.txt. Do not edit.\n")
    out.write('#include "vm/BuiltinOperands.h"\n#include "vm/Processor.h"\n\n#include <cstdint>\n\n')
    out.write("// Operand kind of every argument, in descriptor order: I int, D double, S string, F FloatArray,\n")
    out.write("// B BoolArray, T StringArray, N SplitNode, E enum value; lower case the plain arrays\n")
    out.write("// z [Z, i [I, d [D, s [String, f [FloatArray, b [BoolArray, t [StringArray (null allowed).\n")
    out.write("const char* const vm::BuiltinArgumentKinds[BUILTIN_METHOD_COUNT] = {\n")
    for row in rows:
        kinds = "".join(a.letter for a in row.args)
        out.write(f"    {literal(kinds)}, // {row.id}\n")
    out.write("};\n\n")
    out.write("// The length of each row's kinds, so that the check per call need not count them.\n")
    out.write("const std::uint8_t vm::BuiltinArgumentCounts[BUILTIN_METHOD_COUNT] = {\n")
    for start in range(0, len(rows), 16):
        out.write("    " + ", ".join(str(len(r.args)) for r in rows[start:start + 16]) + ",\n")
    out.write("};\n\n")

    out.write("void Processor::dispatchBuiltin(OperandStack& stack, std::int32_t id) {\n")
    out.write("    // Ids come from the linker; anything else is ignored and never stored.\n")
    out.write("    if (id < 0 || id >= BUILTIN_METHOD_COUNT)\n        return;\n")
    out.write("    builtinOperation = id;\n")
    out.write("    // Each row compares its operands with its own descriptor in line; a misfit takes the\n")
    out.write("    // table-driven check, which names the first wrong operand.\n")
    out.write("    const std::size_t base = frameStack.empty() ? 0 : static_cast<std::size_t>(frameStack.back()->base);\n")
    out.write("    switch (id) {\n")
    pending = []
    for row in rows:
        if row.kind == "pending":
            pending.append(row)
            continue
        out.write(f"    case {row.id}: {{ // {row.name}{short_descriptor(row)}\n")
        if row.args:
            out.write(f"        if ({operands_misfit(row)})\n            checkBuiltinArguments(stack, id);\n")
        for position in range(len(row.args), 0, -1):
            arg = row.args[position - 1]
            out.write(f"        {local_type(arg)} a{position} = {pop_expression(row, position, arg)};\n")
        names = ", ".join(f"a{p}" for p in range(1, len(row.args) + 1))
        value = names if row.kind == "dispatcher" else f"this->{row.body}({names})"
        out.write(f"        {push_statement(row, value)}\n")
        out.write("        return;\n    }\n")
    out.write("    // Rows whose body is not written yet.\n")
    for row in pending:
        out.write(f"    case {row.id}: // {row.name}{short_descriptor(row)}\n")
    out.write("        checkBuiltinArguments(stack, id);\n")
    out.write("        vm::throwPendingBuiltin(id);\n")
    out.write("    default:\n        checkBuiltinArguments(stack, id);\n        return;\n    }\n}\n")


def write_atomically(target, writer):
    folder = os.path.dirname(os.path.abspath(target))
    os.makedirs(folder, exist_ok=True)
    fd, temporary = tempfile.mkstemp(dir=folder, suffix=".tmp")
    try:
        with os.fdopen(fd, "w", encoding="utf-8") as out:
            writer(out)
        os.replace(temporary, target)
    except BaseException:
        os.unlink(temporary)
        raise


def main(argv):
    if len(argv) != 5:
        sys.stderr.write(__doc__)
        return 2
    try:
        rows, families = load(argv[1], argv[2])
    except (TableError, OSError) as e:
        sys.stderr.write(f"{argv[2]}: {e}\n")
        return 1
    write_atomically(argv[3], lambda out: write_bodies(rows, families, out))
    write_atomically(argv[4], lambda out: write_dispatch(rows, out))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
