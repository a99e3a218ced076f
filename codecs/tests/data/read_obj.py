"""Reads an OBJ file (and its MTL library) with tinyobjloader and prints what it found:
positions normals texcoords faces corners materials, then the material names, one per line.
With --areas it prints instead, per material, its diffuse colour (three decimals a channel) and
the summed area of its faces, one material a line. With --boxes NAME it prints, for each
connected component of the faces in material NAME (faces sharing a vertex), its bounding box as
"ymin ymax a b" with a >= b its horizontal extents, four decimals each, the lines sorted."""
import sys

import tinyobjloader

reader = tinyobjloader.ObjReader()
config = tinyobjloader.ObjReaderConfig()
config.triangulate = False
if not reader.ParseFromFile(sys.argv[1], config):
    print("error", reader.Error())
    sys.exit(1)
attrib = reader.GetAttrib()
shapes = reader.GetShapes()
materials = reader.GetMaterials()


def face_area(points):
    # Newell's normal: its length is twice the area of a planar polygon.
    n = [0.0, 0.0, 0.0]
    for k, a in enumerate(points):
        b = points[(k + 1) % len(points)]
        n[0] += (a[1] - b[1]) * (a[2] + b[2])
        n[1] += (a[2] - b[2]) * (a[0] + b[0])
        n[2] += (a[0] - b[0]) * (a[1] + b[1])
    return 0.5 * (n[0] ** 2 + n[1] ** 2 + n[2] ** 2) ** 0.5


if len(sys.argv) > 2 and sys.argv[2] == "--areas":
    areas = [0.0] * len(materials)
    positions = attrib.vertices
    for s in shapes:
        offset = 0
        for face, count in enumerate(s.mesh.num_face_vertices):
            corners = [s.mesh.indices[offset + k].vertex_index for k in range(count)]
            offset += count
            areas[s.mesh.material_ids[face]] += face_area([positions[3 * i : 3 * i + 3] for i in corners])
    for m, area in zip(materials, areas):
        print("%.3f %.3f %.3f %.6f" % (m.diffuse[0], m.diffuse[1], m.diffuse[2], area))
    sys.exit(0)

if len(sys.argv) > 3 and sys.argv[2] == "--boxes":
    wanted = [k for k, m in enumerate(materials) if m.name == sys.argv[3]]
    positions = attrib.vertices
    parent = {}

    def root(v):
        while parent.setdefault(v, v) != v:
            parent[v] = parent[parent[v]]
            v = parent[v]
        return v

    for s in shapes:
        offset = 0
        for face, count in enumerate(s.mesh.num_face_vertices):
            corners = [s.mesh.indices[offset + k].vertex_index for k in range(count)]
            offset += count
            if s.mesh.material_ids[face] in wanted:
                for c in corners:
                    parent[root(c)] = root(corners[0])
    components = {}
    for v in list(parent):
        components.setdefault(root(v), []).append(positions[3 * v : 3 * v + 3])
    lines = []
    for points in components.values():
        lo = [min(p[a] for p in points) for a in range(3)]
        hi = [max(p[a] for p in points) for a in range(3)]
        a, b = sorted([hi[0] - lo[0], hi[2] - lo[2]], reverse=True)
        lines.append("%.4f %.4f %.4f %.4f" % (lo[1], hi[1], a, b))
    print("\n".join(sorted(lines)))
    sys.exit(0)

faces = sum(len(s.mesh.num_face_vertices) for s in shapes)
corners = sum(sum(s.mesh.num_face_vertices) for s in shapes)
print(len(attrib.vertices) // 3, len(attrib.normals) // 3, len(attrib.texcoords) // 2, faces, corners, len(materials))
for m in materials:
    print(m.name)
