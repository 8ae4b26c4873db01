"""Journey p: the cycle field spans what the page shows, and a data list has no value for a
cycle its source lacks.

Fresh home, the simulated 4-cylinder template. Online for some seconds, Offline: typing a cycle
beyond the acquired ones (999999) into the status bar's cycle field takes it to the last, N1.
File > Save Acquisition As saves them as an AVL I-File, which Data > Add Files opens. Online
again for fewer seconds with a data list of the acquisition's APMAX1, Offline: the field goes
to N2, fewer than N1, and the data list shows a number. Diagram > New Diagram of the file's
CYLPR1: the page now holds N1 cycles, so the field goes to N1 and the data list shows "-", as
the acquisition holds no cycle N1; at N2 it shows a number again. Diagram > Close of the file's
diagram: the field spans the data list's acquisition alone and goes no further than N2. The program ends
with exit status 0. cycles_of_the_page_german walks it under de_DE.UTF-8.
"""
import os
import time

import export_cycles
import journey
import steps
from journey import JourneyFailure, until

# The file's channels follow the acquisition's and the vision system's in the channel tree.
FILE_CYLPR1 = ["Down", "Left", "Down", "Left", "Down", "Down", "Down"]


def go_to(desktop, typed):
    """Types the cycle into the status bar's cycle field; returns the cycle it then shows."""
    x, y, w, h = desktop.geometry(steps.main_window(desktop))
    desktop.activate(steps.main_window(desktop))
    desktop.click(x + w - 50, y + h - 20)
    desktop.key("ctrl+a")
    desktop.type(str(typed))
    desktop.key("Return", "Tab")  # the focus leaves the field, and its caret with it
    readings = []

    def settled():
        readings.append(steps.shown_cycle(desktop))
        return readings[-1] if len(readings) >= 2 and readings[-1] == readings[-2] != 999999 else None
    return until(f"the cycle field to settle after {typed} was typed", lambda: settled() or None)


def save_and_add(desktop, path):
    steps.menu(desktop, "f", steps.FILE_MENU, "Save Acquisition As...")
    dialog = desktop.wait_window("^Save As$")
    steps.ready(desktop, dialog)
    steps.save_under(desktop, dialog, path)
    steps.wait_written(path, f"the acquisition saved at {path}")
    steps.menu(desktop, "t", steps.data_menu(0), "Add Files...")
    steps.choose_file(desktop, "^Open$", path)


def list_shows(desktop, frame, wanted, what):
    """The data list's APMAX1 once it shows what `wanted` accepts, read over the diagram."""
    # The data list's caption lies above the diagram, which opened over it.
    desktop.click(frame[0] + 60, frame[1] + 8)
    return until(what, lambda: (lambda v: v if wanted(v) else None)(steps.data_list_value(desktop, frame, "APMAX1")))


def walk(desktop, executable):
    program = journey.Program(desktop, executable)
    steps.first_start(desktop, program)
    steps.go_online(desktop)
    time.sleep(12)  # longer than the second run below
    steps.go_offline(desktop)
    first = go_to(desktop, 999999)
    save_and_add(desktop, os.path.join(desktop.home, "Documents", "first.ifl"))

    frame = export_cycles.acquire(desktop)  # online with a data list, some seconds, offline
    second = go_to(desktop, 999999)
    print(f"the first run's file holds {first} cycles, the second run {second}")
    if not 0 < second < first:
        raise JourneyFailure(f"the second, shorter run shows {second} cycles beside the first's {first}")

    steps.new_diagram(desktop, FILE_CYLPR1)
    box = steps.wait_traces(desktop, 1)[0]
    shown = go_to(desktop, 999999)
    empty = list_shows(desktop, frame, lambda v: v is not None, "the data list's APMAX1 at the file's last cycle")
    desktop.shot("beyond-the-acquisition")
    print(f"with the file's diagram the field goes to {shown}; the data list shows {empty!r}")
    if shown != first:
        raise JourneyFailure(f"with a diagram of the {first}-cycle file the field goes to {shown}")
    if empty != "-":
        raise JourneyFailure(f"at cycle {shown} the data list shows {empty!r} for an acquisition of {second} cycles")
    go_to(desktop, second)
    value = list_shows(desktop, frame, lambda v: steps.number(v) is not None, f"a number at cycle {second}")
    print(f"at cycle {second} the data list shows {value!r}")

    # The diagram's caption, right of the data list in front of it; then Diagram > Close.
    desktop.click(box[0] + box[2] - 150, box[1] - 40)
    steps.menu(desktop, "d", steps.DIAGRAM_MENU, "Close")
    until("the diagram to close", lambda: not steps.diagrams(desktop))
    alone = go_to(desktop, 999999)
    desktop.shot("the-acquisition-alone")
    print(f"with the data list of the acquisition alone the field goes to {alone}")
    if alone != second:
        raise JourneyFailure(f"a page of a data list of the {second} cycles acquired lets the field go to {alone}")
    desktop.close(steps.main_window(desktop))
    program.wait_ended(30)


if __name__ == "__main__":
    journey.run("cycles_of_the_page", walk)
