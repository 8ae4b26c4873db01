"""Journey: every key a menu shows works from the first moment, before any menu was opened.

Fresh home, the simulated 4-cylinder template; with no menu opened yet: F7 opens Configure
DAQ, F8 Configure Real-Time Analysis (each left by Escape); F5 opens Select Channels for a
new diagram (its y-axis list empty), whose CYLPR1 makes the diagram; F6 opens Select
Channels for that diagram, CYLPR1 on its y axis; F4 takes the program online and F4 again
offline. The key the File menu shows beside "Exit Without Saving", pressed with the menu
closed, ends the program at once with exit status 0: no question, and no project file
written anywhere in the home. The keys a Linux desktop takes for itself (Ctrl+Alt+F1..F12
switch to a text console, Ctrl+Alt+Backspace ends the X server) never reach the program: the
menu must show another.
"""
import re

import journey
import steps
from journey import JourneyFailure


def key_opens(desktop, key, title):
    main = steps.main_window(desktop)
    desktop.activate(main)
    desktop.key(key)
    window = desktop.wait_window(f"^{title}$")
    steps.ready(desktop, window)
    desktop.shot(f"{key}-{title}")
    return window


def leave(desktop, window):
    desktop.key("Escape")
    desktop.wait_gone(window)


def shown_key(desktop, label):
    """The key the File menu shows beside the row `label`, read off the open menu."""
    lines = steps.menu_lines(desktop, "f")
    row = next((line for line in lines if label in line), None)
    if row is None:
        raise JourneyFailure(f"the File menu shows no row {label!r}: {lines}")
    key = row.split(label, 1)[1].strip()
    if not re.fullmatch(r"(?:(?:Ctrl|Alt|Shift)\+)+\w+", key):
        raise JourneyFailure(f"the File menu's row {row!r} shows no key beside {label!r}")
    print(f"File > {label} shows the key {key}")
    return key


def xdotool_key(shown):
    """The menu's text of a key ("Ctrl+Shift+F4") as xdotool presses it ("ctrl+shift+F4")."""
    *modifiers, key = shown.split("+")
    return "+".join([m.lower() for m in modifiers] + [key])


def exit_without_saving_by_its_key(desktop, program):
    key = shown_key(desktop, "Exit Without Saving")
    main = steps.main_window(desktop)
    desktop.activate(main)
    desktop.key(xdotool_key(key))
    try:
        program.wait_ended(15)
    except JourneyFailure as failure:
        desktop.shot("after-exit-key")
        asked = desktop.windows(steps.BOX)
        said = desktop.window_text(asked[0]) if asked else "no question"
        raise JourneyFailure(f"{failure}: the key {key} that Exit Without Saving shows did not end it ({said})")
    written = steps.project_files(desktop.home)
    if written:
        raise JourneyFailure(f"Exit Without Saving by its key {key} still wrote {written}")


def walk(desktop, executable):
    program = journey.Program(desktop, executable)
    steps.first_start(desktop, program)

    leave(desktop, key_opens(desktop, "F7", "Configure DAQ"))
    leave(desktop, key_opens(desktop, "F8", "Configure Real-Time Analysis"))

    chooser = key_opens(desktop, "F5", "Select Channels")
    chosen = steps.selected_channels(desktop, chooser)
    if chosen:
        raise JourneyFailure(f"F5's Select Channels already lists {chosen}: it should make a new diagram")
    desktop.key(*steps.CYLPR1_OF_ACQUISITION, "Return")
    desktop.wait_gone(chooser)
    desktop.move_away()
    steps.until("the new diagram", lambda: steps.diagrams(desktop))
    steps.edit_diagram_by_key(desktop, "CYLPR1")

    desktop.activate(steps.main_window(desktop))
    desktop.key("F4")
    steps.wait_toolbar(desktop, "online")
    desktop.shot("F4-online")
    desktop.key("F4")
    steps.wait_toolbar(desktop, "offline")

    exit_without_saving_by_its_key(desktop, program)


journey.run("menu_keys", walk)
