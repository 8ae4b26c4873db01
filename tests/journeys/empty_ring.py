"""Journey: an acquisition ring that holds no cycle shows none, and a load keeps the cycle field
within what the page shows.

Fresh home, the simulated 4-cylinder template, a bare X session (no session bus). Before going
online, a data list of the acquisition's APMAX1 and a crank-angle diagram of its CYLPR1: the data
list shows "-", the diagram's plot area holds no coloured pixel of a trace, its single cursor
(Diagram > Single Cursor, on for the reading only) reads "CYLPR1: - bar", the cycle slider's knob
stands at its start and the cycle field refuses 999999 in a box naming the field, the text and 1 as
the last cycle, the data list still showing "-". Online until the field counts 20 cycles, Offline:
the field's refusal names the N cycles acquired, N typed the field shows it, the diagram draws, the
data list shows a number and the single cursor a pressure with two decimals after the locale's
separator. A CSV of three cycles is imported with "Load after import" (csv_import_steps): the page
still shows the acquisition alone, so the field stays at N and its refusal still names N. Configure
Real-Time Analysis (F8), Cycle Buffer 500, OK (a question whether to clear the cycles answered Yes):
the new ring shows "-", no trace and a field whose refusal names 1 again. Online for 5 cycles more,
then Data > Data Acquisition > Clear: the same. The program ends with exit status 0.
empty_ring_german walks it under de_DE.UTF-8, the CSV written with decimal commas.
"""
import functools
import os
import re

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
    """What a user sees of an acquisition that holds no cycle: no trace in the diagram's plot
    area (its frame too, where a trace at 0 bar would run), the cycle slider's knob at its start
    (no blue left of it), the data list's "-" and a cycle field whose refusal of a cycle beyond
    names 1 as the last, the data list still at "-".
    Each is looked at; a failure names every one that fails."""
    faults = []
    raise_diagram(desktop, box)
    picture = desktop.shot(f"nothing-held-{when.replace(' ', '-')}")
    x, y, w, h = box
    pixels = coloured(picture, (x - 3, y - 3, w + 6, h + 6))
    print(f"{when}: the diagram's plot area shows {pixels} coloured pixels", flush=True)
    if pixels >= TRACE_PIXELS:
        faults.append(f"the diagram draws a trace of {pixels} coloured pixels")
    fill = steps.slider_fill(desktop)
    print(f"{when}: the cycle slider shows {fill} px of blue", flush=True)
    if fill != 0:
        faults.append(f"the cycle slider shows {fill} px of blue left of its knob, not its knob at the first cycle")
    try:
        steps.read_single_cursor(desktop, box, "CYLPR1", lambda t: re.fullmatch(r"CYLPR1: ?- ?bar", t),
                                 f'the single cursor to read "CYLPR1: - bar" {when}')
    except JourneyFailure as failure:
        faults.append(str(failure))
    try:
        steps.list_shows(desktop, frame, lambda v: v == "-", f'the data list to show "-" for APMAX1 {when}', timeout=10)
    except JourneyFailure as failure:
        faults.append(str(failure))
    last = steps.refused_cycle(desktop)
    print(f"{when}: the cycle field's refusal names {last} as the last cycle", flush=True)
    if last != 1:
        faults.append(f"the cycle field's refusal names {last} as the last cycle")
    try:
        steps.list_shows(desktop, frame, lambda v: v == "-", f'the data list to show "-" for APMAX1 {when} after the '
                         'refusal', timeout=10)
    except JourneyFailure as failure:
        faults.append(str(failure))
    if faults:
        raise JourneyFailure(f"{when}, where the acquisition holds no cycle: " + "; ".join(faults))


# Configure Real-Time Analysis (F8): its Cycle Buffer field and OK, from its corner and its
# right and bottom edges.
CYCLE_BUFFER = (125, -28)
REALTIME_OK = (-148, -28)


def change_cycle_buffer(desktop, cycles):
    """F8, Cycle Buffer typed and read back, OK: a new acquisition buffer, which holds no cycle.
    A question whether to clear the acquired cycles is answered Yes."""
    main = steps.main_window(desktop)
    desktop.activate(main)
    desktop.key("F8")
    dialog = desktop.wait_window("^Configure Real-Time Analysis$")
    steps.ready(desktop, dialog)
    steps.type_into(desktop, dialog, CYCLE_BUFFER, str(cycles))
    desktop.shot("cycle-buffer")
    others = set(desktop.windows("."))
    desktop.click(*steps.place(desktop, dialog, *REALTIME_OK))

    def answered():
        for box in desktop.windows(steps.BOX):
            if box not in others:
                steps.ready(desktop, box)
                desktop.shot("clear-question")
                steps.answer_yes(desktop, box)
        return dialog not in desktop.windows(".")
    until("Configure Real-Time Analysis to close", answered)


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

    steps.run_until(desktop, 20)
    acquired = steps.last_cycle(desktop)
    print(f"the run holds {acquired} cycles", flush=True)
    if acquired < 20:
        raise JourneyFailure(f"the run that counted 20 cycles holds {acquired}")
    raise_diagram(desktop, box)
    steps.wait_traces(desktop, 1)
    separator = "," if decimal_comma else "."
    pressure = re.escape(separator).join([r"-?[0-9]+", r"[0-9]{2}"])
    reading = steps.read_single_cursor(desktop, box, "CYLPR1", lambda t: re.fullmatch(f"CYLPR1: ?{pressure} ?bar", t),
                                       f"the single cursor to read a pressure written with {separator!r} at cycle "
                                       f"{acquired}")
    print(f"the single cursor reads {reading!r} at cycle {acquired}", flush=True)
    steps.list_shows(desktop, frame, lambda v: steps.number(v) is not None, f"a number at cycle {acquired}")

    path = os.path.join(desktop.home, "Documents", "pressure.csv")
    csv_import_steps.write_csv(path, decimal_comma)
    csv_import_steps.walk_wizard(desktop, path, decimal_comma)
    steps.wait_written(os.path.splitext(path)[0] + ".dat", "the I-File beside the CSV")
    # Three readings a moment apart: the field must hold the cycle, not pass through it.
    readings = [steps.shown_cycle(desktop), steps.shown_cycle(desktop), steps.shown_cycle(desktop)]
    desktop.shot("after-the-import")
    print(f"after the import of the CSV's {len(csv_import_steps.PEAKS)} cycles the field reads {readings}", flush=True)
    if any(reading != acquired for reading in readings):
        raise JourneyFailure(f"after the import the cycle field reads {readings}, not the {acquired} it stood at on a "
                             "page of the acquisition alone")
    spanned = steps.refused_cycle(desktop)
    if spanned != acquired:
        raise JourneyFailure(f"after the import the cycle field's refusal names {spanned} as the last cycle of a page "
                             f"of the {acquired} cycles acquired")
    steps.list_shows(desktop, frame, lambda v: steps.number(v) is not None, f"a number at cycle {acquired}")

    change_cycle_buffer(desktop, 500)
    holds_nothing(desktop, frame, box, "after a new cycle buffer")

    steps.run_until(desktop, 5)
    raise_diagram(desktop, box)
    steps.wait_traces(desktop, 1)
    steps.data_acquisition_command(desktop, "Clear")
    holds_nothing(desktop, frame, box, "after Clear")
    desktop.close(steps.main_window(desktop))
    program.wait_ended(30)


if __name__ == "__main__":
    journey.run("empty_ring", functools.partial(walk, decimal_comma=False), session_bus=False)
