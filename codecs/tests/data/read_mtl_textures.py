"""Reads an OBJ file's MTL library with tinyobjloader and prints, per material, its name and its
diffuse, alpha, bump and specular texture names, separated by '|'."""
import sys

import tinyobjloader

reader = tinyobjloader.ObjReader()
if not reader.ParseFromFile(sys.argv[1], tinyobjloader.ObjReaderConfig()):
    print("error", reader.Error())
    sys.exit(1)
for m in reader.GetMaterials():
    print("|".join([m.name, m.diffuse_texname, m.alpha_texname, m.bump_texname, m.specular_texname]))
