"""Recomputes the value-builtin tables that the C++ tests write, with numpy's IEEE arithmetic.

Each line is a kind followed by numbers in round-trip notation:
  fmod a b result | rint a result | sin degrees result | draw state newstate value
  sequence start step end element0 element1 ...
"""
import math
import sys

import numpy as np

MODULUS, MULTIPLIER, INCREMENT = 714025, 4096, 150889
DEG = 0.017453292519943295
EPS = 2.220446049250313e-16


def same(a, b):
    return (math.isnan(a) and math.isnan(b)) or (a == b and math.copysign(1, a) == math.copysign(1, b))


def sequence(start, step, end):
    if not ((step > 0 and end >= start) or (step < 0 and start >= end)):
        return []
    count = math.floor((end - start) / step + 1)
    out = [np.float64(i) * np.float64(step) + np.float64(start) for i in range(count)]
    last = (count - 1) * step + start
    if max(abs(end), abs(last)) * EPS >= abs(last - end):
        out[-1] = end
    else:
        nxt = count * step + start
        if max(abs(end), abs(nxt)) * EPS >= abs(nxt - end):
            out.append(end)
    return [float(x) for x in out]


def main(path):
    checked = 0
    failures = []
    for line in open(path):
        kind, *numbers = line.split()
        v = [float(x) for x in numbers]
        if kind == "fmod":
            expected = [float(np.fmod(np.float64(v[0]), np.float64(v[1])))]
            got = v[2:]
        elif kind == "rint":
            expected = [float(np.rint(np.float64(v[0])))]
            got = v[1:]
        elif kind == "sin":
            # the C library sine (numpy has its own, which may differ in the last bit)
            expected = [math.sin(v[0] * DEG)]
            got = v[1:]
        elif kind == "draw":
            state = (MULTIPLIER * int(v[0]) + INCREMENT) % 2**32 % MODULUS
            value = float(np.float32(state) / np.float32(MODULUS - 1))
            expected = [float(state), value]
            got = v[1:]
        elif kind == "sequence":
            expected = sequence(*v[:3])
            got = v[3:]
        else:
            failures.append("unknown kind " + kind)
            continue
        if len(expected) != len(got) or not all(same(a, b) for a, b in zip(expected, got)):
            failures.append("%s: expected %r, got %r" % (line.strip(), expected, got))
        checked += 1
    for f in failures[:20]:
        print(f)
    print("checked %d, failed %d" % (checked, len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    with np.errstate(all="ignore"):
        sys.exit(main(sys.argv[1]))
