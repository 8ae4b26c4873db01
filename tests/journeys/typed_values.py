"""Journey: values typed within their limits that the program once changed without a word.

Fresh home, the simulated 4-cylinder template, offline. Acquisition > Configure DAQ, CYLPR1
selected, Abscissa...: Edit Abscissa shows its first range from -360 to 359 at 1.0 deg. Its To
typed over by 358.5 (358,5 under de_DE), OK: a box names the field, the text and the two steps
around it, 358 and 359 (it was once moved onto 359 and the dialog closed), and the dialog stays
open. To 359 again and the second range's From 50 above its To 40, OK: a box names both fields
and both texts, the To as the locale writes it, 40.0 (40,0) (the range was once swapped).
Escape leaves Edit Abscissa; opened again it shows -360 to 359 and 0 to 40 as before, and so it
does after its To was typed over by 358 and Cancel. Escape and Cancel leave both dialogs.

Then a new diagram of CYLPR1; Diagram Settings (Ctrl+F), its Colour Map's Minimum Value typed
over by 99 and Maximum Value by 12.5 (12,5), OK: a box names both rows and both values (they
were once stored swapped), the dialog stays open; Escape leaves it, and opened again it shows
the colour map's -10 and 10 as before.

Last Rename Diagram (Ctrl+R): its name cleared and Return: a box says the name is empty (the
diagram's caption was once left blank), and after its OK the rename dialog is still open;
Escape leaves it, and the next Rename still asks about "Diagram 1".

Run in the C locale here and under de_DE.UTF-8 on a bare X session (typed_values_de.py).
"""
import re

import journey
import steps
import typed_numbers
from journey import JourneyFailure, until

# Configure DAQ: its first channel row and its buttons, from its right edge.
DAQ_BUTTON_X = -63
ABSCISSA_Y, CANCEL_Y = 200, -29
FIRST_ROW = (60, 45)
# Edit Abscissa, from its corner: the first range's To and the second range's From, each a
# point to click and the box of its text; OK.
FIRST_TO = ((282, 52), (200, 41, 160, 22))
SECOND_FROM = ((97, 97), (15, 86, 160, 22))
# The boxes of the first range's From and the second range's To, read to see nothing changed.
FIRST_FROM_BOX = (15, 41, 160, 22)
SECOND_TO_BOX = (200, 86, 160, 22)
ABSCISSA_OK, ABSCISSA_CANCEL = (-149, -28), (-54, -28)
# Diagram Settings: the diagram page's Colour Map rows, each a cell and the box of its value.
MINIMUM = ((640, 504), (594, 496, 140, 16))
MAXIMUM = ((640, 525), (594, 517, 140, 16))
RENAME = "^Rename 'Diagram 1'$"


def open_abscissa(desktop):
    steps.menu(desktop, "a", steps.ACQUISITION_MENU, "Configure DAQ")
    daq = desktop.wait_window("^Configure DAQ$")
    steps.ready(desktop, daq)
    steps.select_row(desktop, daq, *FIRST_ROW)
    return daq, reopen_abscissa(desktop, daq)


def reopen_abscissa(desktop, daq):
    """Abscissa... of Configure DAQ, CYLPR1 selected: the Edit Abscissa dialog."""
    desktop.click(*steps.place(desktop, daq, DAQ_BUTTON_X, ABSCISSA_Y))
    dialog = desktop.wait_window(r"^Edit Abscissa \(CYLPR1\)$")
    steps.ready(desktop, dialog)
    return dialog


def shows_the_ranges(desktop, dialog, decimal, moment):
    """Edit Abscissa shows both ranges as the template has them: -360 to 359 and 0 to 40."""
    for box, angle, what in ((FIRST_FROM_BOX, "-360", "the first range's From"), (FIRST_TO[1], "359", "the first "
                             "range's To"), (SECOND_FROM[1], "0", "the second range's From"),
                             (SECOND_TO_BOX, "40", "the second range's To")):
        typed_numbers.shows(desktop, dialog, box, f"{angle}{decimal}0", f"{what} {moment}")


def abscissa_refusals(desktop, decimal):
    """An angle between two steps of its range, and a From above its To, are refused naming
    what they must; the dialog stays open after each box."""
    daq, dialog = open_abscissa(desktop)
    typed_numbers.shows(desktop, dialog, FIRST_TO[1], f"359{decimal}0", "the first range's To as the template has it")
    off_step = f"358{decimal}5"
    desktop.shot("abscissa")
    typed_numbers.type_over(desktop, dialog, *FIRST_TO, off_step)
    typed_numbers.refused_by_box(desktop, dialog, ABSCISSA_OK, off_step,
                                 ["To", f'"{off_step}"', "between the steps 358 and 359"], "To")
    typed_numbers.type_over(desktop, dialog, *FIRST_TO, "359")
    typed_numbers.type_over(desktop, dialog, *SECOND_FROM, "50")
    typed_numbers.refused_by_box(desktop, dialog, ABSCISSA_OK, "50",
                                 [f'From: "50" is above To: "40{decimal}0"'], "the second range's From")
    desktop.key("Escape")
    desktop.wait_gone(dialog)
    # Opened again, the dialog shows the ranges as they were: Escape kept them, and so does
    # Cancel after a To typed on a step of its range.
    dialog = reopen_abscissa(desktop, daq)
    shows_the_ranges(desktop, dialog, decimal, "after Escape")
    typed_numbers.type_over(desktop, dialog, *FIRST_TO, "358")
    steps.press(desktop, dialog, *ABSCISSA_CANCEL, "Cancel of Edit Abscissa")
    dialog = reopen_abscissa(desktop, daq)
    shows_the_ranges(desktop, dialog, decimal, "after Cancel")
    desktop.shot("abscissa-kept")
    desktop.key("Escape")
    desktop.wait_gone(dialog)
    steps.press(desktop, daq, DAQ_BUTTON_X, CANCEL_Y, "Cancel of Configure DAQ")


def open_settings(desktop):
    main = steps.main_window(desktop)
    before = set(desktop.windows("."))
    desktop.activate(main)
    desktop.key("ctrl+f")
    return typed_numbers.new_window(desktop, before, "^Diagram Settings", "Diagram Settings")


def type_into_row(desktop, dialog, cell, box, text):
    point = steps.place(desktop, dialog, *cell)
    desktop.click(*point)
    desktop.click(*point)
    desktop.key("ctrl+a")
    desktop.type(text)
    typed_numbers.shows(desktop, dialog, box, text, f"the row at {cell}")


def colour_map_refused(desktop, decimal):
    """Minimum Value 99 above Maximum Value 12.5 (in the locale's form) is refused naming both
    rows; Escape then keeps the colour map as it was."""
    maximum = f"12{decimal}5"
    steps.new_diagram(desktop, steps.CYLPR1_OF_ACQUISITION)
    main = steps.main_window(desktop)
    until("the new diagram to be drawn", lambda: "Crank Angle" in " ".join(desktop.window_text(main)))
    dialog = open_settings(desktop)
    typed_numbers.shows(desktop, dialog, MINIMUM[1], "-10", "Minimum Value as a new diagram has it")
    type_into_row(desktop, dialog, *MINIMUM, "99")
    type_into_row(desktop, dialog, *MAXIMUM, maximum)
    typed_numbers.refused_by_box(desktop, dialog, typed_numbers.SETTINGS_OK, "99",
                                 ['Minimum Value: "99" is above Maximum Value:', f'"{maximum}"'], "Minimum Value")
    desktop.key("Escape")
    desktop.key("Escape")
    desktop.wait_gone(dialog)
    dialog = open_settings(desktop)
    typed_numbers.shows(desktop, dialog, MINIMUM[1], "-10", "Minimum Value after Escape")
    typed_numbers.shows(desktop, dialog, MAXIMUM[1], "10", "Maximum Value after Escape")
    desktop.shot("colour-map-kept")
    desktop.key("Escape")
    desktop.wait_gone(dialog)


def open_rename(desktop):
    desktop.activate(steps.main_window(desktop))
    desktop.key("ctrl+r")
    dialog = desktop.wait_window(RENAME)
    steps.ready(desktop, dialog)
    return dialog


def empty_name_refused(desktop):
    """An empty name is refused with a box, the rename dialog open after it; the name stays."""
    dialog = open_rename(desktop)
    desktop.key("ctrl+a", "BackSpace")
    desktop.shot("rename-emptied")
    desktop.key("Return")
    box, lines = steps.box_saying(desktop, "The name is empty")
    desktop.shot("empty-name-refused")
    desktop.key("Return")
    desktop.wait_gone(box)
    if dialog not in desktop.windows("."):
        raise JourneyFailure("the rename dialog closed after it refused the empty name")
    desktop.key("Escape")
    desktop.wait_gone(dialog)
    dialog = open_rename(desktop)  # its caption names the diagram as it still is
    desktop.key("Escape")
    desktop.wait_gone(dialog)
    caption = " ".join(desktop.window_text(steps.main_window(desktop)))
    if not re.search(r"Diagram 1", caption):
        raise JourneyFailure(f"the diagram's caption lost its name: the window reads {caption!r}")


def walk(desktop, executable, decimal):
    """`decimal`: the locale's decimal separator, as numbers are typed and shown."""
    program = journey.Program(desktop, executable)
    steps.first_start(desktop, program)
    abscissa_refusals(desktop, decimal)
    colour_map_refused(desktop, decimal)
    empty_name_refused(desktop)
    desktop.close(steps.main_window(desktop))
    program.wait_ended(30)


if __name__ == "__main__":
    journey.run("typed_values", lambda desktop, executable: walk(desktop, executable, "."))
