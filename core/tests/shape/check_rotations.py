#!/usr/bin/python3
"""Checks rotation matrices and Euler angles written by the matrix tests against scipy.

Each line: the three input angles (degrees), the nine entries of the rotation row by row, the
angles read back by toEulerAngles and those read back by axesToEulerAngles.
"""
import sys

import numpy as np
from scipy.spatial.transform import Rotation


def main(path):
    failures = []
    count = 0
    with open(path) as f:
        for line in f:
            values = [float(v) for v in line.split()]
            angles, matrix = values[0:3], np.array(values[3:12]).reshape(3, 3)
            expected = Rotation.from_euler('xyz', angles, degrees=True).as_matrix()
            if np.abs(matrix - expected).max() > 2e-6:
                failures.append('makeRotation %s: %s' % (angles, np.abs(matrix - expected).max()))
            pitch_locked = abs(abs(angles[1]) - 90.0) < 1e-3
            for name, read in (('toEulerAngles', values[12:15]), ('axesToEulerAngles', values[15:18])):
                if any(abs(a) > 180.0 + 1e-4 for a in read):
                    failures.append('%s %s: angle out of range %s' % (name, angles, read))
                # At a pitch of +-90 degrees only the frame is defined; a frame read off near
                # the lock may be off by the 0.1 degree turn of the retry.
                tolerance = 4e-3 if pitch_locked else 2e-5
                rebuilt = Rotation.from_euler('xyz', read, degrees=True).as_matrix()
                error = np.abs(rebuilt - expected).max()
                if error > tolerance:
                    failures.append('%s %s -> %s: error %g' % (name, angles, read, error))
            count += 1
    for f in failures:
        print(f)
    print('checked %d' % count)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1]))
