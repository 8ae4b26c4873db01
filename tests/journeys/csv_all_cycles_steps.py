"""A CSV file of two pressure channels whose crank angle runs on through its three cycles
(-360 to 1799), imported through the CSV Import wizard's All Cycles layout; the same file with
one "nan" in it, with a doubled ";" in one line and with one empty cell, each of which the
import refuses with its line (and column); and the same file with its last cycle cut short,
whose lost lines the import names.

Beside csv_import_steps.py, whose wizard steps these reuse: the files are written as a
spreadsheet of the user's locale writes them, the wizard is walked by clicks on its table and
buttons, and the I-File is read by ifile.py. Every number read back is checked against the
CSV as numpy reads it from the file's text.
"""

import os

import numpy

import csv_import_steps as wizard_steps
import ifile
import journey
import steps
from csv_import_steps import click, read_in, next_step
from journey import JourneyFailure, until

CYCLE = numpy.arange(-360, 360)
ANGLES = numpy.arange(-360, 1800)  # three cycles, the angle running on
# Each cycle's peak (angle, bar) of each channel; the third PCYL1 peaks at 38.25 bar at 15 deg.
PEAKS = {"PCYL1": [(5.0, 30.5), (10.0, 34.75), (15.0, 38.25)],
         "PCYL2": [(0.0, 20.125), (5.0, 22.5), (10.0, 24.875)]}
WIDTH = 60.0
NAN_LINE, NAN_COLUMN = 1000, 3  # the "nan" cell of the refused file, counted from 1
DOUBLED_LINE = 1817  # the line whose first ";" is doubled ("1455.000;;38.250;24.451")
EMPTY_LINE, EMPTY_COLUMN = 700, 3  # the empty cell
CUT = 300  # lines of the last cycle in the file whose last cycle is cut short

ALL_CYCLES_LAYOUT = ("Layout: one column per channel and one row per sample, cycle after cycle down the rows; the "
                     "crank angle column starts again each cycle (-360 to 359) or runs on (-360 to 1079 for two "
                     "cycles).")
# The table's labels of row 1 (the names) and of columns B and C (the two channels), from the
# wizard's top-left corner, as the file's texts size the columns.
ROW_1 = (33, 39)
COLUMN_C = (211, 20)


def channel_values():
    """Each channel's pressure at every line, in bar, with three decimals: 0 bar away from
    each cycle's peak, so that no offset correction changes it."""
    values = {}
    for name, peaks in PEAKS.items():
        cycles = []
        for peak, highest in peaks:
            distance = numpy.abs(CYCLE - peak)
            bump = numpy.where(distance < WIDTH, numpy.cos(numpy.pi * (CYCLE - peak) / (2 * WIDTH)) ** 2, 0.0)
            cycles.append(numpy.round(highest * bump, 3))
        values[name] = numpy.concatenate(cycles)
    return values


def write_csv(path, decimal_comma, nan=False, lines_cut=0, fault=None):
    """The file as a spreadsheet writes it: ";" between the fields, a names row, then the angle
    and the two channels with three decimals, a decimal comma where asked; with `nan`, the cell
    of NAN_LINE and NAN_COLUMN holds "nan"; with `fault` "doubled" the first ";" of DOUBLED_LINE
    is doubled, with "empty" the cell of EMPTY_LINE and EMPTY_COLUMN is empty; the last
    `lines_cut` lines left out."""
    def written(value):
        text = f"{value:.3f}"
        return text.replace(".", ",") if decimal_comma else text
    values = channel_values()
    lines = [";".join(["Angle"] + list(values))]
    for row, angle in enumerate(ANGLES):
        lines.append(";".join([written(float(angle))] + [written(v[row]) for v in values.values()]))
    if nan:
        fields = lines[NAN_LINE - 1].split(";")
        fields[NAN_COLUMN - 1] = "nan"
        lines[NAN_LINE - 1] = ";".join(fields)
    if fault == "doubled":
        lines[DOUBLED_LINE - 1] = lines[DOUBLED_LINE - 1].replace(";", ";;", 1)
    if fault == "empty":
        fields = lines[EMPTY_LINE - 1].split(";")
        fields[EMPTY_COLUMN - 1] = ""
        lines[EMPTY_LINE - 1] = ";".join(fields)
    with open(path, "w", encoding="utf-8", newline="") as f:
        f.write("\r\n".join(lines[:len(lines) - lines_cut]) + "\r\n")


def read_csv(path, decimal_comma):
    """The angle and the channels as numpy reads the file's text, apart from the program."""
    converters = None
    if decimal_comma:
        converters = {n: (lambda text: float(text.replace(",", "."))) for n in range(3)}
    table = numpy.loadtxt(path, delimiter=";", skiprows=1, converters=converters, encoding="utf-8")
    return table[:, 0], {name: table[:, 1 + n] for n, name in enumerate(PEAKS)}


def walk_wizard(desktop, path, decimal_comma):
    """The wizard from the file to its last step: the file; the angle in column A; the names in
    row 1; no units; the data from row 2; the channels in columns B and C."""
    wizard = wizard_steps.open_wizard(desktop, row=4, layout=ALL_CYCLES_LAYOUT)
    wizard_steps.add_file(desktop, wizard, path)
    next_step(desktop, wizard, "Select the column indicating the crank angle abscissa")
    wizard_steps.check_options(desktop, wizard, decimal_comma, header="AnglePCYL1PCYL2")
    click(desktop, wizard, wizard_steps.COLUMN_A)
    next_step(desktop, wizard, "Select the row indicating the channel names")
    click(desktop, wizard, ROW_1)
    next_step(desktop, wizard, "Select the row indicating the channel units")
    next_step(desktop, wizard, "Select the row where the data starts")
    click(desktop, wizard, wizard_steps.ROW_2)
    next_step(desktop, wizard, "Select the columns of channel data to import")
    click(desktop, wizard, wizard_steps.COLUMN_B)
    desktop.xdotool("keydown", "shift")
    click(desktop, wizard, COLUMN_C)
    desktop.xdotool("keyup", "shift")
    desktop.shot("channels-chosen")
    return wizard


def finish(desktop):
    """Next on the last step; the engine taken with OK unless a box comes first, which is
    returned with what it says."""
    wizard = desktop.wait_window("^CSV Import$")
    others = set(desktop.windows("."))
    click(desktop, wizard, wizard_steps.NEXT)

    def next_window():
        boxes = [w for w in desktop.windows(steps.BOX) if w not in others]
        return boxes or desktop.windows("^Configure Engine")
    window = until("the engine or a box after the wizard", next_window)[0]
    steps.ready(desktop, window)
    desktop.shot("after-wizard")
    if window in desktop.windows(steps.BOX):
        return window, desktop.window_text(window)
    steps.press(desktop, window, *wizard_steps.ENGINE_OK, f"OK of {desktop.title(window)!r}")
    return None, []


# What the box refusing each faulty file names: its line (and column) and what is wrong there.
REFUSALS = {
    "with_nan.csv": [f"line {NAN_LINE}", f"column {NAN_COLUMN}", "'nan'", "finite"],
    "doubled.csv": [f"line {DOUBLED_LINE} holds 4 fields", "(line 2) holds 3", "split at ';'"],
    "empty_cell.csv": [f"line {EMPTY_LINE} column {EMPTY_COLUMN} is empty"],
}


def check_refused(desktop, path):
    """The import of a faulty file is refused in a box that names the file's line (and column)
    and what is wrong there; no I-File is written."""
    box, lines = finish(desktop)
    text = " ".join(lines)
    print(f"the box after the wizard: {text!r}", flush=True)
    name = os.path.basename(path)
    if box is None:
        raise JourneyFailure(f"{name} went on to the engine dialog: the import took it")
    wanted = [name] + REFUSALS[name]
    squeezed = text.replace(" ", "")
    if not all(w.replace(" ", "") in squeezed for w in wanted):
        raise JourneyFailure(f"the box says {text!r}, which does not name {wanted}")
    desktop.key("Return")
    desktop.wait_gone(box)
    dat = os.path.splitext(path)[0] + ".dat"
    if os.path.exists(dat):
        raise JourneyFailure(f"{dat} was written from the refused file")


def check_cut_named(desktop, path, whole):
    """The import of a file whose last cycle is cut short ends with a warning that names the
    file, the lines of that cycle and the whole cycles imported."""
    box = until("the warning after the import", lambda: desktop.windows(steps.BOX))[0]
    steps.ready(desktop, box)
    desktop.shot("cut-cycle-named")
    text = " ".join(desktop.window_text(box))
    print(f"the box after the import: {text!r}", flush=True)
    wanted = ["Part of the CSV data was not imported", os.path.basename(path), f"ends with {CUT} data lines",
              "not whole", f"its {whole} whole cycles are imported"]
    squeezed = text.replace(" ", "")
    if not all(w.replace(" ", "") in squeezed for w in wanted):
        raise JourneyFailure(f"the box says {text!r}, which does not name {wanted}")
    desktop.key("Return")
    desktop.wait_gone(box)


def check_ifile(path, angles, channels):
    """The I-File, read by ifile.py: PCYL1 and PCYL2, every whole cycle of the CSV, one cycle's
    angles -360 to 359, every sample the CSV's; each cycle's peak that of the CSV."""
    read, count = ifile.read(path)
    cycles = len(angles) // len(CYCLE)
    print(f"{os.path.basename(path)}: {count} cycles of {sorted(read)}; the CSV holds {cycles} whole cycles",
          flush=True)
    channels = {name: values[:cycles * len(CYCLE)] for name, values in channels.items()}
    if count != cycles:
        raise JourneyFailure(f"{path} holds {count} cycles, the CSV {cycles} (angles {angles[0]} to {angles[-1]})")
    for name, csv_values in channels.items():
        if name not in read:
            raise JourneyFailure(f"{path} holds no {name} but {sorted(read)}")
        channel = read[name]
        values = channel.cycles()
        expected = csv_values.reshape((cycles, len(CYCLE)))
        if values.shape != expected.shape:
            raise JourneyFailure(f"{name} of {path} holds {values.shape} cycles x samples, the CSV {expected.shape}")
        span = channel.abscissa[-1] - channel.abscissa[0] + numpy.diff(channel.abscissa)[-1]
        file_angles = channel.abscissa * 720.0 / span
        if not numpy.allclose(file_angles, CYCLE, atol=1e-3):
            raise JourneyFailure(f"{name}'s angles run {file_angles[:3]}..{file_angles[-3:]}, not -360..359")
        for number, (written, wanted) in enumerate(zip(values, expected), start=1):
            if not numpy.allclose(written, wanted, atol=1e-4):
                worst = int(numpy.argmax(numpy.abs(written - wanted)))
                raise JourneyFailure(f"cycle {number} of {name} holds {written[worst]} at {CYCLE[worst]} deg, the "
                                     f"CSV {wanted[worst]}")
            file_peak = wizard_steps.peak_of(file_angles, written)
            csv_peak = wizard_steps.peak_of(CYCLE, wanted)
            if abs(file_peak[0] - csv_peak[0]) > 1e-3 or abs(file_peak[1] - csv_peak[1]) > 1e-3:
                raise JourneyFailure(f"cycle {number} of {name} peaks at {file_peak[1]} bar at {file_peak[0]} deg in "
                                     f"the I-File, at {csv_peak[1]} bar at {csv_peak[0]} deg in the CSV")
            print(f"{name} cycle {number}: peak {file_peak[1]:.3f} bar at {file_peak[0]:.1f} deg in both", flush=True)


def walk(desktop, executable, decimal_comma):
    """The journey: the faulty files refused, then the cut and the whole file imported and read
    back."""
    program = journey.Program(desktop, executable)
    steps.first_start(desktop, program)
    documents = os.path.join(desktop.home, "Documents")
    for name, fault in (("with_nan.csv", None), ("doubled.csv", "doubled"), ("empty_cell.csv", "empty")):
        refused = os.path.join(documents, name)
        write_csv(refused, decimal_comma, nan=fault is None, fault=fault)
        walk_wizard(desktop, refused, decimal_comma)
        check_refused(desktop, refused)
    for name, cut in (("cut.csv", CUT), ("pressure.csv", 0)):
        path = os.path.join(documents, name)
        write_csv(path, decimal_comma, lines_cut=len(CYCLE) - cut if cut else 0)
        angles, channels = read_csv(path, decimal_comma)
        walk_wizard(desktop, path, decimal_comma)
        box, lines = finish(desktop)
        if box is not None:
            raise JourneyFailure(f"the import was refused: {' '.join(lines)!r}")
        dat = os.path.splitext(path)[0] + ".dat"
        steps.wait_written(dat, "the I-File beside the CSV")
        if cut:
            check_cut_named(desktop, path, len(angles) // len(CYCLE))
        check_ifile(dat, angles, channels)
    desktop.close(steps.main_window(desktop))
    program.wait_ended(30)
