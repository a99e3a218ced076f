#!/usr/bin/env python3
"""Prints, for every node of an assimp JSON export that holds meshes, its name and the product
of the transformations on its path from the root (16 values, row by row), one node a line."""
import json
import sys


def multiply(a, b):
    return [sum(a[4 * r + k] * b[4 * k + c] for k in range(4)) for r in range(4) for c in range(4)]


def walk(node, parent, out):
    world = multiply(parent, node["transformation"])
    if node.get("meshes"):
        out.append(node["name"] + " " + " ".join(repr(v) for v in world))
    for child in node.get("children", []):
        walk(child, world, out)


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        scene = json.load(f)
    identity = [1.0 if r == c else 0.0 for r in range(4) for c in range(4)]
    lines = []
    walk(scene["rootnode"], identity, lines)
    print("\n".join(lines))


if __name__ == "__main__":
    main()
