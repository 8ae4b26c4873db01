"""Journey c: a project's diagrams come back after a restart, in their order, and draw.

Fresh home, the simulated 4-cylinder template, Online; two diagrams, "Diagram 1" of CYLPR1
and "Diagram 2" of CYLPR2 over crank angle; Offline; File > Save Project As...
"journey.kpj"; the saved file, read by the project reader of the tests (apart from the
program's loader), holds those two diagrams with their channels in that order. The window
manager's close ends the program with exit status 0. Started again with the same home, it
opens the project, its title unmodified (nothing was changed); F6, the session's first dialog,
opens Select Channels centred on the main window; the title stays unmodified once Online; Window >
Tile Vertically: both diagrams draw, "Diagram 1" showing CYLPR1 on its y axis and "Diagram 2"
CYLPR2.
"""
import ast
import os
import subprocess

import journey
import steps
from journey import JourneyFailure, until

PROJECT = "journey.kpj"
READER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "project", "data", "read_project.py")
DIAGRAMS = [("Diagram 1", "CYLPR1"), ("Diagram 2", "CYLPR2")]


def saved_diagrams(path):
    """(title, channels named in its plot list) of each window of the saved project, in order."""
    read = subprocess.run(["/usr/bin/python3", READER, path], capture_output=True, text=True, timeout=60)
    held = dict(line.split(" ", 1) for line in read.stdout.splitlines() if " " in line)
    if held.get("status") != "0":
        raise JourneyFailure(f"the saved project {path} does not read back: {read.stdout[-300:]}{read.stderr}")
    windows = []
    for k in range(int(held["frames"])):
        plots = bytes.fromhex(held.get(f"frame.{k}.view", ""))
        channels = [name for _, name in DIAGRAMS if name.encode("utf-16-le") in plots]
        windows.append((ast.literal_eval(held[f"frame.{k}.title"]), held.get(f"frame.{k}.plots"), channels))
    return windows


def save_project(desktop):
    steps.menu(desktop, "f", steps.FILE_MENU, "Save Project As...")
    dialog = desktop.wait_window("^Save Project$")
    steps.ready(desktop, dialog)
    steps.save_under(desktop, dialog, PROJECT)
    until(f"the title to name the saved project {PROJECT}",
          lambda: steps.main_title(desktop).startswith(f"{PROJECT} - "))
    path = os.path.join(desktop.home, "KordalRT", "Projects", PROJECT)
    windows = saved_diagrams(path)
    print(f"{PROJECT} as read back: {windows}")
    expected = [(title, "1", [channel]) for title, channel in DIAGRAMS]
    if windows != expected:
        raise JourneyFailure(f"the saved project holds {windows}, not {expected}")


def check_restored(desktop):
    """Each diagram shows its saved channel, named on its y axis, under its saved title."""
    picture = desktop.screen()
    shown = sorted((steps.caption(desktop, box, picture), steps.y_title(desktop, box, picture))
                   for box in steps.diagrams(desktop, picture))
    print(f"restored diagrams: {shown}")
    expected = sorted(DIAGRAMS)
    if len(shown) != len(expected) or any(not (title in c and channel in y) for (c, y), (title, channel) in
                                         zip(shown, expected)):
        raise JourneyFailure(f"the restored diagrams show {shown}, not {expected} (title, y axis)")


def first_dialog_centred(desktop):
    """The session's first dialog, F6's Select Channels of the diagram in front, opens centred
    on the main window; Escape leaves it."""
    desktop.activate(steps.main_window(desktop))
    desktop.key("F6")
    dialog = desktop.wait_window("^Select Channels$")
    steps.ready(desktop, dialog)
    desktop.shot("first-dialog")
    steps.centred_on_main(desktop, dialog)
    desktop.key("Escape")
    desktop.wait_gone(dialog)


def check_unmodified(desktop, when):
    title = steps.main_title(desktop)
    if not title.startswith(f"{PROJECT} - "):
        raise JourneyFailure(f"{when}, with nothing changed, the title reads {title!r}")


def walk(desktop, executable):
    program = journey.Program(desktop, executable)
    steps.first_start(desktop, program)
    steps.go_online(desktop)
    steps.new_diagram(desktop, steps.CYLPR1_OF_ACQUISITION)
    steps.new_diagram(desktop, ["Down", "Down", "Down", "Down"], rows=steps.DIAGRAM_MENU)  # CYLPR2
    desktop.shot("two-diagrams")
    steps.go_offline(desktop)
    save_project(desktop)
    desktop.close(steps.main_window(desktop))
    program.wait_ended(30)

    again = journey.Program(desktop, executable, "kordalrt-again")
    again.wait_main_window()
    until(f"the project {PROJECT} to open at the start", lambda: steps.main_title(desktop).startswith(PROJECT))
    until("a restored diagram", lambda: steps.diagrams(desktop))
    desktop.shot("restarted")
    check_unmodified(desktop, "after the restart")
    first_dialog_centred(desktop)
    # Going online changes nothing of the project either; tiling the windows does.
    steps.go_online(desktop)
    until("a restored diagram to draw", lambda: steps.wait_traces(desktop, 1))
    check_unmodified(desktop, "online after the restart")
    steps.menu(desktop, "w", steps.WINDOW_MENU, "Tile Vertically")
    desktop.move_away()
    try:
        steps.wait_traces(desktop, 2)
    finally:
        desktop.shot("restored-diagrams")
    check_restored(desktop)

    steps.go_offline(desktop)
    desktop.close(steps.main_window(desktop))
    again.wait_ended(30)


journey.run("project_restart", walk)
