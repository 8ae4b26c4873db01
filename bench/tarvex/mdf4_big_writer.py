#!/usr/bin/python3
"""Writes the large MDF 4.10 file of Tarvex's big-file benchmark (big_file_bench.cpp), shaped like
a long measurement of a test cell: by default 183 channel groups and 36,424 channels (each
group's float64 time master counted), about 175 MB of records.

The channels mix the data types a logger writes (uint8/16/32, int16/32, float32/64, big-endian
uint16 and 1-bit flags packed into shared bytes); about 60 % of the integer channels carry a
linear conversion and half the channels a unit. Small groups sample fast (1 ms), large ones slow
(10 ms, 100 ms, 1 s); the measurement lasts as long as the records need to add up to --data-mb.
A sixth of the groups lie in DZ blocks under HL and DL (deflate, with and without
transposition), the rest in DT blocks of at most --block-kib, listed by a DL when there are
several.

Beside FILE it writes
  FILE.sums        one line per channel, "group index sum count": the sum of its physical
                   values and their count (index -1 for the time master), to check a reader;
  FILE.dz          the indices of the DZ groups;
  FILE.dzpayloads  each DZ block's deflate stream as u32 compressed length, u32 inflated
                   length and the bytes, to time zlib alone.

usage: mdf4_big_writer.py FILE [--groups 183] [--channels 36424] [--data-mb 175] [--seed 7]
                               [--block-kib 2048]
Needs python3-numpy. The default file takes about a minute.
"""
import argparse
import struct
import sys
import zlib

import numpy as np

# MDF 4 data types of the channel blocks.
UINT_LE, UINT_BE, INT_LE, FLOAT_LE = 0, 1, 2, 4


class Kind:
    """One kind of channel: its name, MDF data type, bits, numpy type and share of the channels."""

    def __init__(self, name, data_type, bits, dtype, weight):
        self.name, self.data_type, self.bits, self.dtype, self.weight = name, data_type, bits, dtype, weight

    @property
    def is_bit(self):
        return self.bits == 1

    @property
    def is_float(self):
        return self.data_type == FLOAT_LE


KINDS = [
    Kind("u8", UINT_LE, 8, "<u1", 15),
    Kind("u16", UINT_LE, 16, "<u2", 14),
    Kind("i16", INT_LE, 16, "<i2", 20),
    Kind("u32", UINT_LE, 32, "<u4", 5),
    Kind("i32", INT_LE, 32, "<i4", 5),
    Kind("f32", FLOAT_LE, 32, "<f4", 24),
    Kind("f64", FLOAT_LE, 64, "<f8", 10),
    Kind("u16be", UINT_BE, 16, ">u2", 2),
    Kind("bit", UINT_LE, 1, None, 5),
]
UNITS = ["bar", "rpm", "degC", "Nm", "V", "%", "-", "km/h"]
CN_DATA = "<BBBBIIIIBBH6d"  # type, sync, data type, bit offset, byte offset, bits, flags, ... limits


def padded8(n):
    return (n + 7) & ~7


class BlockFile:
    """The file in memory: blocks appended at 8-byte boundaries, each returning its offset."""

    def __init__(self):
        self.bytes = bytearray()

    def identification(self):
        self.bytes += struct.pack("<8s8s8s4xH30xHH", b"MDF     ", b"4.10    ", b"kordalrt", 410, 0, 0)

    def block(self, ident, links, data=b""):
        self.bytes += b"\0" * (padded8(len(self.bytes)) - len(self.bytes))
        at = len(self.bytes)
        self.bytes += struct.pack("<4s4xQQ", ident, 24 + 8 * len(links) + len(data), len(links))
        self.bytes += struct.pack("<%dQ" % len(links), *links) + data
        return at

    def link(self, block, index, target):
        struct.pack_into("<Q", self.bytes, block + 24 + 8 * index, target)

    def text(self, text):
        raw = text.encode("utf-8") + b"\0"
        return self.block(b"##TX", [], raw + b"\0" * (padded8(len(raw)) - len(raw)))

    def linear_conversion(self, offset, factor):
        return self.block(b"##CC", [0, 0, 0, 0], struct.pack("<BBHHHdddd", 1, 0, 0, 0, 2, 0.0, 0.0, offset, factor))


def wave_values(rng, kind, n, t):
    """Raw values as a measurement has them: counters, steps, slow waves with a little noise."""
    shape = rng.integers(0, 4)
    if kind.is_bit:
        period = rng.uniform(0.5, 20.0)
        return ((np.floor(t / period) + rng.integers(0, 2)) % 2).astype(np.uint8)
    if kind.is_float:
        amplitude, frequency, phase = rng.uniform(1, 1000), rng.uniform(0.01, 2.0), rng.uniform(0, 6.28)
        v = amplitude * np.sin(2 * np.pi * frequency * t + phase) + rng.uniform(-100, 100)
        if shape != 0:
            v = v + rng.normal(0, amplitude * 0.01, n)
        return v.astype(kind.dtype)
    info = np.iinfo(np.dtype(kind.dtype).newbyteorder("="))
    low, high = float(info.min), float(info.max)
    span = min(high - low, 60000.0)
    middle = low + (high - low) / 2 if info.min < 0 else span / 2
    if shape == 0:
        return (np.arange(n, dtype=np.int64) % int(min(high, 65535) + 1)).astype(kind.dtype)
    if shape == 1:
        steps = rng.integers(int(middle - span / 4), int(middle + span / 4), size=max(1, n // 500 + 1))
        return np.repeat(steps, 500)[:n].astype(kind.dtype)
    amplitude, frequency = rng.uniform(0.05, 0.45) * span, rng.uniform(0.01, 1.0)
    v = middle + amplitude * np.sin(2 * np.pi * frequency * t) + rng.normal(0, span * 0.002, n)
    return np.clip(np.round(v), low, high).astype(kind.dtype)


class Plan:
    """The file's shape: channels, kinds, raster and records of each group, and its DZ groups."""

    def __init__(self, args, rng):
        g = args.groups
        self.counts = self.channel_counts(args, rng)
        self.rasters = self.rasters_by_size(self.counts)
        weights = np.array([k.weight for k in KINDS], float)
        self.kinds = [[KINDS[i] for i in rng.choice(len(KINDS), size=self.counts[k] - 1, p=weights / weights.sum())]
                      for k in range(g)]
        self.record_sizes = np.array([self.record_size(kinds) for kinds in self.kinds])
        self.seconds = args.data_mb * 1e6 / float(np.sum(self.record_sizes / self.rasters))
        self.records = np.maximum(10, np.round(self.seconds / self.rasters)).astype(int)
        self.dz_groups = set(int(k) for k in rng.choice(g, size=max(1, g // 6), replace=False))

    @staticmethod
    def channel_counts(args, rng):
        """A log-normal spread of channels over the groups, at least 2 each, adding up to --channels."""
        spread = rng.lognormal(4.6, 1.0, args.groups)
        counts = np.maximum(2, np.floor(spread / spread.sum() * args.channels)).astype(int)
        while counts.sum() < args.channels:
            counts[rng.integers(0, args.groups)] += 1
        while counts.sum() > args.channels:
            k = rng.integers(0, args.groups)
            if counts[k] > 2:
                counts[k] -= 1
        return counts

    @staticmethod
    def rasters_by_size(counts):
        rasters = np.empty(len(counts))
        for rank, k in enumerate(np.argsort(counts)):
            share = rank / len(counts)
            rasters[k] = 0.001 if share < 0.15 else 0.01 if share < 0.55 else 0.1 if share < 0.9 else 1.0
        return rasters

    @staticmethod
    def record_size(kinds):
        flags = sum(1 for k in kinds if k.is_bit)
        return 8 + sum(k.bits // 8 for k in kinds if not k.is_bit) + (flags + 7) // 8


class GroupRecords:
    """One group's records as they are filled channel by channel, and the channel blocks' fields."""

    def __init__(self, n, size, t):
        self.rows = np.zeros((n, size), np.uint8)
        self.rows[:, 0:8] = t.astype("<f8").view(np.uint8).reshape(n, 8)
        self.offset, self.flag_byte, self.flags_used = 8, 0, 8

    def place(self, kind, values):
        """Stores a channel's raw values; its byte and bit offset."""
        if kind.is_bit:
            if self.flags_used == 8:
                self.flag_byte, self.flags_used = self.offset, 0
                self.offset += 1
            self.rows[:, self.flag_byte] |= (values & 1) << self.flags_used
            self.flags_used += 1
            return self.flag_byte, self.flags_used - 1
        size = kind.bits // 8
        at = self.offset
        self.rows[:, at:at + size] = values.view(np.uint8).reshape(len(values), size)
        self.offset += size
        return at, 0


def write_channels(out, rng, plan, g, t, sums):
    """The group's channels: their records, conversions, units and names; the first CN block."""
    n = len(t)
    records = GroupRecords(n, int(plan.record_sizes[g]), t)
    sums.append("%d -1 %.17g %d" % (g, float(t.sum()), n))
    fields = []
    for index, kind in enumerate(plan.kinds[g]):
        raw = wave_values(rng, kind, n, t)
        byte_offset, bit_offset = records.place(kind, raw)
        physical, conversion = raw.astype(np.float64), 0
        if not kind.is_bit and not kind.is_float and rng.random() < 0.6:
            offset, factor = float(rng.uniform(-50, 50)), float(rng.choice([0.1, 0.01, 0.5, 1 / 128, 0.25]))
            conversion = out.linear_conversion(offset, factor)
            physical = offset + factor * physical
        unit = out.text(UNITS[index % len(UNITS)]) if rng.random() < 0.5 else 0
        name = out.text("G%03d_%s_%05d" % (g, kind.name, index))
        fields.append((name, kind, byte_offset, bit_offset, conversion, unit))
        sums.append("%d %d %.17g %d" % (g, index, float(physical.sum()), n))
    assert records.offset == plan.record_sizes[g]
    following = 0
    for name, kind, byte_offset, bit_offset, conversion, unit in reversed(fields):
        data = struct.pack(CN_DATA, 0, 0, kind.data_type, bit_offset, byte_offset, kind.bits, 0, 0, 0, 0, 0, *[0.0] * 6)
        following = out.block(b"##CN", [following, 0, name, 0, conversion, 0, unit, 0], data)
    master_data = struct.pack(CN_DATA, 2, 1, FLOAT_LE, 0, 0, 64, 0, 0, 0, 0, 0, *[0.0] * 6)
    return out.block(b"##CN", [following, 0, out.text("t_G%03d" % g), 0, 0, 0, out.text("s"), 0], master_data), records


def deflated_block(out, rows, g, payloads):
    """A DZ block of whole records: transposed then deflated in even groups, deflated in odd ones."""
    transposed = g % 2 == 0
    plain = rows.tobytes()
    body = rows.T.tobytes() if transposed else plain
    compressed = zlib.compress(body, 6)
    payloads.write(struct.pack("<II", len(compressed), len(body)) + compressed)
    header = struct.pack("<2sBxIQQ", b"DT", 1 if transposed else 0, rows.shape[1] if transposed else 0, len(plain),
                         len(compressed))
    return out.block(b"##DZ", [], header + compressed), len(plain)


def data_list(out, blocks, lengths):
    offsets = np.concatenate([[0], np.cumsum(lengths)[:-1]]).astype("<u8")
    return out.block(b"##DL", [0] + blocks, struct.pack("<B3xI", 0, len(blocks)) + offsets.tobytes())


def write_data(out, rows, g, dz, block_kib, payloads):
    """The group's records in blocks; the link the DG block takes."""
    per_block = max(1, (block_kib * 1024) // rows.shape[1])
    blocks, lengths = [], []
    for first in range(0, len(rows), per_block):
        part = rows[first:first + per_block]
        if dz:
            block, length = deflated_block(out, part, g, payloads)
        else:
            block, length = out.block(b"##DT", [], part.tobytes()), part.nbytes
        blocks.append(block)
        lengths.append(length)
    if dz:
        return out.block(b"##HL", [data_list(out, blocks, lengths)], struct.pack("<HB5x", 0, 1 if g % 2 == 0 else 0))
    return blocks[0] if len(blocks) == 1 else data_list(out, blocks, lengths)


def write_group(out, rng, plan, g, args, sums, payloads):
    """One data group with its channel group, channels and data; the DG block."""
    n = int(plan.records[g])
    t = np.arange(n) * plan.rasters[g]
    first_channel, records = write_channels(out, rng, plan, g, t, sums)
    cg_data = struct.pack("<QQHH4xII", 0, n, 0, 0, int(plan.record_sizes[g]), 0)
    cg = out.block(b"##CG", [0, first_channel, out.text("raster %g s" % plan.rasters[g]), 0, 0, 0], cg_data)
    data = write_data(out, records.rows, g, g in plan.dz_groups, args.block_kib, payloads)
    return out.block(b"##DG", [0, cg, data, 0], struct.pack("<B7x", 0))


def write_file(args):
    rng = np.random.default_rng(args.seed)
    plan = Plan(args, rng)
    out = BlockFile()
    out.identification()
    header_data = struct.pack("<QhhBBBxdd", 1700000000 * 10**9, 0, 0, 2, 0, 0, 0.0, 0.0)
    header = out.block(b"##HD", [0, 0, 0, 0, 0, 0], header_data)
    sums, previous = [], None
    with open(args.file + ".dzpayloads", "wb") as payloads:
        for g in range(args.groups):
            group = write_group(out, rng, plan, g, args, sums, payloads)
            out.link(previous if previous is not None else header, 0, group)
            previous = group
    with open(args.file, "wb") as f:
        f.write(out.bytes)
    with open(args.file + ".sums", "w") as f:
        f.write("\n".join(sums) + "\n")
    with open(args.file + ".dz", "w") as f:
        f.write(" ".join(str(g) for g in sorted(plan.dz_groups)) + "\n")
    return out, plan


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("file")
    parser.add_argument("--groups", type=int, default=183)
    parser.add_argument("--channels", type=int, default=36424)
    parser.add_argument("--data-mb", type=float, default=175.0)
    parser.add_argument("--seed", type=int, default=7)
    parser.add_argument("--block-kib", type=int, default=2048)
    args = parser.parse_args()
    out, plan = write_file(args)
    print("wrote %s: %.1f MB, %d groups, %d channels (masters included), %d DZ groups, records %d..%d, "
          "%.1f s of measurement" % (args.file, len(out.bytes) / 1e6, args.groups, int(plan.counts.sum()),
                                     len(plan.dz_groups), int(plan.records.min()), int(plan.records.max()),
                                     plan.seconds))
    return 0


if __name__ == "__main__":
    sys.exit(main())
