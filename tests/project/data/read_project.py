#!/usr/bin/env python3
"""Reads a KordalRT project file (.kpj) with struct, independently of the program's loader,
and prints what it holds as "key value" lines (keys are unique).

    read_project.py [--opaque] FILE...

Each file's lines follow a line "file FILE" and end with "status 0", or "status 1" after an
"error ..." line for a file that does not follow the layout.

View blocks: a diagram's settings block is read field by field, then the plot-list block's
plot count; a data list's plot count; a dyno panel has none. A plot list with plots, and
every view block with --opaque, is stepped over up to the record's closing word (~k followed
by a plausible next record, or the trailer) and printed as hex."""

import struct
import sys
import zlib

MASK = 0xC6E2913B


class Short(Exception):
    pass


class Reader:
    def __init__(self, data, end):
        self.data = data
        self.pos = 0
        self.end = end  # where the trailer begins

    def take(self, n):
        if self.pos + n > self.end:
            raise Short("short file at %d (+%d)" % (self.pos, n))
        b = self.data[self.pos:self.pos + n]
        self.pos += n
        return b

    def u32(self):
        return struct.unpack("<I", self.take(4))[0]

    def i32(self):
        return struct.unpack("<i", self.take(4))[0]

    def f32(self):
        return struct.unpack("<f", self.take(4))[0]

    def byte(self):
        return self.take(1)[0]

    def string(self):
        n = self.u32()
        if n == 0:
            return ""
        if not n & 0x80000000:
            raise Short("string record without bit 31 at %d" % (self.pos - 4))
        return self.take(2 * (n & 0x7FFFFFFF)).decode("utf-16-le")

    def counted(self, maximum):
        n = self.u32()
        if n > maximum:
            raise Short("counted text of %d bytes (at most %d)" % (n, maximum))
        return self.take(n).decode("cp1252")

    def fixed(self, width):
        return self.take(width).split(b"\0", 1)[0].decode("cp1252")

    def colour(self):
        return "%02x%02x%02x" % tuple(self.take(3))


def show(text):
    return repr(text)


def diagram_settings(r, v, out, key):
    """The diagram settings block: the field table with the versions of each field."""
    n = 0

    def field(name, reader, first, last=10**9):
        nonlocal n
        if first <= v <= last:
            out[key + "." + name] = reader()
            n += 1

    field("matlab", r.byte, 9)
    field("plot_type", r.u32, 2)
    field("waterfall_cycles", r.u32, 91)
    field("waterfall_step", r.u32, 91)
    field("waterfall_step_copy", r.u32, 120)
    field("cursor_mode", r.u32, 12)
    if v >= 85:
        field("cursor_1_value", r.f32, 85)
        field("cursor_2_value", r.f32, 85)
    else:
        field("cursor_1_x", r.i32, 12)
        field("cursor_2_x", r.i32, 15)
    field("box_x", r.i32, 15)
    field("box_y", r.i32, 15)
    field("legend_style", r.u32, 119)
    field("legend_bit0", r.byte, 43, 118)
    field("legend_bit1", r.byte, 44, 118)
    field("show_title", r.byte, 69)
    field("title_font_size", r.i32, 69)
    field("border_size", r.i32, 69)
    field("cursor_controls_cycle", r.u32, 90)
    field("legend_label", r.u32, 45)
    field("plot_background", r.colour, 2)
    field("window_background", r.colour, 24)
    field("legend_colour", r.colour, 52)
    field("cursor_colour", r.colour, 52)
    field("legend_background", r.colour, 118)
    field("axis_colour", r.colour, 2)
    field("grid_colour", r.colour, 2)
    field("grid_style", r.u32, 2)
    field("font_face", lambda: show(r.string()), 2)
    field("font_style", r.i32, 37)
    field("font_weight", r.i32, 37)
    field("font_size", r.i32, 41)
    field("font_colour", r.colour, 2)
    field("highlighter", r.colour, 3)
    field("highlighter_width", r.i32, 3)
    field("highlighter_size", r.i32, 3)
    field("highlighter_style", r.i32, 3)
    field("highlighter_flag", r.u32, 117)
    out[key + ".fields"] = n


def starts_record(r, at, v, k):
    """Whether a record k plausibly starts at `at`: its index, view kind, state and title
    record as the tables allow them."""
    d = r.data
    if at + 8 > r.end or struct.unpack_from("<I", d, at)[0] != k:
        return False
    at += 4
    if v >= 32:
        if struct.unpack_from("<I", d, at)[0] not in (1, 2, 3):
            return False
        at += 4
    at += 24  # rectangle and minimum size
    if at + 8 > r.end or struct.unpack_from("<I", d, at)[0] not in (0, 1, 2):
        return False
    n = struct.unpack_from("<I", d, at + 4)[0]
    if v >= 21:
        return n == 0 or (n & 0x80000000 and at + 8 + 2 * (n & 0x7FFFFFFF) <= r.end)
    return n <= 1023 and at + 8 + n <= r.end


def closing_word(r, v, k, last):
    """Where record k's closing word ~k lies: followed by record k + 1, or by the trailer."""
    want = struct.pack("<I", (~k) & 0xFFFFFFFF)
    at = r.pos
    while True:
        at = r.data.find(want, at, r.end)
        if at < 0:
            raise Short("no closing word for record %d" % k)
        if (last and at + 4 == r.end) or (not last and starts_record(r, at + 4, v, k + 1)):
            return at
        at += 1


def view_block(r, v, kind, k, last, opaque, out, key):
    if kind == 3 and not opaque:
        return
    if not opaque:
        if kind == 1:
            diagram_settings(r, v, out, key + ".diagram")
        plots = r.u32()
        out[key + ".plots"] = plots
        if plots == 0:
            return
    out[key + ".view"] = r.take(closing_word(r, v, k, last) - r.pos).hex()


def header(r, out):
    if r.take(4) != b".KDL":
        raise Short("no magic")
    v = r.u32()
    if r.u32() != (~v) & 0xFFFFFFFF:
        raise Short("version complement")
    out["version"] = v
    if v >= 110:
        p = r.u32()
        if r.u32() != (~p) & 0xFFFFFFFF:
            raise Short("page count complement")
        out["pages"] = p
        for i in range(p):
            out["page.%d" % i] = show(r.string())
        out["active_page"] = r.u32()
    f = r.u32()
    out["frames"] = f
    if v >= 114:
        if r.u32() != (~f) & 0xFFFFFFFF:
            raise Short("frame count complement")
        out["diagram_counter"] = r.u32()
    if 1 <= v <= 17:
        out["main.rect"] = "%d %d %d %d" % (r.i32(), r.i32(), r.i32(), r.i32())
    if v >= 2:
        out["main.min"] = "%d %d" % (r.i32(), r.i32())
    if 1 <= v <= 17:
        out["main.state"] = r.u32()
    if v == 13:
        out["dark"] = r.u32()
    if 14 <= v <= 73:
        out["dark"] = r.byte()
    if v >= 47:
        out["linked"] = r.byte()
    if v >= 120:
        out["current_cycle"] = r.u32()
    if v >= 99:
        out["current_tab"] = r.u32()
    return v, f


def sources(r, v, out):
    s = r.u32()
    out["sources"] = s
    for i in range(s):
        key = "source.%d" % i
        out[key + ".index"] = r.u32()
        if v <= 9:
            names = r.fixed(4098), r.fixed(4098)
        elif v <= 19:
            names = r.counted(4098), r.counted(4098)
        else:
            names = r.string(), r.string()
        out[key + ".file"] = show(names[0])
        out[key + ".display"] = show(names[1])
        out[key + ".format"] = r.u32()
        out[key + ".reserved"] = r.u32()
        out[key + ".mask"] = "%08x" % r.u32()
        out[key + ".id"] = "%08x" % r.u32()
        out[key + ".acquisition"] = r.u32()


def frame(r, v, k, last, opaque, out):
    key = "frame.%d" % k
    out[key + ".index"] = r.u32()
    kind = r.u32() if v >= 32 else 1
    if v >= 32:
        out[key + ".kind"] = kind
    out[key + ".rect"] = "%d %d %d %d" % (r.i32(), r.i32(), r.i32(), r.i32())
    out[key + ".min"] = "%d %d" % (r.i32(), r.i32())
    out[key + ".state"] = r.u32()
    out[key + ".title"] = show(r.counted(1023) if v <= 20 else r.string())
    if v >= 100:
        out[key + ".tab"] = r.u32()
    view_block(r, v, kind, k, last, opaque, out, key)
    if r.u32() != (~k) & 0xFFFFFFFF:
        raise Short("record %d does not close with ~%d" % (k, k))


def read(path, opaque):
    data = open(path, "rb").read()
    out = {}
    try:
        if len(data) < 16:
            raise Short("too short")
        r = Reader(data, len(data) - 4)
        stored = struct.unpack("<I", data[-4:])[0]
        out["trailer"] = "ok" if stored == zlib.adler32(data[:-4]) ^ MASK else "bad"
        v, f = header(r, out)
        if v >= 6:
            sources(r, v, out)
        for k in range(f):
            frame(r, v, k, k == f - 1, opaque, out)
        out["rest"] = r.end - r.pos
        out["status"] = 0
    except Short as e:
        out["error"] = e
        out["status"] = 1
    return out


def main():
    sys.stdout.reconfigure(encoding="utf-8")
    opaque = "--opaque" in sys.argv[1:]
    for path in sys.argv[1:]:
        if path == "--opaque":
            continue
        print("file", path)
        for key, value in read(path, opaque).items():
            print(key, value)


main()
