"""Reads an export of the acquisition back as an independent reader does (Python's csv
module, scipy.io.loadmat) and prints, one record a line, what each cycle holds:
"NAME: v1 v2 ..." with the first value of each cycle (a crank-angle channel's first sample,
a per-cycle channel's or result's value), cycle after cycle as the file orders them.

A per-cycle record of a MAT file whose cycle axis is not 1, 2, ... N, and CSV cycle rows not
numbered so, are named in a line of their own.

In atimat mode it prints each signal's time base instead: "NAME: period t1 t2 ..." in seconds.

Usage: read_export.py csv|mat|ifile|atimat <file> [digits]; the values have 6 significant digits
unless `digits` asks for more (9 give a 4-byte float exactly).
"""
import csv
import os
import sys

import numpy
import scipy.io


DIGITS = int(sys.argv[3]) if len(sys.argv) > 3 else 6


def show(name, values):
    print(name + ":" + "".join(" %.*g" % (DIGITS, v) for v in values))


def read_csv(path):
    with open(path, newline="", encoding="latin-1") as f:
        lines = list(csv.reader(f))
    n = 0
    while n < len(lines):
        line = lines[n]
        if len(line) == 1 and line[0].startswith("Channel "):
            # A crank-angle block: a blank line, the cycle numbers, then one row per sample.
            name, header = line[0][8:], lines[n + 2]
            if header[1:] == []:
                show(name, [])  # a block of no cycle
            elif header[0] == "" and [int(c) for c in header[1:]] == list(range(1, len(header))):
                show(name, [float(v) for v in lines[n + 3][1:]])
            n += 3
        elif line and line[0] == "" and len(line) > 1 and n + 2 < len(lines) and lines[n + 2][:1] == ["1"]:
            # Per-cycle channels or a channel's cycle results: names, units, then a row per cycle.
            rows = []
            for row in lines[n + 2:]:
                if not row or not row[0].isdigit():
                    break
                rows.append(row)
            check_numbering(rows)
            for column, name in enumerate(line):
                if column > 0:
                    show(name, [float(r[column]) for r in rows])
            n += 2 + len(rows)
        n += 1


def check_numbering(rows):
    numbers = [int(r[0]) for r in rows]
    if numbers != list(range(1, len(rows) + 1)):
        print("cycles numbered %s" % numbers)


def text(value):
    return "" if value.size == 0 else str(value.flat[0]).rstrip("\x00")


def read_mat(path):
    variables = scipy.io.loadmat(path)
    for name, value in variables.items():
        if name.startswith("__") or not isinstance(value, numpy.ndarray) or value.dtype.names is None:
            continue
        if "data" not in value.dtype.names or "axis_type" not in value.dtype.names:
            continue
        record = value[0, 0]
        data = numpy.asarray(record["data"], dtype=float)
        kind = text(record["axis_type"])
        label = text(record["original_name"]) or name
        if kind == "CRANKANGLE" and data.ndim == 2:
            show(label, data[0, :])
        elif kind == "CYCLE":
            values = data.reshape(-1)
            numbers = numpy.asarray(record["axis"], dtype=float).reshape(-1)
            if list(numbers) != list(range(1, len(values) + 1)):
                print("%s: cycles numbered %s" % (label, [float(n) for n in numbers]))
            show(label, values)


def read_ifile(path):
    """An AVL I-File, by the journeys' own reader of its published layout."""
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "journeys"))
    import ifile
    channels, _ = ifile.read(path)
    for name, channel in channels.items():
        if channel.group == "crank angle":
            show(name, channel.cycles()[:, 0])
        elif channel.group == "results":
            show(name, channel.values)


def read_atimat(path):
    variables = scipy.io.loadmat(path)
    for name, value in variables.items():
        if name.startswith("__") or name == "header" or value.dtype.names is None or "time" not in value.dtype.names:
            continue
        signal = value[0, 0]
        show(name, [float(signal["period"][0, 0])] + list(numpy.asarray(signal["time"], dtype=float).reshape(-1)))


if __name__ == "__main__":
    {"csv": read_csv, "mat": read_mat, "ifile": read_ifile, "atimat": read_atimat}[sys.argv[1]](sys.argv[2])
