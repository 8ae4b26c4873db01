"""The steps of a recording made online, and the file it leaves, on a `journey.Desktop`.

Beside steps.py, whose menu and dialog steps these use: Record from the Acquisition menu or
from the tool bar's Record tool, the status bar's count and progress gauge while the
recording runs, the "Save Recording" question at its end, and the recording file read back
by ifile.py, a reader of the I-File layout apart from the program's.
"""

import os
import re
import time

import numpy

import ifile
import steps
from journey import JourneyFailure, until

# The Record tool's middle, from the main window's corner at 96 dpi: the tool right of
# Start/Stop.
RECORD_TOOL = (681, 47)
CYLINDERS = ["CYLPR1", "CYLPR2", "CYLPR3", "CYLPR4"]
# The simulated 4-cylinder template samples the pressures over the whole cycle, every degree
# but from TDC to 40 degrees after it, every 0.2 degree.
SAMPLES_PER_CYCLE = 360 + 200 + 320


def status_text(desktop):
    x, y, w, h = desktop.geometry(steps.main_window(desktop))
    return " ".join(desktop.text((x, y + h - 34, w // 2, 28)))


def recorded_so_far(desktop):
    """The count of "Recording N of M cycles" in the status bar, or None."""
    found = re.search(r"Recording (\d+) of (\d+) cycles", status_text(desktop))
    return int(found.group(1)) if found else None


def press_record(desktop, tool_bar):
    """Acquisition > Record, or a click on the tool bar's Record tool: starts a recording or
    ends the one that runs."""
    if not tool_bar:
        steps.menu(desktop, "a", steps.ACQUISITION_MENU, "Record")
        return
    window = steps.main_window(desktop)
    desktop.activate(window)
    desktop.click(*steps.place(desktop, window, *RECORD_TOOL))
    desktop.move_away()


def record_ten_seconds(desktop, tool_bar=False):
    """Records for ten seconds by the clock, started and ended with Record (from the menu or
    the tool bar). The status bar's progress gauge must show and grow, and count the cycles;
    the Record tool must show its recording look. Returns the count the status bar showed
    last and how many more cycles may have come before the stop."""
    press_record(desktop, tool_bar)
    first = until("the recording's progress gauge in the status bar", lambda: steps.recording_progress(desktop))
    started = time.monotonic()
    until("ten seconds of recording", lambda: time.monotonic() - started >= 10, 15)
    grown = steps.recording_progress(desktop)
    counted = recorded_so_far(desktop)
    read_at = time.monotonic()
    desktop.shot("recording")
    if grown <= first:
        raise JourneyFailure(f"the recording's progress did not grow in 10 s ({first} -> {grown} pixels)")
    if counted is None:
        raise JourneyFailure(f"the status bar does not count the recorded cycles: {status_text(desktop)!r}")
    if not steps.record_tool_recording(desktop):
        raise JourneyFailure("the tool bar's Record tool does not show that it records")
    press_record(desktop, tool_bar)
    # The cycles that came between the reading and the stop, at the rate the count grew.
    later = counted / (read_at - started) * (time.monotonic() - read_at + 1.0)
    return counted, int(later) + 5


def save_recording(desktop, comment=""):
    """Answers the "Save Recording" question that ends a recording: the recording is over, so
    its progress gauge is gone from the status bar while the question is open; the comment
    typed into the Comment field, where the dialog opens, and Enter saves. Returns the file,
    once written."""
    dialog = desktop.wait_window("^Save Recording$")
    steps.ready(desktop, dialog)
    try:
        until("the recording's progress gauge to go", lambda: steps.recording_progress(desktop) == 0, 5)
    except JourneyFailure as failure:
        desktop.shot("gauge-under-save-recording")
        raise JourneyFailure(f"{failure}: the status bar keeps the ended recording's gauge under the Save "
                             "Recording question") from None
    desktop.shot("save-recording")
    steps.centred_on_main(desktop, dialog)
    if comment:
        desktop.type(comment)
    desktop.key("Return")
    desktop.wait_gone(dialog)
    recording = os.path.join(desktop.home, "KordalRT", "Recordings", "data.001")
    steps.wait_written(recording, f"the recording at {recording}")
    return recording


def check_cylinder(pressure, name):
    """A cylinder pressure of the simulated engine: in bar, the template's samples per cycle,
    no cycle a copy of the one before (written twice, or the same built-in trace) and an
    engine's peaks."""
    if pressure is None or pressure.units != "bar":
        raise JourneyFailure(f"the recording holds no {name} in bar")
    if pressure.samples_per_cycle != SAMPLES_PER_CYCLE:
        raise JourneyFailure(f"{name} holds {pressure.samples_per_cycle} samples a cycle, not {SAMPLES_PER_CYCLE}")
    per_cycle = pressure.cycles()
    repeated = numpy.flatnonzero(numpy.all(per_cycle[1:] == per_cycle[:-1], axis=1))
    if len(repeated):
        raise JourneyFailure(f"{name}: {len(repeated)} cycles are copies of the one before (first: cycle "
                             f"{repeated[0] + 2})")
    peaks = per_cycle.max(axis=1)
    if not (10 < peaks.min() and peaks.max() < 200 and pressure.values.min() > -5):
        raise JourneyFailure(f"{name}'s peaks run {peaks.min():.1f} to {peaks.max():.1f} bar, not an engine's")


def check_recording(recording, counted, later, comment=""):
    """Reads the ten seconds' recording back: its comment, the cycles the status bar counted
    (and those of the moment before the stop: none lost), and every cylinder pressure
    (check_cylinder). Returns the channels."""
    channels, cycles = ifile.read(recording)
    with open(recording, "rb") as f:
        written_comment = f.read(84)[4:84].split(b"\0", 1)[0].decode("latin-1")
    print(f"recording: {cycles} cycles (the status bar counted {counted}, {later} more allowed), channels "
          f"{sorted(channels)}, comment {written_comment!r}")
    if written_comment != comment:
        raise JourneyFailure(f"the recording's comment is {written_comment!r}, not {comment!r}")
    # About 25 cycles a second at 3000 rpm; the count shown a moment before the stop, and
    # the cycles of that moment, are all in the file.
    if not counted <= cycles <= counted + later or not 150 <= cycles <= 400:
        raise JourneyFailure(f"the recording holds {cycles} cycles; the status bar had counted {counted} "
                             f"(and up to {later} more came before the stop) of about ten seconds' worth")
    for name in CYLINDERS:
        check_cylinder(channels.get(name), name)
    return channels


def record_and_save(desktop, tool_bar):
    """Ten seconds' recording, answered by Save Recording and read back (check_recording); the
    Record tool then shows its plain look. Returns the file and its channels."""
    counted, later = record_ten_seconds(desktop, tool_bar)
    recording = save_recording(desktop)
    until("the Record tool's plain look after the stop", lambda: not steps.record_tool_recording(desktop), 5)
    channels = check_recording(recording, counted, later)
    desktop.shot("saved")
    return recording, channels
