#!/usr/bin/env python3
"""Checks a scene layer package (or a folder of loose layer files) on its own terms.

Usage: check_slpk.py <package.slpk | folder>

Prints one JSON summary on success; on failure prints every problem found, one per line
starting with "FAIL", and exits with 1. The checks read only the bytes: zip entries, gzip
members, strict JSON, the geometry and attribute buffers, and oriented boxes in the layer's
output frame.
"""

import gzip
import json
import math
import os
import struct
import sys
import zipfile

problems = []


def fail(text):
    problems.append("FAIL " + text)


def strict_pairs(pairs):
    out = {}
    for key, value in pairs:
        if key in out:
            raise ValueError("duplicate key " + key)
        out[key] = value
    return out


def reject_constant(name):
    raise ValueError("non-JSON constant " + name)


def parse_json(name, data):
    try:
        return json.loads(data.decode("utf-8"), object_pairs_hook=strict_pairs, parse_constant=reject_constant)
    except ValueError as e:
        fail("%s: %s" % (name, e))
        return None


class Entries:
    """Entry names in order and their bytes, with ".gz" members decompressed."""

    def __init__(self, path):
        self.order = []
        self.raw = {}
        if os.path.isdir(path):
            for root, _, files in os.walk(path):
                for f in sorted(files):
                    full = os.path.join(root, f)
                    name = os.path.relpath(full, path).replace(os.sep, "/")
                    self.order.append(name)
                    with open(full, "rb") as h:
                        self.raw[name] = h.read()
        else:
            with zipfile.ZipFile(path) as z:
                for info in z.infolist():
                    if info.compress_type != zipfile.ZIP_STORED:
                        fail("%s: not stored (method %d)" % (info.filename, info.compress_type))
                    if info.filename in self.raw:
                        fail("%s: entry twice" % info.filename)
                    self.order.append(info.filename)
                    self.raw[info.filename] = z.read(info)
        self.data = {}
        for name in self.order:
            data = self.raw[name]
            if name.endswith(".gz"):
                try:
                    data = gzip.decompress(data)
                except OSError as e:
                    fail("%s: not gzip: %s" % (name, e))
                    continue
                name = name[:-3]
            self.data[name] = data

    def find(self, name):
        return self.data.get(name)

    def json(self, name):
        data = self.find(name)
        if data is None:
            fail("missing " + name)
            return None
        return parse_json(name, data)


def qmul(a, b):
    ax, ay, az, aw = a
    bx, by, bz, bw = b
    return (aw * bx + ax * bw + ay * bz - az * by,
            aw * by - ax * bz + ay * bw + az * bx,
            aw * bz + ax * by - ay * bx + az * bw,
            aw * bw - ax * bx - ay * by - az * bz)


def rotate_inverse(q, v):
    """v expressed in the box's axes: conj(q) v q."""
    x, y, z, w = q
    conj = (-x, -y, -z, w)
    r = qmul(qmul(conj, (v[0], v[1], v[2], 0.0)), q)
    return r[:3]


def rotate(q, v):
    x, y, z, w = q
    r = qmul(qmul(q, (v[0], v[1], v[2], 0.0)), (-x, -y, -z, w))
    return r[:3]


def inside(obb, point, tolerance):
    c = obb["center"]
    local = rotate_inverse(obb["quaternion"], [point[i] - c[i] for i in range(3)])
    return all(abs(local[i]) <= obb["halfSize"][i] + tolerance for i in range(3))


def corners(obb):
    out = []
    for i in range(8):
        s = [(-1 if i & (1 << k) else 1) * obb["halfSize"][k] for k in range(3)]
        d = rotate(obb["quaternion"], s)
        out.append([obb["center"][k] + d[k] for k in range(3)])
    return out


def decode_geometry(name, data):
    if len(data) < 8:
        fail(name + ": shorter than its header")
        return None
    v, n = struct.unpack_from("<II", data, 0)
    if v % 3 != 0:
        fail("%s: vertex count %d is not three times a face count" % (name, v))
    f = v // 3
    if len(data) != 8 + 132 * f + 16 * n:
        fail("%s: %d bytes, not 8 + 132 * %d + 16 * %d" % (name, len(data), f, n))
        return None
    positions = [struct.unpack_from("<3f", data, 8 + 12 * i) for i in range(v)]
    ids_at = 8 + 44 * v
    ids = [struct.unpack_from("<Q", data, ids_at + 8 * i)[0] for i in range(n)]
    ranges = [list(struct.unpack_from("<2I", data, ids_at + 8 * n + 8 * i)) for i in range(n)]
    return {"vertices": v, "faces": f, "features": n, "positions": positions, "ids": ids, "ranges": ranges}


def attribute_length(value_type, data):
    count = struct.unpack_from("<I", data, 0)[0]
    if value_type in ("UInt32", "Int32"):
        return count, 4 + 4 * count
    if value_type == "Float64":
        return count, 8 + 8 * count
    if value_type == "String":
        total = struct.unpack_from("<I", data, 4)[0]
        return count, 8 + 4 * count + total
    fail("unknown attribute type " + value_type)
    return count, len(data)


def check(path):
    e = Entries(path)
    layer = e.json("3dSceneLayer.json")
    metadata = e.json("metadata.json")
    if layer is None or metadata is None:
        return None
    if not os.path.isdir(path) and e.order[-1] != "metadata.json":
        fail("metadata.json is not the last entry (%s)" % e.order[-1])
    types = {}
    for info in layer["attributeStorageInfo"]:
        types[info["key"]] = (info.get("objectIds") or info["attributeValues"])["valueType"]

    pages = []
    while e.find("nodepages/%d.json" % len(pages)) is not None:
        pages.append(e.json("nodepages/%d.json" % len(pages)))
    if any(n.startswith("nodepages/") for n in e.data) and len(pages) != sum(
            1 for n in e.data if n.startswith("nodepages/")):
        fail("node pages are not numbered without gaps")
    entries = {}
    for number, page in enumerate(pages):
        if len(page["nodes"]) > 64:
            fail("page %d holds %d nodes" % (number, len(page["nodes"])))
        for position, node in enumerate(page["nodes"]):
            if node["index"] != number * 64 + position:
                fail("page %d position %d has index %d" % (number, position, node["index"]))
            entries[node["index"]] = node
    if metadata.get("nodeCount") != len(entries):
        fail("metadata counts %s nodes, the pages %d" % (metadata.get("nodeCount"), len(entries)))
    root_index = layer["nodePages"]["rootIndex"]
    # Boxes of a global scene mix degrees and metres: only a local scene's are checked.
    global_scene = layer["store"]["normalReferenceFrame"] == "east-north-up"

    summary = {"nodes": {}, "entries": e.order, "rootIndex": root_index, "layer": layer,
               "layerText": e.find("3dSceneLayer.json").decode("utf-8"), "metadata": metadata,
               "rootText": e.find("nodes/root/3dNodeIndexDocument.json").decode("utf-8")}
    documents = {}
    for index in entries:
        doc = e.json("nodes/%d/3dNodeIndexDocument.json" % index)
        if doc is not None:
            documents[index] = doc
    root_doc = e.json("nodes/root/3dNodeIndexDocument.json")
    if root_doc is not None and root_doc.get("id") != "root":
        fail("nodes/root holds id %s" % root_doc.get("id"))

    for index, node in entries.items():
        doc = documents.get(index)
        if doc is None:
            continue
        folder = "nodes/%d/" % index
        if doc["id"] != str(index):
            fail("%s: id %s" % (folder, doc["id"]))
        for ref in (doc["children"] or []) + doc["neighbors"] + ([doc["parentNode"]] if doc["parentNode"] else []):
            target = "nodes/" + ref["href"][3:] + "/3dNodeIndexDocument.json"
            if e.find(target) is None:
                fail("%s: reference %s does not resolve" % (folder, ref["href"]))
        if any(ref["id"] == str(index) for ref in doc["neighbors"]):
            fail(folder + ": its own neighbour")
        children = [int(c["id"]) for c in doc["children"] or []]
        if children != node.get("children", []):
            fail("%s: children %s in the document, %s in the page" % (folder, children, node.get("children")))
        record = {"children": children, "level": doc["level"]}
        summary["nodes"][str(index)] = record
        if node["mesh"] is None:
            continue
        if doc["sharedResource"] is None or e.find(folder + "shared/sharedResource.json") is None:
            fail(folder + ": no shared resource")
        for t in doc["textureData"]:
            if e.find(folder + "textures/0.jpg") is None and e.find(folder + "textures/0.bin") is None:
                fail(folder + ": texture " + t["href"] + " does not resolve")
        geometry_name = folder + "geometries/0.bin"
        data = e.find(geometry_name)
        if data is None:
            fail("missing " + geometry_name)
            continue
        g = decode_geometry(geometry_name, data)
        if g is None:
            continue
        features = e.json(folder + "features/0.json")
        if features is None:
            continue
        mesh = node["mesh"]["geometry"]
        if mesh["vertexCount"] != g["vertices"] or mesh["featureCount"] != g["features"]:
            fail("%s: page says %d vertices and %d features, the buffer %d and %d" % (
                folder, mesh["vertexCount"], mesh["featureCount"], g["vertices"], g["features"]))
        doc_ids = [f["id"] for f in features["featureData"]]
        if len(doc_ids) != g["features"]:
            fail("%s: %d features in the document, %d in the buffer" % (folder, len(doc_ids), g["features"]))
        ranges = sorted(g["ranges"])
        expect = 0
        for first, last in ranges:
            if first != expect or last < first:
                fail("%s: face ranges %s are not contiguous" % (folder, g["ranges"]))
                break
            expect = last + 1
        if expect != g["faces"]:
            fail("%s: face ranges cover %d of %d faces" % (folder, expect, g["faces"]))
        doc_ranges = [f["geometries"][0]["params"]["faceRange"] for f in features["featureData"]]
        if sorted(doc_ranges) != ranges:
            fail("%s: the document's face ranges differ from the buffer's" % folder)
        oids = None
        for a in doc["attributeData"]:
            name = folder + a["href"][2:] + ".bin"
            key = a["href"].split("/")[2]
            buffer = e.find(name)
            if buffer is None:
                fail("missing " + name)
                continue
            count, length = attribute_length(types.get(key, "?"), buffer)
            if count != g["features"] or length != len(buffer):
                fail("%s: %d values in %d bytes, expected %d values in %d bytes" % (
                    name, count, len(buffer), g["features"], length))
            if key == "f_0":
                oids = list(struct.unpack_from("<%dI" % count, buffer, 4))
        if oids is not None and sorted(oids) != sorted(i & 0xFFFFFFFF for i in g["ids"]):
            fail("%s: object ids %s differ from the geometry's %s" % (folder, oids, g["ids"]))
        if sorted(doc_ids) != sorted(g["ids"]):
            fail("%s: feature ids %s in the document, %s in the buffer" % (folder, doc_ids, g["ids"]))
        record.update({"vertexCount": g["vertices"], "featureIds": sorted(g["ids"])})
        if global_scene:
            continue
        # Vertices are stored relative to the box centre, in the output frame.
        obb = node["obb"]
        extent = max(obb["halfSize"]) if obb["halfSize"] else 1.0
        tolerance = 1e-3 + 1e-5 * extent
        for p in g["positions"]:
            world = [obb["center"][i] + p[i] for i in range(3)]
            if not inside(obb, world, tolerance):
                fail("%s: vertex %s outside its oriented box" % (folder, world))
                break
    for index, node in entries.items():
        if global_scene:
            break
        tolerance = 1e-3 + 1e-5 * max(node["obb"]["halfSize"])
        for child in node.get("children", []):
            if child in entries and not all(inside(node["obb"], c, tolerance) for c in corners(entries[child]["obb"])):
                fail("node %d: child %d sticks out of its oriented box" % (index, child))
    for info in layer["statisticsInfo"]:
        if e.find(info["href"][2:] + ".json") is None:
            fail("statistics " + info["href"] + " do not resolve")
        else:
            e.json(info["href"][2:] + ".json")
    for name in e.data:
        if name.endswith(".json"):
            e.json(name)
    return summary


def main():
    summary = check(sys.argv[1])
    if problems:
        print("\n".join(problems))
        sys.exit(1)
    print(json.dumps(summary))


if __name__ == "__main__":
    main()
