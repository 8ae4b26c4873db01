"""A small reader of AVL I-Files, apart from the program's own, for what the journeys check.

It follows the format's published layout: the general parameter block at 0, one data group
block of 256 bytes per group after it, each group's data directory (128 bytes a channel) and
measurement tables (20 bytes each), and every channel's values contiguous, cycle after
cycle. It reads little- and big-endian files and the two value layouts writers use (4-byte
floats, 16-bit fixed point); anything else raises ValueError.
"""

import struct

import numpy

KINDS = {1: "crank angle", 2: "time", 3: "results", 4: "results"}


class Channel:
    def __init__(self, name, units, group, values, samples_per_cycle, abscissa):
        self.name = name
        self.units = units
        self.group = group
        self.values = values
        self.samples_per_cycle = samples_per_cycle
        # Where each sample of a cycle lies, in the measurement tables' own unit of angle
        # (start plus steps of the table's resolution).
        self.abscissa = abscissa

    def cycles(self):
        """The values as one row per cycle (results and time channels: one row)."""
        if self.group == "crank angle" and self.samples_per_cycle:
            return self.values.reshape((-1, self.samples_per_cycle))
        return self.values.reshape((1, -1))


def _text(raw):
    return raw.split(b"\0", 1)[0].decode("latin-1").strip()


def read(path):
    """The file's channels by name, and its number of crank-angle cycles."""
    with open(path, "rb") as f:
        data = f.read()
    if len(data) < 1024:
        raise ValueError(f"{path}: {len(data)} bytes, shorter than the 1024-byte header")
    (header,) = struct.unpack_from("<h", data, 0)
    if header == 1024:
        order = "<"
    elif header == 4:
        order = ">"
    else:
        raise ValueError(f"{path}: first word {header}, not an I-File")

    def unpack(layout, offset):
        end = offset + struct.calcsize(order + layout)
        if offset < 0 or end > len(data):
            raise ValueError(f"{path}: a field at {offset} runs past the end ({len(data)} bytes)")
        return struct.unpack_from(order + layout, data, offset)

    (groups,) = unpack("h", 2)
    if not 1 <= groups <= 100:
        raise ValueError(f"{path}: {groups} data groups")
    channels = {}
    cycles = 0
    for g in range(groups):
        dgb = 1024 + 256 * g
        (datart,) = unpack("h", dgb)
        kind = KINDS.get(datart, "other")
        (count,) = unpack("h", dgb + 30)
        (fortyp, tables) = unpack("hh", dgb + 40)
        (group_cycles,) = unpack("I", dgb + 46)
        (datfor,) = unpack("h", dgb + 70)
        (diradr,) = unpack("I", dgb + 78)
        (mpladr,) = unpack("I", dgb + 86)
        if kind == "crank angle":
            cycles = group_cycles
        if diradr == 0 or count <= 0:
            continue
        if (datfor, fortyp) == (4, 1):
            element = numpy.dtype(order + "f4")
        elif datfor == 2 and fortyp == 0:
            element = numpy.dtype(order + "i2")
        else:
            raise ValueError(f"{path}: group {g + 1} stores datfor {datfor} fortyp {fortyp}")
        for c in range(count):
            di = diradr + 128 * c
            name = _text(data[di:di + 10])
            units = _text(data[di + 10:di + 20])
            (offset, slope) = unpack("dd", di + 80)
            used = []
            for t in range(tables):
                start, samples, resolution, data_start, in_use = unpack("iiiIi", mpladr + 20 * (c * tables + t))
                if samples >= 1 and resolution >= 1 and in_use >= 1:
                    used.append((samples, data_start, start, resolution))
            if not used:
                continue
            per_cycle = sum(samples for samples, _, _, _ in used)
            abscissa = numpy.concatenate([start + resolution * numpy.arange(samples)
                                          for samples, _, start, resolution in used])
            n = per_cycle * group_cycles if kind == "crank angle" else per_cycle
            first = used[0][1]
            if first + n * datfor > len(data):
                raise ValueError(f"{path}: channel {name}'s {n} values run past the end")
            raw = numpy.frombuffer(data, dtype=element, count=n, offset=first)
            values = raw.astype(numpy.float64) * slope + offset
            channels[name] = Channel(name, units, kind, values, per_cycle, abscissa)
    return channels, cycles
