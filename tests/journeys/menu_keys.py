"""Journey: every key a menu shows works from the first moment, before any menu was opened.

Fresh home, the simulated 4-cylinder template; with no menu opened yet: F7 opens Configure
DAQ, F8 Configure Real-Time Analysis (each left by Escape); F5 opens Select Channels for a
new diagram (its y-axis list empty), whose CYLPR1 makes the diagram; F6 opens Select
Channels for that diagram, CYLPR1 on its y axis; F4 takes the program online and F4 again
offline. The window manager's close ends it with exit status 0.
"""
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

    desktop.close(steps.main_window(desktop))
    program.wait_ended(30)


journey.run("menu_keys", walk)
