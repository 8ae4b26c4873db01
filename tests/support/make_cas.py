#!/usr/bin/env python3
"""Writes CAS recording files from their published layout, for the CAS import tests.

Reads a JSON list on stdin, one object per file: "name" (the path under the folder given as
the first argument), "lines" (the header's keyword lines), optional "samples" (floats, written
as little-endian IEEE-754 float32 after the header), optional "end" (the offset of the 0x1A
byte that ends the header, 1023 by default; null for none) and optional "header_bytes" (how
many header bytes to write, 1024 by default), or "text" (a file written as it stands).
"""
import json
import os
import struct
import sys


def header(lines, end):
    text = "\r\n".join(lines).encode("latin-1") + b"\r\n"
    block = bytearray(b" " * 1024)
    block[: len(text)] = text
    if end is not None:
        block[end] = 0x1A
    return bytes(block[:1024])


def main():
    folder = sys.argv[1]
    for item in json.load(sys.stdin):
        path = os.path.join(folder, item["name"])
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as out:
            if "text" in item:
                out.write(item["text"].encode("utf-8"))
                continue
            block = header(item.get("lines", []), item.get("end", 1023))
            out.write(block[: item.get("header_bytes", 1024)])
            out.write(b"".join(struct.pack("<f", v) for v in item.get("samples", [])))


if __name__ == "__main__":
    main()
