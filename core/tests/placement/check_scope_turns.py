#!/usr/bin/python3
"""Checks, with scipy's rotations, that the scope turns written by the transform tests keep in
place what they must keep.

Each line: a kind and three angles d, then two shape states, before and after. A state: the pivot
position and orientation, the scope translation, rotation and size (angles in degrees, rotations
Rz * Ry * Rx), a point count n and n points in the sized scope frame. A point lies at
pivot(scope translation + scope rotation . point) in object space.

Kind 0 (a scope turn that keeps the geometry): every point stays. Kind 1 ("r" by d about the scope
centre c = t + R . s / 2): the translation becomes c + Rd (t - c).
"""
import sys

import numpy as np
from scipy.spatial.transform import Rotation


def read_state(values, at):
    pivot, orientation, t, r, size = (np.array(values[at + 3 * k : at + 3 * k + 3]) for k in range(5))
    n = int(values[at + 15])
    points = np.array(values[at + 16 : at + 16 + 3 * n]).reshape(n, 3)
    turn = Rotation.from_euler('xyz', r, degrees=True)
    pivot_turn = Rotation.from_euler('xyz', orientation, degrees=True)
    state = {
        'placed': pivot_turn.apply(t + turn.apply(points)) + pivot,
        't': t,
        'centre': t + turn.apply(size / 2),
    }
    return state, at + 16 + 3 * n


def main(path):
    failures = []
    count = 0
    with open(path) as f:
        for number, line in enumerate(f):
            values = [float(v) for v in line.split()]
            kind, d = int(values[0]), values[1:4]
            before, at = read_state(values, 4)
            after, _ = read_state(values, at)
            if kind == 0:
                if len(before['placed']) != len(after['placed']):
                    failures.append('line %d: point counts differ' % number)
                    continue
                error = np.abs(before['placed'] - after['placed']).max()
            else:
                c = before['centre']
                expected = c + Rotation.from_euler('xyz', d, degrees=True).apply(before['t'] - c)
                error = np.abs(after['t'] - expected).max()
            if error > 1e-3:
                failures.append('line %d (kind %d): off by %g' % (number, kind, error))
            count += 1
    for f in failures:
        print(f)
    print('checked %d' % count)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1]))
