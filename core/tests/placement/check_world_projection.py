#!/usr/bin/python3
"""Checks world texture projections written by the texture-coordinate tests against scipy.

Each line: selector (0 xy, 1 xz, 2 yx, 3 yz, 4 zx, 5 zy), origin (3), origin angles (3, degrees),
tile sizes U V, offsets u0 v0, w factor, then per corner the object-space position (3) and the
projected coordinate (2). World positions are Rz * Ry * Rx (extrinsic x, y, z) plus the origin;
the selector's axes come from its rotations by 90 and 180 degrees. Whole tiles are free, so u and
v must match up to an integer.
"""
import sys

import numpy as np
from scipy.spatial.transform import Rotation


def axes(selector):
    flip = np.diag([-1.0, -1.0, 1.0])
    r = lambda seq, angles: Rotation.from_euler(seq, angles, degrees=True).as_matrix()
    return [
        np.identity(3),
        np.diag([1.0, -1.0, 1.0]) @ r('x', 90),
        flip @ r('x', 180) @ r('z', 90),
        flip @ r('x', 90) @ r('z', 90),
        r('x', 90) @ r('y', 90),
        r('y', 90),
    ][selector]


def main(path):
    failures = []
    count = 0
    with open(path) as f:
        for line in f:
            values = [float(v) for v in line.split()]
            selector = int(values[0])
            origin, angles = np.array(values[1:4]), values[4:7]
            U, V, u0, v0, w = values[7:12]
            a = axes(selector)
            rotation = Rotation.from_euler('xyz', angles, degrees=True)
            corners = np.array(values[12:]).reshape(-1, 5)
            for c in corners:
                abc = a @ (rotation.apply(c[0:3]) + origin)
                expected = np.array([(abc[0] - w * abc[2] - u0) / U, (abc[1] - v0) / V])
                d = c[3:5] - expected
                error = np.abs(d - np.round(d)).max()
                if error > 2e-4:
                    failures.append('selector %d origin %s: %s vs %s (error %g)' % (selector, origin, c[3:5], expected, error))
                count += 1
    for f in failures[:20]:
        print(f)
    print('checked %d' % count)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1]))
