"""Reads an OBJ file (and its MTL library) with tinyobjloader and prints what it found:
positions normals texcoords faces corners materials, then the material names, one per line.
With --areas it prints instead, per material, its diffuse colour (three decimals a channel) and
the summed area of its faces, one material a line."""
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

faces = sum(len(s.mesh.num_face_vertices) for s in shapes)
corners = sum(sum(s.mesh.num_face_vertices) for s in shapes)
print(len(attrib.vertices) // 3, len(attrib.normals) // 3, len(attrib.texcoords) // 2, faces, corners, len(materials))
for m in materials:
    print(m.name)
