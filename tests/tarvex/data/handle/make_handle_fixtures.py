#!/usr/bin/env python3
"""Writes signals.mf4, the MDF 4.10 file that the C interface test opens, from the published
block layouts alone. Three data groups: "Engine" (master "t" and the signals "Speed" and
"Torque", 4 records), an empty one (cycle count 0) and an unnamed one (3 records of one
unnamed signal). The start time is 2 500 000 000 ns UTC.
Run from any folder: python3 make_handle_fixtures.py
"""
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "mdf4"))
from make_fixtures import Writer as LayoutWriter  # noqa: E402


class Writer(LayoutWriter):
    def __init__(self):
        super().__init__()
        # HD record: start time in ns, zone and daylight offsets, time flags (UTC, no offsets)
        struct.pack_into("<QhhB", self.buf, self.hd + 24 + 8 * 6, 2_500_000_000, 0, 0, 0)

    def tx(self, text):
        return self.block(b"TX", [], text.encode() + b"\0") if text else 0

    def cn(self, name, channel_type, data_type, byte_offset, bits):
        record = struct.pack("<BBBBIIIIBBH6d", channel_type, 1 if channel_type == 2 else 0, data_type, 0,
                             byte_offset, bits, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)
        return self.block(b"CN", [0, 0, self.tx(name), 0, 0, 0, 0, 0], record)

    def group(self, name, channels, record_size, records):
        cns = [self.cn(*c) for c in channels]
        for a, b in zip(cns, cns[1:]):
            self.set_link(a, 0, b)
        cg_record = struct.pack("<QQHH4xII", 0, len(records), 0, 0, record_size, 0)
        cg = self.block(b"CG", [0, cns[0] if cns else 0, self.tx(name), 0, 0, 0], cg_record)
        dt = self.block(b"DT", [], b"".join(records)) if records else 0
        return self.block(b"DG", [0, cg, dt, 0], struct.pack("<B7x", 0))

    def chain_groups(self, dgs):
        self.set_link(self.hd, 0, dgs[0])
        for a, b in zip(dgs, dgs[1:]):
            self.set_link(a, 0, b)


def main():
    w = Writer()
    engine = w.group("Engine", [("t", 2, 4, 0, 64), ("Speed", 0, 0, 8, 16), ("Torque", 0, 4, 10, 32)], 14,
                     [struct.pack("<dHf", i * 0.01, 1000 + i, 2.5 * i) for i in range(4)])
    empty = w.group("Idle", [("x", 0, 0, 0, 8)], 1, [])
    unnamed = w.group("", [("", 0, 0, 0, 8)], 1, [bytes([i]) for i in range(3)])
    w.chain_groups([engine, empty, unnamed])
    with open(os.path.join(HERE, "signals.mf4"), "wb") as f:
        f.write(w.buf)


if __name__ == "__main__":
    main()
