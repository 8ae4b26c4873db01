"""Journey: texts show whole, and a tool tip goes when a dialog opens over it.

Fresh home, the simulated 4-cylinder template. The pointer rests on the tool bar's New
Diagram tool until its tip says so; F7 then opens Configure DAQ, and the tip is gone while
the dialog is open. Configure DAQ's table reads the clock's "External Clock: 1800
pulses/rev" and the VISION channel's "Measurements.timing_demand" whole; Add's chooser shows
its last kind, "ATI VISION Channel", whole (Escape, then Cancel). Configure Real-Time Analysis
(F8) reads "Engine Stats (Engine Mean)", "Engine Stats (Cylinder Mean)" and the description
ending in "Skewness (Engine Mean)"; Analysis > Configure Channels reads "Crank Position
Sensor"; Acquisition > Configure CANbus heads its message list "Message". New Diagram's Select
Channels, as a data list of CYLPR1's results, names them whole in its channel column
("AD2PMAX1", and "MISFIRE_F1", "MISFIRE_M1", "MISFIRE_S1" once typed to); a right click on
APMAX1, a row not selected before, selects it and opens its menu, whose "Add for All Cylinders"
can be chosen (the light stops on it) and puts APMAX1 to APMAX4 in the list of chosen channels
(Cancel then leaves). Every text is read off the screen (tesseract). The window manager's close
ends the program with exit status 0.
"""
import re
import time

import numpy

import journey
import steps
from journey import JourneyFailure, crop, until

NEW_DIAGRAM_TOOL = (487, 68)  # the tool bar's New Diagram tool, from the main window's top-left
ANALYSIS_MENU = ["Configure", "Configure Channels"]
ADD = (-63, 25)  # Configure DAQ's Add, from its right edge


def tip_text(desktop, pointer):
    """What the tip below the resting pointer says, as one line; "" with no tip there. A tip is
    a dark box, read alone: around it OCR finds nothing."""
    x, y = pointer
    area = (x - 150, y, 300, 100)
    picture = desktop.screen()
    ys, xs = numpy.nonzero(crop(picture, area).max(axis=2) < 40)
    if len(xs) < 500:
        return ""
    box = (area[0] + xs.min(), area[1] + ys.min(), xs.max() - xs.min() + 1, ys.max() - ys.min() + 1)
    return " ".join(desktop.text(box, picture))


def reads(desktop, window, phrases, what):
    """The window, once drawn, shows every phrase whole."""
    steps.ready(desktop, window)
    desktop.shot(what.lower().replace("'", "").replace(" ", "-"))
    text = " ".join(desktop.window_text(window))
    missing = [p for p in phrases if p not in text]
    if missing:
        raise JourneyFailure(f"{what} does not show {missing} whole; it reads {text!r}")
    print(f"{what} shows {phrases}", flush=True)


def leave(desktop, window):
    desktop.activate(window)
    desktop.key("Escape")
    desktop.wait_gone(window)


def tip_goes_with_a_dialog(desktop):
    main = steps.main_window(desktop)
    x, y, _, _ = desktop.geometry(main)
    pointer = (x + NEW_DIAGRAM_TOOL[0], y + NEW_DIAGRAM_TOOL[1])
    desktop.activate(main)
    desktop.move_pointer(*pointer)
    until("the New Diagram tool's tip", lambda: "New Diagram" in tip_text(desktop, pointer))
    desktop.shot("tip")
    desktop.key("F7")
    daq = desktop.wait_window("^Configure DAQ$")
    steps.ready(desktop, daq)
    time.sleep(1)  # as long again as the dialog took to settle: a tip that stays is still there
    left = tip_text(desktop, pointer)
    desktop.shot("dialog-over-tip")
    if "New Diagram" in left:
        raise JourneyFailure(f"the tool's tip stays on the screen while Configure DAQ is open: {left!r}")
    desktop.move_away()
    return daq


def available_rows(desktop, dialog):
    """What the list beside Select Channels' tree shows, row by row."""
    x, y, w, _ = desktop.geometry(dialog)
    return desktop.text((x + 410, y + 60, w - 520, 300))


def result_names(desktop, dialog):
    """The channel column's names. Each of CYLPR1's results ends in its cylinder's number,
    whose "1" tesseract reads as "l" now and then."""
    names = [line.split()[1] for line in available_rows(desktop, dialog) if len(line.split()) > 1]
    return [re.sub(r"[lI]$", "1", name) for name in names]


def cylpr1_results(desktop, dialog):
    """Datalist, and CYLPR1's results beside the tree, no row of them selected yet; the
    channel column names them whole."""
    x, y, _, _ = desktop.geometry(dialog)
    desktop.click(x + 21, y + 20)  # the Datalist radio button
    desktop.click(x + 78, y + 54)  # the tree's root item, "Data"
    desktop.key(*steps.CYLPR1_OF_ACQUISITION)
    until("CYLPR1's results beside the tree", lambda: "APMAX1" in result_names(desktop, dialog))
    desktop.shot("cylpr1-results")
    if "AD2PMAX1" not in result_names(desktop, dialog):
        raise JourneyFailure(f"Select Channels' channel column cuts CYLPR1's results short: "
                             f"{result_names(desktop, dialog)}")


def misfire_rows_whole(desktop, dialog):
    desktop.activate(dialog)
    desktop.key("Tab", "Home")
    desktop.type("MISFIRE")  # the list goes to the first row the typed text begins
    until("the MISFIRE rows in view", lambda: any(n.startswith("MIS") for n in result_names(desktop, dialog)))
    # Three rows on, the light (white on blue, which reads less well) is past them, and the
    # list has scrolled them into view above it.
    desktop.key("Down", "Down", "Down")
    whole = ["MISFIRE_F1", "MISFIRE_M1", "MISFIRE_S1"]
    misfire_rows = lambda: [n for n in result_names(desktop, dialog) if n.startswith("MIS")]
    try:
        until("the three MISFIRE rows whole above the light", lambda: misfire_rows() == whole, 5)
    except JourneyFailure as failure:
        raise JourneyFailure(f"{failure}: Select Channels' channel column shows the misfire results as "
                             f"{misfire_rows()}") from None
    desktop.shot("misfire-rows")
    print(f"Select Channels shows AD2PMAX1 and {whole} whole", flush=True)


def add_for_all_cylinders_by_right_click(desktop, dialog):
    """A right click on APMAX1's row: the row is selected and its menu's "Add for All
    Cylinders" (its second row) is lit by the second Down, right below the first row; Enter
    adds APMAX1 of every cylinder."""
    x, y, _, _ = desktop.geometry(dialog)
    row = (x + steps.SC_FIRST_AVAILABLE[0], y + steps.SC_FIRST_AVAILABLE[1] + steps.TREE_ROW * steps.APMAX1_ROW)
    desktop.click(*row, button=3)
    # The menu opens right below the pointer and hides the selected row's light there.
    below = (row[0] + 2, row[1], 148, 400)
    first = steps.wait_lit_row(desktop, below, "Down", "the menu's first row")
    second = steps.wait_lit_row(desktop, below, "Down", "the menu's next row that can be chosen", other_than=first)
    desktop.shot("right-click-menu")
    step = (second[1] + second[3]) / 2 - (first[1] + first[3]) / 2
    if not 15 < step < 35:
        raise JourneyFailure(f"the right click's menu on APMAX1 passes over \"Add for All Cylinders\" (greyed): the "
                             f"light moved {step:.0f} pixels from its first row")
    desktop.key("Return")
    expected = [f"APMAX{n}" for n in range(1, 5)]
    chosen = lambda: [w for line in desktop.window_text(dialog) if "Data Acquisition" in line
                      for w in line.split() if w.startswith("APMAX")]
    try:
        until("APMAX1 to APMAX4 in the chosen channels", lambda: chosen() == expected, 10)
    except JourneyFailure as failure:
        raise JourneyFailure(f"{failure}; the list of chosen channels names {chosen()}") from None
    desktop.shot("added-for-all-cylinders")


def select_channels(desktop):
    desktop.activate(steps.main_window(desktop))
    desktop.key("F5")
    dialog = desktop.wait_window("^Select Channels$")
    steps.ready(desktop, dialog)
    cylpr1_results(desktop, dialog)
    add_for_all_cylinders_by_right_click(desktop, dialog)
    misfire_rows_whole(desktop, dialog)
    steps.press(desktop, dialog, *steps.SC_CANCEL, "Cancel")


def walk(desktop, executable):
    program = journey.Program(desktop, executable)
    steps.first_start(desktop, program)

    daq = tip_goes_with_a_dialog(desktop)
    reads(desktop, daq, ["External Clock: 1800 pulses/rev", "Measurements.timing_demand"], "Configure DAQ's table")
    desktop.click(*steps.place(desktop, daq, *ADD))
    kinds = desktop.wait_window("^New Channel$")
    reads(desktop, kinds, ["CAN Channel: Bosch Motorsport LT2/LT4", "ATI VISION Channel"], "the New Channel chooser")
    leave(desktop, kinds)
    leave(desktop, daq)

    desktop.activate(steps.main_window(desktop))
    desktop.key("F8")
    analysis = desktop.wait_window("^Configure Real-Time Analysis$")
    reads(desktop, analysis, ["Engine Stats (Engine Mean)", "Engine Stats (Cylinder Mean)", "Skewness (Engine Mean)"],
          "Configure Real-Time Analysis")
    leave(desktop, analysis)

    steps.menu(desktop, "n", ANALYSIS_MENU, "Configure Channels")
    channels = desktop.wait_window("^Configure Analysis Channels$")
    reads(desktop, channels, ["Crank Position Sensor"], "Configure Analysis Channels")
    leave(desktop, channels)

    desktop.activate(steps.main_window(desktop))
    desktop.key("alt+a")
    time.sleep(0.5)
    desktop.key(*["Down"] * 6, "Return")  # the Acquisition menu's seventh row that can be chosen
    can = desktop.wait_window("^Configure CANbus$")
    reads(desktop, can, ["Message Channel Start Length Format Source"], "Configure CANbus' message list")
    leave(desktop, can)

    select_channels(desktop)

    desktop.close(steps.main_window(desktop))
    program.wait_ended(30)


journey.run("whole_texts", walk)
