"""Journey: files the program could not read are still there after it has run.

Fresh home, the simulated 4-cylinder template; the window manager's close ends the program,
which leaves the default project and the DAQ configuration where its settings name them.
Both files are then damaged, one byte each, as a disk or a copy may damage them. The next
start reports each with its box (the configuration's followed by the template question
again) and comes up with an empty project; the window manager's close ends it. Afterwards the
damaged project is where it was, byte for byte, and the damaged configuration is kept beside
the new one as "config.daq.unreadable", byte for byte.
"""
import os
import time

import journey
import steps
from journey import POLL, WAIT, JourneyFailure, until

SETTINGS = ".config/Meridel/KordalRT/KordalRT.conf"


def setting(desktop, key):
    """A path of the program's settings file, as the user finds it in ~/.config."""
    path = os.path.join(desktop.home, SETTINGS)
    with open(path, encoding="utf-8") as settings:
        for line in settings:
            name, equals, value = line.rstrip("\n").partition("=")
            if equals and name == key:
                return value
    raise JourneyFailure(f"no {key} in {path}")


def read(path):
    with open(path, "rb") as f:
        return f.read()


def damage(path):
    """One byte in the middle of the file changed: the file fails its own check."""
    data = bytearray(read(path))
    if len(data) < 16:
        raise JourneyFailure(f"{path} holds only {len(data)} bytes")
    data[len(data) // 2] ^= 0x5A
    with open(path, "wb") as f:
        f.write(data)
    return bytes(data)


def main_window_alone(desktop):
    main = desktop.windows(steps.MAIN)
    return main[0] if main and all(w in main for w in desktop.windows(".")) else None


def answer_template(desktop):
    dialog = desktop.wait_window(r"^DAQ Configuration$")
    desktop.activate(dialog)
    desktop.shot("templates")
    desktop.key("Home", *["Down"] * 5, "Return")  # "Simulated: 4-Cylinder Engine"
    desktop.wait_gone(dialog)


def answer_box(desktop):
    """OK on the message box in front; what it showed is kept as a screenshot."""
    box = desktop.wait_window(r"^KordalRT$")
    desktop.activate(box)
    shot = desktop.shot("refusal")
    desktop.key("Return")
    desktop.wait_gone(box)
    return shot


def walk(desktop, executable):
    program = journey.Program(desktop, executable, "kordalrt-first")
    steps.first_start(desktop, program)
    desktop.close(steps.main_window(desktop))
    program.wait_ended(60)
    daq_file, project = setting(desktop, "Config"), setting(desktop, "Project")
    for path in (daq_file, project):
        if not os.path.isfile(path):
            raise JourneyFailure(f"the first start's exit left no {path}")
    damaged_daq, damaged_project = damage(daq_file), damage(project)

    program = journey.Program(desktop, executable, "kordalrt-second")
    boxes = []
    deadline = time.monotonic() + 2 * WAIT
    while len(boxes) < 2 or not main_window_alone(desktop):
        if desktop.windows(r"^KordalRT$"):
            boxes.append(answer_box(desktop))
        elif desktop.windows(r"^DAQ Configuration$"):
            answer_template(desktop)
        elif time.monotonic() > deadline:
            raise JourneyFailure(f"after {len(boxes)} refusals the start did not end in its main window "
                                 f"(windows: {desktop.titles()})")
        else:
            time.sleep(POLL)
    main = main_window_alone(desktop)
    desktop.shot("started-with-damaged-files")
    until("a title without the damaged project's name", lambda: "Default" not in desktop.title(main))
    desktop.close(main)
    program.wait_ended(60)

    if read(project) != damaged_project:
        raise JourneyFailure(f"the damaged default project {project} was written over")
    kept = daq_file + ".unreadable"
    if not os.path.isfile(kept):
        state = "written over" if os.path.isfile(daq_file) else "deleted"
        raise JourneyFailure(f"no {kept}: the damaged DAQ configuration was {state}")
    if read(kept) != damaged_daq:
        raise JourneyFailure(f"{kept} is not the damaged DAQ configuration")
    print(f"both damaged files are there as they were: {project}, {kept}", flush=True)


journey.run("damaged_files", walk)
