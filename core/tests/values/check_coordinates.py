"""Recomputes coordinate conversions and scope moves in double precision with scipy's rotations.

Each line: kind, world origin (3), origin angles (3), pivot position (3), pivot angles (3),
scope translation (3), scope angles (3), then
  pos|orient: from to input(3) result(3)
  rotate|translate: mode system input(3) new scope rotation|translation(3)
Systems: object 0, pivot 1, scope 2, world 3. Angles in degrees, R = Rz * Ry * Rx.
"""
import sys

import numpy as np
from scipy.spatial.transform import Rotation


def rot(angles):
    return Rotation.from_euler("xyz", angles, degrees=True).as_matrix()


def affine(r, t):
    m = np.eye(4)
    m[:3, :3] = r
    m[:3, 3] = t
    return m


def frames(v):
    W = affine(rot(v[3:6]), [0, 0, 0])
    P = affine(rot(v[9:12]), v[6:9])
    S = affine(rot(v[15:18]), v[12:15])
    return np.array(v[0:3]), W, P, S


def to_object(P, S, s):
    return [np.eye(4), P, P @ S][s]


def chain(W, P, S, a, b):
    """Coordinates of system a to system b, world offset aside."""
    A = W @ to_object(P, S, a) if a != 3 else np.eye(4)
    B = W @ to_object(P, S, b) if b != 3 else np.eye(4)
    return np.linalg.inv(B) @ A


def check(v):
    kind, v = v[0], [float(x) for x in v[1:]]
    O, W, P, S = frames(v)
    rest = v[18:]
    a, b = int(rest[0]), int(rest[1])
    x, got = np.array(rest[2:5]), np.array(rest[5:8])
    Rpo, Rr = P[:3, :3], S[:3, :3]
    if kind in ("pos", "orient") and a == b:
        return np.array_equal(got, x), x
    if kind == "pos":
        p = x - O if a == 3 else x
        q = (chain(W, P, S, a, b) @ np.append(p, 1))[:3]
        expected = q + O if b == 3 and a != 3 else q
        return np.allclose(got, expected, rtol=1e-4, atol=2e-3), expected
    if kind == "orient":
        expected = chain(W, P, S, a, b)[:3, :3] @ rot(x)
        return np.allclose(rot(got), expected, atol=2e-4), expected
    mode, system = a, b
    Wr = W[:3, :3]
    if kind == "rotate":
        if system == 1:
            expected = rot(x) if mode == 0 else rot(v[15:18] + x)
        elif system == 2:
            expected = Rr @ rot(x)
        elif system == 0:
            expected = Rpo.T @ rot(x) if mode == 0 else Rpo.T @ rot(x) @ Rpo @ Rr
        else:
            expected = (Wr @ Rpo).T @ rot(x) if mode == 0 else (Wr @ Rpo).T @ rot(x) @ Wr @ Rpo @ Rr
        return np.allclose(rot(got), expected, atol=2e-4), expected
    t = np.array(v[12:15])
    if system == 2:
        expected = (np.zeros(3) if mode == 0 else t) + Rr @ x
    elif system == 1:
        expected = x if mode == 0 else t + x
    elif system == 0:
        off = (Rpo @ Rr).T @ x
        expected = off if mode == 0 else t + off
    elif mode == 1:
        expected = t + (Wr @ Rpo).T @ x
    else:
        expected = (np.linalg.inv(W @ P) @ np.append(x - O, 1))[:3]
    return np.allclose(got, expected, rtol=1e-4, atol=2e-3), expected


def main(path):
    checked, failed = 0, 0
    for line in open(path):
        fields = line.split()
        ok, expected = check(fields)
        checked += 1
        if not ok:
            failed += 1
            if failed <= 10:
                print("mismatch:", line.strip(), "expected", expected)
    print("checked %d, failed %d" % (checked, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
