#!/usr/bin/env python3
"""Writes an update-service reply (docs/web-services.md) as hexadecimal text.

Usage: update_reply.py KEY WORD=VALUE...   (KEY and values in hexadecimal or decimal; words
not named are 0; "size=N" cuts or pads the 104 bytes to N; "bad" spoils the check word)
"""
import struct
import sys


def fold(seed, numbers):
    h = seed & 0xFFFFFFFF
    for n in numbers:
        h = (((h << 5) | (h >> 27)) & 0xFFFFFFFF) ^ (n & 0xFFFFFFFF)
        h = (h * 0x01000193) & 0xFFFFFFFF
    return h


def main():
    key = int(sys.argv[1], 0)
    words = [0] * 26
    size, bad = 104, False
    for arg in sys.argv[2:]:
        if arg == "bad":
            bad = True
            continue
        name, value = arg.split("=")
        if name == "size":
            size = int(value)
        else:
            words[int(name)] = int(value, 0)
    words[25] = fold(key ^ 0xFFFFFFFF, words[:25]) ^ (1 if bad else 0)
    data = struct.pack("<26I", *words)
    data = (data + b"\0" * size)[:size]
    print(data.hex())


if __name__ == "__main__":
    main()
