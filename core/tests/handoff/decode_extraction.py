#!/usr/bin/python3
"""Stand-alone reader of a shape-tree extraction dump: checks every structural invariant of the
arrays and prints one line per shape (number, parent, id, symbol, box) for the test to compare.

Dump format: one line per array, "<name> <count> <values...>"; characters as code points."""
import math
import sys


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def main(path):
    arrays = {}
    with open(path) as f:
        for line in f:
            parts = line.split()
            name, count, values = parts[0], int(parts[1]), parts[2:]
            if len(values) != count:
                fail("%s: %d values, header says %d" % (name, len(values), count))
            arrays[name] = values
    cat = [int(v) for v in arrays["attributeCatalogue"]]
    offsets = [int(v) for v in arrays["shapeRecordOffsets"]]
    records = [int(v) for v in arrays["shapeRecords"]]
    pairs = [int(v) for v in arrays["valuePairs"]]
    sae = [int(v) for v in arrays["stringArrayElements"]]
    numbers = [float(v) for v in arrays["numbers"]]
    chars = "".join(chr(int(v)) for v in arrays["characters"])
    bools = [int(v) for v in arrays["boolArrayElements"]]

    def text(length, offset):
        if length < 0 or offset < 0 or offset + length > len(chars):
            fail("string (%d, %d) outside characters" % (length, offset))
        return chars[offset:offset + length]

    if numbers[:2] != [0.0, 1.0]:
        fail("numbers must begin with 0.0, 1.0")
    for v in bools:
        if v not in (0, 1):
            fail("bool element %d" % v)

    d = cat[0]
    if len(cat) != 5 * d + 1:
        fail("catalogue size %d for D = %d" % (len(cat), d))
    entries = []
    group_sizes = [0] * 6
    for i in range(d):
        length, offset, typ, group, slot = cat[1 + 5 * i:6 + 5 * i]
        if not 0 <= group <= 5 or not -1 <= typ <= 5:
            fail("entry %d: group %d type %d" % (i, group, typ))
        if slot != 2 * group_sizes[group]:
            fail("entry %d: slot %d, expected %d" % (i, slot, 2 * group_sizes[group]))
        if entries and group < entries[-1][2]:
            fail("groups out of order at entry %d" % i)
        group_sizes[group] += 1
        entries.append((text(length, offset), typ, group, slot))
    if group_sizes[0] != 2 or group_sizes[1] != 8 or group_sizes[2] != 83 or group_sizes[3] != 23 \
            or group_sizes[5] != 6 or d != 122 + group_sizes[4]:
        fail("group sizes %s" % group_sizes)

    n = len(offsets)
    if len(records) != 10 * n - 1:
        fail("%d record entries for %d shapes" % (len(records), n))

    def check_value(typ, count, where):
        if typ == 1:
            if count != 1 or not 0 <= where < len(numbers):
                fail("float pair (%d, %d)" % (count, where))
        elif typ == 2:
            if count != 1 or where not in (0, 1):
                fail("bool pair (%d, %d)" % (count, where))
        elif typ == 0:
            text(count, where)
        elif typ == 4:
            if where + count > len(numbers):
                fail("float array (%d, %d)" % (count, where))
        elif typ == 5:
            if where + count > len(bools):
                fail("bool array (%d, %d)" % (count, where))
        elif typ == 3:
            if where + 2 * count > len(sae):
                fail("string array (%d, %d)" % (count, where))
            for k in range(count):
                text(sae[where + 2 * k], sae[where + 2 * k + 1])
        elif typ == -1:
            if (count, where) != (1, -1):
                fail("reserved pair (%d, %d)" % (count, where))

    seen_post = []
    lines = []
    for number in range(n):
        at = offsets[number]
        if not 0 <= at <= len(records) - 9:
            fail("record offset %d" % at)
        parent, ident, c = records[at:at + 3]
        blocks = records[at + 3:at + 9]
        children = records[at + 9:at + 9 + c]
        if number == 0 and parent != -1:
            fail("root parent %d" % parent)
        for child in children:
            if not 0 < child < n or offsets[child] >= at:
                fail("child %d of %d not written before its parent" % (child, number))
            if records[offsets[child]] != number:
                fail("child %d names parent %d" % (child, records[offsets[child]]))
        for (name, typ, group, slot) in entries:
            base = blocks[group] + slot
            if base + 1 >= len(pairs):
                fail("pair of %s outside valuePairs" % name)
            if group == 0 and name == "_internal_mBBox":
                if pairs[base] != 6 or pairs[base + 1] + 6 > len(numbers):
                    fail("box pair")
                continue
            check_value(typ, pairs[base], pairs[base + 1])
        sym = blocks[0]
        symbol = text(pairs[sym], pairs[sym + 1])
        box = numbers[pairs[sym + 3]:pairs[sym + 3] + 6]
        seen_post.append(at)
        lines.append("%d %d %d %s %s" % (number, parent, ident, symbol,
                                         ",".join("%.6g" % v for v in box)))
    if offsets[0] != max(offsets):
        fail("root record is not last")
    names = [e[0] for e in entries]
    if len(set(names)) != len(names):
        fail("duplicate catalogue names")
    # Interned texts: no catalogue name is stored twice in characters.
    for name in set(names):
        if chars.count(name) > 1 and not any(name in other and name != other for other in names):
            fail("name %s stored twice" % name)
    # Single float values are interned: the float pairs of all blocks never point to two equal
    # non-NaN numbers.
    single = {}
    for number in range(n):
        at = offsets[number]
        blocks = records[at + 3:at + 9]
        for (name, typ, group, slot) in entries:
            if typ == 1 and name != "_internal_mBBox":
                index = pairs[blocks[group] + slot + 1]
                value = numbers[index]
                if not math.isnan(value):
                    if single.setdefault(value, index) != index:
                        fail("float %r stored at %d and %d" % (value, single[value], index))
    print("OK %d" % n)
    for line in lines:
        print(line)


if __name__ == "__main__":
    main(sys.argv[1])
