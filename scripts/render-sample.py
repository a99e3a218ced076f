#!/usr/bin/python3
"""Renders an OBJ file the example host wrote (with its MTL colours) as a small PNG picture.

  scripts/render-sample.py MODEL.obj OUT.png [WIDTH HEIGHT]

A flat-shaded view from above one corner: faces that look at the camera are filled in the MTL
library's diffuse colour, lit from one direction and drawn through a depth buffer. numpy only (no imaging library), so the
picture in README.md can be made again from the host's output on any machine with the project's
packages."""
import os
import struct
import sys
import zlib

import numpy as np


def read_obj(path):
    vertices, faces, colours, material = [], [], {}, None
    folder = os.path.dirname(path)
    for line in open(path, encoding="utf-8"):
        parts = line.split()
        if not parts:
            continue
        if parts[0] == "v":
            vertices.append([float(x) for x in parts[1:4]])
        elif parts[0] == "f":
            faces.append(([int(p.split("/")[0]) - 1 for p in parts[1:]], material))
        elif parts[0] == "usemtl":
            material = parts[1]
        elif parts[0] == "mtllib":
            colours.update(read_mtl(os.path.join(folder, parts[1])))
    return np.array(vertices), faces, colours


def read_mtl(path):
    colours, name = {}, None
    for line in open(path, encoding="utf-8"):
        parts = line.split()
        if parts and parts[0] == "newmtl":
            name = parts[1]
        elif parts and parts[0] == "Kd" and name is not None:
            colours[name] = np.array([float(x) for x in parts[1:4]])
    return colours


def view_matrix():
    # Looking down 30 degrees onto the model from the corner at large x and z.
    yaw, pitch = np.radians(-160.0), np.radians(-35.0)
    turn = np.array([[np.cos(yaw), 0, -np.sin(yaw)], [0, 1, 0], [np.sin(yaw), 0, np.cos(yaw)]])
    tilt = np.array([[1, 0, 0], [0, np.cos(pitch), -np.sin(pitch)], [0, np.sin(pitch), np.cos(pitch)]])
    return tilt @ turn


def render(vertices, faces, colours, width, height):
    eye = vertices @ view_matrix().T
    low, high = eye[:, :2].min(axis=0), eye[:, :2].max(axis=0)
    scale = 0.85 * min(width / (high[0] - low[0]), height / (high[1] - low[1]))
    centre = (low + high) / 2
    screen = np.empty_like(eye)
    screen[:, 0] = width / 2 + (eye[:, 0] - centre[0]) * scale
    screen[:, 1] = height / 2 - (eye[:, 1] - centre[1]) * scale
    screen[:, 2] = eye[:, 2]
    image = np.full((height, width, 3), 255.0)
    depth = np.full((height, width), np.inf)
    light = np.array([0.4, 0.8, 0.45])
    light /= np.linalg.norm(light)
    ys, xs = np.mgrid[0:height, 0:width] + 0.5
    view = view_matrix()
    for indices, material in faces:
        corners = vertices[indices]
        normal = np.cross(corners[1] - corners[0], corners[2] - corners[0])
        if np.linalg.norm(normal) == 0:
            continue
        normal /= np.linalg.norm(normal)
        if (view @ normal)[2] >= 0:  # faces away from the camera, which looks along +z
            continue
        shade = 0.35 + 0.65 * abs(float(normal @ light))
        colour = colours.get(material, np.array([0.8, 0.8, 0.8])) * shade * 255
        # A fan from the first corner: right for faces that corner sees whole (the sample's L).
        for k in range(1, len(indices) - 1):
            a, b, c = screen[indices[0]], screen[indices[k]], screen[indices[k + 1]]
            area = (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0])
            if area == 0:
                continue
            w0 = ((b[0] - xs) * (c[1] - ys) - (b[1] - ys) * (c[0] - xs)) / area
            w1 = ((c[0] - xs) * (a[1] - ys) - (c[1] - ys) * (a[0] - xs)) / area
            w2 = 1 - w0 - w1
            inside = (w0 >= 0) & (w1 >= 0) & (w2 >= 0)
            z = w0 * a[2] + w1 * b[2] + w2 * c[2]
            nearer = inside & (z < depth)
            depth[nearer] = z[nearer]
            image[nearer] = colour
    return image.clip(0, 255).astype(np.uint8)


def write_png(path, image):
    height, width, _ = image.shape
    raw = b"".join(b"\x00" + image[row].tobytes() for row in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        out.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        out.write(chunk(b"IEND", b""))


def main():
    if len(sys.argv) not in (3, 5):
        sys.exit(__doc__)
    width, height = (int(sys.argv[3]), int(sys.argv[4])) if len(sys.argv) == 5 else (480, 320)
    vertices, faces, colours = read_obj(sys.argv[1])
    write_png(sys.argv[2], render(vertices, faces, colours, width, height))


if __name__ == "__main__":
    main()
