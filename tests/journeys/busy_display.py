"""Journey: dialogs used while five diagrams draw online.

Fresh home, the simulated 4-cylinder template, Online; a recording of a few seconds saved
(Save Recording opens centred on the main window) and opened with Data > Add Files...; five
diagrams of CYLPR1, Window > Tile Vertically. With the five drawing:

- Diagram > New Diagram: in Select Channels, CYLPR1 and then CYLPR2 chosen in the tree (the
  list beside it shows the channel's rows at once) and added with Add, each shown in the
  Y-Axis list at once, the pointer left on the buttons and never over the list; Remove of the
  first row leaves CYLPR2 shown; Cancel.
- Diagram > Diagram Settings (Ctrl+F) of the diagram in front: Show Legend set, Apply, OK:
  the legend shows, every plot area is where it was and the x axes below them read the same
  to the pixel (the axis fonts did not change).
- Analysis > Recalculate > data.001: the question names data.001; while it is open every
  diagram it leaves uncovered shows its plot area framed where it was, with its x axis as
  before; Yes: a box says that the analysis of data.001 was recalculated.

Offline; the window manager's close ends the program with exit status 0.
"""
import os
import time

import numpy

import journey
import steps
from journey import JourneyFailure, crop, until

RECORDING_SECONDS = 3


def record_a_file(desktop):
    steps.menu(desktop, "a", steps.ACQUISITION_MENU, "Record")
    until("the recording's progress in the status bar", lambda: steps.recording_progress(desktop))
    started = time.monotonic()
    until(f"{RECORDING_SECONDS} s of recording", lambda: time.monotonic() - started >= RECORDING_SECONDS, 10)
    steps.menu(desktop, "a", steps.ACQUISITION_MENU, "Record")
    dialog = desktop.wait_window("^Save Recording$")
    steps.ready(desktop, dialog)
    steps.centred_on_main(desktop, dialog)
    desktop.key("Return")
    desktop.wait_gone(dialog)
    recording = os.path.join(desktop.home, "KordalRT", "Recordings", "data.001")
    steps.wait_written(recording, f"the recording at {recording}")
    return recording


def five_tiled_diagrams(desktop):
    # The Diagram menu has no Edit row until the first diagram is in front.
    steps.new_diagram(desktop, steps.CYLPR1_OF_ACQUISITION, rows=steps.VIEWLESS_DIAGRAM_MENU)
    for diagram in ("Diagram 2", "Diagram 3", "Diagram 4", "Diagram 5"):
        steps.new_diagram(desktop, steps.CYLPR1_OF_ACQUISITION, rows=steps.DIAGRAM_MENU)
    steps.menu(desktop, "w", steps.WINDOW_MENU, "Tile Vertically")
    desktop.move_away()
    return steps.wait_traces(desktop, 5)


def click_in(desktop, dialog, place):
    desktop.click(*steps.place(desktop, dialog, *place))


def wait_y_axis(desktop, dialog, channels, what):
    """The Y-Axis list shows one row for each of the channels, in order, within a few seconds
    of the button, the pointer still on the button."""
    seen = [None]

    def shown():
        seen[0] = steps.y_axis_rows(desktop, dialog)
        named = [next((c for c in ("CYLPR1", "CYLPR2") if c in row), None) for row in seen[0]]
        return named == channels
    try:
        until(f"the Y-Axis list to show {channels} after {what}", shown, 5)
    except JourneyFailure as failure:
        desktop.shot("y-axis-list")
        raise JourneyFailure(f"{failure}; it shows {seen[0]}") from None


def wait_available(desktop, dialog, channel):
    """The list beside the tree shows the channels of the tree item just chosen, the channel
    itself in its first row, within a few seconds."""
    x, y = steps.place(desktop, dialog, *steps.SC_FIRST_AVAILABLE)
    row = (x - 22, y - 9, 400, 18)  # right of the row's icon
    seen = [None]

    def shown():
        seen[0] = desktop.text(row)
        return seen[0] and seen[0][0].split()[0].endswith(channel)
    try:
        until(f"the list beside the tree to show {channel} first", shown, 5)
    except JourneyFailure as failure:
        desktop.shot("available-list")
        raise JourneyFailure(f"{failure}; its first row reads {seen[0]}") from None


def add_and_remove(desktop):
    """Add twice and Remove once in Select Channels: the Y-Axis list shows each change at once."""
    steps.menu(desktop, "d", steps.DIAGRAM_MENU, "New Diagram")
    dialog = desktop.wait_window("^Select Channels$")
    steps.ready(desktop, dialog)
    steps.centred_on_main(desktop, dialog)
    tree_x, tree_y = steps.SC_TREE_CYLPR
    for row, channel in enumerate(["CYLPR1", "CYLPR2"]):
        click_in(desktop, dialog, (tree_x, tree_y + row * steps.TREE_ROW))
        wait_available(desktop, dialog, channel)
        steps.select_row(desktop, dialog, *steps.SC_FIRST_AVAILABLE)
        click_in(desktop, dialog, steps.SC_ADD)
        wait_y_axis(desktop, dialog, ["CYLPR1", "CYLPR2"][:row + 1], f"Add of {channel}")
    desktop.shot("added")
    steps.select_row(desktop, dialog, *steps.SC_FIRST_SELECTED)
    click_in(desktop, dialog, steps.SC_REMOVE)
    wait_y_axis(desktop, dialog, ["CYLPR2"], "Remove of CYLPR1")
    desktop.shot("removed")
    steps.press(desktop, dialog, *steps.SC_CANCEL, "Cancel")


def x_axis_strip(box):
    """What lies below a plot area: its x axis' tick labels and title."""
    x, y, w, h = box
    return (x - 20, y + h + 2, w + 40, 32)


def drawn(desktop, boxes, what):
    """A screenshot that shows every plot area of `boxes` framed where it is: a window closed
    a moment ago no longer covers any."""
    found = [None]

    def shown():
        picture = desktop.screen()
        found[0] = steps.diagrams(desktop, picture)
        return [picture] if all(box in found[0] for box in boxes) else None
    try:
        return until(f"{what} to show the plot areas {boxes}", shown, 10)[0]
    except JourneyFailure as failure:
        raise JourneyFailure(f"{failure}; it shows {found[0]}") from None


def same_axes(desktop, before, after, boxes, what):
    """Every plot area where it was and its x axis the same to the pixel."""
    now = steps.diagrams(desktop, after)
    moved = [box for box in boxes if box not in now]
    if moved:
        raise JourneyFailure(f"{what}: the plot areas {moved} are no longer where they were (now {now})")
    changed = [box for box in boxes if not numpy.array_equal(crop(before, x_axis_strip(box)),
                                                             crop(after, x_axis_strip(box)))]
    if changed:
        raise JourneyFailure(f"{what}: the x axis below the plot areas {changed} looks different")


def show_legend(desktop, boxes):
    """Diagram Settings of the diagram in front: Show Legend only, Apply and OK."""
    before = drawn(desktop, boxes, "the screen")
    desktop.key("ctrl+f")
    dialog = desktop.wait_window("^Diagram Settings")
    steps.ready(desktop, dialog)
    steps.centred_on_main(desktop, dialog)
    # Show Legend's value in the grid; a double click turns No into Yes.
    click_in(desktop, dialog, (613, 394))
    desktop.click(*steps.place(desktop, dialog, 613, 394), count=2)
    until("Show Legend to read Yes", lambda: "Yes" in " ".join(desktop.text(
        (*steps.place(desktop, dialog, 580, 384), 200, 20))), 5)
    click_in(desktop, dialog, (-55, -29))  # Apply
    desktop.shot("legend-applied")
    steps.press(desktop, dialog, -244, -29, "OK")
    desktop.move_away()
    legend = until("the legend in a plot area", lambda: legend_shown(desktop))
    print(f"legend in the plot area {legend}")
    # The other windows are drawn again after the dialog; the legend's may have moved.
    others = [box for box in boxes if abs(box[0] - legend[0]) > 50 or abs(box[1] - legend[1]) > 50]
    same_axes(desktop, before, drawn(desktop, others, "the screen after OK"), boxes, "after Show Legend was applied")


def legend_shown(desktop):
    """The plot area whose top-left corner holds the legend, a yellow-framed box naming CYLPR1."""
    picture = desktop.screen()
    for x, y, w, h in steps.diagrams(desktop, picture):
        corner = (x + 2, y + 2, 120, 30)
        part = crop(picture, corner).astype(int)
        yellow = (part[..., 0] > 200) & (part[..., 1] > 200) & (part[..., 2] < 80)
        if yellow.sum() > 40 and any("CYLPR1" in line for line in desktop.text(corner, picture)):
            return (x, y, w, h)
    return None


def recalculate(desktop, boxes):
    """Analysis > Recalculate > data.001, Yes: the frozen diagrams keep their places, the end is told."""
    before = drawn(desktop, boxes, "the screen")
    # Offline-only rows are greyed: the menu opens on Recalculate, its submenu on data.001.
    steps.open_menu(desktop, "n")
    desktop.key("Right", "Return")
    box, _ = steps.box_saying(desktop, "recalculate analysis for data.001")
    bx, by, bw, bh = desktop.geometry(box)
    uncovered = [b for b in boxes if b[0] > bx + bw or b[0] + b[2] < bx or b[1] > by + bh or b[1] + b[3] < by]
    if not uncovered:
        raise JourneyFailure("the question covers every diagram")
    same_axes(desktop, before, drawn(desktop, uncovered, "the screen with the question"), uncovered,
              "while the question was open")
    desktop.shot("recalculate-question")
    desktop.key("Return")  # Yes
    desktop.wait_gone(box)
    told, lines = steps.box_saying(desktop, "The analysis of data.001 was recalculated")
    desktop.shot("recalculated")
    print(f"told: {lines}")
    desktop.key("Return")
    desktop.wait_gone(told)


def walk(desktop, executable):
    program = journey.Program(desktop, executable)
    steps.first_start(desktop, program)
    steps.go_online(desktop)
    recording = record_a_file(desktop)
    steps.menu(desktop, "t", steps.data_menu(0), "Add Files...")
    steps.choose_file(desktop, "^Open$", recording)
    boxes = five_tiled_diagrams(desktop)
    desktop.shot("five-diagrams")

    add_and_remove(desktop)
    show_legend(desktop, boxes)
    recalculate(desktop, boxes)

    steps.go_offline(desktop)
    desktop.close(steps.main_window(desktop))
    program.wait_ended(30)


journey.run("busy_display", walk)
