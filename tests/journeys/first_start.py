"""Journey a: a new user's first start on the simulated engine, live diagram and data list.

Fresh home; the template "Simulated: 4-Cylinder Engine"; Acquisition > Online; Diagram >
New Diagram of CYLPR1 over crank angle: its trace is drawn within 2 s of OK; F6 opens its
channel selection at once; after Zoom X-Axis (-20 to 60), Rescale Y-Axis leaves the whole
trace in view with the highest peak in the upper third of the plot; the trace changes from
cycle to cycle; a data list of APMAX1 shows a value.
"""
import time

import journey
import steps
from journey import JourneyFailure, changed, until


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
    desktop.key("F6")
    editor = desktop.wait_window("^Select Channels$")
    desktop.key("Escape")
    desktop.wait_gone(editor)

    # The x range that holds the peak, then the y axis from the data.
    unzoomed = desktop.screen()
    steps.menu(desktop, "d", steps.DIAGRAM_MENU, "Zoom X-Axis (-20 to 60)")
    until("the zoomed x axis to spread the pressure's peak over the plot",
          lambda: (lambda now: changed(unzoomed, now, box) > 500 and steps.peak_inside(now, box))(desktop.screen()))
    steps.menu(desktop, "d", steps.DIAGRAM_MENU, "Rescale Y-Axis")

    highest = [box[1] + box[3]]

    def fitted():
        count, top, bottom = steps.trace_extent(desktop.screen(), box)
        if not count:
            return False
        if top <= box[1] + 1 or bottom >= box[1] + box[3] - 2:
            raise JourneyFailure("after Rescale Y-Axis the trace runs out of the plot area")
        # The axis spans the shown cycles' data: the highest of their peaks, not every one,
        # reaches the upper third.
        highest[0] = min(highest[0], top)
        return highest[0] < box[1] + box[3] / 3
    try:
        until("the y axis to fit the traces (the highest peak in the upper third, nothing cut off)", fitted, 15)
    finally:
        desktop.shot("rescaled-y")

    first = desktop.screen()
    until("the trace to change with the cycle", lambda: changed(first, desktop.screen(), box) > 30, 20)

    steps.menu(desktop, "d", steps.DIAGRAM_MENU, "Close")
    until("the diagram to close", lambda: not steps.diagrams(desktop))
    before = desktop.screen()
    steps.new_data_list(desktop, steps.APMAX1_ROW)
    desktop.move_away()
    steps.data_list_value_cell(desktop, before)
    desktop.shot("data-list")

    steps.go_offline(desktop)
    desktop.close(steps.main_window(desktop))
    program.wait_ended(30)


journey.run("first_start", walk)
