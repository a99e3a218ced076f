#!/usr/bin/env python3
"""Independent reader of second-format limited-error raster blobs ("Vask2 "), written from the
layout tables of the format alone. Each file named on the command line holds one or more blobs
back to back; prints one JSON array with, per file, the list of its blobs: header fields, whether
the checksum verifies, mask length, validity, the restored values (null for invalid cells), the
data section's form (raw sweep, coding byte, tile headers) and the bytes read."""

import json
import struct
import sys

ELEMENT = {0: "b", 1: "B", 2: "h", 3: "H", 4: "i", 5: "I", 6: "f", 7: "d"}
# dataType -> {reduction code: stored data type}
REDUCED = {
    0: {0: 0}, 1: {0: 1}, 2: {2: 0, 1: 1, 0: 2}, 3: {1: 1, 0: 3},
    4: {3: 1, 2: 2, 1: 3, 0: 4}, 5: {2: 1, 1: 3, 0: 5}, 6: {2: 1, 1: 2, 0: 6}, 7: {3: 2, 2: 4, 1: 6, 0: 7},
}


def fletcher32(data):
    sum1 = sum2 = 0xFFFF
    words = len(data) // 2
    i = 0
    while words:
        block = min(words, 359)
        words -= block
        for _ in range(block):
            sum1 += (data[i] << 8) | data[i + 1]
            sum2 += sum1
            i += 2
        sum1 = (sum1 & 0xFFFF) + (sum1 >> 16)
        sum2 = (sum2 & 0xFFFF) + (sum2 >> 16)
    if len(data) % 2:
        sum1 += data[i] << 8
        sum2 += sum1
    sum1 = (sum1 & 0xFFFF) + (sum1 >> 16)
    sum2 = (sum2 & 0xFFFF) + (sum2 >> 16)
    return ((sum2 << 16) | sum1) & 0xFFFFFFFF


def read_value(data, pos, data_type):
    code = "<" + ELEMENT[data_type]
    return struct.unpack_from(code, data, pos)[0], pos + struct.calcsize(code)


def unpack_lsb(data, pos, count, bits):
    nbytes = (count * bits + 7) // 8
    stream = int.from_bytes(data[pos:pos + nbytes], "little")
    mask = (1 << bits) - 1
    return [(stream >> (k * bits)) & mask for k in range(count)], pos + nbytes


def read_block(data, pos):
    """Bit-stuffer block, least significant bit first; plain or table form."""
    header = data[pos]
    pos += 1
    bits, table = header & 31, (header >> 5) & 1
    width = {2: 1, 1: 2, 0: 4}[header >> 6]
    n = int.from_bytes(data[pos:pos + width], "little")
    pos += width
    if not table:
        if bits == 0:
            return [0] * n, pos, "plain"
        values, pos = unpack_lsb(data, pos, n, bits)
        return values, pos, "plain"
    t = data[pos] - 1
    pos += 1
    entries, pos = unpack_lsb(data, pos, t, bits)
    indices, pos = unpack_lsb(data, pos, n, t.bit_length())
    return [0 if k == 0 else entries[k - 1] for k in indices], pos, "table"


def read_rle(data, pos):
    out = bytearray()
    while True:
        count = struct.unpack_from("<h", data, pos)[0]
        pos += 2
        if count == -32768:
            return out, pos
        if count > 0:
            out += data[pos:pos + count]
            pos += count
        else:
            out += bytes([data[pos]]) * (-count)
            pos += 1


class WordBits:
    """Bits taken from the top of 32-bit little-endian words."""

    def __init__(self, data, pos):
        self.data, self.start, self.bit = data, pos, 0

    def next(self):
        word = struct.unpack_from("<I", self.data, self.start + 4 * (self.bit // 32))[0]
        value = (word >> (31 - self.bit % 32)) & 1
        self.bit += 1
        return value

    def take(self, length):
        value = 0
        for _ in range(length):
            value = (value << 1) | self.next()
        return value

    def end(self):
        return self.start + 4 * ((self.bit + 31) // 32)


def predictions(valid, height, width):
    """Per valid cell (row-major): the index it is predicted from, or None for the previous
    valid value."""
    order = []
    for i in range(height):
        for j in range(width):
            k = i * width + j
            if not valid[k]:
                continue
            above = i > 0 and valid[k - width]
            left = j > 0 and valid[k - 1]
            order.append((k, k - width if above and not left else None))
    return order


def read_huffman(data, pos, data_type, valid, height, width, values):
    version, size, i0, i1 = struct.unpack_from("<iiii", data, pos)
    pos += 16
    if version != 4 or size != 256 or not (i0 < i1 <= i0 + 256):
        raise ValueError("code table %d %d %d %d" % (version, size, i0, i1))
    lengths, pos, _ = read_block(data, pos)
    if len(lengths) != i1 - i0:
        raise ValueError("code lengths")
    bins = [b % 256 for b in range(i0, i1)]
    reader = WordBits(data, pos)
    decode = {}
    for b, length in zip(bins, lengths):
        if length:
            decode[(length, reader.take(length))] = b
    pos = reader.end()
    reader = WordBits(data, pos)
    prev = 0
    for k, source in predictions(valid, height, width):
        length, code = 0, 0
        while (length, code) not in decode:
            code = (code << 1) | reader.next()
            length += 1
            if length > 32:
                raise ValueError("no code")
        b = decode[(length, code)]
        error = b - 128 if data_type == 0 else b
        prediction = prev if source is None else values[source]
        value = (prediction + error) % 256
        if data_type == 0 and value > 127:
            value -= 256
        values[k] = value
        prev = value
    pos = reader.end()
    if struct.unpack_from("<I", data, pos)[0] != 0:
        raise ValueError("closing word")
    return pos + 4, {"i0": i0, "i1": i1, "lengths": lengths}


def read_blob(data, pos, previous_mask):
    start = pos
    if data[pos:pos + 6] != b"Vask2 ":
        raise ValueError("key")
    version, checksum, height, width, valid_count, tile_size, blob_length, data_type = struct.unpack_from(
        "<iIiiiiii", data, pos + 6)
    max_error, min_value, max_value = struct.unpack_from("<ddd", data, pos + 38)
    blob = {"version": version, "height": height, "width": width, "validCount": valid_count,
            "tileSize": tile_size, "blobLength": blob_length, "dataType": data_type,
            "maxError": max_error, "minValue": min_value, "maxValue": max_value}
    blob["checksumOk"] = checksum == fletcher32(data[pos + 14:pos + blob_length])
    cells = height * width
    pos += 62
    mask_length = struct.unpack_from("<i", data, pos)[0]
    pos += 4
    blob["maskLength"] = mask_length
    if mask_length > 0:
        mask, end = read_rle(data, pos)
        if end - pos != mask_length:
            raise ValueError("mask length")
        pos = end
        valid = [(mask[k // 8] >> (7 - k % 8)) & 1 for k in range(cells)]
    elif valid_count == 0:
        valid = [0] * cells
    elif valid_count == cells:
        valid = [1] * cells
    else:
        valid = previous_mask
    values = [None] * cells
    blob["form"] = "none"
    if valid_count > 0 and min_value == max_value:
        for k in range(cells):
            if valid[k]:
                values[k] = min_value
    elif valid_count > 0:
        raw = data[pos]
        pos += 1
        if raw == 1:
            blob["form"] = "raw"
            for k in range(cells):
                if valid[k]:
                    values[k], pos = read_value(data, pos, data_type)
        else:
            coding = None
            if data_type in (0, 1) and max_error == 0.5:
                coding = data[pos]
                pos += 1
            blob["codingByte"] = coding
            if coding == 1:
                blob["form"] = "huffman"
                pos, blob["huffman"] = read_huffman(data, pos, data_type, valid, height, width, values)
            else:
                blob["form"] = "tiles"
                pos = read_tiles(data, pos, blob, valid, values)
    blob["validity"] = valid
    blob["values"] = values
    blob["bytesRead"] = pos - start
    return blob, pos, valid


def read_tiles(data, pos, blob, valid, values):
    height, width, size = blob["height"], blob["width"], blob["tileSize"]
    data_type, max_error = blob["dataType"], blob["maxError"]
    tiles = []
    for i0 in range(0, height, size):
        for j0 in range(0, width, size):
            header = data[pos]
            pos += 1
            mode, column, code = header & 3, (header >> 2) & 15, header >> 6
            tile = {"mode": mode, "column": column, "expectedColumn": (j0 // 8) % 16, "code": code}
            cells = [i * width + j for i in range(i0, min(height, i0 + size))
                     for j in range(j0, min(width, j0 + size)) if valid[i * width + j]]
            if mode == 0:
                for k in cells:
                    values[k], pos = read_value(data, pos, data_type)
            elif mode == 2:
                for k in cells:
                    values[k] = 0
            else:
                stored = REDUCED[data_type][code]
                tile_min, pos = read_value(data, pos, stored)
                tile["min"] = tile_min
                if mode == 3:
                    for k in cells:
                        values[k] = tile_min
                else:
                    offsets, pos, form = read_block(data, pos)
                    tile["block"] = form
                    tile["bits"] = max(offsets).bit_length() if offsets else 0
                    if len(offsets) != len(cells):
                        raise ValueError("tile holds %d offsets for %d cells" % (len(offsets), len(cells)))
                    for k, q in zip(cells, offsets):
                        values[k] = tile_min + q * 2 * max_error
            tiles.append(tile)
    blob["tiles"] = tiles
    return pos


def main():
    results = []
    for name in sys.argv[1:]:
        with open(name, "rb") as f:
            data = f.read()
        blobs, pos, mask = [], 0, None
        while pos < len(data):
            blob, pos, mask = read_blob(data, pos, mask)
            blobs.append(blob)
        results.append({"blobs": blobs, "bytes": len(data)})
    json.dump(results, sys.stdout)


if __name__ == "__main__":
    main()
