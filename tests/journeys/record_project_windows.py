"""Journey: a recording made with a project's seven windows open is asked about and saved.

The user's own project is ~/KordalRT/Projects/Default.kpj in a fresh home (data/seven_windows.kpj:
a data list of APMAX1, NMEP1 and PMAX1, a waterfall of CYLPR1 and CYLPR2, APMAX1 and SPEED
over cycle, PMAX1 over cycle coloured by APMAX1, crank-angle diagrams of SPARK4 and INTAKEP;
made on the simulated 4-cylinder engine, its data file acq1.001 left behind on the machine
where it was made). The program starts, the simulated 4-cylinder template is chosen and the
project opens with its windows; the box that names the missing acq1.001 is answered No.
Online, the windows draw new cycles; Record on the tool bar, the progress gauge shows and
grows while the status bar counts, ten seconds by the clock, Record again: "Save Recording"
asks, Enter saves, and ~/KordalRT/Recordings/data.001 is read back by ifile.py with the
cycles the status bar counted, none twice (recording_steps.check_recording).
"""
import os
import shutil

import journey
import recording_steps
import steps
from journey import changed, until

PROJECT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "data", "seven_windows.kpj")


def decline_missing_data_file(desktop):
    """The project's data file is not on this machine: No to looking for it elsewhere."""
    box, _ = steps.box_saying(desktop, "'acq1.001' could not be loaded")
    desktop.shot("missing-data-file")
    steps.press(desktop, box, -160, -28, "No")  # left of the default Yes


def project_windows_shown(desktop):
    """The project's windows overlap: of those in front, the data list's rows and two captions."""
    text = " ".join(desktop.text(steps.mdi_region(desktop)))
    return all(word in text for word in ("APMAX1", "NMEP1", "PMAX1", "Diagram 4", "Diagram 7"))


def walk(desktop, executable):
    projects = os.path.join(desktop.home, "KordalRT", "Projects")
    os.makedirs(projects)
    shutil.copyfile(PROJECT, os.path.join(projects, "Default.kpj"))

    program = journey.Program(desktop, executable)
    steps.first_start(desktop, program)
    decline_missing_data_file(desktop)
    until("the main window titled after the project Default.kpj",
          lambda: steps.main_title(desktop).startswith("Default.kpj"))
    until("the project's windows: its data list's three channels and the captions of Diagram 4 and 7",
          lambda: project_windows_shown(desktop))
    steps.go_online(desktop)
    desktop.move_away()
    # Online the project's windows draw the cycles as they come (the windows overlap, so
    # their plot frames are not all in view).
    first = desktop.screen()
    until("the project's windows to draw new cycles",
          lambda: changed(first, desktop.screen(), steps.mdi_region(desktop)) > 2000, 20)
    desktop.shot("online")

    recording_steps.record_and_save(desktop, tool_bar=True)


journey.run("record_project_windows", walk)
