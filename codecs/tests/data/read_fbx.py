#!/usr/bin/env python3
"""An independent reader of FBX 7.4 files, binary or ASCII, with nothing but struct and zlib.

Binary: the header's version must be 7400, every record's end offset must hold exactly its
properties and children, every property must fit its declared bytes, and compressed arrays must
inflate to their element counts. ASCII: braces must balance and every "*N { a: ... }" array must
hold N values. Prints "version <v> records <n> arrays <k> compressed <c>" and exits 0, or prints
the fault and exits 1.
"""
import re
import struct
import sys
import zlib

ELEMENT = {'f': 4, 'd': 8, 'l': 8, 'i': 4, 'b': 1}
SCALAR = {'Y': 2, 'C': 1, 'I': 4, 'F': 4, 'D': 8, 'L': 8}


class Fault(Exception):
    pass


def read_binary(data):
    if len(data) < 27 or data[:21] != b'Kaydara FBX Binary  \x00':
        raise Fault('no binary magic')
    version = struct.unpack_from('<I', data, 23)[0]
    if version != 7400:
        raise Fault('version %d' % version)
    stats = {'records': 0, 'arrays': 0, 'compressed': 0}

    def properties(pos, end, count):
        for _ in range(count):
            if pos >= end:
                raise Fault('property past its record at %d' % pos)
            kind = chr(data[pos])
            pos += 1
            if kind in SCALAR:
                pos += SCALAR[kind]
            elif kind in 'SR':
                (length,) = struct.unpack_from('<I', data, pos)
                pos += 4 + length
            elif kind in ELEMENT:
                count_, encoding, length = struct.unpack_from('<III', data, pos)
                pos += 12
                raw = data[pos:pos + length]
                if len(raw) != length:
                    raise Fault('array data past the file at %d' % pos)
                stats['arrays'] += 1
                if encoding == 1:
                    raw = zlib.decompress(raw)
                    stats['compressed'] += 1
                elif encoding != 0:
                    raise Fault('array encoding %d' % encoding)
                if len(raw) != count_ * ELEMENT[kind]:
                    raise Fault('array of %d %s in %d bytes' % (count_, kind, len(raw)))
                pos += length
            else:
                raise Fault('property type %r at %d' % (kind, pos - 1))
            if pos > end:
                raise Fault('property past its record at %d' % pos)
        return pos

    def record(pos, limit):
        end, count, length, name_length = struct.unpack_from('<IIIB', data, pos)
        if end == 0 and count == 0 and length == 0 and name_length == 0:
            return pos + 13, False
        if end > limit or end <= pos:
            raise Fault('end offset %d of the record at %d' % (end, pos))
        stats['records'] += 1
        start = pos + 13 + name_length
        after = properties(start, start + length, count)
        if after != start + length:
            raise Fault('properties of the record at %d fill %d of %d bytes' % (pos, after - start, length))
        pos = after
        while pos < end:
            pos, more = record(pos, end)
            if not more:
                break
        if pos != end:
            raise Fault('children of the record at %d end at %d, not %d' % (pos, pos, end))
        return pos, True

    pos = 27
    while pos + 13 <= len(data):
        pos, more = record(pos, len(data))
        if not more:
            break
    else:
        raise Fault('no null record ends the top level')
    footer = data[pos:]
    if len(footer) < 160 or footer[-16:] != bytes.fromhex('f85a8c6adef5d97eece90ce3758f290b'):
        raise Fault('no standard footer')
    return version, stats


def read_ascii(text):
    if not text.startswith('; FBX 7.4.0 project file'):
        raise Fault('no 7.4 ASCII header')
    depth = 0
    in_string = False
    for c in text:
        if c == '"':
            in_string = not in_string
        elif not in_string and c == '{':
            depth += 1
        elif not in_string and c == '}':
            depth -= 1
            if depth < 0:
                raise Fault('unbalanced braces')
    if depth != 0 or in_string:
        raise Fault('unbalanced braces or strings')
    stats = {'records': 0, 'arrays': 0, 'compressed': 0}
    for match in re.finditer(r'\*(\d+) \{\s*a: ([^}]*)\}', text):
        values = [v for v in match.group(2).replace('\n', '').split(',') if v.strip()]
        if len(values) != int(match.group(1)):
            raise Fault('array of %s holds %d values' % (match.group(1), len(values)))
        stats['arrays'] += 1
    stats['records'] = len(re.findall(r'^\s*[A-Za-z_][A-Za-z0-9_|]*:', text, re.M))
    version = re.search(r'FBXVersion: (\d+)', text)
    if version is None or int(version.group(1)) != 7400:
        raise Fault('no FBXVersion 7400')
    return 7400, stats


def main():
    data = open(sys.argv[1], 'rb').read()
    try:
        if data.startswith(b'Kaydara FBX Binary'):
            version, stats = read_binary(data)
        else:
            version, stats = read_ascii(data.decode('utf-8'))
    except (Fault, struct.error, zlib.error, UnicodeDecodeError) as e:
        print('fault: %s' % e)
        return 1
    print('version %d records %d arrays %d compressed %d' %
          (version, stats['records'], stats['arrays'], stats['compressed']))
    return 0


if __name__ == '__main__':
    sys.exit(main())
