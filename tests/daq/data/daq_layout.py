"""Reads a .daq configuration file without the program's code and prints its fields, one
"name=value" a line, for the tests to compare with the configuration that was saved.

Usage: daq_layout.py <checksum mask> <file> [<file> ...]

With several files, each file's fields follow a line "file=<path>".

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


def can_output(r, out):
    v = r.version
    messages = r.count()
    show(out, "can_output.count", messages)
    for m in range(messages):
        p = "can_output.%d." % m
        identifier = r.u32()
        if 123 <= v <= 232 and r.byte():
            identifier |= 0x80000000
        show(out, p + "identifier", identifier)
        if v >= 124:
            show(out, p + "interval", r.f64())
        show(out, p + "name", r.text(64))
        signals = r.count()
        show(out, p + "signals", signals)
        for i in range(signals):
            q = p + "%d." % i
            show(out, q + "start_bit", r.u32())
            show(out, q + "length", r.u32())
            show(out, q + "data_type", r.u32())
            if v >= 120:
                show(out, q + "source_data_type", r.u32())
            show(out, q + "name", r.text(64))
            show(out, q + "unit", r.text(10))
            show(out, q + "comment", r.text(256))
            show(out, q + "source_kind", r.u32())
            show(out, q + "source_channel_index", r.u32())
            if v <= 141:
                show(out, q + "type_index", r.u32())
            show(out, q + "value_form", r.u32())
            show(out, q + "statistic", r.i32())
            if v >= 37:
                show(out, q + "byte_order", r.byte() if v >= 44 else r.bool32())
                show(out, q + "factor", r.f32())
                show(out, q + "offset", r.f32())
            if v >= 119:
                show(out, q + "source_channel_name", r.counted(64))
                show(out, q + "type_name", r.counted(64))
            if v >= 130:
                show(out, q + "multiplex_value", r.i32())


def vision(r, out):
    channels = r.count()
    show(out, "vision.count", channels)
    for c in range(channels):
        p = "vision.%d." % c
        for field, size in (("name", 64), ("description", 256), ("units", 10), ("device", 1024),
                            ("data_item", 1024)):
            show(out, p + field, r.text(size))
        if r.version <= 51:
            show(out, p + "spare", r.u32())
        show(out, p + "variable_type", r.u32())
        show(out, p + "rate_code", r.u32())
        if r.version >= 43:
            show(out, p + "segment", r.u32())


def can_input(r, out):
    v = r.version
    if v < 58:
        return
    channels = r.count(0)
    show(out, "can_input.count", channels)
    if v < 60:
        return
    for c in range(channels):
        p = "can_input.%d." % c
        for field, size in (("name", 64), ("description", 256), ("units", 10)):
            show(out, p + field, r.counted(size))
        show(out, p + "factor", r.f32())
        show(out, p + "offset", r.f32())
        show(out, p + "data_type", r.u32())
        if v >= 122:
            show(out, p + "segment", r.u32())
        show(out, p + "signal.start_bit", r.u32())
        show(out, p + "signal.length", r.u32())
        for field, size in (("name", 64), ("unit", 10), ("comment", 256)):
            show(out, p + "signal." + field, r.counted(size))
        show(out, p + "signal.source_kind", r.u32())
        show(out, p + "signal.source_channel_index", r.u32())
        if v <= 141:
            show(out, p + "signal.type_index", r.u32())
        show(out, p + "signal.value_form", r.u32())
        show(out, p + "signal.statistic", r.i32())
        show(out, p + "signal.byte_order", r.byte())
        show(out, p + "signal.factor", r.f32())
        show(out, p + "signal.offset", r.f32())
        if v >= 130:
            show(out, p + "signal.multiplex_value", r.i32())
        identifier = r.u32()
        if 123 <= v <= 232 and r.byte():
            identifier |= 0x80000000
        show(out, p + "identifier", identifier)
        show(out, p + "message", r.counted(64))
        if v >= 130:
            length = r.u32()
            show(out, p + "multiplexer.length", length)
            if length:
                show(out, p + "multiplexer.start_bit", r.u32())
                show(out, p + "multiplexer.byte_order", r.byte())
                show(out, p + "multiplexer.factor", r.f32())
                show(out, p + "multiplexer.offset", r.f32())
                show(out, p + "multiplexer.data_type", r.u32())
                show(out, p + "multiplexer.name", r.counted(64))


def low_speed_channel(r, out, p, output):
    v = r.version
    for field, size in (("name", 64), ("description", 256), ("units", 10), ("physical_channel", 256)):
        show(out, p + field, r.counted(size))
    for field in ("device_serial", "task_position", "terminal_config", "range"):
        show(out, p + field, r.u32())
    if v >= 105:
        show(out, p + "physical_channel2", r.counted(256))
        count = r.u32()
        show(out, p + "coefficients", " ".join(repr(r.f32()) for _ in range(count)))
    else:
        c1 = r.f32()
        c0 = r.f32()
        show(out, p + "coefficients", "%r %r" % (c0, c1))
    show(out, p + "type", r.u32())
    show(out, p + "filter.lower_frequency", r.f32())
    show(out, p + "filter.upper_frequency", r.f32())
    show(out, p + "filter.type", r.i32())
    if v >= (110 if output else 102):
        show(out, p + "input_kind", r.u32())
        show(out, p + "segment", r.u32())
    if v >= 127:
        show(out, p + "digital.type", r.i32())
        show(out, p + "digital.invert", r.byte())
        show(out, p + "digital.set_high", r.f32())
        show(out, p + "digital.clear_low", r.f32())
    if v >= 128:
        show(out, p + "digital.filter", r.f32())
    if output and v >= 218:
        show(out, p + "source_kind", r.u32())
        show(out, p + "source_channel_name", r.counted(64))
        show(out, p + "type_name", r.counted(64))
        show(out, p + "statistic", r.i32())


def low_speed(r, out):
    v = r.version
    if v >= 58:
        inputs = r.count(0)
        show(out, "ls_input.count", inputs)
        if v >= 60:
            for c in range(inputs):
                low_speed_channel(r, out, "ls_input.%d." % c, False)
    if v >= 61:
        outputs = r.count(0)
        show(out, "ls_output.count", outputs)
        for c in range(outputs):
            low_speed_channel(r, out, "ls_output.%d." % c, True)
    if 83 <= v <= 174:
        show(out, "ak_over_can", r.byte())
    if v >= 83:
        show(out, "ak_can_id", r.u32())
    names = [r.fixed(6) for _ in range(10)]
    if v >= 272:
        names.append(r.fixed(6))
    show(out, "stats_names", ",".join(names))


SECTIONS = [can_output, vision, can_input, low_speed]


def fields(path, mask):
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
    return out


def main():
    mask = int(sys.argv[1], 0)
    paths = sys.argv[2:]
    out = []
    for path in paths:
        if len(paths) > 1:
            out.append("file=" + path)
        out += fields(path, mask)
    print("\n".join(out))


if __name__ == "__main__":
    main()
