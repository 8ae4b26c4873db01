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
import numpy

import journey
import recording_steps
import steps
from journey import JourneyFailure, until

COMMENT = "journey b"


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
    counted, later = recording_steps.record_ten_seconds(desktop)
    recording = recording_steps.save_recording(desktop, COMMENT)
    # Stopped through the menu, the tool bar's Record tool shows that it no longer records.
    until("the Record tool's plain look after the stop", lambda: not steps.record_tool_recording(desktop), 5)
    channels = recording_steps.check_recording(recording, counted, later, COMMENT)

    steps.go_offline(desktop)
    open_and_draw(desktop, recording, channels)

    desktop.close(steps.main_window(desktop))
    program.wait_ended(30)


journey.run("record_and_reopen", walk)
