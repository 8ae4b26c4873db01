"""The .daq configuration file's layout, written from its tables without the program's code:
it reads a file and prints its fields, and writes a file from given fields.

Reading: daq_layout.py <checksum mask> <file> [<file> ...]
  Prints the stored fields, one "name=value" a line, as the file holds them (no migration).
  With several files, each file's fields follow a line "file=<path>". The last lines give
  the trailer: "checksum=ok", "checksum=bad" or "checksum=none" (files before version 39),
  and "trailing=<bytes after the trailer>".

Writing: daq_layout.py <checksum mask> --write <request>
  The request holds blocks of "name=value" lines, each block opened by "file=<path>" and
  "version=<v>"; a field a block does not name gets its default. "@from=<n>" writes only the
  sections from n on (no version words, no header), "@trailer=0" leaves the trailer off and
  "@channels=<n>" writes n channel records whatever the counts say, and "<count>@=<n>" writes
  n records after the count named <count>.

Floats are printed with repr() of their exact value; texts as UTF-8. Lists of numbers are
blank-separated. One function per section serves both directions: the Codec reads a field
and records it, or takes it from the fields and writes it.
"""
import struct
import sys
import zlib


def to_int(value):
    if isinstance(value, str):
        return int(value, 0)
    return int(value)


def to_float(value):
    return float(value)


def to_floats(value):
    if isinstance(value, str):
        return [float(x) for x in value.split()]
    return [float(x) for x in value]


def to_ints(value):
    if isinstance(value, str):
        return [int(x, 0) for x in value.split()]
    return [int(x) for x in value]


class Codec:
    def __init__(self, version, data=None, fields=None):
        self.version = version
        self.reading = data is not None
        self.data = data
        self.pos = 0
        self.fields = fields if fields is not None else {}
        self.out = []
        self.values = {}
        self.buf = bytearray()

    # ---- plumbing ---------------------------------------------------------------------------
    def take(self, n):
        if self.pos + n > len(self.data):
            raise ValueError("file ends at %d, %d bytes wanted" % (self.pos, n))
        chunk = self.data[self.pos:self.pos + n]
        self.pos += n
        return chunk

    def show(self, name, value):
        if name is None:
            return
        self.values[name] = value
        if isinstance(value, float):
            text = repr(value)
        elif isinstance(value, (list, tuple)):
            text = " ".join(repr(x) if isinstance(x, float) else str(x) for x in value)
        else:
            text = str(value)
        self.out.append("%s=%s" % (name, text))

    def get(self, name, default):
        if name is not None and name in self.fields:
            return self.fields[name]
        return default

    def scalar(self, fmt, name, default, value, convert):
        size = struct.calcsize("<" + fmt)
        if self.reading:
            result = struct.unpack("<" + fmt, self.take(size))[0]
            self.show(name, result)
            return result
        result = convert(self.get(name, default) if value is None else value)
        if fmt in "IHQB":
            result &= (1 << (8 * size)) - 1
        elif fmt == "i":
            result = (result + 2**31) % 2**32 - 2**31
        self.buf += struct.pack("<" + fmt, result)
        return result

    # ---- encodings ----------------------------------------------------------------------------
    def u32(self, name=None, default=0, value=None):
        return self.scalar("I", name, default, value, to_int)

    def i32(self, name=None, default=0, value=None):
        return self.scalar("i", name, default, value, to_int)

    def u16(self, name=None, default=0, value=None):
        return self.scalar("H", name, default, value, to_int)

    def u64(self, name=None, default=0, value=None):
        return self.scalar("Q", name, default, value, to_int)

    def byte(self, name=None, default=0, value=None):
        return self.scalar("B", name, default, value, to_int)

    def f32(self, name=None, default=0.0, value=None):
        return self.scalar("f", name, default, value, to_float)

    def f64(self, name=None, default=0.0, value=None):
        return self.scalar("d", name, default, value, to_float)

    def bool32(self, name=None, default=0, value=None):
        if self.reading:
            result = 1 if self.u32() & 0xFF else 0
            self.show(name, result)
            return result
        stored = to_int(self.get(name, default) if value is None else value)
        self.u32(value=1 if stored else 0)
        return stored

    def raw(self, name, size):
        if self.reading:
            result = self.take(size)
            self.show(name, " ".join(str(b) for b in result))
            return list(result)
        stored = to_ints(self.get(name, [0] * size))
        stored = (stored + [0] * size)[:size]
        self.buf += bytes(stored)
        return stored

    def zeros(self, size, name=None):
        if self.reading:
            self.take(size)
            return
        self.buf += bytes(size)

    def fixed(self, name, size, default="", value=None):
        if self.reading:
            result = self.take(size)[:size - 1].split(b"\0")[0].decode("cp1252", "replace")
            self.show(name, result)
            return result
        # A hand-made file may fill the whole field, terminator and all.
        text = (self.get(name, default) if value is None else value).encode("cp1252", "replace")
        text = text.split(b"\0")[0][:size]
        self.buf += text + bytes(size - len(text))
        return text

    def counted(self, name, size, default="", value=None, limit=None):
        """Counted 8-bit text of a field of `size` bytes (at most size - 1 kept), or written
        with at most `limit` characters."""
        if self.reading:
            length = self.u32()
            result = self.take(length)[:size - 1].split(b"\0")[0].decode("cp1252", "replace")
            self.show(name, result)
            return result
        text = (self.get(name, default) if value is None else value).encode("cp1252", "replace")
        text = text.split(b"\0")[0]
        if limit is not None:
            text = text[:limit]
        self.u32(value=len(text))
        self.buf += text
        return text

    def text(self, name, size, default=""):
        if self.version < 41:
            return self.fixed(name, size, default)
        return self.counted(name, size, default)

    def string(self, name, default="", value=None):
        if self.reading:
            length = self.u32()
            if length & 0x80000000:
                result = self.take((length & 0x7FFFFFFF) * 2).decode("utf-16-le")
            else:
                result = self.take(length).decode("cp1252")
            result = result.split("\0")[0]
            self.show(name, result)
            return result
        text = self.get(name, default) if value is None else value
        if not text:
            self.u32(value=0)
            return text
        units = text.encode("utf-16-le")
        self.u32(value=(len(units) // 2) | 0x80000000)
        self.buf += units
        return text

    def count(self, name, complement_from=32, default=0):
        """A count and, from `complement_from` on, its complement; writing takes "<name>~"
        for the complement when given. Returns the number of records that follow."""
        value = self.u32(name, default)
        if self.version >= complement_from:
            if self.reading:
                complement = self.u32()
                if complement != value ^ 0xFFFFFFFF:
                    raise ValueError("%s %d at %d has a wrong complement" % (name, value, self.pos - 8))
            else:
                self.u32(value=to_int(self.get(name + "~", value ^ 0xFFFFFFFF)))
        return self.records(name, value)

    def records(self, name, count):
        """How many records follow a count: all of them, or when writing "<name>@" of them (a
        file that ends early)."""
        return count if self.reading else to_int(self.get(name + "@", count))


# ---- Header ----------------------------------------------------------------------------------
def bus(c, prefix):
    for field in ("vendor", "channel", "bit_rate"):
        c.u32(prefix + field)
    c.f32(prefix + "timing")
    c.u32(prefix + "sjw")
    c.bool32(prefix + "flag")


def bus_extras(c, prefix):
    if c.version >= 106:
        c.i32(prefix + "param_a", 1)
        c.i32(prefix + "param_b", 1)
    if c.version >= 219:
        c.string(prefix + "name")


def header(c):
    bus(c, "can_output.")
    bus_extras(c, "can_output.")
    if c.version >= 83:
        bus(c, "can_input.")
        bus_extras(c, "can_input.")


def can_identifier(c, name):
    v = c.version
    if c.reading:
        identifier = c.u32()
        if 123 <= v <= 232 and c.byte():
            identifier |= 0x80000000
        c.show(name, identifier)
        return
    identifier = to_int(c.get(name, 0))
    if v > 232:
        c.u32(value=identifier)
        return
    c.u32(value=identifier & 0x7FFFFFFF)
    if v >= 123:
        c.byte(value=1 if identifier & 0x80000000 else 0)


# ---- Section 1: CAN output -----------------------------------------------------------------
def can_output(c):
    v = c.version
    messages = c.count("can_output.count")
    for m in range(messages):
        p = "can_output.%d." % m
        can_identifier(c, p + "identifier")
        if v >= 124:
            c.f64(p + "interval")
        c.text(p + "name", 64)
        signals = c.count(p + "signals")
        for i in range(signals):
            q = p + "%d." % i
            c.u32(q + "start_bit")
            c.u32(q + "length")
            c.u32(q + "data_type")
            if v >= 120:
                c.u32(q + "source_data_type")
            c.text(q + "name", 64)
            c.text(q + "unit", 10)
            c.text(q + "comment", 256)
            c.u32(q + "source_kind")
            c.u32(q + "source_channel_index")
            if v <= 141:
                c.u32(q + "type_index")
            c.u32(q + "value_form")
            c.i32(q + "statistic")
            if v >= 37:
                if v >= 44:
                    c.byte(q + "byte_order")
                else:
                    c.bool32(q + "byte_order")
                c.f32(q + "factor", 1.0)
                c.f32(q + "offset")
            if v >= 119:
                c.counted(q + "source_channel_name", 64)
                c.counted(q + "type_name", 64)
            if v >= 130:
                c.i32(q + "multiplex_value", -1)


# ---- Section 2: VISION ---------------------------------------------------------------------
def vision(c):
    channels = c.count("vision.count")
    for n in range(channels):
        p = "vision.%d." % n
        for field, size in (("name", 64), ("description", 256), ("units", 10), ("device", 1024),
                            ("data_item", 1024)):
            c.text(p + field, size)
        if c.version <= 51:
            c.u32(p + "spare")
        c.u32(p + "variable_type")
        c.u32(p + "rate_code")
        if c.version >= 43:
            c.u32(p + "segment")


# ---- Section 3: CAN input ------------------------------------------------------------------
def can_input(c):
    v = c.version
    if v < 58:
        return
    channels = c.count("can_input.count", 0)
    if v < 60:
        return
    for n in range(channels):
        p = "can_input.%d." % n
        for field, size in (("name", 64), ("description", 256), ("units", 10)):
            c.counted(p + field, size)
        c.f32(p + "factor", 1.0)
        c.f32(p + "offset")
        c.u32(p + "data_type")
        if v >= 122:
            c.u32(p + "segment")
        c.u32(p + "signal.start_bit")
        c.u32(p + "signal.length")
        for field, size in (("name", 64), ("unit", 10), ("comment", 256)):
            c.counted(p + "signal." + field, size)
        c.u32(p + "signal.source_kind")
        c.u32(p + "signal.source_channel_index")
        if v <= 141:
            c.u32(p + "signal.type_index")
        c.u32(p + "signal.value_form")
        c.i32(p + "signal.statistic")
        c.byte(p + "signal.byte_order")
        c.f32(p + "signal.factor", 1.0)
        c.f32(p + "signal.offset")
        if v >= 130:
            c.i32(p + "signal.multiplex_value", -1)
        can_identifier(c, p + "identifier")
        c.counted(p + "message", 64)
        if v >= 130:
            length = c.u32(p + "multiplexer.length")
            if length:
                c.u32(p + "multiplexer.start_bit")
                c.byte(p + "multiplexer.byte_order")
                c.f32(p + "multiplexer.factor", 1.0)
                c.f32(p + "multiplexer.offset")
                c.u32(p + "multiplexer.data_type")
                c.counted(p + "multiplexer.name", 64)


# ---- Section 4: low-speed channels, AK over CAN, statistic names ---------------------------
def low_speed_channel(c, p, output):
    v = c.version
    for field, size in (("name", 64), ("description", 256), ("units", 10), ("physical_channel", 256)):
        c.counted(p + field, size)
    for field in ("device_serial", "task_position", "terminal_config", "range"):
        c.u32(p + field)
    if v >= 105:
        c.counted(p + "physical_channel2", 256)
        if c.reading:
            count = c.u32()
            c.show(p + "coefficients", [c.f32() for _ in range(count)])
        else:
            coefficients = to_floats(c.get(p + "coefficients", ""))
            c.u32(value=len(coefficients))
            for k in coefficients:
                c.f32(value=k)
    else:
        if c.reading:
            c1 = c.f32()
            c0 = c.f32()
            c.show(p + "coefficients", [c0, c1])
        else:
            coefficients = (to_floats(c.get(p + "coefficients", "")) + [0.0, 1.0])[:2]
            c.f32(value=coefficients[1])
            c.f32(value=coefficients[0])
    c.u32(p + "type")
    c.f32(p + "filter.lower_frequency")
    c.f32(p + "filter.upper_frequency")
    c.i32(p + "filter.type")
    if v >= (110 if output else 102):
        c.u32(p + "input_kind", 1)
        c.u32(p + "segment")
    if v >= 127:
        c.i32(p + "digital.type")
        c.byte(p + "digital.invert")
        c.f32(p + "digital.set_high", 2.0)
        c.f32(p + "digital.clear_low", 1.0)
    if v >= 128:
        c.f32(p + "digital.filter", 1.0)
    if output and v >= 218:
        c.u32(p + "source_kind")
        c.counted(p + "source_channel_name", 64)
        c.counted(p + "type_name", 64)
        c.i32(p + "statistic")


STATISTIC_NAMES = "SUM,AVG,MIN,MAX,SD,COV,LNV,KUR,SKW,RNG,DIFF"


def low_speed(c):
    v = c.version
    if v >= 58:
        inputs = c.count("ls_input.count", 0)
        if v >= 60:
            for n in range(inputs):
                low_speed_channel(c, "ls_input.%d." % n, False)
    if v >= 61:
        outputs = c.count("ls_output.count", 0)
        for n in range(outputs):
            low_speed_channel(c, "ls_output.%d." % n, True)
    if 83 <= v <= 174:
        c.byte("ak_over_can")
    if v >= 83:
        c.u32("ak_can_id", 2032)
    names = 11 if v >= 272 else 10
    if c.reading:
        c.show("stats_names", ",".join(c.fixed(None, 6) for _ in range(names)))
    else:
        stored = c.get("stats_names", STATISTIC_NAMES).split(",")
        for i in range(names):
            c.fixed(None, 6, value=stored[i] if i < len(stored) else "")


# ---- Section 5: DAQ ------------------------------------------------------------------------
PRIORITIES = [("priority_daq", 0, 100), ("priority_analysis", 0, 50), ("priority_can", 0, 50),
              ("priority_display", 0, 50), ("priority_stats", 0, 50), ("priority_vision", 0, 50),
              ("priority_spare", 62, 50), ("priority_ls_input", 62, 50), ("priority_ls_output", 62, 50),
              ("priority_watchdog", 111, 0), ("priority_ak", 165, 50), ("priority_xcp", 165, 75),
              ("priority_alarm", 155, 50), ("priority_recording", 101, 50), ("priority_remote", 216, 50),
              ("priority_housekeeping", 216, 0)]


def daq(c):
    v = c.version
    names = ["ai_count"] + (["di_count"] if v >= 49 else []) + ["cycles", "stats_cycles", "buffer_cycles"]
    defaults = {"cycles": 100, "stats_cycles": 100, "buffer_cycles": 10}
    counts = [c.u32(name, defaults.get(name, 0)) for name in names]
    if v >= 32:
        for name, value in zip(names, counts):
            if c.reading:
                if c.u32() != value ^ 0xFFFFFFFF:
                    raise ValueError("%s %d has a wrong complement" % (name, value))
            else:
                c.u32(value=to_int(c.get(name + "~", value ^ 0xFFFFFFFF)))
    c.u32("vendor", 8)
    c.u32("realtime_stats", 15)
    if v >= 279:
        selected = c.u32("selection.count")
        for n in range(selected):
            c.counted("selection.%d" % n, 64)
    elif v == 278:
        c.raw("selection.bytes", 193)
    elif v >= 231:
        c.u64("selection.mask")
    else:
        c.u32("selection.mask")
    for name, first, default in PRIORITIES:
        if v >= first:
            c.u32(name, default)
    if v <= 106:
        c.byte("discarded.106")
    if v <= 25:
        c.byte("discarded.25")
    if 38 <= v <= 207:
        c.byte("options.anti_aliasing")
    if v == 207:
        c.byte("options.headless")
        c.byte("options.remote_daq")
    if 48 <= v <= 207:
        c.u32("options.minimum_display_update", 10)
    if 87 <= v <= 207:
        c.byte("options.show_frame_rate")
    if v >= 121:
        c.byte("missing_vision_data")
        c.byte("missing_can_data")
        c.byte("missing_daq_data")
    elif v >= 53:
        c.u32("missing_vision_data")
    if v >= 210:
        c.u32("max_sample_rate", 1000000)
    if v >= 214:
        c.u32("time_buffer_size", 1)
    if v >= 215:
        c.f32("min_segment_time", 1.0)
        c.f32("max_segment_time", 100.0)
    if v >= 70:
        c.f32("tdc_loss_angle", 0.7)
    if v >= 133:
        c.f32("tdc_delta_p", 2.0)
    if v >= 134:
        c.f32("tdc_max_symmetry", 2.0)
        c.f32("tdc_max_std_dev", 0.3)
    c.u32("encoder_resolution", 4 if v <= 29 else 1800)
    if v <= 58:
        c.f32("legacy_offset")
    c.f32("trigger_tdc_offset")
    if v >= 269:
        c.f32("cdm_tolerance")
    if v >= 47:
        c.u32("time_sample_rate", 1)
    if v >= 48:
        c.u32("cold_start_time_buffer", 10)


# ---- Section 6: DAQ channel records, acquisition settings, low-speed log -------------------
def daq_channel(c, p):
    v = c.version
    c.text(p + "name", 64)
    c.text(p + "units", 10)
    c.f32(p + "slope", 1.0)
    c.f32(p + "offset")
    c.f32(p + "transducer_gain", 1.0)
    c.f32(p + "charge_amp_gain", 1.0)
    if v >= 55:
        c.i32(p + "gain_type", 1)
    if v >= 71:
        c.i32(p + "range", 1)
    if v >= 253:
        c.i32(p + "input_type", 1)
    c.f32(p + "tdc_offset")
    c.i32(p + "terminal_config", 1)
    c.u32(p + "type", 2)
    if v >= 27:
        c.i32(p + "filter.type")
    if v >= 45:
        c.f32(p + "filter.upper_frequency", 500.0)
        c.f32(p + "filter.lower_frequency", 500.0)
    if v >= 127:
        c.i32(p + "digital.type")
        c.byte(p + "digital.invert")
        c.f32(p + "digital.latch_high", 2.0)
        c.f32(p + "digital.latch_low", 1.0)
    if v >= 245:
        c.u32(p + "cam_config.edge", 10171 if v <= 249 else 3)
        if v == 250:
            c.u32(p + "cam_config.edge_again", 3)
        c.byte(p + "cam_config.invert")
        c.f32(p + "cam_config.offset")
        c.f32(p + "cam_config.reference_angle")
        c.u32(p + "cam_config.type")
    if v >= 128:
        c.f32(p + "digital.filter", 1.0)
    c.u32(p + "cylinder", 1)
    c.text(p + "description", 256)
    c.u32(p + "device_serial")
    c.text(p + "physical_channel", 256)
    c.u32(p + "channel_number")
    c.u32(p + "offset_config.window", 1)
    c.f32(p + "offset_config.fixed_value")
    if v >= 140:
        c.counted(p + "offset_config.channel", 64)
    else:
        c.u32(p + "offset_config.channel")
    c.f32(p + "offset_config.start_window", -100.0)
    c.f32(p + "offset_config.finish_window", -65.0)
    c.u32(p + "offset_config.type")
    c.f32(p + "offset_config.polytropic_value", 1.32)
    if v >= 44:
        c.byte(p + "offset_config.truncate")
    elif v >= 34:
        c.u32(p + "offset_config.truncate")
    c.u32(p + "soc_config.type", 1)
    if v >= 125:
        c.counted(p + "soc_config.channel", 64)
    else:
        c.u32(p + "soc_config.channel")
    if v <= 142:
        c.u32(p + "soc_config.result")
    c.f32(p + "soc_config.fixed_value")
    c.f32(p + "soc_config.start_window")
    c.f32(p + "soc_config.finish_window")
    if v >= 44:
        c.byte(p + "soc_config.aligned")
        c.byte(p + "soc_config.invert")
    else:
        c.u32(p + "soc_config.aligned")
        if v >= 29:
            c.u32(p + "soc_config.invert")
    c.u32(p + "abscissa.type", 1)
    if c.reading:
        blocks = c.count(p + "abscissa.block_count")
        if v >= 274:
            c.u32(p + "abscissa.origin")
        c.show(p + "abscissa.blocks", [c.u32() for _ in range(3 * blocks)])
    else:
        triplets = to_ints(c.get(p + "abscissa.blocks", ""))
        c.count(p + "abscissa.block_count", default=len(triplets) // 3)
        if v >= 274:
            c.u32(p + "abscissa.origin", 180)
        for value in triplets:
            c.u32(value=value)


def log_channel(c, p, strings):
    v = c.version
    if strings:
        c.string(p + "name")
        c.string(p + "description")
        c.string(p + "units")
        c.u32(p + "data_type", 2)
    else:
        c.counted(p + "name", 64, limit=64)
        c.counted(p + "description", 256, limit=256)
        c.counted(p + "units", 10, limit=10)
    c.u32(p + "source_kind")
    c.u32(p + "source_channel_index")
    c.counted(p + "source_channel_name", 64)
    c.u32(p + "type_index")
    c.counted(p + "type_name", 64)
    c.u32(p + "statistic")
    c.u32(p + "value_form")
    if v >= 112:
        c.u32(p + "icon", 3)


def old_string(c, name, size, limit):
    if c.version >= 73:
        c.string(name)
    elif c.version >= 41:
        c.counted(name, size, limit=limit)
    else:
        c.fixed(name, size)


def acquisition(c):
    v = c.version
    c.text("clock_channel", 256)
    if v <= 23:
        c.u32("early.1")
        c.u32("early.2")
    c.u32("clock_type", 1)
    if v >= 75:
        c.bool32("clock_interpolate")
    if v >= 76:
        c.u32("interpolated_resolution", 3600)
        c.i32("interpolation_type", 1)
    if v >= 85:
        c.byte("resync_if_cdm_incorrect", 1)
    c.u32("clock_device_serial")
    c.u32("clock_edge", 10171)
    c.text("trigger_channel", 256)
    if v <= 23:
        c.u32("early.3")
        c.u32("early.4")
    c.u32("trigger_type", 1)
    c.u32("trigger_device_serial")
    c.u32("trigger_edge", 10171)
    if v <= 80:
        c.f32("trigger_width", 1.5)
    if v == 80:
        c.f32("plausibility_word")
    c.text("rpm_counter", 256)
    c.i32("rpm_counter_number")
    c.i32("counter_size", 32)
    c.text("sample_clock_pattern", 256)
    if v >= 291:
        c.u32("speed_calculation", 1)
    elif v >= 25:
        c.byte("speed_calculation", 1)
    elif v >= 22:
        c.u32("speed_calculation", 1)
    if v <= 30:
        c.u32("timebase_word", 2147483648)
    if 23 <= v <= 30:
        c.fixed("timebase_text", 256, "/Dev1/80MHzTimebase")
    if v <= 23:
        c.u32("early.5")
    c.text("cdm_counter", 256)
    if v <= 23:
        c.u32("early.6")
    c.text("clock_filter", 256)
    c.text("engine.name", 18, "Engine")
    c.f32("engine.bore", 87.5)
    c.f32("engine.stroke", 83.1)
    c.f32("engine.conrod_length", 146.25)
    if v >= 28:
        if c.reading:
            cylinders = c.u32("engine.cylinders")
            c.show("engine.pin_offsets", [c.f32() for _ in range(min(cylinders, 16))])
        else:
            offsets = to_floats(c.get("engine.pin_offsets", ""))
            cylinders = c.u32("engine.cylinders", len(offsets))
            for k in (offsets + [0.0] * 16)[:min(cylinders, 16)]:
                c.f32(value=k)
    else:
        if c.reading:
            c.show("engine.pin_offsets", [c.f32(), c.f32()])
        else:
            offsets = (to_floats(c.get("engine.pin_offsets", "")) + [0.0, 0.0])[:2]
            c.f32(value=offsets[0])
            c.f32(value=offsets[1])
    if v >= 56:
        c.i32("engine.firing_order", -1)
    c.f32("engine.compression_ratio", 10.8)
    c.u32("engine.strokes", 4)
    c.i32("engine.engine_type", 1)
    if v < 28:
        c.u32("engine.cylinders", 4)
    c.f32("engine.ivc_ca", -140.0)
    c.f32("engine.evo_ca", 140.0)
    if v >= 227:
        c.f32("engine.ivo_ca", 350.0)
        c.f32("engine.evc_ca", -355.0)
    c.i32("engine.volume_type", 1)
    if v >= 77:
        c.f32("engine.tdc_error")
    if v >= 92:
        c.f32("engine.piston_factor", 1.2)
    if v >= 139:
        if c.reading:
            points = c.u32("engine.custom_volume.count")
            c.show("engine.custom_volume.angle", [c.f32() for _ in range(points)])
            c.show("engine.custom_volume.volume", [c.f32() for _ in range(points)])
        else:
            angles = to_floats(c.get("engine.custom_volume.angle", ""))
            volumes = to_floats(c.get("engine.custom_volume.volume", ""))
            c.u32("engine.custom_volume.count", len(angles))
            for k in angles + volumes:
                c.f32(value=k)
    old_string(c, "recording_file", 4096, 4095)
    c.byte("recording_auto_increment", 1)
    if v >= 90:
        c.byte("recording_auto_rearm")
    if 57 <= v <= 200:
        c.raw("recording.spare_bytes", 3)
    c.u32("recording_file_type", 1)
    c.u32("recording_content", 137)
    if v >= 35:
        old_string(c, "recording_spare_text", 4096, 4095)
        old_string(c, "recording_comment", 256, 256)
        c.byte("recording_overwrite")
        c.byte("recording_spare_flag")
    if v >= 96:
        c.byte("create_daq_log_file")
    if 35 <= v <= 39:
        c.zeros(4096)
    if v >= 36:
        c.u32("recording_cycles", 100)
    if v >= 103:
        c.string("ls_log_file")
        c.u32("ls_log_file_type", 2)
        c.byte("ls_log_overwrite")
        c.byte("ls_log_auto_increment", 1)
        if v <= 116:
            c.byte("ls_log.spare")
        c.byte("ls_log_auto_start")
        c.u32("ls_log_rate", 1)
        c.u32("ls_log_rate_type", 2)
    if v >= 156:
        c.byte("ls_log_alarm_events", 1)
    if v >= 104:
        count = c.count("ls_log.count")
        for n in range(count):
            log_channel(c, "ls_log.%d." % n, v >= 113)


def channels_and_log(c):
    if c.reading:
        ai = c.values.get("ai_count", 0)
        di = c.values.get("di_count", 0)
    else:
        ai = to_int(c.get("ai_count", 0))
        di = to_int(c.get("di_count", 0)) if c.version >= 49 else 0
        # "@channels" writes fewer records than the counts say (a short file).
        ai, di = to_int(c.get("@channels", ai + di)), 0
    for n in range(ai + di):
        daq_channel(c, "channel.%d." % n)
    acquisition(c)


# ---- Section 7: channel information --------------------------------------------------------
def channel_info(c):
    v = c.version
    if 91 <= v <= 207:
        c.byte("options.analyse_loaded_data", 1)
    if v >= 171:
        c.byte("force_all_stats")
    if v >= 179:
        c.byte("force_tdc_out_of_sync")
    if v >= 226:
        c.raw("standard_channels", 6)
    elif v >= 99:
        c.byte("standard_channel")
    if v >= 160:
        c.byte("cold_start_recording")
    if 178 <= v <= 207:
        c.byte("options.reload_data_at_start")
    if v >= 161:
        c.u32("cold_start_cycles", 10)
    c.f32("timeout", 3.0)
    c.byte("simulate_real_daq")
    if 87 <= v <= 207:
        c.i32("options.acquisition_information", -1)
    c.byte("cdm_counter_enabled")
    c.byte("clock_filter_enabled")
    c.byte("sim_use_file_speed")
    c.u32("sim_fixed_speed", 4000)
    c.u32("ai_sleep_time", 1)
    c.i32("ai_wait_mode")
    c.u32("ai_sample_clock_timing")
    c.u32("ai_sample_timing")
    c.i32("ai_data_transfer_mechanism")
    c.u32("ai_convert_rate")
    c.u32("segments_per_cycle", 1)
    if v >= 114:
        c.byte("adaptive_cam_thresholds")
        c.byte("adaptive_crank_thresholds")
    if v >= 149:
        c.byte("double_gap_sync")
    if v >= 286:
        c.byte("triple_gap_sync")
    if v >= 163:
        c.byte("daq_monitoring")
    if v == 168:
        c.byte("spare.168")
    if v >= 169:
        c.i32("ak_protocol", 1)
    if v >= 173:
        c.u32("ak_port", 22221)
    if 168 <= v <= 186:
        c.byte("xcp_flag")
    if v >= 168:
        c.u32("xcp_port", 5555)
        c.u32("xcp_transport")
    if v >= 170 and v != 176:
        c.f32("xcp_correction_angle")
    if v >= 210:
        c.f32("xcp_cycle_offset")
    if 206 <= v <= 207:
        c.string("options.remote_host", "127.0.0.1")
        c.u32("options.remote_port", 22221)
    if v >= 200:
        c.i32("xcp_correction")
    elif v >= 176:
        c.f32("xcp_correction")
    if v >= 174:
        c.u32("xcp_can_broadcast_id", 256)
        c.u32("xcp_can_master_id", 512)
        c.u32("xcp_can_slave_id", 768)
        c.u32("xcp_can_bit_rate", 1000000)
        c.u32("xcp_can.vendor", 2)
        c.u32("xcp_can.channel")
        c.byte("xcp_can_flag")
    if v >= 194:
        c.u32("xcp_crank_angle_rate", 100)
    if v >= 219:
        c.string("xcp_can.name")
    if v >= 256:
        c.u16("xcp_version", 256)
    if v == 157:
        c.byte("spare.157")
    if v >= 138:
        c.i32("can_default_data_type", 4)
    if v >= 42:
        c.byte("sim_use_speed_channel")
    if v >= 51:
        c.byte("reset_devices_before_daq")
    if v >= 74:
        c.counted("sim_speed_channel", 64)
    elif v >= 51:
        c.fixed("sim_speed_channel", 64)


# ---- Section 8: analysis configuration -----------------------------------------------------
ANALYSIS_HEAD = [("eeoc_start_window", 10.0), ("eeoc_finish_window", 90.0), ("eeoc_index", 1.15),
                 ("t_ivc", 300.0), ("mfb_n", 1.32), ("annand_a", 0.38), ("t_wall", 450.0),
                 ("gas_constant", 287.0), ("engine_speed", 1500.0), ("poly_exp_start_angle", 60.0),
                 ("poly_exp_finish_angle", 100.0), ("poly_comp_start_angle", -100.0),
                 ("poly_comp_finish_angle", -60.0), ("pkp_start_angle", 10.0), ("pkp_finish_angle", 60.0),
                 ("pkp_smoothing_range", 2.0), ("pkp_smoothing_resolution", 1.0)]


def analysis(c):
    v = c.version
    a = "analysis."
    for name, default in ANALYSIS_HEAD:
        c.f32(a + name, default)
    if v >= 181:
        c.f32(a + "pressure_rise_start_angle", -90.0)
        c.f32(a + "pressure_rise_finish_angle", 90.0)
        c.f32(a + "pressure_rise_range", 2.0)
    for name in ("temp_ref_ca", "cd_start_angle", "cd_finish_angle", "misfire_imep", "slowburn_imep", "knock_pkp"):
        c.f32(a + name)
    if v >= 93:
        c.f32(a + "mega_knock_pkp", 10.0)
    if v >= 129:
        for name in ("knock_kbf", "mega_knock_kbf", "knock_knkbint", "mega_knock_knkbint"):
            c.f32(a + name, 10000.0)
    for name, default in (("wiebe_a_start", 0.1), ("wiebe_a_finish", 30.0), ("wiebe_a_step", 0.1),
                          ("wiebe_m_start", 0.1), ("wiebe_m_finish", 10.0), ("wiebe_m_step", 0.1),
                          ("tla_range", 1.0)):
        c.f32(a + name, default)
    for name in ("engine_speed_type", "engine_speed_channel", "heat_release_model", "heat_transfer_model",
                 "knock_integral_type"):
        c.u32(a + name)
    c.f32(a + "fft_start_window", 10.0)
    c.f32(a + "fft_finish_window", 60.0)
    if v >= 72:
        c.f32(a + "injector_start_window", -360.0)
        c.f32(a + "injector_finish_window", 360.0)
        c.u32(a + "max_number_of_injections", 6)
        c.bool32(a + "align_injections_to_tdc")
    if v >= 78:
        c.u32(a + "gamma_method", 1)
        if v <= 91:
            c.u32(a + "spare.26")
        c.u32(a + "imep_method", 2)
        c.u32(a + "motored_pressure_method", 3)
        c.f32(a + "soc_threshold", 0.1)
        c.u32(a + "tla_method", 1)
        c.u32(a + "smoothed_pressure_method", 1)
        c.u32(a + "pressure_rise_method", 1)
    if v >= 277:
        c.u32(a + "stats_type", 1)
    if 92 <= v <= 244:
        c.u32(a + "spare.31")
    if v == 244:
        for n in range(4):
            c.u32(a + "spare.32.%d" % n)
    if v >= 82:
        c.f32(a + "fft_reference_start", -60.0)
        c.f32(a + "fft_reference_finish", -10.0)
        if v <= 93:
            c.f32(a + "spare.34.start")
            c.f32(a + "spare.34.finish")
    if v >= 92:
        c.f32(a + "crankcase_pressure", 1.0)
    if v >= 146:
        c.byte(a + "interpolate_mfb")
    if v == 287:
        c.byte(a + "mfb_model", 1)
    elif v >= 288:
        c.u32(a + "mfb_model", 1)
    if v >= 183:
        c.f32(a + "deactivation_delta_p", 5.0)
    if v >= 199:
        c.byte(a + "restrike_analysis")
    if v >= 239:
        c.f32(a + "d2p_window", 1.0)
    if v >= 246:
        c.f32(a + "knock_onset_threshold", 1.0)
    if v >= 247:
        c.u32(a + "heat_release_window", 2)
    if v >= 248:
        for name, default in (("misfire_cycles_f", 25), ("misfire_cycles_m", 100), ("misfire_cycles_s", 1000)):
            c.u32(a + name, default)
    if v >= 249:
        for name in ("knock_boss_start_window", "knock_boss_finish_window", "knock_boss_reference_start_window",
                     "knock_boss_reference_finish_window"):
            c.f32(a + name)
    if v >= 252:
        c.f32(a + "fft_stats_maximum", 100.0)
        c.f32(a + "fft_stats_resolution", 0.25)
    if v >= 258:
        for name, default in (("knock_hist_alarm_threshold_hist_factor", 1.2),
                              ("knock_hist_alarm_threshold_pressure_factor", 1.5),
                              ("knock_hist_lower_threshold", 10.0),
                              ("knock_hist_shutdown_threshold_hist_factor", 1.4),
                              ("knock_hist_shutdown_threshold_pressure_factor", 2.0),
                              ("knock_hist_time_cycle", 1.5)):
            c.f32(a + name, default)
        c.u32(a + "knock_hist_min_cycles", 30)
    if v >= 265:
        c.u32(a + "gas_temp_model", 1)
    if v >= 273:
        c.u32(a + "eeoc_method", 1)
        c.f32(a + "eeoc_default", 60.0)
        c.f32(a + "soc_default", -20.0)
    if v >= 46:
        if c.reading:
            size = c.u32(a + "customer_data_size")
            c.take(size)
        else:
            data = to_ints(c.get(a + "customer_data", ""))
            c.u32(a + "customer_data_size", len(data))
            c.buf += bytes(data)


# ---- Section 9: simulator -------------------------------------------------------------------
SIM_TDC_OFFSETS = [0.0, 540.0, 180.0, 360.0, 0.0, 540.0, 180.0, 360.0, 0.0, 0.0, 0.0, 0.0]
SIM_TYPES = [2, 2, 2, 2, 16, 16, 16, 16, 15, 15, 1001, 1002]


def simulator(c):
    v = c.version
    c.u32("minimum_resolution", 7200)
    if v >= 50:
        c.f64("time_resolution", 1e-08)
    if 54 <= v <= 219:
        c.u32("simulator.spare", 5922)
    if v >= 220:
        c.counted("sim_device", 20, "Dev1")
    if v >= 54:
        c.f32("sim_speed", 1000.0)
        c.i32("sim_trigger", 1)
        c.u32("sim_encoder_resolution", 1800)
    if v >= 67:
        c.f32("sim_trigger_offset", 90.0)
    if v >= 84:
        c.f32("crank_glitch_filter", 20.0)
        c.f32("crank_plausibility_filter")
        c.f32("cam_glitch_filter", 20.0)
        c.f32("cam_plausibility_filter")
    if v >= 128:
        c.i32("sim_encoder_type", 1)
    if v >= 145:
        c.i32("sim_strokes", 4)
    offsets = 12 if v >= 229 else 10 if v >= 212 else 4 if v >= 211 else 0
    types = 12 if v >= 229 else 10 if v >= 212 else 0
    for i in range(offsets):
        c.f32("sim_channel_tdc_offset.%d" % i, SIM_TDC_OFFSETS[i])
    for i in range(types):
        c.u32("sim_channel_type.%d" % i, SIM_TYPES[i])
    if v >= 224:
        c.f32("sim_tooth_ratio", 0.5)
        c.i32("sim_tooth_edge", 10171)
        if v == 224:
            c.byte("sim_tooth_noise")
        else:
            c.i32("sim_tooth_noise")
    if v >= 228:
        c.u32("sim_missing_teeth")
    if v >= 240:
        for i, offset in enumerate([-1.0, -0.5, 0.5, 1.0]):
            c.f64("sim_channel_gain.%d" % i, 10.0)
            c.f64("sim_channel_offset.%d" % i, offset)


# ---- Section 10: alarms and triggers -------------------------------------------------------
def old_alarm(c, p):
    """A record of versions 151 to 153, written with zero bytes and empty texts."""
    v = c.version
    c.byte(p + "enabled")
    c.counted(p + "channel", 64)
    c.counted(p + "result", 64)
    c.zeros(37)
    c.string(p + "message")
    c.zeros(14)
    if v >= 152:
        c.zeros(8)
    if v >= 153:
        c.zeros(1)
        c.counted(None, 64)
        c.zeros(1)
        c.counted(None, 64)
    c.zeros(12)
    c.string(None)
    c.zeros(17)
    multiplexer = c.u32(p + "multiplexer")
    if multiplexer:
        c.zeros(21)
        c.counted(None, 64)
    c.counted(None, 64)
    c.zeros(8)
    c.counted(None, 64)
    c.zeros(8)
    c.counted(None, 256)
    c.zeros(9)
    c.counted(None, 64)
    c.zeros(24)
    c.counted(None, 10)
    coefficients = c.u32(p + "coefficients")
    c.zeros(4 * coefficients)
    c.zeros(4)
    c.counted(None, 256)
    c.zeros(4)
    c.counted(None, 256)
    c.counted(None, 64)
    c.counted(None, 256)
    c.zeros(16)
    c.counted(None, 10)
    c.zeros(4)


def trigger(c, p):
    c.byte(p + "enabled", 1)
    c.counted(p + "channel_name", 64)
    c.counted(p + "result_name", 64)
    c.u32(p + "source", 2)
    c.u32(p + "test", 2)
    c.f32(p + "value")
    c.f32(p + "band")
    c.byte(p + "use_reference")
    c.counted(p + "reference_name", 64)
    c.byte(p + "absolute")
    c.u32(p + "alarm_number", 1)


def alarm(c, p):
    v = c.version
    c.u32(p + "number", 1)
    c.u32(p + "flags", 1)
    c.u32(p + "required_cycles", 1)
    c.u32(p + "window_cycles", 1)
    c.f32(p + "can_alarm_value", 1.0)
    c.f32(p + "can_normal_value")
    c.f32(p + "digital_alarm_value", 1.0)
    c.f32(p + "digital_normal_value")
    c.string(p + "message")
    c.i32(p + "clear_alarm")
    c.f32(p + "can_hold_time", 100.0)
    c.f32(p + "digital_hold_time", 100.0)
    if v < 233:
        if c.reading:
            flag = c.byte()
            identifier = c.u32()
            c.show(p + "identifier", identifier | (0x80000000 if flag == 1 else 0))
        else:
            identifier = to_int(c.get(p + "identifier", 0))
            c.byte(value=1 if identifier & 0x80000000 else 0)
            c.u32(value=identifier & 0x1FFFFFFF)
    else:
        c.u32(p + "identifier")
    length = c.u32(p + "multiplexer.length")
    if length:
        c.u32(p + "multiplexer.length_again", length)
        c.u32(p + "multiplexer.start_bit")
        c.byte(p + "multiplexer.byte_order")
        c.f32(p + "multiplexer.factor", 1.0)
        c.f32(p + "multiplexer.offset")
        c.u32(p + "multiplexer.data_type", 3)
        c.counted(p + "multiplexer.name", 64)
    c.counted(p + "message_name", 64)
    c.f64(p + "max_interval", 10.0)
    q = p + "signal."
    c.counted(q + "source_channel_name", 64)
    c.u32(q + "source_data_type", 3)
    c.u32(q + "source_kind")
    c.counted(q + "comment", 256)
    c.u32(q + "length")
    c.i32(q + "multiplex_value", -1)
    c.byte(q + "byte_order", 1)
    c.counted(q + "name", 64)
    c.f32(q + "offset")
    c.u32(q + "data_type", 3)
    c.u32(q + "value_form", 1)
    c.f32(q + "factor", 1.0)
    c.u32(q + "start_bit")
    c.i32(q + "statistic", -1)
    c.counted(q + "unit", 10)
    o = p + "output."
    if c.reading:
        count = c.u32()
        c.show(o + "coefficients", [c.f32() for _ in range(count)])
    else:
        coefficients = to_floats(c.get(o + "coefficients", "0.0 1.0"))
        c.u32(o + "coefficient_count", len(coefficients))
        for k in coefficients:
            c.f32(value=k)
    c.u32(o + "input_kind", 2)
    c.counted(o + "physical_channel2", 256)
    c.u32(o + "task_position")
    c.counted(o + "description", 256)
    c.counted(o + "name", 64)
    c.counted(o + "physical_channel", 256)
    c.u32(o + "segment")
    c.u32(o + "device_serial")
    c.u32(o + "terminal_config")
    c.u32(o + "type")
    c.counted(o + "units", 10)
    c.u32(o + "range")


def alarms(c):
    v = c.version
    if 151 <= v <= 153:
        count = c.count("old_alarms.count")
        for n in range(count):
            old_alarm(c, "old_alarms.%d." % n)
        return
    if v < 154:
        return
    count = c.count("triggers.count")
    for n in range(count):
        trigger(c, "triggers.%d." % n)
    count = c.count("alarms.count")
    for n in range(count):
        alarm(c, "alarms.%d." % n)


# ---- Sections 11 to 13: remote logging, device backup, batch templates ---------------------
def remote(c):
    v = c.version
    if v < 164:
        return
    if v <= 188:
        c.i32("remote.ak_protocol", 1)
    count = c.count("remote.count")
    for n in range(count):
        log_channel(c, "remote.%d." % n, True)


def terminal_list(c, p):
    count = c.records(p + "count", c.u32(p + "count"))
    for n in range(count):
        c.counted(p + "%d.name" % n, 256)
        c.u32(p + "%d.attribute" % n)


def backup(c):
    v = c.version
    if v < 186:
        return
    count = c.records("backup.count", c.u32("backup.count"))
    if c.reading and count > 100:
        return
    for n in range(count):
        p = "backup.%d." % n
        c.counted(p + "product_type", 256)
        c.u32(p + "counter_size")
        c.counted(p + "name", 256)
        c.f64(p + "max_counter_timebase")
        c.f64(p + "max_ai_rate")
        for field in ("ai_channel_count", "counter_count", "pfi_count", "trigger_source_count", "timebase_count",
                      "product_category", "product_number", "serial_number"):
            c.u32(p + field)
        c.byte(p + "simulated")
        c.byte(p + "simultaneous_sampling")
        c.u32(p + "vendor", 7)
        if v >= 209:
            c.byte(p + "remote")
        if v >= 213:
            c.u32(p + "ai_range_mask", 131070)
        for kind in ("ai_channels", "counters", "pfi_lines", "trigger_sources", "timebases"):
            terminal_list(c, p + kind + ".")


def batch(c):
    v = c.version
    if v > 207 or v < 192:
        return
    count = c.count("batch.count")
    for n in range(count):
        p = "batch.%d." % n
        c.string(p + "name")
        items = c.u32(p + "items")
        for i in range(items):
            q = p + "%d." % i
            c.i32(q + "statistic", -1)
            c.u32(q + "abscissa_type", 2)
            c.counted(q + "type", 64, limit=64)
            c.counted(q + "channel", 64, limit=64)
            c.u32(q + "data_source_type", 2)
            c.string(q + "description")
            c.u32(q + "icon")
            c.i32(q + "magnitude", 1)
            c.string(q + "name")
            c.string(q + "units")
    if v >= 193:
        c.string("batch.chosen")
        c.u32("batch.output_format", 2)


SECTIONS = [can_output, vision, can_input, low_speed, daq, channels_and_log, channel_info, analysis, simulator,
            alarms, remote, backup, batch]


def read(path, mask):
    data = open(path, "rb").read()
    version, complement = struct.unpack_from("<II", data)
    if complement != version ^ 0xFFFFFFFF:
        raise ValueError("version %d without its complement" % version)
    c = Codec(version, data=data)
    c.out.append("version=%d" % version)
    c.pos = 8
    header(c)
    for section in SECTIONS:
        section(c)
    if version >= 39:
        stored = struct.unpack_from("<I", data, c.pos)[0]
        c.out.append("checksum=" + ("ok" if stored == zlib.adler32(data[:c.pos]) ^ mask else "bad"))
        c.out.append("trailing=%d" % (len(data) - c.pos - 4))
    else:
        c.out.append("checksum=none")
        c.out.append("trailing=%d" % (len(data) - c.pos))
    return c


def write(fields, mask):
    version = to_int(fields["version"])
    first = to_int(fields.get("@from", 0))
    c = Codec(version, fields=fields)
    if first == 0:
        c.u32(value=version)
        c.u32(value=version ^ 0xFFFFFFFF)
        header(c)
    for n, section in enumerate(SECTIONS, 1):
        if n >= first:
            section(c)
    if version >= 39 and to_int(fields.get("@trailer", 1)):
        c.u32(value=zlib.adler32(bytes(c.buf)) ^ mask)
    return bytes(c.buf)


def requests(path):
    blocks = []
    for line in open(path, encoding="utf-8").read().split("\n"):
        if not line:
            continue
        name, _, value = line.partition("=")
        if name == "file":
            blocks.append({"file": value})
        else:
            blocks[-1][name] = value
    return blocks


def main():
    mask = int(sys.argv[1], 0)
    if sys.argv[2] == "--write":
        for block in requests(sys.argv[3]):
            with open(block["file"], "wb") as out:
                out.write(write(block, mask))
        return
    paths = sys.argv[2:]
    out = []
    for path in paths:
        if len(paths) > 1:
            out.append("file=" + path)
        out += read(path, mask).out
    print("\n".join(out))


if __name__ == "__main__":
    main()
