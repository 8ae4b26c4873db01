#!/usr/bin/env python3
"""Writes the MDF 4 data-layout fixtures and, for each, the record stream that an
independent reassembly of the written file gives (NAME.mf4 -> NAME.stream).

The writer lays out blocks from data it chooses; the reader below parses the file
from its identification block on, without using anything the writer knows. Every
fixture's reassembled stream must equal the chosen data before anything is stored.
Run from any folder: python3 make_fixtures.py
"""
import os
import random
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


# ---------------------------------------------------------------- writer
class Writer:
    def __init__(self, version=410):
        ident = b"MDF     " + b"4.10    " + b"fixture "
        ident += b"\0" * 4 + struct.pack("<H", version) + b"\0" * 34
        assert len(ident) == 64
        self.buf = bytearray(ident)
        hd_record = struct.pack("<QhhBBBBdd", 1_600_000_000_000_000_000, 60, 0, 2, 0, 0, 0, 0.0, 0.0)
        self.hd = self.block(b"HD", [0] * 6, hd_record)

    def block(self, ident, links, data):
        while len(self.buf) % 8:
            self.buf.append(0)
        offset = len(self.buf)
        length = 24 + 8 * len(links) + len(data)
        self.buf += b"##" + ident + b"\0" * 4 + struct.pack("<QQ", length, len(links))
        self.buf += struct.pack("<%dQ" % len(links), *links) + data
        return offset

    def set_link(self, block, index, value):
        struct.pack_into("<Q", self.buf, block + 24 + 8 * index, value)

    def dt(self, data, ident=b"DT"):
        return self.block(ident, [], data)

    def dz(self, data, zip_type, columns=0, original=b"DT"):
        raw = data
        if zip_type == 1:
            rows = len(data) // columns
            whole = rows * columns
            raw = bytes(data[r * columns + k] for k in range(columns) for r in range(rows)) + data[whole:]
        packed = zlib.compress(raw, 6)
        record = original + struct.pack("<BBIQQ", zip_type, 0, columns, len(data), len(packed))
        return self.block(b"DZ", [], record + packed)

    def dl(self, blocks, equal_length=0, next_dl=0):
        flags = 1 if equal_length else 0
        record = struct.pack("<B3xI", flags, len(blocks))
        tail = struct.pack("<Q", equal_length) if equal_length else struct.pack("<%dQ" % len(blocks), *range(len(blocks)))
        return self.block(b"DL", [next_dl] + list(blocks), record + tail)

    def hl(self, first_dl):
        return self.block(b"HL", [first_dl], struct.pack("<HB5x", 1, 0))

    def ld(self, data_blocks, invalidation_blocks, next_ld=0):
        flags = 1 << 31 if invalidation_blocks else 0
        record = struct.pack("<II", flags, len(data_blocks))
        return self.block(b"LD", [next_ld] + list(data_blocks) + list(invalidation_blocks), record)

    def dg(self, data_link, record_id_size=0):
        dg = self.block(b"DG", [0, 0, data_link, 0], struct.pack("<B7x", record_id_size))
        self.set_link(self.hd, 0, dg)
        return dg


# ---------------------------------------------------------------- independent reader
def header(buf, offset):
    marker, ident, _, length, links = struct.unpack_from("<2s2s4sQQ", buf, offset)
    assert marker == b"##", "no block at %d" % offset
    link_values = struct.unpack_from("<%dQ" % links, buf, offset + 24)
    data = bytes(buf[offset + 24 + 8 * links: offset + length])
    return ident, list(link_values), data


def untranspose(data, columns):
    rows = len(data) // columns
    whole = rows * columns
    out = bytearray(data)
    for k in range(columns):
        out[k:whole:columns] = data[k * rows:(k + 1) * rows]
    return bytes(out)


def block_bytes(buf, offset):
    ident, _, data = header(buf, offset)
    if ident == b"DZ":
        _, zip_type, _, columns, original_length, packed_length = struct.unpack_from("<2sBBIQQ", data, 0)
        raw = zlib.decompress(data[24:24 + packed_length])
        assert len(raw) == original_length
        return untranspose(raw, columns) if zip_type == 1 else raw
    assert ident in (b"DT", b"DV", b"SD", b"RD"), ident
    return data


def reassemble(path):
    buf = open(path, "rb").read()
    assert buf[:8] == b"MDF     "
    _, hd_links, _ = header(buf, 64)
    _, dg_links, _ = header(buf, hd_links[0])
    link = dg_links[2]
    out = bytearray()
    if link == 0:
        return bytes(out)
    ident, links, data = header(buf, link)
    if ident == b"HL":
        link = links[0]
        ident, links, data = header(buf, link)
    while ident in (b"DL", b"LD"):
        count = struct.unpack_from("<I", data, 4)[0]
        for child in links[1:1 + count]:
            if child:
                out += block_bytes(buf, child)
        if links[0] == 0:
            return bytes(out)
        ident, links, data = header(buf, links[0])
    return bytes(out) + block_bytes(buf, link)


# ---------------------------------------------------------------- fixtures
def records(count, size, seed):
    """Records of a slowly changing counter, a sine-like ramp and noise: compressible."""
    rng = random.Random(seed)
    out = bytearray()
    for i in range(count):
        row = struct.pack("<IhB", i, (i * 37) % 2000 - 1000, rng.randrange(4))
        row += bytes(rng.randrange(256) for _ in range(max(0, size - len(row))))
        out += row[:size]
    return bytes(out)


def unsorted_records(count, seed):
    """Two channel groups (record ids 1 and 2, 6 and 10 data bytes) interleaved."""
    rng = random.Random(seed)
    out = bytearray()
    for i in range(count):
        if rng.random() < 0.6:
            out += b"\x01" + struct.pack("<IH", i, i % 97)
        else:
            out += b"\x02" + struct.pack("<dH", i * 0.5, i % 13)
    return bytes(out)


def split(data, sizes):
    parts, at = [], 0
    for size in sizes:
        parts.append(data[at:at + size])
        at += size
    parts.append(data[at:])
    return parts


def fixture_dt(w, data):
    w.dg(w.dt(data))


def fixture_empty(w, data):
    w.dg(0)


def fixture_dl_dt(w, data):
    a, b, c = split(data, [100, 333])
    w.dg(w.dl([w.dt(a), w.dt(b), w.dt(c)]))


def fixture_dl_equal(w, data):
    a, b, c = split(data, [480, 480])
    w.dg(w.dl([w.dt(a), w.dt(b), w.dt(c)], equal_length=480))


def fixture_dz_deflate(w, data):
    w.dg(w.dz(data, 0))


def fixture_dz_transpose(w, data):
    w.dg(w.dz(data, 1, 12))


def fixture_dl_mixed_chain(w, data):
    a, b, c, d, e = split(data, [64, 500, 301, 240])
    second = w.dl([w.dz(d, 1, 8), w.dt(e)])
    w.dg(w.dl([w.dt(a), w.dz(b, 0), w.dz(c, 1, 12), w.dt(b"")], next_dl=second))


def fixture_hl_dz(w, data):
    parts = split(data, [400, 400, 400])
    second = w.dl([w.dz(p, 1, 16) for p in parts[2:]])
    first = w.dl([w.dz(p, 1, 16) for p in parts[:2]], next_dl=second)
    w.dg(w.hl(first))


def fixture_dl_equal_dz(w, data):
    parts = split(data, [512, 512])
    w.dg(w.dl([w.dz(p, 1, 16) for p in parts], equal_length=512))


def fixture_ld_dv_di(w, data):
    parts = split(data, [200, 200])
    dv = [w.dt(p, b"DV") for p in parts]
    di = [w.dt(bytes([0x55]) * (len(p) // 8), b"DI") for p in parts]
    di[1] = 0
    second = w.ld(dv[2:], di[2:])
    w.dg(w.ld(dv[:2], di[:2], next_ld=second))


def fixture_unsorted_dl_dz(w, data):
    a, b = split(data, [777])
    w.dg(w.dl([w.dz(a, 0), w.dt(b)]), record_id_size=1)


FIXTURES = [
    ("dt", fixture_dt, lambda: records(150, 10, 1)),
    ("empty", fixture_empty, lambda: b""),
    ("dl_dt", fixture_dl_dt, lambda: records(120, 7, 2)),
    ("dl_equal", fixture_dl_equal, lambda: records(100, 12, 3)),
    ("dz_deflate", fixture_dz_deflate, lambda: records(300, 10, 4)),
    ("dz_transpose", fixture_dz_transpose, lambda: records(200, 12, 5) + b"tail"),
    ("dl_mixed_chain", fixture_dl_mixed_chain, lambda: records(200, 8, 6)),
    ("hl_dz", fixture_hl_dz, lambda: records(100, 16, 7)),
    ("dl_equal_dz", fixture_dl_equal_dz, lambda: records(80, 16, 8)),
    ("ld_dv_di", fixture_ld_dv_di, lambda: records(60, 10, 9)),
    ("unsorted_dl_dz", fixture_unsorted_dl_dz, lambda: unsorted_records(150, 10)),
]


def main():
    for name, build, make_data in FIXTURES:
        data = make_data()
        w = Writer()
        build(w, data)
        path = os.path.join(HERE, name + ".mf4")
        with open(path, "wb") as f:
            f.write(w.buf)
        stream = reassemble(path)
        assert stream == data, name
        with open(os.path.join(HERE, name + ".stream"), "wb") as f:
            f.write(stream)
    with open(os.path.join(HERE, "fixtures.txt"), "w") as f:
        f.write("".join(name + "\n" for name, _, _ in FIXTURES))


if __name__ == "__main__":
    main()
