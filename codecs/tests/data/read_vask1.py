#!/usr/bin/env python3
"""Independent reader of first-format limited-error raster blobs ("CntZImage "), written from the
layout tables of the format alone. Reads each file named on the command line and prints one JSON
array: per file the fixed fields, both parts' fields, the decoded counts and values (null for
pixels whose count is not above 0), the z tiles' modes and the bytes read."""

import json
import struct
import sys


def read_bitstuffed(data, pos):
    """A block: header byte (bits | width code << 6), the count, the values packed most
    significant bit first into 32-bit little-endian words, the last word trimmed to the bytes
    holding bits (its most significant bytes, kept in little-endian order)."""
    header = data[pos]
    pos += 1
    bits = header & 63
    width = {2: 1, 1: 2, 0: 4}[header >> 6]
    n = int.from_bytes(data[pos:pos + width], "little")
    pos += width
    if bits == 0:
        return [0] * n, pos
    total_bits = n * bits
    full_words, rest = divmod(total_bits, 32)
    words = []
    for _ in range(full_words):
        words.append(struct.unpack_from("<I", data, pos)[0])
        pos += 4
    if rest:
        keep = (rest + 7) // 8
        tail = int.from_bytes(data[pos:pos + keep], "little")
        words.append((tail << (8 * (4 - keep))) & 0xFFFFFFFF)
        pos += keep
    values = []
    bit = 0
    for _ in range(n):
        value = 0
        for _ in range(bits):
            word = words[bit // 32]
            value = (value << 1) | ((word >> (31 - bit % 32)) & 1)
            bit += 1
        values.append(value)
    return values, pos


def read_rle(data, pos, size):
    out = bytearray()
    while True:
        count = struct.unpack_from("<h", data, pos)[0]
        pos += 2
        if count == -32768:
            break
        if count > 0:
            out += data[pos:pos + count]
            pos += count
        else:
            out += bytes([data[pos]]) * (-count)
            pos += 1
    if len(out) != size:
        raise ValueError("mask length %d, expected %d" % (len(out), size))
    return out, pos


def read_offset(data, pos, width_code):
    if width_code == 2:
        return struct.unpack_from("<b", data, pos)[0], pos + 1
    if width_code == 1:
        return struct.unpack_from("<h", data, pos)[0], pos + 2
    return struct.unpack_from("<f", data, pos)[0], pos + 4


def tile_windows(height, width, rows, cols):
    tile_h, tile_w = height // rows, width // cols
    for i in range(rows + 1):
        nr = tile_h if i < rows else height % rows
        if nr == 0:
            continue
        for j in range(cols + 1):
            nc = tile_w if j < cols else width % cols
            if nc == 0:
                continue
            yield i * tile_h, i * tile_h + nr, j * tile_w, j * tile_w + nc


def read_part_fields(data, pos):
    rows, cols, n, max_value = struct.unpack_from("<iiif", data, pos)
    return {"tilesVert": rows, "tilesHori": cols, "numBytes": n, "maxValue": max_value}, pos + 16


def read_blob(data):
    out = {"key": data[0:10].decode("latin-1")}
    version, image_type, height, width = struct.unpack_from("<iiii", data, 10)
    max_error = struct.unpack_from("<d", data, 26)[0]
    out.update(version=version, type=image_type, height=height, width=width, maxError=max_error)
    pos = 34
    cnt, pos = read_part_fields(data, pos)
    start = pos
    counts = [0.0] * (height * width)
    if cnt["tilesVert"] == 0 and cnt["tilesHori"] == 0:
        if cnt["numBytes"] == 0:
            counts = [cnt["maxValue"]] * (height * width)
        else:
            mask, pos = read_rle(data, pos, (height * width + 7) // 8)
            counts = [float((mask[k // 8] >> (7 - k % 8)) & 1) for k in range(height * width)]
    else:
        for r0, r1, c0, c1 in tile_windows(height, width, cnt["tilesVert"], cnt["tilesHori"]):
            flag = data[pos]
            pos += 1
            mode, code = flag & 63, flag >> 6
            cells = [(r, c) for r in range(r0, r1) for c in range(c0, c1)]
            if mode == 0:
                for r, c in cells:
                    counts[r * width + c] = struct.unpack_from("<f", data, pos)[0]
                    pos += 4
            elif mode == 1:
                offset, pos = read_offset(data, pos, code)
                ints, pos = read_bitstuffed(data, pos)
                for (r, c), v in zip(cells, ints):
                    counts[r * width + c] = offset + v
            else:
                for r, c in cells:
                    counts[r * width + c] = {2: 0.0, 3: -1.0, 4: 1.0}[mode]
    if pos - start != cnt["numBytes"]:
        raise ValueError("count part: %d bytes read, %d declared" % (pos - start, cnt["numBytes"]))
    z, pos = read_part_fields(data, pos)
    start = pos
    values = [None] * (height * width)
    modes = []
    for r0, r1, c0, c1 in tile_windows(height, width, z["tilesVert"], z["tilesHori"]):
        flag = data[pos]
        pos += 1
        mode, code = flag & 63, flag >> 6
        modes.append(mode)
        cells = [(r, c) for r in range(r0, r1) for c in range(c0, c1) if counts[r * width + c] > 0]
        if mode == 0:
            for r, c in cells:
                values[r * width + c] = struct.unpack_from("<f", data, pos)[0]
                pos += 4
        elif mode == 1:
            offset, pos = read_offset(data, pos, code)
            ints, pos = read_bitstuffed(data, pos)
            if len(ints) != len(cells):
                raise ValueError("tile holds %d values for %d valid pixels" % (len(ints), len(cells)))
            for (r, c), q in zip(cells, ints):
                values[r * width + c] = offset + q * 2 * max_error
        elif mode == 2:
            for r, c in cells:
                values[r * width + c] = 0.0
        elif mode == 3:
            offset, pos = read_offset(data, pos, code)
            for r, c in cells:
                values[r * width + c] = float(offset)
        else:
            raise ValueError("z tile mode %d" % mode)
    if pos - start != z["numBytes"]:
        raise ValueError("z part: %d bytes read, %d declared" % (pos - start, z["numBytes"]))
    out.update(cnt=cnt, z=z, counts=counts, values=values, zTileModes=modes, bytesRead=pos)
    return out


def main():
    results = []
    for name in sys.argv[1:]:
        with open(name, "rb") as f:
            results.append(read_blob(f.read()))
    json.dump(results, sys.stdout)


if __name__ == "__main__":
    main()
