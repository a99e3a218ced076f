"""Reads an OBJ file (and its MTL library) with tinyobjloader and prints what it found:
positions normals texcoords faces corners materials, then the material names, one per line."""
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
faces = sum(len(s.mesh.num_face_vertices) for s in shapes)
corners = sum(sum(s.mesh.num_face_vertices) for s in shapes)
materials = reader.GetMaterials()
print(len(attrib.vertices) // 3, len(attrib.normals) // 3, len(attrib.texcoords) // 2, faces, corners, len(materials))
for m in materials:
    print(m.name)
