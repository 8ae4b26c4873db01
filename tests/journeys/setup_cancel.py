"""Journey: every set-up dialog opened offline and left by Cancel or Escape keeps what was acquired.

Fresh home, the simulated 4-cylinder template. Online: a data list of APMAX1 and a
crank-angle diagram of CYLPR1 show the engine; Offline, the data list's number (read by OCR)
and the diagram's trace (its coloured pixels) are noted. Then each set-up dialog that can be
opened offline is opened and left without a change: Configure DAQ (F7) by Escape and by
Cancel, its Engine... dialog by Escape, Configure File, Configure Real-Time Analysis (F8),
Advanced Config, Configure CANbus, Alarms > Configure, Low Speed Logging > Configure and
Analysis > Configure by Escape; the acquisition saved (Save Acquisition As) and added as a data
file, whose Data menu row opens Configure Data, left by Escape. After each, the data list shows
the same number and the diagram the same trace. In Configure DAQ, Edit opens the editor on
CYLPR1 without a question; numbers OK cannot read typed into its Slope ("abc", and one with the
other decimal separator), and 9e99, which the float a slope is stored in cannot hold (it was
once stored as infinity), are refused with a box naming the field and the text, and the editor
stays open; it is left by Escape, and so nothing is lost. Last, Configure DAQ's Delete on a
channel asks once, naming the channel and the cycles it clears (as many as the status bar's cycle
field counts); Escape and the window manager's close (Alt+F4) each leave it unanswered, the
channel in its row and the data list and the diagram as they were; after Yes, Escape closes the
dialog at once.

Run in the C locale here and under de_DE.UTF-8 on a bare X session (setup_cancel_de.py).
"""
import os

import numpy

import journey
import steps
from journey import JourneyFailure, coloured, crop, until

# Configure DAQ's buttons, from its right edge, and its first row (as in configure_daq.py).
BUTTON_X = -63
EDIT_Y, DELETE_Y, ENGINE_Y, CANCEL_Y = 64, 104, 230, -29
ROW_X, FIRST_ROW_Y = 60, 45
ACQUISITION_ROWS = ["Online", "Record", "-", "Configure DAQ", "Configure File", "Configure Real-Time Analysis",
                    "Advanced Config", "Hardware Type", "-", "Force TDC Re-sync", "TDC Determination", "-",
                    "Configure CANbus", "Export Database", "-", "Alarms", "Low Speed Logging"]
ANALYSIS_ROWS = ["Configure", "Configure Channels"]
DATA_FILE_ROWS = ["Replace File", "Reload File", "Export Data", "Configure", "-", "Close File", "Remove File"]


def new_dialog(desktop, before, what):
    """The window that opened since the window list `before`, once it is drawn (not a menu's
    popup, which carries the program's name)."""
    found = until(f"{what} to open",
                  lambda: [w for w in desktop.windows(".") if w not in before and
                           desktop.title(w) not in ("", "kordalrt")])
    steps.ready(desktop, found[0])
    return found[0]


def trace(desktop, box, picture=None):
    """What the diagram shows: its coloured pixels' count and where they lie."""
    picture = desktop.screen() if picture is None else picture
    part = crop(picture, box).astype(int)
    ys, xs = numpy.nonzero((part.max(axis=2) - part.min(axis=2)) >= 80)
    if len(xs) == 0:
        return 0, None
    return coloured(picture, box), (xs.min(), ys.min(), xs.max(), ys.max())


def same_trace(a, b):
    """Two readings of one trace: the same extent within 2 pixels, the same pixels within 3 %."""
    if a[0] == 0 or b[0] == 0:
        return False
    return abs(a[0] - b[0]) <= 0.03 * a[0] and all(abs(p - q) <= 2 for p, q in zip(a[1], b[1]))


class Acquired:
    """The data list's number and the diagram's trace as they stood offline."""

    def __init__(self, desktop, data_list, diagram):
        self.desktop, self.data_list, self.diagram = desktop, data_list, diagram
        seen = [None]

        def settled():
            now = (steps.data_list_value(desktop, data_list, "APMAX1"), trace(desktop, diagram))
            steady = seen[0] is not None and now[0] == seen[0][0] and same_trace(now[1], seen[0][1])
            seen[0] = now
            return steady and steps.number(now[0]) is not None and now[1][0] >= 100
        until("the data list and the diagram to settle offline", settled)
        self.value, self.trace = seen[0]
        self.cycle = until("the cycle in the status bar", lambda: steps.shown_cycle(desktop))
        desktop.shot("acquired")
        print(f"offline: APMAX1 {self.value}, the trace {self.trace[0]} pixels over {self.trace[1]}")

    def check_kept(self, after):
        seen = [None]

        def kept():
            seen[0] = (steps.data_list_value(self.desktop, self.data_list, "APMAX1"), trace(self.desktop, self.diagram))
            return seen[0][0] == self.value and same_trace(seen[0][1], self.trace)
        try:
            until(f"the data list and the diagram as they were after {after}", kept, 8)
        except JourneyFailure:
            self.desktop.shot("lost")
            raise JourneyFailure(f"after {after} the data list shows APMAX1 {seen[0][0]} (was {self.value}) and the "
                                 f"diagram {seen[0][1][0]} coloured pixels over {seen[0][1][1]} (were {self.trace[0]} "
                                 f"over {self.trace[1]})") from None


def online_views(desktop):
    """Online, a data list of APMAX1 and a diagram of CYLPR1 beside it; their boxes."""
    data_list, _, _ = steps.online_data_list(desktop)
    steps.new_diagram(desktop, steps.CYLPR1_OF_ACQUISITION)
    desktop.move_away()
    steps.wait_traces(desktop, 1)
    # The diagram opens over the list: side by side, the list on the left shows its rows.
    steps.menu(desktop, "w", steps.WINDOW_MENU, "Tile Vertically")
    diagram = until("the diagram beside the data list",
                    lambda: next((b for b in steps.diagrams(desktop) if b[0] > data_list[0] + 200), None))
    region = steps.mdi_region(desktop)
    data_list = (region[0], region[1], diagram[0] - 60 - region[0], region[3])
    steps.go_offline(desktop)
    return data_list, diagram


def open_configure_daq(desktop):
    before = set(desktop.windows("."))
    desktop.activate(steps.main_window(desktop))
    desktop.key("F7")
    return new_dialog(desktop, before, "Configure DAQ by F7")


def leave_by_escape(desktop, dialog, what):
    desktop.activate(dialog)
    desktop.key("Escape")
    try:
        desktop.wait_gone(dialog, 5)
    except JourneyFailure:
        desktop.shot("escape-ignored")
        raise JourneyFailure(f"Escape left {what} ({desktop.title(dialog)!r}) open") from None


def refused_slope(desktop, daq, refusals):
    """Edit CYLPR1, which opens the editor unasked; each text of `refusals` in Slope, OK: a box
    says what it must; the editor stays."""
    steps.select_row(desktop, daq, ROW_X, FIRST_ROW_Y)
    desktop.click(*steps.place(desktop, daq, BUTTON_X, EDIT_Y))
    editor = desktop.wait_window('^Edit Channel: "CYLPR1"$')
    steps.ready(desktop, editor)
    for text, saying in refusals:
        steps.refused_by_editor(desktop, editor, text, saying)
    leave_by_escape(desktop, editor, "the channel editor")


def configure_data_escape(desktop, acquired):
    """The acquisition saved as an I-File and added as a data file: Data > its row > Configure
    (Configure Data, which works on data files) opens, and Escape leaves the acquisition's
    views as they were."""
    path = os.path.join(desktop.home, "Documents", "acquired.ifl")
    before = set(desktop.windows("."))
    steps.menu(desktop, "f", steps.FILE_MENU, "Save Acquisition As...")
    dialog = new_dialog(desktop, before, "Save Acquisition As")
    steps.save_under(desktop, dialog, path)
    steps.wait_written(path, f"the acquisition saved at {path}")
    steps.menu(desktop, "t", steps.data_menu(0), "Add Files...")
    steps.choose_file(desktop, "^Open$", path)
    acquired.check_kept("the acquisition saved and added as a file")
    before = set(desktop.windows("."))
    steps.submenu(desktop, "t", steps.data_menu(1), "file 1", DATA_FILE_ROWS, "Configure")
    dialog = new_dialog(desktop, before, "Configure Data")
    desktop.shot("configure-data")
    leave_by_escape(desktop, dialog, "Configure Data")
    acquired.check_kept("Configure Data's Escape")


def first_row(desktop, daq):
    """The text of Configure DAQ's first row."""
    x, y = steps.place(desktop, daq, 0, FIRST_ROW_Y)
    return " ".join(desktop.text((x, y - 10, desktop.geometry(daq)[2] + BUTTON_X - 60, 20)))


def delete_question(desktop, daq, cycles):
    """Delete on CYLPR1: one question names the channel and the cycles it clears."""
    steps.select_row(desktop, daq, ROW_X, FIRST_ROW_Y)
    desktop.click(*steps.place(desktop, daq, BUTTON_X, DELETE_Y))
    question, _ = steps.box_saying(desktop, 'Delete the channel "CYLPR1"?')
    steps.box_saying(desktop, f"clears the {cycles} acquired cycles")
    return question


def escape_after_deletion(desktop, acquired):
    """Configure DAQ, Delete on CYLPR1: one question names the channel and the cycles it
    clears; Escape and the window manager's close each leave the channel and the cycles; Yes,
    and Escape closes the dialog at once."""
    daq = open_configure_daq(desktop)
    for way in steps.UNANSWERED:
        steps.leave_unanswered(desktop, delete_question(desktop, daq, acquired.cycle), way)
        row = until(f"Configure DAQ's first row after {way} on the Delete question", lambda: first_row(desktop, daq))
        desktop.shot("not-deleted")
        print(f"after {way} on the Delete question the first row reads {row!r}")
        if "CYLPR1" not in row:
            raise JourneyFailure(f"after {way} on the Delete question the first row reads {row!r}: CYLPR1 was deleted")
    steps.press(desktop, daq, BUTTON_X, CANCEL_Y, "Cancel of Configure DAQ")
    acquired.check_kept("Escape and the window manager's close on the Delete question")
    daq = open_configure_daq(desktop)
    question = delete_question(desktop, daq, acquired.cycle)
    desktop.shot("delete-costs")
    steps.answer_yes(desktop, question)
    steps.ready(desktop, daq)
    desktop.shot("deleted")
    leave_by_escape(desktop, daq, "Configure DAQ right after a deletion")


def walk(desktop, executable, refusals):
    program = journey.Program(desktop, executable)
    steps.first_start(desktop, program)
    data_list, diagram = online_views(desktop)
    acquired = Acquired(desktop, data_list, diagram)

    daq = open_configure_daq(desktop)
    leave_by_escape(desktop, daq, "Configure DAQ")
    acquired.check_kept("Configure DAQ's Escape")

    daq = open_configure_daq(desktop)
    refused_slope(desktop, daq, refusals)
    before = set(desktop.windows("."))
    desktop.click(*steps.place(desktop, daq, BUTTON_X, ENGINE_Y))
    engine = new_dialog(desktop, before, "Configure DAQ's Engine...")
    leave_by_escape(desktop, engine, "the engine dialog")
    steps.press(desktop, daq, BUTTON_X, CANCEL_Y, "Cancel of Configure DAQ")
    acquired.check_kept("Configure DAQ's Cancel")

    for letter, rows, label, what in (("a", ACQUISITION_ROWS, "Configure File", "Configure File"),
                                      ("a", ACQUISITION_ROWS, "Advanced Config", "Advanced Config"),
                                      ("a", ACQUISITION_ROWS, "Configure CANbus", "Configure CANbus"),
                                      ("n", ANALYSIS_ROWS, "Configure", "Analysis > Configure")):
        before = set(desktop.windows("."))
        steps.menu(desktop, letter, rows, label)
        leave_by_escape(desktop, new_dialog(desktop, before, what), what)
        acquired.check_kept(f"{what}'s Escape")

    before = set(desktop.windows("."))
    desktop.activate(steps.main_window(desktop))
    desktop.key("F8")
    leave_by_escape(desktop, new_dialog(desktop, before, "F8"), "Configure Real-Time Analysis")
    acquired.check_kept("Configure Real-Time Analysis's Escape")

    for parent, rows, what in (("Alarms", ["Reset", "-", "Configure"], "Alarms > Configure"),
                               ("Low Speed Logging", ["Start", "Stop", "-", "Configure"],
                                "Low Speed Logging > Configure")):
        before = set(desktop.windows("."))
        steps.submenu(desktop, "a", ACQUISITION_ROWS, parent, rows, "Configure")
        dialog = new_dialog(desktop, before, what)
        tip = None
        if parent == "Alarms":
            # Without alarms the dialog points at Add Alarm in a tip, which leaves the dialog's
            # keys to it: the first Escape closes the dialog, and the tip goes with it.
            tip = until("the tip on Add Alarm", lambda: next(
                (w for w in desktop.windows(".") if w not in before and desktop.title(w) == "kordalrt"), None))
        leave_by_escape(desktop, dialog, what)
        if tip is not None:
            desktop.wait_gone(tip)
        acquired.check_kept(f"{what}'s Escape")

    configure_data_escape(desktop, acquired)
    escape_after_deletion(desktop, acquired)


if __name__ == "__main__":
    journey.run("setup_cancel", lambda desktop, executable: walk(
        desktop, executable, [("abc", ["Slope", '"abc"']), ("2,5", ["Slope", '"2,5"', "2.5"]),
                                   ("9e99", ["Slope", '"9e99"', "between"])]))
