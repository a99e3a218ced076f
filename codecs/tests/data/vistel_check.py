#!/usr/bin/env python3
"""Outside checks of web scene documents, with Python's json as the judge.

  vistel_check.py scene PATH      a whole scene (gzip or plain): strict JSON, no repeated key, the
                                  sections in order, every geometry and texture entry checked
  vistel_check.py geometries PATH an object whose members are geometry entries
  vistel_check.py textures PATH   an object whose members are texture entries
  vistel_check.py jpeg W H PATH   writes a W x H RGB JPEG (GDAL)

Prints "ok" and one line per texture ("texture ID WIDTHxHEIGHT FORMAT"), or the first fault and
exits with 1.
"""
import base64
import gzip
import json
import struct
import sys
import uuid

SECTIONS = ["metadata", "objects", "layers", "geometries", "materials", "textures"]


class Fault(Exception):
    pass


def no_repeats(pairs):
    seen = set()
    for key, _ in pairs:
        if key in seen:
            raise Fault("repeated key %r" % key)
        seen.add(key)
    return dict(pairs)


def refuse_constant(name):
    raise Fault("non-standard number %s" % name)


def load(path):
    data = open(path, "rb").read()
    if data[:2] == b"\x1f\x8b":
        data = gzip.decompress(data)
    text = data.decode("utf-8")
    ordered = json.loads(text, object_pairs_hook=lambda pairs: pairs)
    strict = json.loads(text, object_pairs_hook=no_repeats, parse_constant=refuse_constant)
    return ordered, strict


def indices(value, fmt):
    if isinstance(value, str):
        raw = base64.b64decode(value, validate=True)
        if len(raw) % 4:
            raise Fault("base64 list of %d bytes" % len(raw))
        return list(struct.unpack("<%d%s" % (len(raw) // 4, fmt), raw))
    return value


def check_geometry(name, entry):
    params = entry["params"]
    attrs = params["vertexAttr"]
    positions = indices(attrs["position"]["data"], "f")
    normals = indices(attrs["normal"]["data"], "f")
    uvs = indices(attrs["uv0"]["data"], "f") if "uv0" in attrs else []
    if len(positions) % 3 or len(normals) % 3 or len(uvs) % 2:
        raise Fault("%s: vertex data not in whole vectors" % name)
    for group in params["faces"]:
        if group["type"] != "triangle":
            raise Fault("%s: group type %r" % (name, group["type"]))
        ind = group["indices"]
        position = indices(ind["position"], "I")
        if len(position) % 3:
            raise Fault("%s: %d position indices" % (name, len(position)))
        if any(i >= len(positions) // 3 for i in position):
            raise Fault("%s: position index beyond %d vertices" % (name, len(positions) // 3))
        normal = indices(ind["normal"], "I")
        if normal and (len(normal) != len(position) or any(i >= len(normals) // 3 for i in normal)):
            raise Fault("%s: normal indices out of step" % name)
        if "uv0" in ind:
            uv = indices(ind["uv0"], "I")
            if len(uv) != len(position):
                raise Fault("%s: uv0 has %d indices for %d positions" % (name, len(uv), len(position)))
            if any(i >= len(uvs) // 2 for i in uv):
                raise Fault("%s: uv0 index beyond %d coordinates" % (name, len(uvs) // 2))


def check_texture(name, entry):
    from osgeo import gdal
    params = entry["params"]
    if params["wrap"] != ["repeat", "repeat"]:
        raise Fault("%s: wrap %r" % (name, params["wrap"]))
    head, _, payload = params["uri"].partition(",")
    if head not in ("data:image/png;base64", "data:image/jpeg;base64"):
        raise Fault("%s: uri starts %r" % (name, head))
    path = "/vsimem/%s" % uuid.uuid4().hex
    gdal.FileFromMemBuffer(path, base64.b64decode(payload, validate=True))
    dataset = gdal.Open(path)
    if dataset is None:
        raise Fault("%s: GDAL cannot read the image" % name)
    driver = dataset.GetDriver().ShortName
    print("texture %s %dx%d %s" % (name, dataset.RasterXSize, dataset.RasterYSize, driver))
    dataset = None
    gdal.Unlink(path)


def check_members(strict, kind):
    for name, entry in strict.items():
        (check_geometry if kind == "geometries" else check_texture)(name, entry)


def main(argv):
    mode = argv[1]
    if mode == "jpeg":
        from osgeo import gdal
        width, height, path = int(argv[2]), int(argv[3]), argv[4]
        mem = gdal.GetDriverByName("MEM").Create("", width, height, 3)
        for band in range(1, 4):
            mem.GetRasterBand(band).Fill(40 * band)
        gdal.GetDriverByName("JPEG").CreateCopy(path, mem)
        return 0
    try:
        ordered, strict = load(argv[2])
        if mode == "scene":
            keys = [k for k, _ in ordered]
            if keys[:6] != SECTIONS:
                raise Fault("sections %r" % keys)
            check_members(strict["geometries"], "geometries")
            check_members(strict["textures"], "textures")
        else:
            check_members(strict, mode)
    except Fault as fault:
        print(fault)
        return 1
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
