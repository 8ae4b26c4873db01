"""Journey e: closing with unsaved changes asks, takes the answer and ends at once.

Fresh home, the simulated 4-cylinder template; File > Close Project (its question answered
"Don't Save"); a new diagram changes the project, which has no file yet. The window
manager's close (Alt+F4) brings "Do you want to save the project?"; "No" is answered and the
process is gone within 5 s, having written no project file but the settings it keeps.
"""
import glob
import os
import time

import journey
import steps
from journey import JourneyFailure, until

QUESTION = "^KordalRT$"  # the caption of the program's questions


def walk(desktop, executable):
    program = journey.Program(desktop, executable)
    steps.first_start(desktop, program)

    steps.menu(desktop, "f", steps.FILE_MENU, "Close Project")
    until("Close Project to ask about the project or close it",
          lambda: desktop.windows(QUESTION) or not steps.main_title(desktop).startswith("Default.kpj"))
    if desktop.windows(QUESTION):
        question = desktop.windows(QUESTION)[0]
        desktop.activate(question)
        desktop.shot("close-project-question")
        desktop.key("shift+Tab", "Return")  # from Cancel, the default, to Don't Save
        desktop.wait_gone(question)
    until("the title to name no project", lambda: steps.main_title(desktop).startswith("KordalRT "))

    steps.new_diagram(desktop, steps.CYLPR1_OF_ACQUISITION)
    until("the new diagram", lambda: steps.diagrams(desktop))

    desktop.close(steps.main_window(desktop))
    question = desktop.wait_window(QUESTION)
    desktop.activate(question)
    desktop.shot("exit-question")
    desktop.key("Return")  # No, the default
    answered = time.monotonic()
    program.wait_ended(5)
    print(f"the process ended {time.monotonic() - answered:.2f} s after the answer")

    projects = glob.glob(os.path.join(desktop.home, "**", "*.kpj"), recursive=True)
    if projects:
        raise JourneyFailure(f"the answer No still wrote {projects}")
    kept = glob.glob(os.path.join(desktop.home, ".local", "share", "Meridel", "KordalRT", "config.daq"))
    if not kept:
        raise JourneyFailure("the close kept no DAQ configuration (config.daq)")


journey.run("close_unsaved", walk)
