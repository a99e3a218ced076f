#!/usr/bin/env python3
"""Seed of a rule function's random generator, computed from the text of the steps.

Arguments: the shape seed, then pairs of hex-encoded UTF-8 name and descriptor. Prints one seed
per pair.
"""
import sys

MASK = (1 << 64) - 1
GOLDEN = 2654435769
MODULUS = 714025


def combine(h, c):
    return (h ^ ((c + GOLDEN + ((h << 6) & MASK) + (h >> 2)) & MASK)) & MASK


def text_hash(text):
    h = 0
    units = text.encode("utf-16-le")
    for i in range(0, len(units), 2):
        h = combine(h, units[i] | (units[i + 1] << 8))
    return h


def seed(shape_seed, name, descriptor):
    prefix = name.split("$", 1)[0]
    big = 0
    for x in (text_hash(prefix), text_hash(name), text_hash(descriptor)):
        big = combine(big, x)
    folded = (big ^ (big >> 32)) & 0xFFFFFFFF
    return ((shape_seed + folded) & 0xFFFFFFFF) % MODULUS


def main():
    shape_seed = int(sys.argv[1])
    args = [bytes.fromhex(a).decode("utf-8") for a in sys.argv[2:]]
    for name, descriptor in zip(args[0::2], args[1::2]):
        print(seed(shape_seed, name, descriptor))


main()
