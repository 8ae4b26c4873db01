"""Journey: an acquisition ring that holds no cycle shows none, and a load keeps the cycle field
within what the page shows.

Fresh home, the simulated 4-cylinder template, a bare X session (no session bus). Before going
online, a data list of the acquisition's APMAX1 and a crank-angle diagram of its CYLPR1: the
data list shows "-", the diagram's plot area holds no coloured pixel of a trace, and the cycle
field, typed 999999, goes no further than 1. Online until both show the engine, Offline: the
field goes to the N cycles acquired. A CSV of three cycles is imported with "Load after
import" (csv_import_steps): the page still shows the acquisition alone, so the field stays at N
and still goes no further. Data > Data Acquisition > Clear: "-", no trace and a field that goes
no further than 1 again. The program ends with exit status 0. empty_ring_german walks it under
de_DE.UTF-8, the CSV written with decimal commas.
"""
import functools
import os

import csv_import_steps
import journey
import steps
from journey import JourneyFailure, coloured, until

# A trace of CYLPR1 colours thousands of pixels; the plot area's frame and grid lines none.
TRACE_PIXELS = 100


def raise_diagram(desktop, box):
    """The diagram in front, by a click on its caption right of the data list's."""
    desktop.click(box[0] + box[2] - 150, box[1] - 40)
    until("the diagram in front", lambda: box in steps.diagrams(desktop))


def holds_nothing(desktop, frame, box, when):
    """What a user sees of an acquisition that holds no cycle: the data list's "-", no trace in
    the diagram's plot area and a cycle field that goes no further than 1."""
    steps.list_shows(desktop, frame, lambda v: v == "-", f'the data list to show "-" for APMAX1 {when}')
    raise_diagram(desktop, box)
    picture = desktop.shot(f"nothing-held-{when.replace(' ', '-')}")
    pixels = coloured(picture, box)
    print(f"{when}: the data list shows '-', the diagram's plot area {pixels} coloured pixels", flush=True)
    if pixels >= TRACE_PIXELS:
        raise JourneyFailure(f"{when} the diagram draws a trace of {pixels} coloured pixels where the acquisition "
                             "holds no cycle")
    last = steps.settled_cycle(desktop, 999999)
    print(f"{when}: the cycle field goes to {last}", flush=True)
    if last != 1:
        raise JourneyFailure(f"{when} the cycle field goes to {last}, though the acquisition holds no cycle")


def walk(desktop, executable, decimal_comma):
    program = journey.Program(desktop, executable)
    steps.first_start(desktop, program)
    before = desktop.screen()
    steps.new_data_list(desktop, steps.APMAX1_ROW)
    desktop.move_away()
    frame = steps.new_window(desktop, before)
    steps.new_diagram(desktop, steps.CYLPR1_OF_ACQUISITION)
    box = until("the diagram's plot area", lambda: steps.diagrams(desktop))[0]
    holds_nothing(desktop, frame, box, "before going online")

    steps.go_online(desktop)
    steps.wait_traces(desktop, 1)
    steps.list_shows(desktop, frame, lambda v: steps.number(v) is not None, "a number online")
    steps.go_offline(desktop)
    acquired = steps.settled_cycle(desktop, 999999)
    print(f"the run holds {acquired} cycles", flush=True)
    if acquired <= len(csv_import_steps.PEAKS):
        raise JourneyFailure(f"the run holds {acquired} cycles, no more than the CSV's")

    path = os.path.join(desktop.home, "Documents", "pressure.csv")
    csv_import_steps.write_csv(path, decimal_comma)
    csv_import_steps.walk_wizard(desktop, path, decimal_comma)
    steps.wait_written(os.path.splitext(path)[0] + ".dat", "the I-File beside the CSV")
    readings = [steps.shown_cycle(desktop) for _ in range(3)]
    desktop.shot("after-the-import")
    print(f"after the import of the CSV's {len(csv_import_steps.PEAKS)} cycles the field reads {readings}", flush=True)
    if any(reading != acquired for reading in readings):
        raise JourneyFailure(f"after the import the cycle field reads {readings}, not the {acquired} it stood at on a "
                             "page of the acquisition alone")
    spanned = steps.settled_cycle(desktop, 999999)
    if spanned != acquired:
        raise JourneyFailure(f"after the import the cycle field goes to {spanned} on a page of the {acquired} cycles "
                             "acquired")
    steps.list_shows(desktop, frame, lambda v: steps.number(v) is not None, f"a number at cycle {acquired}")

    steps.data_acquisition_command(desktop, "Clear")
    holds_nothing(desktop, frame, box, "after Clear")
    desktop.close(steps.main_window(desktop))
    program.wait_ended(30)


if __name__ == "__main__":
    journey.run("empty_ring", functools.partial(walk, decimal_comma=False), session_bus=False)
