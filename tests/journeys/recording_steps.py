"""The steps of a recording made from the tool bar, and the file it leaves, on a `journey.Desktop`.

Beside steps.py, whose menu and dialog steps these use: the tool bar's Record tool, the
status bar's progress gauge while the recording runs, the "Save Recording" question at its
end, and the recording file found in its folder and read back by ifile.py, a reader of the
I-File layout apart from the program's.
"""

import os
import time

import numpy

import ifile
import steps
from journey import JourneyFailure, until

# The Record tool's middle, from the main window's client corner at 96 dpi: the tool after
# Start/Stop.
RECORD_TOOL = (681, 47)


def press_record_tool(desktop):
    """Clicks the tool bar's Record tool, which starts a recording or ends the one that runs."""
    window = steps.main_window(desktop)
    desktop.activate(window)
    desktop.click(*steps.place(desktop, window, *RECORD_TOOL))
    desktop.move_away()


def record_with_tool_bar(desktop, seconds):
    """Records for `seconds` by the clock, started and ended with the tool bar's Record tool.

    The status bar's progress gauge must show once the recording runs and have grown by its
    end.
    """
    press_record_tool(desktop)
    first = until("the recording's progress gauge in the status bar", lambda: steps.recording_progress(desktop))
    started = time.monotonic()
    until(f"{seconds} seconds of recording", lambda: time.monotonic() - started >= seconds, seconds + 5)
    grown = steps.recording_progress(desktop)
    desktop.shot("recording")
    if grown <= first:
        raise JourneyFailure(f"the recording's progress did not grow in {seconds} s ({first} -> {grown} pixels)")
    press_record_tool(desktop)


def accept_save_recording(desktop):
    """Waits for the "Save Recording" question that ends a recording and accepts it with Enter."""
    dialog = desktop.wait_window("^Save Recording$")
    desktop.activate(dialog)
    desktop.shot("save-recording")
    desktop.key("Return")
    desktop.wait_gone(dialog)


def files_in(folder):
    try:
        return set(os.listdir(folder))
    except FileNotFoundError:
        return set()


def new_files(folder, before):
    """The files that appeared in the folder since `before` (a set of names), with their sizes."""
    found = {}
    for name in files_in(folder) - before:
        try:
            found[name] = os.path.getsize(os.path.join(folder, name))
        except FileNotFoundError:  # a file the writer renamed meanwhile
            pass
    return found


def new_file(folder, before):
    """The one file that appeared in the folder since `before` (a set of names), once it has
    kept its name and its size for half a second."""
    def written():
        first = new_files(folder, before)
        if len(first) != 1 or 0 in first.values():
            return None
        time.sleep(0.5)
        return os.path.join(folder, *first) if new_files(folder, before) == first else None
    return until(f"one new file in {folder} (it holds {sorted(files_in(folder))})", written)


def check_recorded_cycles(path):
    """Reads the recording back: cycles in it, and CYLPR1 differing from each cycle to the next.

    The simulated engine's combustion varies from cycle to cycle: two adjacent cycles alike
    are one cycle recorded twice, or the built-in trace that is the same in every cycle.
    Returns the channels and the number of cycles.
    """
    channels, cycles = ifile.read(path)
    print(f"recording {path}: {cycles} cycles, channels {sorted(channels)}")
    if cycles <= 0:
        raise JourneyFailure(f"the recording {path} holds no cycle")
    pressure = channels.get("CYLPR1")
    if pressure is None:
        raise JourneyFailure(f"the recording {path} holds no CYLPR1 (channels {sorted(channels)})")
    rows = pressure.cycles()
    if len(rows) != cycles or cycles < 2:
        raise JourneyFailure(f"CYLPR1 holds {len(rows)} cycles of the file's {cycles}")
    alike = [n + 1 for n in range(cycles - 1) if numpy.array_equal(rows[n], rows[n + 1])]
    if alike:
        raise JourneyFailure(f"CYLPR1's cycle {alike[0]} equals the next one ({len(alike)} such pairs)")
    return channels, cycles


def record_and_save(desktop, seconds=10):
    """A recording of `seconds` from the tool bar, saved through the "Save Recording" question.

    The new file in ~/KordalRT/Recordings is read back (check_recorded_cycles) and must hold
    about `seconds` of the simulated engine's 25 to 33 cycles a second, give or take the time
    to start and stop. Returns its path.
    """
    recordings = os.path.join(desktop.home, "KordalRT", "Recordings")
    before = files_in(recordings)
    record_with_tool_bar(desktop, seconds)
    accept_save_recording(desktop)
    recording = new_file(recordings, before)
    _, cycles = check_recorded_cycles(recording)
    if not 10 * seconds <= cycles <= 100 * seconds:
        raise JourneyFailure(f"the recording holds {cycles} cycles, not about {seconds} seconds' worth")
    desktop.shot("saved")
    return recording
