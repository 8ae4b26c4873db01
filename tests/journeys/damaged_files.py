"""Journey: files the program could not read are still there after it has run.

Fresh home, the simulated 4-cylinder template; the window manager's close ends the program,
which leaves the default project and the DAQ configuration where its settings name them.
Both files are then damaged, one byte each, as a disk or a copy may damage them. The next
start reports each with its box (the configuration's followed by the template question
again) and comes up with an empty project; the window manager's close ends it. Each box, read
off the screen, names its file, says in words that it does not match its checksum (never that
it is truncated) and where the file was kept. Afterwards the damaged configuration is kept
beside the new one as "config.daq.unreadable" and the damaged project beside its place as
"Default.kpj.unreadable", byte for byte; a third start shows no box.

On that start, Data > Add Files... takes two imports a user meets. A whole TDMS file that a
copy followed with 100 stray bytes (make_tdms.py's indicating file) loads, its box read off
the screen naming the 100 bytes passed over and the 3 cycles of its whole segments, never
calling it cut short or no TDMS file. The whole Vobix archive of the fuzz seeds (main.open)
loads without a box: the Data menu lists both files when it is next opened.
"""
import os
import re
import shutil
import subprocess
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


def answer_box(desktop, caption=steps.BOX):
    """OK on the message box in front; returns its text as the screen shows it."""
    box = desktop.wait_window(caption)
    steps.ready(desktop, box)
    desktop.shot("refusal")
    text = " ".join(desktop.window_text(box))
    print(f"refusal: {text!r}", flush=True)
    desktop.key("Return")
    desktop.wait_gone(box)
    return text


# What each refusal's box must say, as a user reads it: the file, the reason in words, and
# where the file is now.
DAQ_BOX = ["DAQ configuration file checksum error", "config.daq", "do not match the checksum",
           "changed, damaged or cut short", "kept it as", "config.daq.unreadable"]
PROJECT_BOX = ["Project file checksum error", "Default.kpj", "do not match the checksum", "changed or damaged",
               "kept it as", "Default.kpj.unreadable", "starts with an empty project"]


def check_box(text, phrases, what):
    missing = [p for p in phrases if p not in text]
    if missing or "truncated" in text:
        raise JourneyFailure(f"the {what} box lacks {missing} or says truncated: {text!r}")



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
        if desktop.windows(steps.BOX):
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
    check_box(boxes[0], DAQ_BOX, "DAQ configuration's")
    check_box(boxes[1], PROJECT_BOX, "project's")
    until("a title without the damaged project's name", lambda: "Default" not in desktop.title(main))
    desktop.close(main)
    program.wait_ended(60)

    for path, damaged, what in ((daq_file, damaged_daq, "DAQ configuration"), (project, damaged_project, "project")):
        kept = path + ".unreadable"
        if not os.path.isfile(kept):
            raise JourneyFailure(f"no {kept}: the damaged {what} was not kept where its box said")
        if read(kept) != damaged:
            raise JourneyFailure(f"{kept} is not the damaged {what}")
    if os.path.isfile(project) and read(project) == damaged_project:
        raise JourneyFailure(f"the damaged project is still at {project}: the next start meets it again")
    print(f"both damaged files are kept as they were: {project}.unreadable, {daq_file}.unreadable", flush=True)

    # The damaged files do not come back: the third start shows no box. Its menus answer, so no
    # box of the start-up is still to come: Configure DAQ opens on the saved set-up.
    program = journey.Program(desktop, executable, "kordalrt-third")
    program.wait_main_window()
    steps.wait_toolbar(desktop, "offline")
    steps.menu(desktop, "a", steps.ACQUISITION_MENU, "Configure DAQ")
    daq = desktop.wait_window("^Configure DAQ$")
    desktop.shot("third-start")
    if desktop.windows(steps.BOX) or desktop.windows(r"^DAQ Configuration$"):
        raise JourneyFailure(f"the third start still asks or refuses: {desktop.titles()}")
    desktop.activate(daq)
    desktop.key("Escape")  # Cancel
    desktop.wait_gone(daq)
    add_imports(desktop)
    desktop.close(steps.main_window(desktop))
    program.wait_ended(60)


SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
STRAY = 100
TDMS_BOX = [f"ends in {STRAY} bytes after its last whole segment", "begin no TDMS segment", "passed over",
            "hold the 3 cycles of its whole segments"]


def import_files(desktop):
    """The TDMS file with stray bytes after it and the whole archive, in the user's Documents."""
    made = os.path.join(desktop.home, "made")
    os.makedirs(made, exist_ok=True)
    subprocess.run(["python3", os.path.join(SOURCE, "tests", "support", "make_tdms.py"), made], check=True,
                   stdout=subprocess.DEVNULL)
    documents = os.path.join(desktop.home, "Documents")
    tdms = os.path.join(documents, "stray.tdms")
    with open(os.path.join(made, "indicating.tdms"), "rb") as whole, open(tdms, "wb") as f:
        f.write(whole.read() + b"\x5a" * STRAY)
    archive = os.path.join(documents, "main.open")
    shutil.copyfile(os.path.join(SOURCE, "fuzz", "seeds", "open", "main.open"), archive)
    return tdms, archive


def file_box(path):
    return "^" + re.escape(path) + "$"


def add_imports(desktop):
    tdms, archive = import_files(desktop)
    steps.menu(desktop, "t", steps.data_menu(0), "Add Files...")
    steps.choose_file(desktop, "^Open$", tdms)
    text = answer_box(desktop, file_box(tdms))  # a loader's box carries the file's path
    missing = [p for p in TDMS_BOX if p not in text]
    if missing or "cut short" in text or "not a valid" in text:
        raise JourneyFailure(f"the TDMS box lacks {missing} or calls the file cut or invalid: {text!r}")
    # The TDMS file is listed; the whole archive then loads without a word.
    steps.menu(desktop, "t", steps.data_menu(1), "Add Files...")
    steps.choose_file(desktop, "^Open$", archive)

    def box_over_archive():
        boxes = desktop.windows(file_box(archive)) + desktop.windows(steps.BOX)
        if boxes:
            raise JourneyFailure(f"the whole archive was answered by a box: {desktop.window_text(boxes[0])!r}")
    try:
        steps.menu(desktop, "t", steps.data_menu(2), "Add Files...")
        dialog = desktop.wait_window("^Open$")
    except JourneyFailure:
        box_over_archive()  # a box in front keeps the menu from the keys
        raise
    desktop.shot("both-imports-listed")
    box_over_archive()
    desktop.activate(dialog)
    desktop.key("Escape")
    desktop.wait_gone(dialog)


journey.run("damaged_files", walk)
