"""Journey c: a project's diagrams come back after a restart and draw.

Fresh home, the simulated 4-cylinder template, Online; two diagrams (CYLPR1 and CYLPR2
over crank angle); Offline; File > Save Project As... "journey.kpj"; the window manager's
close ends the program. Started again with the same home, it opens the project again;
Window > Tile Vertically, Online: both diagrams draw. The saved file is read by the
project reader of the tests, apart from the program's loader.
"""
import os
import subprocess

import journey
import steps
from journey import JourneyFailure, until

PROJECT = "journey.kpj"
READER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "project", "data", "read_project.py")


def walk(desktop, executable):
    program = journey.Program(desktop, executable)
    steps.first_start(desktop, program)
    steps.go_online(desktop)
    steps.new_diagram(desktop, steps.CYLPR1_OF_ACQUISITION)
    steps.new_diagram(desktop, ["Down", "Down", "Down", "Down"], rows=steps.DIAGRAM_MENU)  # CYLPR2
    desktop.shot("two-diagrams")
    steps.go_offline(desktop)

    steps.menu(desktop, "f", steps.FILE_MENU, "Save Project As...")
    dialog = desktop.wait_window("^Save Project$")
    desktop.activate(dialog)
    desktop.key("ctrl+a")
    desktop.type(PROJECT)
    desktop.key("Return")
    desktop.wait_gone(dialog)
    until(f"the title to name the saved project {PROJECT}",
          lambda: steps.main_title(desktop).startswith(f"{PROJECT} - "))
    path = os.path.join(desktop.home, "KordalRT", "Projects", PROJECT)
    read = subprocess.run(["/usr/bin/python3", READER, path], capture_output=True, text=True, timeout=60)
    held = dict(line.split(" ", 1) for line in read.stdout.splitlines() if " " in line)
    plots = {key: value for key, value in held.items() if key.startswith("frame.") and key.endswith(".plots")}
    print(f"{PROJECT} as read back: status {held.get('status')}, plots per window {plots}")
    if held.get("status") != "0":
        raise JourneyFailure(f"the saved project {path} does not read back: {read.stdout[-300:]}{read.stderr}")
    if sorted(plots.values()) != ["1", "1"]:
        raise JourneyFailure(f"the saved project holds windows with {plots} plots, not the two diagrams")

    desktop.close(steps.main_window(desktop))
    program.wait_ended(30)

    again = journey.Program(desktop, executable, "kordalrt-again")
    again.wait_main_window()
    until(f"the project {PROJECT} to open at the start",
          lambda: steps.main_title(desktop).startswith(f"{PROJECT}"))
    desktop.shot("restarted")
    steps.menu(desktop, "w", steps.WINDOW_MENU, "Tile Vertically")
    steps.go_online(desktop)
    desktop.move_away()
    try:
        steps.wait_traces(desktop, 2)
    finally:
        desktop.shot("restored-diagrams")

    steps.go_offline(desktop)
    desktop.close(steps.main_window(desktop))
    again.wait_ended(30)


journey.run("project_restart", walk)
