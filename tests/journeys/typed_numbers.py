"""Journey: numbers typed into a property grid, as a user types them.

Fresh home, the simulated 4-cylinder template, offline. Acquisition > Advanced Config; in its
grid the row CDM Tolerance (a decimal, in %) is clicked and "abc" typed, then Return: a box
"Property Error" names the row and the text, and after its OK the dialog is still open. The same
with the other decimal separator ("1,5" here, "1.5" under de_DE): every key reaches the cell
(the box shows the text as typed) and the box says how the locale writes it. Then the grid after
a refusal (`click_after_refusal`): "abc" refused in CDM Tolerance, one click on Timeout moves
the editor there, "7" typed and Return are taken by Timeout without a box, and CDM Tolerance
shows its value again; "abc" in CDM Tolerance and a click on Buffer Cycles: the box names CDM
Tolerance and the text, and after it "12" goes into Buffer Cycles; a refused text mended by 5
and Return shows 5. Then a valid number ("7.5", "7,5" under de_DE) is typed into CDM Tolerance
and OK clicked without Return: Advanced Config opened again shows it in the row, and Timeout 7
and Buffer Cycles 12. Then a spin field:
Configure Real-Time Analysis (F8), its Cycle Buffer typed over by "abc", then by the other
separator ("1,5", "1.5" under de_DE), OK each time: a box names the field and the text as typed,
and after its OK the dialog is still open; Escape leaves it.
Last a hexadecimal cell: Configure CANbus, its Configuration page, the AK's CAN ID (shown as
0x7F0) typed over by "0x7G0", Return: a box names the row and the text; then "0x7E8", OK
without Return: the dialog opened again shows 0x7E8. Every key of both shows in the cell as
typed, letters and the x included.

Then the number fields of four more dialogs (`more_dialogs`). Diagram > Diagram Defaults: Border
Size typed over by 30 and OK clicked without Return: opened again it shows 30; "abc" typed with
OK: a box "Property Error" names the row and the text. Configure CANbus, CANbus Output: Add, and
Enter on CDMCOUNT in Select Channels, gives a signal row; double-clicked, its channel editor
opens. Slope typed over by "abc", OK: a box names the field and the text and the editor stays
open; then 0.02 (0,02 under de_DE) with OK: the editor opened again shows it as typed.
Configure File, Cycles To Record typed over by 5, OK: a box says 5 is not between 10 and 100000;
15 with OK is shown when the dialog opens again. Last a new diagram of CYLPR1: in Diagram
Settings (Ctrl+F) its axis page's Y Maximum typed over by 1e308, OK: a box names the row and the
text, which the axis could not draw.

Run in the C locale here and under de_DE.UTF-8 on a bare X session (typed_numbers_de.py).
"""
import re

import buffer_question
import journey
import setup_cancel
import steps
from journey import JourneyFailure, until

ACQUISITION_ROWS = ["Online", "Record", "-", "Configure DAQ", "Configure File", "Configure Real-Time Analysis",
                    "Advanced Config"]
ROW_HEIGHT = 23      # a grid row at 96 dpi
CDM_ROW = 6          # Data Acquisition's heading is row 0
GRID_TOP = 10        # the grid's border in the dialog
VALUE_X = 0.64       # the value column, as a share of the dialog's width
OK_BUTTON = (-144, -29)
ERROR_BOX = "^Property Error$"
CANBUS_ROWS = ACQUISITION_ROWS + ["Hardware Type", "-", "Force TDC Re-sync", "TDC Determination", "-",
                                  "Configure CANbus"]
CONFIGURATION_TAB = (205, 28)  # from the dialog's corner
CAN_ID_CELL = (500, 151)
CAN_ID_BOX = (435, 141, 180, 20)


def open_advanced(desktop):
    before = set(desktop.windows("."))
    steps.menu(desktop, "a", ACQUISITION_ROWS, "Advanced Config")
    found = until("Advanced Config to open", lambda: [w for w in desktop.windows("^Advanced") if w not in before])
    steps.ready(desktop, found[0])
    return found[0]


def cell(desktop, dialog, row):
    x, y, w, h = desktop.geometry(dialog)
    return int(x + w * VALUE_X), int(y + GRID_TOP + ROW_HEIGHT * row + ROW_HEIGHT // 2)


def cell_box(desktop, dialog, row):
    x, y, w, h = desktop.geometry(dialog)
    return (int(x + w * 0.455) + 3, int(y + GRID_TOP + ROW_HEIGHT * row) - 4, int(w * 0.26), 18)


def cell_text(desktop, dialog, row):
    """What the row's value cell shows, read off the screen (the caret, read as a bracket or a
    bar at the end, left off)."""
    return re.sub(r"[|}\]\[)]+$", "", " ".join(desktop.text(cell_box(desktop, dialog, row))).strip())


def type_into_cell(desktop, dialog, row, text):
    """Clicks the row's value cell, selects what it holds and types `text`; the cell must then
    show it (read off the screen)."""
    desktop.click(*cell(desktop, dialog, row))
    desktop.click(*cell(desktop, dialog, row))
    desktop.key("ctrl+a")
    desktop.type(text)
    shown = until(f"the cell to show {text!r}", lambda: (lambda t: t if t == text else None)(cell_text(desktop, dialog, row)))
    print(f"the cell shows {shown!r}")


def refused(desktop, dialog, text, saying):
    type_into_cell(desktop, dialog, CDM_ROW, text)
    desktop.key("Return")
    box, lines = steps.box_saying(desktop, saying[0], title=ERROR_BOX)
    said = " ".join(lines)
    desktop.shot(f"refused-{text}")
    missing = [part for part in saying if part not in said]
    if missing:
        raise JourneyFailure(f"the box that answered {text!r} says {said!r}, without {missing}")
    desktop.key("Return")
    desktop.wait_gone(box)
    if dialog not in desktop.windows("."):
        raise JourneyFailure(f"Advanced Config closed after it refused {text!r}")


TIMEOUT_ROW, BUFFER_CYCLES_ROW = 2, 3


def cell_shows(desktop, dialog, row, wanted, what):
    """The row's value cell reads `wanted` off the screen, within a few seconds."""
    read = []

    def reads():
        read.append(cell_text(desktop, dialog, row))
        return read[-1] == wanted
    try:
        until(f"{what} to show {wanted!r}", reads, 15)
    except JourneyFailure:
        raise JourneyFailure(f"{what} shows {read[-1]!r}, not {wanted!r}") from None


def typed_after_click(desktop, dialog, row, text, what):
    """One click on the row's value cell, its text selected and `text` typed: the row must show it."""
    desktop.click(*cell(desktop, dialog, row))
    desktop.key("ctrl+a")
    desktop.type(text)
    cell_shows(desktop, dialog, row, text, f"{what}, clicked after the refusal and typed into,")


def click_after_refusal(desktop, dialog, held):
    """After a refusal the grid follows the click: CDM Tolerance "abc" with Return is refused,
    and after the box one click on Timeout moves the editor there: "7" typed shows in Timeout
    and Return takes it without a box, CDM Tolerance showing what it held again (the editor
    once stayed on the refused row, and the next text went into it). Then "abc" in CDM Tolerance
    and a click on Buffer Cycles without Return: the box names CDM Tolerance and the text, and
    after it "12" typed shows in Buffer Cycles. Last "abc" refused in CDM Tolerance is mended
    there by "5" and Return, which the row then shows (it once showed the value it replaced).
    `held` is what CDM Tolerance held."""
    refused(desktop, dialog, "abc", ["CDM Tolerance", '"abc"', "not a number"])
    typed_after_click(desktop, dialog, TIMEOUT_ROW, "7", "Timeout")
    desktop.shot("timeout-after-refusal")
    cell_shows(desktop, dialog, CDM_ROW, held, "CDM Tolerance, left after its refusal,")
    desktop.key("Return")
    cell_shows(desktop, dialog, TIMEOUT_ROW, "7", "Timeout after Return")
    if desktop.windows(ERROR_BOX):
        raise JourneyFailure(f"Timeout's 7 got the box {desktop.window_text(desktop.windows(ERROR_BOX)[0])}")
    type_into_cell(desktop, dialog, CDM_ROW, "abc")
    desktop.click(*cell(desktop, dialog, BUFFER_CYCLES_ROW))
    box, lines = steps.box_saying(desktop, "CDM Tolerance", title=ERROR_BOX)
    desktop.shot("refused-by-click")
    if '"abc"' not in " ".join(lines):
        raise JourneyFailure(f"the box a click on Buffer Cycles showed says {lines}, not the text \"abc\"")
    desktop.key("Return")
    desktop.wait_gone(box)
    desktop.key("ctrl+a")
    desktop.type("12")
    cell_shows(desktop, dialog, BUFFER_CYCLES_ROW, "12", "Buffer Cycles, clicked with a refused text in CDM Tolerance,")
    cell_shows(desktop, dialog, CDM_ROW, held, "CDM Tolerance, left by a click")
    desktop.shot("buffer-cycles-after-refusal")
    desktop.key("Return")
    refused(desktop, dialog, "abc", ["CDM Tolerance", '"abc"', "not a number"])
    desktop.key("ctrl+a")
    desktop.type("5")
    desktop.key("Return")
    cell_shows(desktop, dialog, CDM_ROW, "5", "CDM Tolerance, mended by 5 and Return after its refusal,")


def spin_refused(desktop, refusals):
    """F8's Cycle Buffer typed over by each text (read back off the screen), OK: the box names
    the field and the text, and the dialog stays open after it; Escape then leaves the dialog."""
    before = set(desktop.windows("."))
    desktop.activate(steps.main_window(desktop))
    desktop.key("F8")
    dialog = setup_cancel.new_dialog(desktop, before, "Configure Real-Time Analysis by F8")
    field = steps.place(desktop, dialog, *buffer_question.CYCLE_BUFFER)
    box_of_field = (field[0] - 27, field[1] - 10, 62, 20)
    for text, saying in refusals:
        desktop.click(*field)
        desktop.key("ctrl+a")
        desktop.type(text)
        until(f"the Cycle Buffer to show {text!r}",
              lambda: re.sub(r"[|}\]\[)]+$", "", " ".join(desktop.text(box_of_field)).strip()) == text, 10)
        desktop.shot(f"cycle-buffer-{text}")
        desktop.click(*steps.place(desktop, dialog, *buffer_question.REALTIME_OK))
        box, lines = steps.box_saying(desktop, saying[0])
        said = " ".join(lines)
        desktop.shot(f"cycle-buffer-refused-{text}")
        missing = [part for part in saying if part not in said]
        if missing:
            raise JourneyFailure(f"the box that answered Cycle Buffer {text!r} says {said!r}, without {missing}")
        desktop.key("Return")
        desktop.wait_gone(box)
        if dialog not in desktop.windows("."):
            raise JourneyFailure(f"Configure Real-Time Analysis closed after it refused {text!r}")
    desktop.key("Escape")
    desktop.wait_gone(dialog)


def open_can_configuration(desktop):
    before = set(desktop.windows("."))
    steps.menu(desktop, "a", CANBUS_ROWS, "Configure CANbus")
    found = until("Configure CANbus to open", lambda: [w for w in desktop.windows("^Configure CANbus") if w not in before])
    steps.ready(desktop, found[0])
    desktop.click(*steps.place(desktop, found[0], *CONFIGURATION_TAB))
    return found[0]


def hexadecimal(text):
    """A hexadecimal text as read off the screen: the reader takes the digit 0 for the letter O."""
    return re.sub(r"[|}\]\[)]+$", "", text.strip()).upper().replace("O", "0")


def can_id_shown(desktop, dialog, wanted, what):
    x, y = steps.place(desktop, dialog, *CAN_ID_BOX[:2])
    read = []

    def shows():
        read[:] = [" ".join(desktop.text((x, y, *CAN_ID_BOX[2:])))]
        return hexadecimal(read[0]) == hexadecimal(wanted)
    try:
        until(f"CAN ID to show {wanted!r} {what}", shows, 15)
    except JourneyFailure:
        raise JourneyFailure(f"CAN ID shows {read[0]!r} {what}, not {wanted!r}") from None
    print(f"CAN ID shows {read[0]!r} {what}")


def type_can_id(desktop, dialog, text):
    cell_point = steps.place(desktop, dialog, *CAN_ID_CELL)
    desktop.click(*cell_point)
    desktop.click(*cell_point)
    desktop.key("ctrl+a")
    desktop.type(text)
    can_id_shown(desktop, dialog, text, "as typed")


def can_id_kept(desktop):
    """The AK's CAN ID refuses a text that is not hexadecimal, naming the row, and keeps a
    hexadecimal one typed with letter digits and OK clicked without Return."""
    dialog = open_can_configuration(desktop)
    can_id_shown(desktop, dialog, "0x7F0", "as the template sets it")
    type_can_id(desktop, dialog, "0x7G0")
    desktop.key("Return")
    box, lines = steps.box_saying(desktop, "CAN ID", title=ERROR_BOX)
    said = " ".join(lines)
    desktop.shot("can-id-refused")
    if "not a hexadecimal number" not in said:
        raise JourneyFailure(f"the box that answered CAN ID '0x7G0' says {said!r}")
    desktop.key("Return")
    desktop.wait_gone(box)
    type_can_id(desktop, dialog, "0x7E8")
    steps.press(desktop, dialog, *OK_BUTTON, "OK with a CAN ID typed and no Return")
    dialog = open_can_configuration(desktop)
    can_id_shown(desktop, dialog, "0x7E8", "when Configure CANbus is opened again")
    desktop.shot("can-id-reopened")
    desktop.key("Escape")
    desktop.wait_gone(dialog)


# Diagram Defaults, from its corner (negative: from its right or bottom).
DEFAULTS_ROWS = steps.VIEWLESS_DIAGRAM_MENU + ["Show Full Screen", "Diagram Defaults"]
BORDER_SIZE_CELL = (290, 345)
BORDER_SIZE_BOX = (225, 337, 150, 16)
DEFAULTS_OK = (-60, -23)
# Configure CANbus's CANbus Output page and the channel editor a signal row opens.
CAN_OUTPUT_TAB = (90, 28)
CAN_ADD = (-50, 92)
CAN_FIRST_ROW = (150, 111)
CDMCOUNT_OF_ACQUISITION = ["Down"] * 12
SLOPE_FIELD = (510, 224)
SLOPE_BOX = (468, 213, 80, 22)
EDITOR_OK = (-144, -28)
# Configure File's Cycles To Record.
CYCLES_FIELD = (160, 228)
CYCLES_BOX = (135, 218, 60, 20)
CONFIGURE_FILE_OK = (-148, -28)
# Diagram Settings: the axis page in the tree, Y Maximum on it, OK.
AXIS_PAGE = (120, 46)
Y_MAXIMUM_CELL = (690, 240)
Y_MAXIMUM_BOX = (596, 232, 120, 16)
SETTINGS_OK = (-243, -28)


def shows(desktop, window, box, wanted, what, **reading):
    """The text a field of the window shows (box from the window's corner), read off the screen
    until it is `wanted` (the caret, read as a bracket, bar or "!" at the end, left off)."""
    x, y = steps.place(desktop, window, *box[:2])
    read = []

    def reads():
        read[:] = [re.sub(r"[|}\]\[)!]+$", "", " ".join(desktop.text((x, y, *box[2:]), **reading)).strip())]
        return read[0] == wanted
    try:
        until(f"{what} to show {wanted!r}", reads, 15)
    except JourneyFailure:
        raise JourneyFailure(f"{what} shows {read[0]!r}, not {wanted!r}") from None
    print(f"{what} shows {read[0]!r}")


def type_over(desktop, window, field, box, text):
    """The window's text field clicked, its text selected and typed over by `text`, which it must
    then show (read back off the screen)."""
    desktop.click(*steps.place(desktop, window, *field))
    desktop.key("ctrl+a")
    desktop.type(text)
    shows(desktop, window, box, text, "the field")


def refused_by_box(desktop, window, ok, text, saying, what, title=steps.BOX):
    """OK of the window at `ok`: a box says each of `saying`, and after its OK the window is
    still open."""
    desktop.click(*steps.place(desktop, window, *ok))
    box, lines = steps.box_saying(desktop, saying[0], title=title)
    said = " ".join(lines)
    desktop.shot(f"refused-{what}")
    missing = [part for part in saying if part not in said]
    if missing:
        raise JourneyFailure(f"the box that answered {what} {text!r} says {said!r}, without {missing}")
    desktop.key("Return")
    desktop.wait_gone(box)
    if window not in desktop.windows("."):
        raise JourneyFailure(f"the dialog closed after it refused {what} {text!r}")


def new_window(desktop, before, pattern, what):
    found = until(f"{what} to open", lambda: [w for w in desktop.windows(pattern) if w not in before])
    steps.ready(desktop, found[0])
    return found[0]


def open_defaults(desktop):
    before = set(desktop.windows("."))
    desktop.activate(steps.main_window(desktop))
    steps.menu(desktop, "d", DEFAULTS_ROWS, "Diagram Defaults")
    return new_window(desktop, before, "^Diagram Defaults$", "Diagram Defaults")


def defaults_border_kept(desktop):
    """Border Size 30 typed and OK without Return is what Diagram Defaults shows when opened
    again (it once showed 25); "abc" with OK is refused naming the row."""
    dialog = open_defaults(desktop)
    cell_point = steps.place(desktop, dialog, *BORDER_SIZE_CELL)
    desktop.click(*cell_point)
    desktop.click(*cell_point)
    desktop.key("ctrl+a")
    desktop.type("30")
    shows(desktop, dialog, BORDER_SIZE_BOX, "30", "Border Size")
    steps.press(desktop, dialog, *DEFAULTS_OK, "OK with Border Size typed and no Return")
    dialog = open_defaults(desktop)
    shows(desktop, dialog, BORDER_SIZE_BOX, "30", "Border Size when Diagram Defaults opens again")
    desktop.shot("border-size-reopened")
    desktop.click(*cell_point)
    desktop.click(*cell_point)
    desktop.key("ctrl+a")
    desktop.type("abc")
    shows(desktop, dialog, BORDER_SIZE_BOX, "abc", "Border Size")
    refused_by_box(desktop, dialog, DEFAULTS_OK, "abc", ["Border Size", '"abc"', "not a number"], "Border Size",
                   title=ERROR_BOX)
    desktop.key("Escape")
    desktop.key("Escape")
    desktop.wait_gone(dialog)


def open_signal_editor(desktop, dialog):
    before = set(desktop.windows("."))
    desktop.click(*steps.place(desktop, dialog, *CAN_FIRST_ROW), count=2)
    return new_window(desktop, before, "^Edit Channel", "the CAN signal's editor")


def can_output_slope(desktop, valid):
    """A CAN output signal's Slope "abc" is refused naming the field (it once closed the editor
    keeping the old slope); `valid` typed with OK is what the editor shows when opened again (0.02
    once came back as 0.01999999)."""
    dialog = open_can_configuration(desktop)
    desktop.click(*steps.place(desktop, dialog, *CAN_OUTPUT_TAB))
    desktop.click(*steps.place(desktop, dialog, *CAN_ADD))
    steps.choose_channels(desktop, CDMCOUNT_OF_ACQUISITION)
    editor = open_signal_editor(desktop, dialog)
    shows(desktop, editor, SLOPE_BOX, "1", "Slope as the new signal has it")
    type_over(desktop, editor, SLOPE_FIELD, SLOPE_BOX, "abc")
    refused_by_box(desktop, editor, EDITOR_OK, "abc", ["Slope", '"abc"', "not a number"], "Slope")
    desktop.key("ctrl+a")
    desktop.type(valid)
    shows(desktop, editor, SLOPE_BOX, valid, "Slope")
    steps.press(desktop, editor, *EDITOR_OK, "the editor's OK with a slope it takes")
    editor = open_signal_editor(desktop, dialog)
    shows(desktop, editor, SLOPE_BOX, valid, "Slope when the editor opens again")
    desktop.shot("slope-reopened")
    desktop.key("Escape")
    desktop.wait_gone(editor)
    desktop.activate(dialog)
    desktop.key("Escape")
    desktop.wait_gone(dialog)


def open_configure_file(desktop):
    before = set(desktop.windows("."))
    desktop.activate(steps.main_window(desktop))
    steps.menu(desktop, "a", ACQUISITION_ROWS, "Configure File")
    return new_window(desktop, before, "^Configure File$", "Configure File")


def cycles_to_record(desktop):
    """Cycles To Record 5 is refused, the box saying the limits a recording has (it once showed 5
    as taken and stored 10); 15 with OK is what the dialog shows when opened again."""
    dialog = open_configure_file(desktop)
    type_over(desktop, dialog, CYCLES_FIELD, CYCLES_BOX, "5")
    refused_by_box(desktop, dialog, CONFIGURE_FILE_OK, "5",
                   ["Cycles To Record", '"5"', "between 10 and 100000"], "Cycles To Record")
    desktop.key("ctrl+a")
    desktop.type("15")
    shows(desktop, dialog, CYCLES_BOX, "15", "Cycles To Record")
    steps.press(desktop, dialog, *CONFIGURE_FILE_OK, "OK with 15 cycles to record")
    dialog = open_configure_file(desktop)
    shows(desktop, dialog, CYCLES_BOX, "15", "Cycles To Record when Configure File opens again")
    desktop.key("Escape")
    desktop.wait_gone(dialog)


def y_maximum_refused(desktop):
    """A new diagram of CYLPR1; Y Maximum 1e308 in Diagram Settings is refused naming the row and
    the text (it was once taken, and every y label read -nan)."""
    steps.new_diagram(desktop, steps.CYLPR1_OF_ACQUISITION)
    main = steps.main_window(desktop)
    # Ctrl+F acts on the diagram in front, once there is one to act on.
    until("the new diagram to be drawn", lambda: "Crank Angle" in " ".join(desktop.window_text(main)))
    before = set(desktop.windows("."))
    desktop.activate(main)
    desktop.key("ctrl+f")
    dialog = new_window(desktop, before, "^Diagram Settings", "Diagram Settings")
    desktop.click(*steps.place(desktop, dialog, *AXIS_PAGE))
    cell_point = steps.place(desktop, dialog, *Y_MAXIMUM_CELL)
    until("the axis page", lambda: "Y Axis" in " ".join(desktop.window_text(dialog)), 15)
    desktop.click(*cell_point)
    desktop.click(*cell_point)
    desktop.key("ctrl+a")
    desktop.type("1e308")
    # The cell's editor writes in a typewriter face, whose 1 the reader takes for an l.
    shows(desktop, dialog, Y_MAXIMUM_BOX, "1e308", "Y Maximum", characters="0123456789e")
    refused_by_box(desktop, dialog, SETTINGS_OK, "1e308", ["Maximum", '"1e308"', "between"], "Y Maximum",
                   title=ERROR_BOX)
    desktop.key("Escape")
    desktop.key("Escape")
    desktop.wait_gone(dialog)


def more_dialogs(desktop, slope):
    defaults_border_kept(desktop)
    can_output_slope(desktop, slope)
    cycles_to_record(desktop)
    y_maximum_refused(desktop)


def walk(desktop, executable, refusals, valid, shown, spin_refusals, slope="0.02"):
    program = journey.Program(desktop, executable)
    steps.first_start(desktop, program)
    dialog = open_advanced(desktop)
    desktop.shot("advanced")
    held = cell_text(desktop, dialog, CDM_ROW)
    for text, saying in refusals:
        refused(desktop, dialog, text, saying)
    click_after_refusal(desktop, dialog, held)
    type_into_cell(desktop, dialog, CDM_ROW, valid)
    steps.press(desktop, dialog, *OK_BUTTON, "OK with a number typed and no Return")
    dialog = open_advanced(desktop)
    held = cell_text(desktop, dialog, CDM_ROW)
    desktop.shot("reopened")
    if held != shown:
        raise JourneyFailure(f"CDM Tolerance reopens as {held!r}, not {shown!r}: OK lost the typed {valid!r}")
    cell_shows(desktop, dialog, TIMEOUT_ROW, "7", "Timeout when Advanced Config opens again")
    cell_shows(desktop, dialog, BUFFER_CYCLES_ROW, "12", "Buffer Cycles when Advanced Config opens again")
    desktop.key("Escape")
    desktop.wait_gone(dialog)
    spin_refused(desktop, spin_refusals)
    can_id_kept(desktop)
    more_dialogs(desktop, slope)
    desktop.close(steps.main_window(desktop))
    program.wait_ended(30)


if __name__ == "__main__":
    journey.run("typed_numbers", lambda desktop, executable: walk(
        desktop, executable,
        [("abc", ["CDM Tolerance", '"abc"', "not a number"]),
         ("1,5", ["CDM Tolerance", '"1,5"', "1.5"])], "7.5", "7.5",
        [("abc", ["Cycle Buffer", '"abc"', "not a number"]),
         ("1,5", ["Cycle Buffer", '"1,5"', "not a whole number"])]))
