"""Checks an I-File that the CSV import wrote against the CSV files it came from, apart from
the program: the I-File is read by tests/journeys/ifile.py, the CSV by numpy and Python's csv
module. Exit status 0 when it holds every whole cycle of the CSV with its samples and each
cycle's peak (angle and value), 1 with what differs otherwise.

    csv_import_check.py IFILE LAYOUT SAMPLES CSV...

LAYOUT says how the CSV holds its cycles:
  rows     one file, a names row, one column per channel (a column named "deg" is the crank
           angle), cycle after cycle down the rows; a last cycle that is not whole is not
           imported;
  columns  one file, a names row, the crank angle and then one column per cycle of CYLPR1; the
           cycles at the end whose column ends early (or holds empty cells) are not imported;
  files    one file per cycle, a names row, the crank angle and the channel the names row
           names last;
  folder   as files, the channel CYLPR1 (the single-cylinder layout takes no names row).
"""

import csv
import os
import sys

import numpy

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "journeys"))
import ifile  # noqa: E402


def table(path):
    """The names row and the columns of the file, each as far as its cells go."""
    with open(path, newline="", encoding="utf-8") as f:
        rows = list(csv.reader(f))
    names, data = rows[0], rows[1:]
    columns = []
    for k in range(len(names)):
        cells = [row[k] for row in data if k < len(row) and row[k].strip() != ""]
        columns.append(numpy.array([float(c) for c in cells]))
    return names, columns


def expected_cycles(layout, samples, files):
    """Each channel's expected cycles (cycles x samples) and how many of them are whole."""
    if layout == "rows":
        names, columns = table(files[0])
        whole = min(len(c) for c in columns) // samples
        return {n: c[:whole * samples].reshape((whole, samples)) for n, c in zip(names, columns) if n != "deg"}, whole
    if layout == "columns":
        _, columns = table(files[0])
        whole = 0
        while whole + 1 < len(columns) and len(columns[whole + 1]) == samples:
            whole += 1
        return {"CYLPR1": numpy.array(columns[1:whole + 1])}, whole
    name = table(files[0])[0][-1] if layout == "files" else "CYLPR1"
    cycles = [table(path)[1][-1] for path in files]
    return {name: numpy.array(cycles)}, len(cycles)


def peak(angles, values):
    at = int(numpy.argmax(values))
    return float(angles[at]), float(values[at])


def check(path, layout, samples, files):
    expected, whole = expected_cycles(layout, samples, files)
    channels, count = ifile.read(path)
    cycles = next(iter(expected.values())).shape[0]
    print(f"{os.path.basename(path)}: {count} cycles; the CSV holds {cycles}, {whole} of them whole")
    problems = []
    if count != cycles:
        problems.append(f"the I-File holds {count} cycles, the CSV {cycles}")
    for name, wanted in expected.items():
        if name not in channels:
            problems.append(f"no {name} in the I-File but {sorted(channels)}")
            continue
        channel = channels[name]
        values = channel.cycles()
        if values.shape != wanted.shape:
            problems.append(f"{name} holds {values.shape} cycles x samples, the CSV {wanted.shape}")
            continue
        span = channel.abscissa[-1] - channel.abscissa[0] + numpy.diff(channel.abscissa)[-1]
        angles = channel.abscissa * 720.0 / span
        for number, (got, want) in enumerate(zip(values, wanted), start=1):
            if not numpy.allclose(got, want, atol=1e-4, rtol=1e-6):
                worst = int(numpy.argmax(numpy.abs(got - want)))
                problems.append(f"{name} cycle {number} holds {got[worst]} at {angles[worst]} deg, the CSV {want[worst]}")
            got_peak, want_peak = peak(angles, got), peak(angles, want)
            print(f"{name} cycle {number}: peak {got_peak[1]:.4f} at {got_peak[0]:.1f} deg, the CSV's "
                  f"{want_peak[1]:.4f} at {want_peak[0]:.1f} deg")
            if abs(got_peak[0] - want_peak[0]) > 1e-3 or abs(got_peak[1] - want_peak[1]) > 1e-4:
                problems.append(f"{name} cycle {number} peaks at {got_peak}, the CSV at {want_peak}")
    for problem in problems:
        print(problem)
    return not problems


if __name__ == "__main__":
    if len(sys.argv) < 5:
        print(__doc__)
        sys.exit(2)
    sys.exit(0 if check(sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4:]) else 1)
