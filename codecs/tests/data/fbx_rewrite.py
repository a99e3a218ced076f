#!/usr/bin/env python3
"""Rewrites a binary FBX file as version 7400 (32-bit record headers) with every array
zlib-compressed: python3 fbx_rewrite.py IN OUT. Written with struct and zlib only, so the test
data of the 7.4 layout comes from another writer's 7.5 files."""
import struct
import sys
import zlib

MAGIC = b"Kaydara FBX Binary  \x00"


def read_records(data, pos, end, wide):
    head = 25 if wide else 13
    fmt = "<QQQB" if wide else "<IIIB"
    records = []
    while pos + head <= end:
        rec_end, count, plen, nlen = struct.unpack_from(fmt, data, pos)
        pos += head
        if rec_end == 0 and count == 0 and plen == 0 and nlen == 0:
            return records, pos
        name = data[pos:pos + nlen]
        pos += nlen
        props = data[pos:pos + plen]
        pos += plen
        children = []
        if pos < rec_end:
            children, pos = read_records(data, pos, rec_end, wide)
        pos = rec_end
        records.append((name, count, props, children))
    return records, pos


def recompress(props, count):
    out = bytearray()
    pos = 0
    for _ in range(count):
        code = props[pos:pos + 1]
        pos += 1
        out += code
        c = code.decode()
        size = {"Y": 2, "C": 1, "I": 4, "F": 4, "D": 8, "L": 8}.get(c)
        if size is not None:
            out += props[pos:pos + size]
            pos += size
        elif c in "SR":
            (length,) = struct.unpack_from("<I", props, pos)
            out += props[pos:pos + 4 + length]
            pos += 4 + length
        else:
            n, enc, blen = struct.unpack_from("<III", props, pos)
            raw = props[pos + 12:pos + 12 + blen]
            pos += 12 + blen
            if enc == 1:
                raw = zlib.decompress(raw)
            packed = zlib.compress(bytes(raw))
            out += struct.pack("<III", n, 1, len(packed)) + packed
    return bytes(out)


def write_records(records, offset):
    out = bytearray()
    for name, count, props, children in records:
        props = recompress(props, count)
        body = bytearray(name) + props
        start = offset + len(out)
        child_bytes = b""
        if children:
            child_bytes = write_records(children, start + 13 + len(body)) + b"\x00" * 13
        end = start + 13 + len(body) + len(child_bytes)
        out += struct.pack("<IIIB", end, count, len(props), len(name)) + body + child_bytes
    return bytes(out)


def main():
    data = open(sys.argv[1], "rb").read()
    assert data[:21] == MAGIC
    (version,) = struct.unpack_from("<I", data, 23)
    records, _ = read_records(data, 27, len(data), version >= 7500)
    body = write_records(records, 27) + b"\x00" * 13
    header = MAGIC + b"\x1a\x00" + struct.pack("<I", 7400)
    open(sys.argv[2], "wb").write(header + body)


if __name__ == "__main__":
    main()
