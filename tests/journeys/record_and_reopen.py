"""Journey b: a recording made online is saved, read back and drawn offline where its values lie.

Fresh home, the simulated 4-cylinder template, Online; Acquisition > Record, 10 s by the
clock, Record again (the tool bar's Record tool shows its recording look between the two and
its plain look after); the Save Recording dialog saves it with a comment as an AVL I-File.
The file is read back by a reader of the I-File layout of our own (ifile.py), apart from the
program's: its comment; CYLPR1 to CYLPR4 in bar with the template's samples per cycle; as
many cycles as the status bar counted when Record was pressed again (none lost), about ten
seconds' worth; no cycle the same as the one before it (none written twice) and engine-like
peaks. Offline; Data > Add Files... opens it; a diagram of its CYLPR1 draws the trace where
the file's values of the cycle shown put it on the axes the diagram labels.
"""
import os
import re
import time

import numpy

import ifile
import journey
import steps
from journey import JourneyFailure, until

COMMENT = "journey b"
CYLINDERS = ["CYLPR1", "CYLPR2", "CYLPR3", "CYLPR4"]
# The simulated 4-cylinder template samples the pressures over the whole cycle, every degree
# but from TDC to 40 degrees after it, every 0.2 degree.
SAMPLES_PER_CYCLE = 360 + 200 + 320


def status_text(desktop):
    x, y, w, h = desktop.geometry(steps.main_window(desktop))
    return " ".join(desktop.text((x, y + h - 34, w // 2, 28)))


def recorded_so_far(desktop):
    """The count of "Recording N of M cycles" in the status bar, or None."""
    found = re.search(r"Recording (\d+) of (\d+) cycles", status_text(desktop))
    return int(found.group(1)) if found else None


def record_ten_seconds(desktop):
    """Records for ten seconds by the clock; returns the count the status bar showed last."""
    steps.menu(desktop, "a", steps.ACQUISITION_MENU, "Record")
    first = until("the recording's progress in the status bar", lambda: steps.recording_progress(desktop))
    started = time.monotonic()
    until("ten seconds of recording", lambda: time.monotonic() - started >= 10, 15)
    grown = steps.recording_progress(desktop)
    counted = recorded_so_far(desktop)
    read_at = time.monotonic()
    desktop.shot("recording")
    if grown <= first:
        raise JourneyFailure(f"the recording's progress did not grow in 10 s ({first} -> {grown} pixels)")
    if counted is None:
        raise JourneyFailure(f"the status bar does not count the recorded cycles: {status_text(desktop)!r}")
    if not steps.record_tool_recording(desktop):
        raise JourneyFailure("the tool bar's Record tool does not show that it records")
    steps.menu(desktop, "a", steps.ACQUISITION_MENU, "Record")
    # The cycles that came between the reading and the stop, at the rate the count grew.
    later = counted / (read_at - started) * (time.monotonic() - read_at + 1.0)
    return counted, int(later) + 5


def save_recording(desktop):
    dialog = desktop.wait_window("^Save Recording$")
    steps.ready(desktop, dialog)
    desktop.shot("save-recording")
    desktop.type(COMMENT)  # the dialog opens in its Comment field
    desktop.key("Return")
    desktop.wait_gone(dialog)
    recording = os.path.join(desktop.home, "KordalRT", "Recordings", "data.001")

    steps.wait_written(recording, f"the recording at {recording}")
    return recording


def check_recording(recording, counted, later):
    channels, cycles = ifile.read(recording)
    with open(recording, "rb") as f:
        comment = f.read(84)[4:84].split(b"\0", 1)[0].decode("latin-1")
    print(f"recording: {cycles} cycles (the status bar counted {counted}, {later} more allowed), channels {sorted(channels)}, "
          f"comment {comment!r}")
    if comment != COMMENT:
        raise JourneyFailure(f"the recording's comment is {comment!r}, not {COMMENT!r}")
    # About 25 cycles a second at 3000 rpm; the count shown a moment before the stop, and
    # the cycles of that moment, are all in the file.
    if not counted <= cycles <= counted + later or not 150 <= cycles <= 400:
        raise JourneyFailure(f"the recording holds {cycles} cycles; the status bar had counted {counted} "
                             f"(and up to {later} more came before the stop) of about ten seconds' worth")
    for name in CYLINDERS:
        check_cylinder(channels.get(name), name)
    return channels


def check_cylinder(pressure, name):
    if pressure is None or pressure.units != "bar":
        raise JourneyFailure(f"the recording holds no {name} in bar")
    if pressure.samples_per_cycle != SAMPLES_PER_CYCLE:
        raise JourneyFailure(f"{name} holds {pressure.samples_per_cycle} samples a cycle, not {SAMPLES_PER_CYCLE}")
    per_cycle = pressure.cycles()
    repeated = numpy.flatnonzero(numpy.all(per_cycle[1:] == per_cycle[:-1], axis=1))
    if len(repeated):
        raise JourneyFailure(f"{name}: {len(repeated)} cycles are copies of the one before (first: cycle "
                             f"{repeated[0] + 2})")
    peaks = per_cycle.max(axis=1)
    if not (10 < peaks.min() and peaks.max() < 200 and pressure.values.min() > -5):
        raise JourneyFailure(f"{name}'s peaks run {peaks.min():.1f} to {peaks.max():.1f} bar, not an engine's")


def crank_angles(channel):
    """The crank angle of each sample of a cycle, in degrees: the tables' steps add up to the
    720 degrees of the four-stroke cycle."""
    steps_of_tables = numpy.diff(channel.abscissa)
    span = channel.abscissa[-1] - channel.abscissa[0] + steps_of_tables[-1]
    return channel.abscissa * 720.0 / span


def check_drawn(desktop, box, angles_of_samples, values):
    """The trace lies where the values put it on the labelled axes: in nine columns of ten
    a coloured pixel within 3 pixels of the value's place."""
    picture = desktop.screen()
    xs, ys = steps.x_labels(desktop, box, picture), steps.y_labels(desktop, box, picture)
    if len(xs) < 2 or len(ys) < 2:
        raise JourneyFailure(f"the diagram's axes read x {xs}, y {ys}")
    x0, y0, w, h = box
    angles = numpy.linspace(xs[0], xs[-1], w)
    expected = y0 + (ys[0] - numpy.interp(angles, angles_of_samples, values)) / (ys[0] - ys[-1]) * (h - 1)
    part = journey.crop(picture, box).astype(int)
    coloured = (part.max(axis=2) - part.min(axis=2)) >= 80
    near = 0
    for column in range(w):
        rows = numpy.flatnonzero(coloured[:, column]) + y0
        if len(rows) and numpy.abs(rows - expected[column]).min() <= 3:
            near += 1
    print(f"the trace lies on the file's values in {near} of {w} columns (x {xs[0]}..{xs[-1]}, y {ys[-1]}..{ys[0]})")
    if near < 0.9 * w:
        raise JourneyFailure(f"the trace lies where the file's values put it in only {near} of {w} columns")


def open_and_draw(desktop, recording, channels):
    steps.menu(desktop, "t", steps.data_menu(0), "Add Files...")
    steps.choose_file(desktop, "^Open$", recording)
    # The file's channels follow the acquisition's and the vision system's in the tree.
    steps.new_diagram(desktop, ["Down", "Left", "Down", "Left", "Down", "Down", "Down"])
    desktop.move_away()
    try:
        box = steps.wait_traces(desktop, 1)[0]
    finally:
        desktop.shot("recording-diagram")
    cycle = steps.shown_cycle(desktop)
    per_cycle = channels["CYLPR1"].cycles()
    if cycle is None or not 1 <= cycle <= len(per_cycle):
        raise JourneyFailure(f"the status bar shows cycle {cycle} of a file of {len(per_cycle)}")
    check_drawn(desktop, box, crank_angles(channels["CYLPR1"]), per_cycle[cycle - 1])


def walk(desktop, executable):
    program = journey.Program(desktop, executable)
    steps.first_start(desktop, program)
    steps.go_online(desktop)
    counted, later = record_ten_seconds(desktop)
    recording = save_recording(desktop)
    # Stopped through the menu, the tool bar's Record tool shows that it no longer records.
    until("the Record tool's plain look after the stop", lambda: not steps.record_tool_recording(desktop), 5)
    channels = check_recording(recording, counted, later)

    steps.go_offline(desktop)
    open_and_draw(desktop, recording, channels)

    desktop.close(steps.main_window(desktop))
    program.wait_ended(30)


journey.run("record_and_reopen", walk)
