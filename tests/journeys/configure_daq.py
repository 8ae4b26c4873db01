"""Journey d: the simulated set-up's channels are added, edited and deleted, and it runs.

Fresh home, the simulated 4-cylinder template; Acquisition > Configure DAQ: Add an
analogue channel JOURNEY1 on the simulated device, Edit its description, Delete SPARK4 (the
question names it, Yes), OK. Configure DAQ again: Delete JOURNEY1 (Yes), then Cancel: opened
once more, the table shows the set-up as OK left it. Online: a data list of APMAX1 shows at
least two different values within 10 s. At the close the saved DAQ configuration holds the
new channel with its edited description and not the deleted one.
"""
import os

import journey
import steps
from journey import JourneyFailure, until

# Configure DAQ's buttons, from its right edge; its channel list's rows from its top.
BUTTON_X = -63
ADD_Y, EDIT_Y, DELETE_Y, OK_Y, CANCEL_Y = 25, 64, 104, -67, -29
ROW_X, FIRST_ROW_Y, ROW = 60, 45, 23
# The channel editor's description field and OK.
DESCRIPTION = (283, 228)
EDITOR_OK = (-144, -29)
SPARK4_ROW, JOURNEY1_ROW = 7, 8  # a new analogue channel follows the template's analogue ones


def channel_rows(desktop, dialog):
    x, y, w, h = desktop.geometry(dialog)
    return len(steps.text_lines(desktop.screen(), (x + 30, y + 35, 70, h - 60)))


def delete_row(desktop, daq, row, name):
    """Delete on the row, and Yes to the question, which must name the channel."""
    steps.select_row(desktop, daq, ROW_X, FIRST_ROW_Y + ROW * row)
    desktop.click(*steps.place(desktop, daq, BUTTON_X, DELETE_Y))
    question, _ = steps.box_saying(desktop, f'Delete the channel "{name}"?')
    desktop.shot(f"delete-{name}")
    desktop.key("Return")  # Yes, the default
    desktop.wait_gone(question)


def open_configure_daq(desktop):
    steps.menu(desktop, "a", steps.ACQUISITION_MENU, "Configure DAQ")
    daq = desktop.wait_window("^Configure DAQ$")
    desktop.activate(daq)
    return daq


def describe(desktop, editor, text):
    steps.type_into(desktop, editor, DESCRIPTION, text)


def walk(desktop, executable):
    program = journey.Program(desktop, executable)
    steps.first_start(desktop, program)
    daq = open_configure_daq(desktop)
    rows = until("the template's channels in Configure DAQ", lambda: channel_rows(desktop, daq))
    desktop.shot("configure-daq")

    desktop.click(*steps.place(desktop, daq, BUTTON_X, ADD_Y))
    kind = desktop.wait_window("^New Channel$")
    desktop.activate(kind)
    desktop.key("Home", "Return")  # Analogue DAQ Channel
    desktop.wait_gone(kind)
    name = desktop.wait_window("^New Channel$")
    desktop.activate(name)
    desktop.type("JOURNEY1")
    desktop.key("Return")
    desktop.wait_gone(name)
    editor = desktop.wait_window('^Add Channel: "JOURNEY1"$')
    desktop.activate(editor)
    describe(desktop, editor, "added by a journey")
    desktop.shot("add-channel")
    steps.press(desktop, editor, *EDITOR_OK, "OK of the new channel")
    until("the new channel in the list", lambda: channel_rows(desktop, daq) == rows + 1)

    steps.select_row(desktop, daq, ROW_X, FIRST_ROW_Y + ROW * JOURNEY1_ROW)
    desktop.click(*steps.place(desktop, daq, BUTTON_X, EDIT_Y))
    editor = desktop.wait_window('^Edit Channel: "JOURNEY1"$')
    desktop.activate(editor)
    describe(desktop, editor, "edited by a journey")
    steps.press(desktop, editor, *EDITOR_OK, "OK of the edited channel")

    delete_row(desktop, daq, SPARK4_ROW, "SPARK4")
    until("SPARK4 to leave the list", lambda: channel_rows(desktop, daq) == rows)
    desktop.shot("edited-set-up")
    steps.press(desktop, daq, BUTTON_X, OK_Y, "OK of Configure DAQ")

    # Cancel leaves without changes: a deletion made before it is undone.
    daq = open_configure_daq(desktop)
    until("the set-up as OK left it", lambda: channel_rows(desktop, daq) == rows)
    delete_row(desktop, daq, JOURNEY1_ROW - 1, "JOURNEY1")  # after SPARK4's deletion
    until("JOURNEY1 to leave the list", lambda: channel_rows(desktop, daq) == rows - 1)
    steps.press(desktop, daq, BUTTON_X, CANCEL_Y, "Cancel of Configure DAQ")
    daq = open_configure_daq(desktop)
    until("JOURNEY1 back in the list after Cancel", lambda: channel_rows(desktop, daq) == rows)
    desktop.shot("after-cancel")
    steps.press(desktop, daq, BUTTON_X, CANCEL_Y, "Cancel of Configure DAQ")

    try:
        _, first, second = steps.online_data_list(desktop, timeout=10)
    finally:
        desktop.shot("apmax1")
    print(f"APMAX1 shows {first}, then {second}")

    steps.go_offline(desktop)
    desktop.close(steps.main_window(desktop))
    program.wait_ended(30)
    path = os.path.join(desktop.home, ".local", "share", "Meridel", "KordalRT", "config.daq")
    with open(path, "rb") as f:
        saved = f.read()
    for present, text in ((True, b"JOURNEY1"), (True, b"edited by a journey"), (False, b"added by a journey"),
                          (False, b"/Simulated/SPARK4"), (False, b"Ignition - Primary Current for Cylinder 4")):
        if (text in saved) != present:
            raise JourneyFailure(f"the saved set-up {path} {'lacks' if present else 'still holds'} {text.decode()!r}")


journey.run("configure_daq", walk)
