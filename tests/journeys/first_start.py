"""Journey a: a new user's first start on the simulated engine, live diagram and data list.

Fresh home; the template "Simulated: 4-Cylinder Engine"; Acquisition > Online; Diagram >
New Diagram of CYLPR1 over crank angle (Select Channels opens centred on the main window): its
trace is drawn within 2 s of OK; F6 opens the channel selection of that diagram, CYLPR1 on its
y axis; Zoom X-Axis (-20 to 60) gives an
x axis labelled from -20 to 60; a marquee zoom into the trace's middle cuts it, and Rescale
Y-Axis then spans the data again (the whole trace in view, the highest peak in the upper
third) and leaves the x axis as it was; the trace changes from cycle to cycle; a data list
of APMAX1 shows a number in its value cell, and later another. The program ends with exit
status 0.
"""
import time

import journey
import steps
from journey import JourneyFailure, changed, until


def zoom_x(desktop, box):
    before = steps.x_labels(desktop, box)
    steps.menu(desktop, "d", steps.DIAGRAM_MENU, "Zoom X-Axis (-20 to 60)")
    labels = steps.wait_labels(desktop, "the x axis to run from -20 to 60 after Zoom X-Axis (-20 to 60)",
                               lambda: steps.x_labels(desktop, box),
                               lambda labels: len(labels) >= 3 and labels[0] == -20 and labels[-1] == 60)
    print(f"x axis {before} -> {labels}")


def marquee_zoom(desktop, box):
    """Drags the marquee over the middle of the plot area: both axes narrow to that part."""
    steps.menu(desktop, "d", steps.DIAGRAM_MENU, "Marquee Zoom")
    x, y, w, h = box
    desktop.move_pointer(x + w * 0.3, y + h * 0.35)
    desktop.xdotool("mousedown", 1)
    desktop.xdotool("mousemove", "--sync", int(x + w * 0.7), int(y + h * 0.65))
    desktop.xdotool("mouseup", 1)
    desktop.move_away()


def trace_cut(desktop, box):
    count, top, bottom = steps.trace_extent(desktop.screen(), box)
    return count > 0 and (top <= box[1] + 1 or bottom >= box[1] + box[3] - 2)


def rescale_y(desktop, box):
    x_before = steps.x_labels(desktop, box)
    y_before = steps.y_labels(desktop, box)
    steps.menu(desktop, "d", steps.DIAGRAM_MENU, "Rescale Y-Axis")

    def fitted():
        count, top, bottom = steps.trace_extent(desktop.screen(), box)
        # The axis spans the data of the cycles shown: the highest of their peaks, not
        # every one, reaches the upper third; nothing runs out of the plot.
        return count and top > box[1] + 1 and bottom < box[1] + box[3] - 2 and top < box[1] + box[3] / 3
    try:
        until("the y axis to span the trace after Rescale Y-Axis (the whole trace inside, the highest peak in "
              "the upper third)", fitted, 15)
    finally:
        desktop.shot("rescaled-y")
    y_after, x_after = steps.y_labels(desktop, box), steps.x_labels(desktop, box)
    print(f"y axis {y_before} -> {y_after}, x axis {x_before} -> {x_after}")
    if y_after == y_before or len(y_after) < 3:
        raise JourneyFailure(f"Rescale Y-Axis left the y axis labelled {y_before} (now {y_after})")
    if x_after != x_before:
        raise JourneyFailure(f"Rescale Y-Axis changed the x axis from {x_before} to {x_after}")


def walk(desktop, executable):
    program = journey.Program(desktop, executable)
    steps.first_start(desktop, program)
    steps.go_online(desktop)
    desktop.shot("online")

    ok = steps.new_diagram(desktop, steps.CYLPR1_OF_ACQUISITION)
    desktop.move_away()
    try:
        boxes = steps.wait_traces(desktop, 1)
    finally:
        desktop.shot("new-diagram")
    drawn = steps.wait_traces.seen_at - ok
    print(f"first trace {drawn:.2f} s after OK")
    if drawn > 2.0:
        raise JourneyFailure(f"the trace was drawn {drawn:.1f} s after OK, not within 2 s")
    box = boxes[0]

    # Its key edits the diagram without the menu having been opened first.
    steps.edit_diagram_by_key(desktop, "CYLPR1")

    zoom_x(desktop, box)
    desktop.shot("zoomed-x")
    marquee_zoom(desktop, box)
    until("the marquee zoom to cut the trace at the plot's edge", lambda: trace_cut(desktop, box))
    desktop.shot("marquee-zoomed")
    rescale_y(desktop, box)

    first = desktop.screen()
    until("the trace to change with the cycle", lambda: changed(first, desktop.screen(), box) > 30, 20)

    steps.menu(desktop, "d", steps.DIAGRAM_MENU, "Close")
    until("the diagram to close", lambda: not steps.diagrams(desktop))
    before = desktop.screen()
    steps.new_data_list(desktop, steps.APMAX1_ROW)
    desktop.move_away()
    frame = steps.new_window(desktop, before)
    value = steps.wait_data_list_number(desktop, frame, "APMAX1")
    desktop.shot("data-list")
    later = steps.wait_data_list_number(desktop, frame, "APMAX1", other_than=value, timeout=10)
    print(f"APMAX1 shows {value}, then {later}")

    steps.go_offline(desktop)
    desktop.close(steps.main_window(desktop))
    program.wait_ended(30)


journey.run("first_start", walk)
