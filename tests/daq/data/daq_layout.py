"""Reads a .daq configuration file without the program's code and prints its fields, one
"name=value" a line, for the tests to compare with the configuration that was saved.

Usage: daq_layout.py <file> <checksum mask>

Floats are printed with repr() of their exact value; texts as UTF-8. The last lines give
the trailer: "checksum=ok", "checksum=bad" or "checksum=none" (files before version 39),
and "trailing=<bytes after the trailer>".
"""
import struct
import sys
import zlib


class Reader:
    def __init__(self, data, version):
        self.data = data
        self.version = version
        self.pos = 0

    def take(self, n):
        if self.pos + n > len(self.data):
            raise ValueError("file ends at %d, %d bytes wanted" % (self.pos, n))
        chunk = self.data[self.pos:self.pos + n]
        self.pos += n
        return chunk

    def u32(self):
        return struct.unpack("<I", self.take(4))[0]

    def i32(self):
        return struct.unpack("<i", self.take(4))[0]

    def f32(self):
        return struct.unpack("<f", self.take(4))[0]

    def f64(self):
        return struct.unpack("<d", self.take(8))[0]

    def byte(self):
        return self.take(1)[0]

    def bool32(self):
        return 1 if self.u32() & 0xFF else 0

    def string(self):
        length = self.u32()
        if length & 0x80000000:
            raw = self.take((length & 0x7FFFFFFF) * 2).decode("utf-16-le")
        else:
            raw = self.take(length).decode("cp1252")
        return raw.split("\0")[0]

    def counted(self, size):
        length = self.u32()
        raw = self.take(length)[:size - 1]
        return raw.split(b"\0")[0].decode("cp1252")

    def fixed(self, size):
        return self.take(size)[:size - 1].split(b"\0")[0].decode("cp1252")

    def text(self, size):
        return self.fixed(size) if self.version < 41 else self.counted(size)

    def count(self, complement_from=32):
        value = self.u32()
        if self.version >= complement_from:
            complement = self.u32()
            if complement != value ^ 0xFFFFFFFF:
                raise ValueError("count %d at %d has a wrong complement" % (value, self.pos - 8))
        return value


def show(out, name, value):
    out.append("%s=%s" % (name, repr(value) if isinstance(value, float) else value))


def bus(r, out, prefix):
    for field in ("vendor", "channel", "bit_rate"):
        show(out, prefix + field, r.u32())
    show(out, prefix + "timing", r.f32())
    show(out, prefix + "sjw", r.u32())
    show(out, prefix + "flag", r.bool32())


def bus_extras(r, out, prefix):
    if r.version >= 106:
        show(out, prefix + "param_a", r.i32())
        show(out, prefix + "param_b", r.i32())
    if r.version >= 219:
        show(out, prefix + "name", r.string())


def header(r, out):
    bus(r, out, "can_output.")
    bus_extras(r, out, "can_output.")
    if r.version >= 83:
        bus(r, out, "can_input.")
        bus_extras(r, out, "can_input.")


SECTIONS = []


def main():
    path, mask = sys.argv[1], int(sys.argv[2], 0)
    data = open(path, "rb").read()
    version, complement = struct.unpack_from("<II", data)
    if complement != version ^ 0xFFFFFFFF:
        raise ValueError("version %d without its complement" % version)
    out = ["version=%d" % version]
    r = Reader(data, version)
    r.pos = 8
    header(r, out)
    for section in SECTIONS:
        section(r, out)
    if version >= 39:
        stored = struct.unpack_from("<I", data, r.pos)[0]
        out.append("checksum=" + ("ok" if stored == zlib.adler32(data[:r.pos]) ^ mask else "bad"))
        out.append("trailing=%d" % (len(data) - r.pos - 4))
    else:
        out.append("checksum=none")
        out.append("trailing=%d" % (len(data) - r.pos))
    print("\n".join(out))


if __name__ == "__main__":
    main()
