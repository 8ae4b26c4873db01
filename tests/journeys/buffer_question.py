"""Journey: a change of the set-up that needs a new acquisition buffer asks first, naming the
acquired cycles; No, the default (Return), keeps them and the set-up; Yes clears them.

Fresh home, the simulated 4-cylinder template. Online: a data list of APMAX1 and a crank-angle
diagram of CYLPR1 show the engine; Offline, the data list's number, the diagram's trace and the
status bar's cycle are noted. Configure DAQ (F7): Edit on CYLPR1 opens the channel editor at once
and its Engine... the engine dialog, both left by Escape without a question; Cancel keeps the
cycles. Advanced Config, Buffer Cycles 10 typed over by 20, OK: a box names the cycles held;
Return (No) keeps the data list's number, the diagram's trace and the cycle field, and Advanced
Config shows 10 again. Configure Real-Time Analysis (F8), Cycle Buffer one up (the Up key), OK:
the same box, Return, the same. F8 again, Yes: the cycles are gone (the data list shows another
value, the cycle field another cycle). Online and offline again, Advanced Config's change with
Yes: gone again.

Run in the C locale here and under de_DE.UTF-8 on a bare X session (buffer_question_de.py).
"""
import re

import journey
import setup_cancel
import steps
from journey import JourneyFailure, until

# Advanced Config's grid: the value column, and Buffer Cycles' row (the fourth, under the
# "Data Acquisition" category) from the dialog's corner; its OK from the right and bottom.
GRID_VALUE_X, BUFFER_CYCLES_Y = 450, 86
ADVANCED_OK = (-144, -29)
# Configure Real-Time Analysis: the Cycle Buffer field, its OK.
CYCLE_BUFFER = (130, -31)
REALTIME_OK = (-146, -31)
QUESTION = "A change of the set-up needs a new acquisition buffer"


def open_advanced(desktop):
    before = set(desktop.windows("."))
    steps.menu(desktop, "a", setup_cancel.ACQUISITION_ROWS, "Advanced Config")
    return setup_cancel.new_dialog(desktop, before, "Advanced Config")


def buffer_cycles(desktop, dialog):
    """The Buffer Cycles value the grid shows (its value cell, the editor's too)."""
    box = (*steps.place(desktop, dialog, GRID_VALUE_X - 14, BUFFER_CYCLES_Y - 9), 100, 18)
    found = journey.numbers(" ".join(desktop.text(box, characters="0123456789")))
    return int(found[0]) if found else None


def new_buffer_cycles(desktop, cycles):
    """Advanced Config: Buffer Cycles, shown as 10, typed over by 20 (read back), OK; the
    question that comes instead of the dialog's close."""
    dialog = open_advanced(desktop)
    shown = until("Buffer Cycles in Advanced Config", lambda: buffer_cycles(desktop, dialog))
    if shown != 10:
        desktop.shot("buffer-cycles")
        raise JourneyFailure(f"Advanced Config shows Buffer Cycles {shown}, not 10")
    desktop.click(*steps.place(desktop, dialog, GRID_VALUE_X, BUFFER_CYCLES_Y))
    desktop.key("ctrl+a")
    desktop.type("20")
    until("Buffer Cycles to read 20 as typed", lambda: buffer_cycles(desktop, dialog) == 20, 5)
    desktop.key("Return")
    desktop.shot("buffer-cycles-20")
    desktop.click(*steps.place(desktop, dialog, *ADVANCED_OK))
    return asked(desktop, cycles, "Advanced Config's Buffer Cycles")


def new_cycle_buffer(desktop, cycles):
    """F8: Cycle Buffer one up by the Up key, OK; the question."""
    before = set(desktop.windows("."))
    desktop.activate(steps.main_window(desktop))
    desktop.key("F8")
    dialog = setup_cancel.new_dialog(desktop, before, "Configure Real-Time Analysis by F8")
    field = steps.place(desktop, dialog, *CYCLE_BUFFER)
    def cycle_buffer():
        found = journey.numbers(" ".join(desktop.text((field[0] - 27, field[1] - 10, 62, 20),
                                                      characters="0123456789")))
        return int(found[0]) if found else None
    shown = until("the Cycle Buffer", cycle_buffer)
    desktop.click(*field)
    desktop.key("Up")
    until(f"the Cycle Buffer one up from {shown}", lambda: cycle_buffer() == shown + 1, 5)
    desktop.shot("cycle-buffer-up")
    desktop.click(*steps.place(desktop, dialog, *REALTIME_OK))
    return asked(desktop, cycles, "F8's Cycle Buffer")


def asked(desktop, cycles, what):
    """The question a change that needs a new buffer asks, naming the cycles held."""
    try:
        box, lines = steps.box_saying(desktop, QUESTION)
    except JourneyFailure as failure:
        raise JourneyFailure(f"after {what} no question came: {failure}") from None
    if f"clears the {cycles} acquired cycles" not in " ".join(lines):
        desktop.shot("wrong-count")
        raise JourneyFailure(f"the question after {what} says {lines}, not the {cycles} cycles held")
    desktop.shot("asked")
    return box


def keep(desktop, box, acquired, what):
    """Return, No being the default: the box goes and the cycles stay, the cycle field too."""
    desktop.activate(box)
    desktop.key("Return")
    desktop.wait_gone(box)
    acquired.check_kept(f"No to {what}")
    cycle = until("the cycle in the status bar", lambda: steps.shown_cycle(desktop))
    if cycle != acquired.cycle:
        desktop.shot("cycle-moved")
        raise JourneyFailure(f"after No to {what} the cycle field shows {cycle}, not {acquired.cycle}")


def clear(desktop, box, acquired, what):
    """Yes: the cycles go; the data list no longer shows their number, nor the field their cycle."""
    steps.answer_yes(desktop, box)
    seen = [None]

    def gone():
        seen[0] = (steps.data_list_value(desktop, acquired.data_list, "APMAX1"), steps.shown_cycle(desktop))
        return seen[0][0] != acquired.value and seen[0][1] != acquired.cycle
    try:
        until(f"the acquired cycles to go after Yes to {what}", gone, 8)
    except JourneyFailure:
        desktop.shot("not-cleared")
        raise JourneyFailure(f"after Yes to {what} the data list shows APMAX1 {seen[0][0]} and the cycle field "
                             f"{seen[0][1]}, as before") from None
    desktop.shot("cleared")


def opened_unasked(desktop, before, title, what):
    """The window `what` opened, which must be `title` and not a question."""
    window = setup_cancel.new_dialog(desktop, before, what)
    if desktop.title(window) == "KordalRT":
        desktop.shot("asked-first")
        raise JourneyFailure(f"{what} asked first: {desktop.window_text(window)}")
    if not re.match(title, desktop.title(window)):
        raise JourneyFailure(f"{what} opened {desktop.title(window)!r}")
    return window


def editors_unasked(desktop, acquired):
    """Configure DAQ's Edit and Engine... open at once, Escape leaves them; Cancel keeps the cycles."""
    daq = setup_cancel.open_configure_daq(desktop)
    steps.select_row(desktop, daq, setup_cancel.ROW_X, setup_cancel.FIRST_ROW_Y)
    before = set(desktop.windows("."))
    desktop.click(*steps.place(desktop, daq, setup_cancel.BUTTON_X, setup_cancel.EDIT_Y))
    editor = opened_unasked(desktop, before, '^Edit Channel: "CYLPR1"$', "Edit on CYLPR1")
    desktop.shot("editor-unasked")
    setup_cancel.leave_by_escape(desktop, editor, "the channel editor")
    before = set(desktop.windows("."))
    desktop.click(*steps.place(desktop, daq, setup_cancel.BUTTON_X, setup_cancel.ENGINE_Y))
    engine = opened_unasked(desktop, before, "^Configure Engine", "Engine...")
    desktop.shot("engine-unasked")
    setup_cancel.leave_by_escape(desktop, engine, "the engine dialog")
    steps.press(desktop, daq, setup_cancel.BUTTON_X, setup_cancel.CANCEL_Y, "Cancel of Configure DAQ")
    acquired.check_kept("Configure DAQ's Edit, Engine... and Cancel")


def walk(desktop, executable):
    program = journey.Program(desktop, executable)
    steps.first_start(desktop, program)
    data_list, diagram = setup_cancel.online_views(desktop)
    acquired = setup_cancel.Acquired(desktop, data_list, diagram)

    editors_unasked(desktop, acquired)
    keep(desktop, new_buffer_cycles(desktop, acquired.cycle), acquired, "Advanced Config's Buffer Cycles")
    dialog = open_advanced(desktop)
    shown = until("Buffer Cycles after No", lambda: buffer_cycles(desktop, dialog))
    setup_cancel.leave_by_escape(desktop, dialog, "Advanced Config")
    if shown != 10:
        raise JourneyFailure(f"after No Advanced Config shows Buffer Cycles {shown}: the set-up was changed")
    keep(desktop, new_cycle_buffer(desktop, acquired.cycle), acquired, "F8's Cycle Buffer")
    clear(desktop, new_cycle_buffer(desktop, acquired.cycle), acquired, "F8's Cycle Buffer")

    steps.go_online(desktop)
    steps.wait_traces(desktop, 1)
    steps.go_offline(desktop)
    acquired = setup_cancel.Acquired(desktop, data_list, diagram)
    clear(desktop, new_buffer_cycles(desktop, acquired.cycle), acquired, "Advanced Config's Buffer Cycles")


if __name__ == "__main__":
    journey.run("buffer_question", walk)
