"""Journey e: closing with unsaved changes asks, takes the answer and ends at once.

Fresh home, the simulated 4-cylinder template; the title names the project Default.kpj
without the modified mark ("*"): nothing was changed yet. File > Close Project closes the
unchanged project without a question, leaving the title without a name or a mark; a new
diagram changes the project, which has no file yet, and the title shows the mark. The window
manager's close (Alt+F4) brings "Do you want to save the project?"
with Cancel, which keeps the program open with its diagram; a second close, answered "No",
ends the process with exit status 0 within 5 s, having written no project file anywhere in
the home (hidden folders included) and the DAQ configuration it keeps.
"""
import os
import re
import time

import journey
import steps
from journey import JourneyFailure, until

QUESTION = "Do you want to save the project?"


def title_is(desktop, expected, when):
    """The main window's title, as the window manager shows it, reads `expected` (a regular
    expression) once the step has acted."""
    try:
        until(f"the title to read /{expected}/ {when}", lambda: re.fullmatch(expected, steps.main_title(desktop)), 10)
    except JourneyFailure as failure:
        raise JourneyFailure(f"{failure}; it reads {steps.main_title(desktop)!r}") from None


def close_project(desktop):
    """The first start's project is not changed yet: its title has no mark, and Close Project
    closes it without a question."""
    title_is(desktop, r"Default\.kpj - KordalRT [0-9.]+", "after the first start, nothing changed")
    steps.menu(desktop, "f", steps.FILE_MENU, "Close Project")
    title_is(desktop, r"KordalRT [0-9.]+", "after Close Project")
    if desktop.windows(steps.BOX):
        raise JourneyFailure(f"Close Project of an unchanged project asked: {desktop.window_text(desktop.windows(steps.BOX)[0])}")


def walk(desktop, executable):
    program = journey.Program(desktop, executable)
    steps.first_start(desktop, program)
    close_project(desktop)

    steps.new_diagram(desktop, steps.CYLPR1_OF_ACQUISITION)
    until("the new diagram", lambda: steps.diagrams(desktop))
    title_is(desktop, r"KordalRT [0-9.]+\*", "with a diagram not saved in a project without a name")

    desktop.close(steps.main_window(desktop))
    question, lines = steps.box_saying(desktop, QUESTION)
    desktop.shot("exit-question")
    if not any("Cancel" in line for line in lines):
        raise JourneyFailure(f"the exit's question offers no Cancel: {lines}")
    desktop.key("Escape")  # Cancel
    desktop.wait_gone(question)
    desktop.move_away()
    # Cancel leaves the program as it was: its window, with the diagram, and the process.
    until("the main window with its diagram after Cancel", lambda: steps.diagrams(desktop))
    if not program.running():
        raise JourneyFailure("Cancel on the exit's question ended the program")

    desktop.close(steps.main_window(desktop))
    question, _ = steps.box_saying(desktop, QUESTION)
    desktop.key("Return")  # No, the default
    answered = time.monotonic()
    program.wait_ended(5)
    print(f"the process ended {time.monotonic() - answered:.2f} s after the answer")

    projects = steps.project_files(desktop.home)
    if projects:
        raise JourneyFailure(f"the answer No still wrote {projects}")
    kept = os.path.join(desktop.home, ".local", "share", "Meridel", "KordalRT", "config.daq")
    if not os.path.isfile(kept):
        raise JourneyFailure(f"the close kept no DAQ configuration ({kept})")


journey.run("close_unsaved", walk)
