"""Journey: a change of the set-up that needs a new acquisition buffer asks first, naming the
acquired cycles; No, the default (Return), Escape and the window manager's close keep them and
the set-up; Yes clears them.

Fresh home, the simulated 4-cylinder template. Online: a data list of APMAX1 and a crank-angle
diagram of CYLPR1 show the engine; Offline, the data list's number, the diagram's trace and the
status bar's cycle are noted. Configure DAQ (F7): Edit on CYLPR1 opens the channel editor at once
and its Engine... the engine dialog, both left by Escape without a question; Cancel keeps the
cycles. Advanced Config, Buffer Cycles 10 typed over by 20, OK: a box names the cycles held;
Escape keeps the data list's number, the diagram's trace and the cycle field, and Advanced
Config shows 10 again. Configure Real-Time Analysis (F8), Cycle Buffer one up (the Up key), OK:
the same box; the window manager's close (Alt+F4) keeps the same, and F8 shows the Cycle Buffer
as it was; once more, Return, the same. Configure DAQ, Edit on CYLPR1, Slope typed over by 3, OK:
the same box, the window manager's close, the same, and the editor opened again shows the Slope
as it was. F8 again, Yes: the cycles are gone (the data list shows another value, the cycle
field another cycle). Online and offline again, Advanced Config's change with Yes: gone again.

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


def open_realtime(desktop):
    before = set(desktop.windows("."))
    desktop.activate(steps.main_window(desktop))
    desktop.key("F8")
    return setup_cancel.new_dialog(desktop, before, "Configure Real-Time Analysis by F8")


def cycle_buffer(desktop, dialog):
    """The Cycle Buffer value Configure Real-Time Analysis shows."""
    field = steps.place(desktop, dialog, *CYCLE_BUFFER)
    found = journey.numbers(" ".join(desktop.text((field[0] - 27, field[1] - 10, 62, 20), characters="0123456789")))
    return int(found[0]) if found else None


def new_cycle_buffer(desktop, cycles):
    """F8: Cycle Buffer one up by the Up key, OK; the question and the Cycle Buffer shown before."""
    dialog = open_realtime(desktop)
    shown = until("the Cycle Buffer", lambda: cycle_buffer(desktop, dialog))
    desktop.click(*steps.place(desktop, dialog, *CYCLE_BUFFER))
    desktop.key("Up")
    until(f"the Cycle Buffer one up from {shown}", lambda: cycle_buffer(desktop, dialog) == shown + 1, 5)
    desktop.shot("cycle-buffer-up")
    desktop.click(*steps.place(desktop, dialog, *REALTIME_OK))
    return asked(desktop, cycles, "F8's Cycle Buffer"), shown


def setting_kept(desktop, open_dialog, read, shown, what, answer):
    """The dialog opened again shows the setting as it was before the change; Escape leaves it."""
    dialog = open_dialog(desktop)
    now = until(f"{what} after {answer}", lambda: read(desktop, dialog))
    desktop.shot("setting-reopened")
    print(f"{what} after {answer}: {now} (was {shown})")
    setup_cancel.leave_by_escape(desktop, dialog, desktop.title(dialog))
    if now != shown:
        raise JourneyFailure(f"after {answer} to the question {what} reads {now}, not {shown}: the set-up was changed")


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


def keep(desktop, box, acquired, what, way="Return"):
    """Return (No being the default), Escape or the window manager's close: the box goes and the
    cycles stay, the cycle field too."""
    kept(desktop, acquired, unanswered(desktop, box, what, way))


def unanswered(desktop, box, what, way):
    """Leaves the question by Return (No, the default), Escape or the window manager's close;
    what was done, for the checks' reports."""
    if way == "Return":
        desktop.activate(box)
        desktop.key("Return")
        desktop.wait_gone(box)
    else:
        steps.leave_unanswered(desktop, box, way)
    return f"{way} on the question after {what}"


def kept(desktop, acquired, after):
    """The data list's number, the diagram's trace and the cycle field as they were."""
    acquired.check_kept(after)
    cycle = until("the cycle in the status bar", lambda: steps.shown_cycle(desktop))
    if cycle != acquired.cycle:
        desktop.shot("cycle-moved")
        raise JourneyFailure(f"after {after} the cycle field shows {cycle}, not {acquired.cycle}")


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


def slope_unanswered(desktop, acquired, way):
    """Configure DAQ, Edit on CYLPR1, Slope typed over by 3, OK: the question; left by `way` it
    keeps the cycles, and the editor opened again shows the Slope as it was."""
    daq = setup_cancel.open_configure_daq(desktop)
    editor = open_editor(desktop, daq)
    shown = until("the Slope of CYLPR1", lambda: slope(desktop, editor))
    steps.type_into(desktop, editor, steps.EDITOR_SLOPE, "3")
    desktop.click(*steps.place(desktop, editor, *steps.EDITOR_OK))
    after = unanswered(desktop, asked(desktop, acquired.cycle, "the channel editor's Slope"), "the channel editor's Slope",
                       way)
    if editor in desktop.windows("."):
        setup_cancel.leave_by_escape(desktop, editor, "the channel editor")
    setting_kept(desktop, lambda d: open_editor(d, daq), slope, shown, "CYLPR1's Slope", way)
    # Configure DAQ lies over the diagram: its trace is read once the dialog has gone.
    steps.press(desktop, daq, setup_cancel.BUTTON_X, setup_cancel.CANCEL_Y, "Cancel of Configure DAQ")
    kept(desktop, acquired, after + " and Configure DAQ's Cancel")


def open_editor(desktop, daq):
    steps.select_row(desktop, daq, setup_cancel.ROW_X, setup_cancel.FIRST_ROW_Y)
    before = set(desktop.windows("."))
    desktop.click(*steps.place(desktop, daq, setup_cancel.BUTTON_X, setup_cancel.EDIT_Y))
    return opened_unasked(desktop, before, '^Edit Channel: "CYLPR1"$', "Edit on CYLPR1")


def slope(desktop, editor):
    """The number the editor's Slope field shows."""
    x, y = steps.place(desktop, editor, *steps.EDITOR_SLOPE)
    # The field only: the units beside it would read as digits.
    found = journey.numbers(" ".join(desktop.text((x - 60, y - 11, 125, 22), characters="0123456789.,-")))
    return found[0] if found else None


def walk(desktop, executable):
    program = journey.Program(desktop, executable)
    steps.first_start(desktop, program)
    data_list, diagram = setup_cancel.online_views(desktop)
    acquired = setup_cancel.Acquired(desktop, data_list, diagram)

    editors_unasked(desktop, acquired)
    escape, close = steps.UNANSWERED
    keep(desktop, new_buffer_cycles(desktop, acquired.cycle), acquired, "Advanced Config's Buffer Cycles", escape)
    setting_kept(desktop, open_advanced, buffer_cycles, 10, "Advanced Config's Buffer Cycles", escape)
    box, shown = new_cycle_buffer(desktop, acquired.cycle)
    keep(desktop, box, acquired, "F8's Cycle Buffer", close)
    setting_kept(desktop, open_realtime, cycle_buffer, shown, "F8's Cycle Buffer", close)
    keep(desktop, new_cycle_buffer(desktop, acquired.cycle)[0], acquired, "F8's Cycle Buffer")
    slope_unanswered(desktop, acquired, close)
    clear(desktop, new_cycle_buffer(desktop, acquired.cycle)[0], acquired, "F8's Cycle Buffer")

    steps.go_online(desktop)
    steps.wait_traces(desktop, 1)
    steps.go_offline(desktop)
    acquired = setup_cancel.Acquired(desktop, data_list, diagram)
    clear(desktop, new_buffer_cycles(desktop, acquired.cycle), acquired, "Advanced Config's Buffer Cycles")


if __name__ == "__main__":
    journey.run("buffer_question", walk)
