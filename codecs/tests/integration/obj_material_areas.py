"""Reads an OBJ file (and its MTL library) with tinyobjloader and prints, per material, its diffuse
colour (three decimals a channel) and the summed area of its faces, one material a line."""
import sys

import tinyobjloader

reader = tinyobjloader.ObjReader()
config = tinyobjloader.ObjReaderConfig()
config.triangulate = False
if not reader.ParseFromFile(sys.argv[1], config):
    print("error", reader.Error())
    sys.exit(1)
positions = reader.GetAttrib().vertices
materials = reader.GetMaterials()
areas = [0.0] * len(materials)


def corner(index):
    return positions[3 * index : 3 * index + 3]


for shape in reader.GetShapes():
    mesh = shape.mesh
    offset = 0
    for face, count in enumerate(mesh.num_face_vertices):
        points = [corner(mesh.indices[offset + k].vertex_index) for k in range(count)]
        offset += count
        # Newell's normal: its length is twice the area of a planar polygon.
        n = [0.0, 0.0, 0.0]
        for k in range(count):
            a, b = points[k], points[(k + 1) % count]
            n[0] += (a[1] - b[1]) * (a[2] + b[2])
            n[1] += (a[2] - b[2]) * (a[0] + b[0])
            n[2] += (a[0] - b[0]) * (a[1] + b[1])
        areas[mesh.material_ids[face]] += 0.5 * (n[0] ** 2 + n[1] ** 2 + n[2] ** 2) ** 0.5
for material, area in zip(materials, areas):
    print("%.3f %.3f %.3f %.6f" % (material.diffuse[0], material.diffuse[1], material.diffuse[2], area))
