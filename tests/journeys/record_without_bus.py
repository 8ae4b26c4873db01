"""Journey: a recording made on a desktop without a session bus is asked about and saved.

A bare X session (Xvfb, openbox, no D-Bus session bus: the program finds no
DBUS_SESSION_BUS_ADDRESS in its environment), a fresh home. The program starts, the simulated
4-cylinder template is chosen; Online; Record on the tool bar, the progress gauge shows and
grows while the status bar counts, ten seconds by the clock, Record again: "Save Recording"
asks, Enter saves, and ~/KordalRT/Recordings/data.001 is read back by ifile.py with the
cycles the status bar counted, none twice (recording_steps.check_recording).
"""

import journey
import recording_steps
import steps
from journey import JourneyFailure


def environment_of(process):
    with open(f"/proc/{process.pid}/environ", "rb") as f:
        return dict(entry.split(b"=", 1) for entry in f.read().split(b"\0") if b"=" in entry)


def walk(desktop, executable):
    program = journey.Program(desktop, executable)
    if b"DBUS_SESSION_BUS_ADDRESS" in environment_of(program.process):
        raise JourneyFailure("the program was given a session bus")
    steps.first_start(desktop, program)
    steps.go_online(desktop)

    recording_steps.record_and_save(desktop, tool_bar=True)


journey.run("record_without_bus", walk, session_bus=False)
