"""Journey b: a recording made online is saved, read back and drawn offline.

Fresh home, the simulated 4-cylinder template, Online; Acquisition > Record, 10 s by the
clock, Record again; the Save Recording dialog saves it with a comment as an AVL I-File;
Offline; Data > Add Files... opens it; a diagram of its CYLPR1 draws. The file is read back
by a reader of the I-File layout of our own (ifile.py), apart from the program's.
"""
import os
import time

import ifile
import journey
import steps
from journey import JourneyFailure, until

COMMENT = "journey b"


def walk(desktop, executable):
    program = journey.Program(desktop, executable)
    steps.first_start(desktop, program)
    steps.go_online(desktop)

    steps.menu(desktop, "a", steps.ACQUISITION_MENU, "Record")
    first = until("the recording's progress in the status bar", lambda: steps.recording_progress(desktop))
    started = time.monotonic()
    # The user records for ten seconds by the clock; the progress shows that it goes on.
    until("ten seconds of recording", lambda: time.monotonic() - started >= 10, 15)
    grown = steps.recording_progress(desktop)
    desktop.shot("recording")
    if grown <= first:
        raise JourneyFailure(f"the recording's progress did not grow in 10 s ({first} -> {grown} pixels)")
    steps.menu(desktop, "a", steps.ACQUISITION_MENU, "Record")

    dialog = desktop.wait_window("^Save Recording$")
    desktop.activate(dialog)
    desktop.shot("save-recording")
    desktop.type(COMMENT)  # the dialog opens in its Comment field
    desktop.key("Return")
    desktop.wait_gone(dialog)
    recording = os.path.join(desktop.home, "KordalRT", "Recordings", "data.001")

    def written():
        try:
            size = os.path.getsize(recording)
        except OSError:
            return False
        time.sleep(0.2)
        return size > 0 and os.path.getsize(recording) == size
    until(f"the recording at {recording}", written)

    channels, cycles = ifile.read(recording)
    with open(recording, "rb") as f:
        comment = f.read(84)[4:84].split(b"\0", 1)[0].decode("latin-1")
    print(f"recording: {cycles} cycles, channels {sorted(channels)}, comment {comment!r}")
    if comment != COMMENT:
        raise JourneyFailure(f"the recording's comment is {comment!r}, not {COMMENT!r}")
    # 4000 rpm is 33 cycles a second: ten seconds, give or take the time to start and stop.
    if not 150 <= cycles <= 1000:
        raise JourneyFailure(f"the recording holds {cycles} cycles, not about ten seconds' worth")
    pressure = channels.get("CYLPR1")
    if pressure is None or pressure.units != "bar":
        raise JourneyFailure("the recording holds no CYLPR1 in bar")
    peaks = pressure.cycles().max(axis=1)
    if not (10 < peaks.min() and peaks.max() < 200 and pressure.values.min() > -5):
        raise JourneyFailure(f"CYLPR1's peaks run {peaks.min():.1f} to {peaks.max():.1f} bar, not an engine's")

    steps.go_offline(desktop)
    steps.menu(desktop, "t", steps.data_menu(0), "Add Files...")
    steps.choose_file(desktop, "^Open$", recording)
    # The file's channels follow the acquisition's and the vision system's in the tree.
    steps.new_diagram(desktop, ["Down", "Left", "Down", "Left", "Down", "Down", "Down"])
    desktop.move_away()
    try:
        steps.wait_traces(desktop, 1)
    finally:
        desktop.shot("recording-diagram")

    desktop.close(steps.main_window(desktop))
    program.wait_ended(30)


journey.run("record_and_reopen", walk)
