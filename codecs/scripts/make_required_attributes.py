#!/usr/bin/env python3
"""Writes, as a C++ table, the attributes the COLLADA schemas require of each element: by its name
alone, what every declaration of that name requires (in either schema); and by its name and its
parent's where that is more, what every declaration of it as a child of an element of that name
requires. Usage: make_required_attributes.py <schema 1.4.1.xsd> <schema 1.5.xsd> <output.cpp>"""

import sys
import xml.etree.ElementTree as ET

XS = "{http://www.w3.org/2001/XMLSchema}"


def local(name):
    return name.split(":")[-1] if name else name


def required_by_declaration(path):
    """The required attribute sets of each element name's declarations, and of each (parent name,
    element name) pair's."""
    root = ET.parse(path).getroot()
    types = {t.get("name"): t for t in root.findall(XS + "complexType")}
    agroups = {g.get("name"): g for g in root.findall(XS + "attributeGroup")}
    groups = {g.get("name"): g for g in root.findall(XS + "group")}
    globals_ = {e.get("name"): e for e in root.findall(XS + "element")}

    def attribute_uses(node, seen=()):
        uses = {}
        def walk(part):
            for child in part:
                if child.tag == XS + "attribute":
                    uses[child.get("name") or local(child.get("ref"))] = child.get("use", "optional")
                elif child.tag == XS + "attributeGroup" and child.get("ref"):
                    walk(agroups[local(child.get("ref"))])
                elif child.tag in (XS + "complexContent", XS + "simpleContent"):
                    walk(child)
                elif child.tag in (XS + "extension", XS + "restriction"):
                    base = local(child.get("base"))
                    if base in types and base not in seen:
                        for name, use in attribute_uses(types[base], seen + (base,)).items():
                            uses.setdefault(name, use)
                    walk(child)
        walk(node)
        return uses

    def type_of(element):
        t = element.find(XS + "complexType")
        return t if t is not None else types.get(local(element.get("type")))

    def required(element):
        t = type_of(element)
        return frozenset(n for n, u in (attribute_uses(t) if t is not None else {}).items() if u == "required")

    def children(t, seen=()):
        """(name, declaration) of the child elements a complex type's content model declares;
        an element that may stand in for an abstract one is not among them."""
        out = []
        def walk(part):
            for c in part:
                if c.tag == XS + "element":
                    if c.get("ref"):
                        g = globals_.get(local(c.get("ref")))
                        if g is not None:
                            out.append((g.get("name"), g))
                    else:
                        out.append((c.get("name"), c))
                elif c.tag in (XS + "sequence", XS + "choice", XS + "all"):
                    walk(c)
                elif c.tag == XS + "group" and c.get("ref"):
                    key = "group:" + local(c.get("ref"))
                    if key not in seen:
                        out.extend(children(groups[local(c.get("ref"))], seen + (key,)))
                elif c.tag == XS + "complexContent":
                    walk(c)
                elif c.tag == XS + "extension":
                    base = local(c.get("base"))
                    if base in types and base not in seen:
                        out.extend(children(types[base], seen + (base,)))
                    walk(c)
                elif c.tag == XS + "restriction":
                    walk(c)
        walk(t)
        return out

    by_name = {}
    by_pair = {}
    for element in root.iter(XS + "element"):
        if element.get("ref"):
            continue
        by_name.setdefault(element.get("name"), []).append(required(element))
        t = type_of(element)
        if t is None:
            continue
        for name, declaration in children(t):
            by_pair.setdefault((element.get("name"), name), []).append(required(declaration))
    return by_name, by_pair


def main():
    schema14, schema15, output = sys.argv[1:4]
    names, pairs = {}, {}
    for path in (schema14, schema15):
        by_name, by_pair = required_by_declaration(path)
        for key, sets in by_name.items():
            names.setdefault(key, []).extend(sets)
        for key, sets in by_pair.items():
            pairs.setdefault(key, []).extend(sets)
    table = {}
    for name, sets in names.items():
        common = frozenset.intersection(*sets)
        if common:
            table[("", name)] = common
    for (parent, name), sets in pairs.items():
        common = frozenset.intersection(*sets)
        if common - table.get(("", name), frozenset()):
            table[(parent, name)] = common
    if not table:
        sys.exit("no required attributes found in the schemas")
    names_out, entries = [], []
    for key in sorted(table):
        entries.append((key[0], key[1], len(names_out), len(table[key])))
        names_out.extend(sorted(table[key]))
    lines = [
        "// Generated by codecs/scripts/make_required_attributes.py from the packaged COLLADA schemas.",
        '#include "collada/RequiredAttributes.h"',
        "",
        "#include <algorithm>",
        "#include <array>",
        "#include <utility>",
        "",
        "namespace collada {",
        "",
        "namespace {",
        "",
        "// parent empty: the element wherever it is.",
        "struct Entry {",
        "    std::string_view parent;",
        "    std::string_view element;",
        "    std::size_t first;",
        "    std::size_t count;",
        "};",
        "",
        "constexpr std::array<std::string_view, %d> NAMES{" % len(names_out),
    ]
    lines += ['    "%s",' % name for name in names_out]
    lines += ["};", "", "constexpr std::array<Entry, %d> ENTRIES{{" % len(entries)]
    lines += ['    {"%s", "%s", %d, %d},' % entry for entry in entries]
    lines += [
        "}};",
        "",
        "const Entry* find(std::string_view parent, std::string_view element) {",
        "    const auto key = std::make_pair(parent, element);",
        "    const auto at = std::lower_bound(ENTRIES.begin(), ENTRIES.end(), key, [](const Entry& entry, const auto& wanted) {",
        "        return std::make_pair(entry.parent, entry.element) < wanted;",
        "    });",
        "    return at != ENTRIES.end() && at->parent == parent && at->element == element ? &*at : nullptr;",
        "}",
        "",
        "} // namespace",
        "",
        "std::span<const std::string_view> requiredAttributes(std::string_view parent, std::string_view element) {",
        "    const Entry* entry = parent.empty() ? nullptr : find(parent, element);",
        "    if (entry == nullptr)",
        '        entry = find("", element);',
        "    if (entry == nullptr)",
        "        return {};",
        "    return std::span<const std::string_view>(NAMES.data() + entry->first, entry->count);",
        "}",
        "",
        "} // namespace collada",
        "",
    ]
    with open(output, "w", encoding="utf-8") as out:
        out.write("\n".join(lines))


if __name__ == "__main__":
    main()
