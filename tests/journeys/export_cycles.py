"""Journey o: the exports of a short run hold the cycles it acquired, and no others.

Fresh home, the simulated 4-cylinder template, Online; a data list of CYLPR1's APMAX1 shows
numbers; after some seconds, Offline: far fewer cycles than the ring of 1000 were acquired.
The user finds how many by typing a cycle beyond them (999999) into the status bar's cycle
field: a box refuses it naming the field, the text and the last cycle held, N, and the data
list stays as it was; N typed, the field shows it and the data list that cycle's APMAX1. The
acquisition is exported five times: as ASCII CSV and as MATLAB through File > Import and
Export ("Export - CSV / MATLAB - Data Acquisition") and through Data > Data Acquisition >
Export Data, and once more as ATIMAT through Export Data. Each file, read back by Python's csv module (its delimiter and decimal separator
taken from the file) or by scipy.io.loadmat, holds N cycles of CYLPR1 to CYLPR4, SPEED and
APMAX1, numbered 1 to N: no cycle all zeros, every cylinder's peak an engine's, every SPEED
an engine's speed, and cycle N's APMAX1 the value the data list showed; every ATIMAT signal
carries the times of its N cycles, each step the duration its cycle's SPEED gives. The program ends
with exit status 0 at the window manager's close. export_cycles_german walks it under
de_DE.UTF-8.
"""
import csv
import os
import shutil

import numpy
import scipy.io

import journey
import steps
from journey import JourneyFailure, until

RING = 1000  # the template's cycle buffer
CYLINDERS = ["CYLPR1", "CYLPR2", "CYLPR3", "CYLPR4"]
# Save As's file type choice, from the dialog's right and bottom edges.
FILE_TYPE = (-99, -72)
# The exports: how the user reaches Save As, its file types in order, and the type chosen.
EXPORT_DATA_TYPES = ["I-File", "CSV", "MATLAB", "ATIMAT"]
EXPORTS = [("Import and Export", ["CSV", "MATLAB"], "CSV"), ("Import and Export", ["CSV", "MATLAB"], "MATLAB"),
           ("Export Data", EXPORT_DATA_TYPES, "CSV"), ("Export Data", EXPORT_DATA_TYPES, "MATLAB"),
           ("Export Data", EXPORT_DATA_TYPES, "ATIMAT")]


# -- on the screen ----------------------------------------------------------------------------

def last_cycle(desktop, frame):
    """The last cycle the acquisition holds, as the box that refuses a cycle beyond it names
    it, and the data list's APMAX1 of that cycle (its text) once it is typed. The refusal
    leaves the data list as it was."""
    before = steps.wait_data_list_number(desktop, frame, "APMAX1")
    cycle = steps.refused_cycle(desktop)
    after = steps.data_list_value(desktop, frame, "APMAX1")
    if after != before:
        raise JourneyFailure(f"the refused cycle {steps.BEYOND} turned the data list's APMAX1 from {before!r} to "
                             f"{after!r}")
    steps.settled_cycle(desktop, cycle)
    text = steps.wait_data_list_number(desktop, frame, "APMAX1")
    desktop.shot("last-cycle")
    print(f"the cycle field goes to cycle {cycle}; the data list shows APMAX1 {text!r}")
    if not 20 <= cycle < RING:
        raise JourneyFailure(f"after a few seconds online the cycle field's last cycle is {cycle}: the ring holds "
                             f"{RING}, some seconds give tens to a few hundred cycles")
    return cycle, text


def choose_type(desktop, dialog, types, wanted):
    """Save As's file type, chosen in its list by keys from the first; the choice must show it."""
    x, y = steps.place(desktop, dialog, *FILE_TYPE)
    desktop.click(x, y)
    desktop.key(*["Down"] * types.index(wanted), "Return")
    shown = until(f"Save As to show the {wanted} type",
                  lambda: (lambda t: t if wanted in t else None)(" ".join(desktop.text((x - 90, y - 15, 180, 30)))))
    print(f"Save As: type {shown!r}")


def export(desktop, route, types, wanted, path):
    if route == "Import and Export":
        desktop.activate(steps.main_window(desktop))
        desktop.key("ctrl+q")
        chooser = desktop.wait_window("^Import and Export$")
        steps.ready(desktop, chooser)
        lines = desktop.window_text(chooser)
        desktop.key("Home")
        lit = until("a lit row in Import and Export",
                    lambda: steps._highlight_box(desktop.screen(), desktop.geometry(chooser)))
        # White on the highlight: read from the picture's negative.
        row = " ".join(desktop.text((lit[0], lit[1], lit[2] - lit[0] + 1, lit[3] - lit[1] + 1),
                                    255 - desktop.screen()))
        if "Export - CSV / MATLAB - Data Acquisition" not in row:
            raise JourneyFailure(f"Import and Export's first row reads {row!r}; it offers {lines}")
        desktop.key("Return")
        desktop.wait_gone(chooser)
    else:
        steps.data_acquisition_command(desktop, "Export Data")
    dialog = desktop.wait_window("^Save As$")
    steps.ready(desktop, dialog)
    choose_type(desktop, dialog, types, wanted)
    desktop.shot(f"save-as-{wanted.lower()}")
    steps.save_under(desktop, dialog, path)
    steps.wait_written(path, f"the export at {path}")


# -- the files, read back -----------------------------------------------------------------------

def csv_lines(path):
    """The file's lines as fields, with the delimiter it uses; numbers with a decimal comma
    where fields are separated by semicolons."""
    with open(path, newline="", encoding="latin-1") as f:
        text = f.read()
    # A block's cycle numbers or names follow an empty first field: the delimiter leads the line.
    rows = text.splitlines()
    headed = next((row for row in rows if row[:1] in (",", ";")), None)
    if headed is None:
        raise JourneyFailure(f"{os.path.basename(path)} has no block headed by its cycle numbers or names")
    delimiter = headed[0]
    comma = delimiter == ";"
    return list(csv.reader(rows, delimiter=delimiter)), comma


def value(field, comma):
    return float(field.replace(",", ".") if comma else field)


def block(lines, start, belongs):
    """The rows from `start` on while belongs(row) holds."""
    end = start
    while end < len(lines) and lines[end] and belongs(lines[end]):
        end += 1
    return lines[start:end]


def read_csv(path):
    """{name: (cycle numbers, values, angles)}: a crank-angle channel's samples x cycles with
    the angle of each sample, a per-cycle channel's or result's value of each cycle."""
    lines, comma = csv_lines(path)
    records = {}
    n = 0
    while n < len(lines):
        line = lines[n]
        if len(line) == 1 and line[0].startswith("Channel "):
            # A blank line, the cycle numbers, then a row per sample: its angle and each cycle's value.
            rows = block(lines, n + 3, lambda row: row[0] != "")
            samples = numpy.array([[value(v, comma) for v in row] for row in rows])
            records[line[0][8:]] = ([int(c) for c in lines[n + 2][1:]], samples[:, 1:], samples[:, 0])
            n += 3 + len(rows)
        elif line[:1] == [""] and len(line) > 1 and lines[n + 2:n + 3] and lines[n + 2][:1] == ["1"]:
            # Per-cycle channels or cycle results: names, units, then a row per cycle, its number first.
            rows = block(lines, n + 2, lambda row: row[0].isdigit())
            numbers = [int(row[0]) for row in rows]
            for column, name in list(enumerate(line))[1:]:
                records.setdefault(name, (numbers, numpy.array([value(r[column], comma) for r in rows]), None))
            n += 2 + len(rows)
        n += 1
    return records


def text_of(field):
    return "" if field.size == 0 else str(field.flat[0]).rstrip("\x00")


def read_mat(path):
    """{name: values} as read_csv, a MATLAB file's channels and results by their own names:
    crank-angle records numbered 1.. in the order the file keeps their cycles, per-cycle ones
    by their cycle axis."""
    records = {}
    for variable, found in scipy.io.loadmat(path).items():
        if variable.startswith("__") or not isinstance(found, numpy.ndarray) or found.dtype.names is None:
            continue
        if not {"data", "axis", "axis_type", "original_name", "type"} <= set(found.dtype.names):
            continue
        record = found[0, 0]
        if text_of(record["type"]) == "VOLUME":
            continue  # the engine's volume over one cycle: its geometry, not a measured cycle
        data = numpy.asarray(record["data"], dtype=float)
        kind = text_of(record["axis_type"])
        name = text_of(record["original_name"]) or variable
        if kind == "CRANKANGLE" and data.ndim == 2:
            angles = numpy.asarray(record["axis"], dtype=float).reshape(-1)
            records.setdefault(name, (list(range(1, data.shape[1] + 1)), data, angles))
        elif kind == "CYCLE":
            # The cycle numbers as the file's own axis gives them.
            numbers = [int(n) for n in numpy.asarray(record["axis"], dtype=float).reshape(-1)]
            records.setdefault(name, (numbers, data.reshape(-1), None))
    return records


def check_cycles(name, records, cycles):
    """Every record of the file holds N cycles, numbered 1..N."""
    for channel, (numbers, values, _) in records.items():
        held = values.shape[1] if values.ndim == 2 else len(values)
        if numbers != list(range(1, cycles + 1)) or held != cycles:
            raise JourneyFailure(f"{name}: {channel} holds {held} cycles numbered {numbers[0]}..{numbers[-1]}; the "
                                 f"program showed {cycles} acquired")


def check_engine(name, records):
    """No cycle of a cylinder empty: its pressures (or its peak pressure PMAXn) an engine's in
    every cycle, and SPEED (or the engine speed result N1) an engine's speed."""
    found = []
    for n, channel in enumerate(CYLINDERS, 1):
        if channel in records:
            per_cycle = records[channel][1]
            empty = numpy.flatnonzero(numpy.all(per_cycle == 0, axis=0))
            if len(empty):
                raise JourneyFailure(f"{name}: {len(empty)} of {channel}'s cycles are all zeros (first: cycle "
                                     f"{empty[0] + 1})")
            found.append((channel, per_cycle.max(axis=0)))
        if f"PMAX{n}" in records:
            found.append((f"PMAX{n}", records[f"PMAX{n}"][1]))
    for channel, peaks in found:
        if not (10 < peaks.min() and peaks.max() < 200):
            raise JourneyFailure(f"{name}: {channel}'s peaks run {peaks.min():.1f} to {peaks.max():.1f} bar over the "
                                 "cycles, not an engine's")
    speeds = [(c, records[c][1]) for c in ("SPEED", "N1") if c in records]
    for channel, speed in speeds:
        if not (300 < speed.min() and speed.max() < 10000):
            raise JourneyFailure(f"{name}: {channel} runs {speed.min():.0f} to {speed.max():.0f} rpm over its cycles")
    if not found or not speeds:
        raise JourneyFailure(f"{name} holds neither the cylinders' pressures nor their peaks and the speed: "
                             f"{sorted(records)}")
    return f"{', '.join(c for c, _ in found)} an engine's, {speeds[0][0]} {speeds[0][1].min():.0f}.." \
           f"{speeds[0][1].max():.0f} rpm"


def check_apmax(name, records, cycles, apmax_shown):
    """Cycle N's CYLPR1 peaks where the data list's APMAX1 says, within a step of its samples
    there; the file's own APMAX1 of cycle N is that value to its decimals."""
    shown = steps.number(apmax_shown)
    told = []
    if "CYLPR1" in records:
        _, pressure, angles = records["CYLPR1"]
        if len(angles) != pressure.shape[0]:
            raise JourneyFailure(f"{name}: CYLPR1 has {pressure.shape[0]} samples a cycle on an axis of {len(angles)}")
        peak = int(pressure[:, -1].argmax())
        step = numpy.diff(angles)[max(0, peak - 1):peak + 1].max()
        if abs(angles[peak] - shown) > step + 0.05:
            raise JourneyFailure(f"{name}: cycle {cycles}'s CYLPR1 peaks at {angles[peak]} deg; the data list showed "
                                 f"APMAX1 {apmax_shown}")
        told.append(f"cycle {cycles}'s CYLPR1 peaks at {angles[peak]:.1f} deg")
    if "APMAX1" in records:
        decimals = len(apmax_shown.replace(",", ".").partition(".")[2])
        written = records["APMAX1"][1][-1]
        if abs(written - shown) > 0.5 * 10 ** -decimals + 1e-4:
            raise JourneyFailure(f"{name}: APMAX1 of cycle {cycles} is {written}; the data list showed {apmax_shown}")
        told.append(f"its APMAX1 {written:.2f}")
    if not told:
        raise JourneyFailure(f"{name} holds neither CYLPR1 nor APMAX1: {sorted(records)}")
    return ", ".join(told)


def check_atimat(path, cycles):
    """Every signal of an ATIMAT file carries the times of the N cycles it holds: increasing,
    each step the cycle's duration, which a four-stroke engine's SPEED of that cycle gives
    (120 / rpm seconds, within 2 %), and the mean step as its period."""
    name = os.path.basename(path)
    signals = {k: v[0, 0] for k, v in scipy.io.loadmat(path).items()
               if not k.startswith("__") and k != "header" and v.dtype.names and "time" in v.dtype.names}
    if "SPEED" not in signals:
        raise JourneyFailure(f"{name} has no SPEED signal: {sorted(signals)}")
    speed = numpy.asarray(signals["SPEED"]["signals"][0, 0]["values"], dtype=float).reshape(-1)
    durations = 120.0 / speed
    for signal, record in signals.items():
        times = numpy.asarray(record["time"], dtype=float).reshape(-1)
        period = float(record["period"][0, 0])
        if len(times) != cycles:
            raise JourneyFailure(f"{name}: {signal} has {len(times)} times for {cycles} cycles")
        steps_taken = numpy.diff(times)
        if not numpy.all(steps_taken > 0):
            raise JourneyFailure(f"{name}: {signal}'s times do not increase: {times[:5]}... (period {period})")
        worst = numpy.max(numpy.abs(steps_taken / durations[:-1] - 1))
        if worst > 0.02:
            raise JourneyFailure(f"{name}: {signal}'s time steps differ from its cycles' durations by {worst:.1%}")
        if abs(period / numpy.mean(durations) - 1) > 0.02:
            raise JourneyFailure(f"{name}: {signal}'s period is {period} s, its cycles last {numpy.mean(durations)} s")
    print(f"{name}: {len(signals)} signals, each with the {cycles} cycles' times, "
          f"{times[0]:.4f} to {times[-1]:.3f} s")


def check_file(path, records, cycles, apmax_shown):
    name = os.path.basename(path)
    check_cycles(name, records, cycles)
    engine = check_engine(name, records)
    apmax = check_apmax(name, records, cycles, apmax_shown)
    print(f"{name}: {len(records)} records of {cycles} cycles each; {engine}; {apmax} (the data list: {apmax_shown})")


def walk(desktop, executable):
    program = journey.Program(desktop, executable)
    steps.first_start(desktop, program)
    frame = steps.acquire(desktop)
    cycles, apmax_shown = last_cycle(desktop, frame)
    for number, (route, types, wanted) in enumerate(EXPORTS, 1):
        path = os.path.join(desktop.home, "Documents", f"export{number}.{'csv' if wanted == 'CSV' else 'mat'}")
        export(desktop, route, types, wanted, path)
        shutil.copy(path, desktop.output)  # beside the screenshots, for a failure's report
        if wanted == "ATIMAT":
            check_atimat(path, cycles)
            continue
        records = read_csv(path) if wanted == "CSV" else read_mat(path)
        print(f"{route} as {wanted}:", end=" ")
        check_file(path, records, cycles, apmax_shown)
    desktop.close(steps.main_window(desktop))
    program.wait_ended(30)


if __name__ == "__main__":
    journey.run("export_cycles", walk)
