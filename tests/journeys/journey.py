"""What every journey does around its own steps: a desktop of its own and a user to sit at it.

A journey is a script that starts the built program as a user starts it and drives it only
through real input. This module gives it:

- `Desktop`: an X server of its own (Xvfb at 1920x1080, 96 dpi, on a display number the
  server picks), the openbox window manager and a D-Bus session bus, as a user's desktop
  has them, and a fresh home folder with the folders a new account has. Everything it
  starts shares one process group, which is killed at the end whatever happened.
- `Program`: the program started from that desktop with the user's environment and nothing
  more, and its process.
- waits for what a step needs (a window with a title, a window gone, pixels that change),
  each bounded by a time-out of tens of seconds and polled, never a fixed sleep;
- input through the X test extension (xdotool): keys, text, clicks, the window manager's
  close;
- screenshots and the pixel checks the journeys make on them.

A step that does not see what it waits for raises `JourneyFailure`; `run()` then saves the
screenshots taken so far and one of the screen as it is into the journey's output folder,
prints where they are, and the journey fails (never skips).
"""

import io
import os
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import traceback

import numpy
from PIL import Image, ImageGrab

# Long enough for a loaded machine, short enough that a journey stuck on one step ends.
WAIT = 40.0
POLL = 0.1


class JourneyFailure(Exception):
    pass


def until(what, check, timeout=WAIT):
    """Polls check() until it returns something true and returns that; raises after timeout."""
    deadline = time.monotonic() + timeout
    while True:
        value = check()
        if value:
            return value
        if time.monotonic() > deadline:
            raise JourneyFailure(f"waited {timeout:.0f} s for {what}")
        time.sleep(POLL)


def _read_line(fd, what):
    """The first line a starting server writes to the pipe (its display or address); closes the pipe."""
    text = b""
    deadline = time.monotonic() + WAIT
    try:
        while not text.endswith(b"\n"):
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([fd], [], [], left)[0]:
                raise JourneyFailure(f"{what} did not start")
            chunk = os.read(fd, 256)
            if not chunk:
                raise JourneyFailure(f"{what} ended at its start")
            text += chunk
    finally:
        os.close(fd)
    return text.decode().strip()


class Desktop:
    """A user's desktop: X server, window manager, a new account's home and, unless
    `session_bus` is false (a bare X session, as many users run), a session bus. `lang` is
    the user's locale (LANG)."""

    def __init__(self, name, output_dir, session_bus=True, lang="C.UTF-8"):
        self.name = name
        self.session_bus = session_bus
        self.lang = lang
        self.output = os.path.join(output_dir, name)
        shutil.rmtree(self.output, ignore_errors=True)
        os.makedirs(self.output)
        self.root = tempfile.mkdtemp(prefix=f"journey-{name}-")
        self.home = os.path.join(self.root, "home")
        self.runtime = os.path.join(self.root, "run")
        for folder in (".config", ".local/share", ".cache", "Desktop", "Documents", "Downloads"):
            os.makedirs(os.path.join(self.home, folder))
        os.makedirs(self.runtime, mode=0o700)
        self.group = None
        self.display = None
        self.started = time.monotonic()
        self.shots = []
        self.programs = []
        self._shot_number = 0
        self._logs = []
        self._processes = []

    # -- processes -------------------------------------------------------------------

    def _log(self, name):
        log = open(os.path.join(self.output, name + ".log"), "ab")
        self._logs.append(log)
        return log

    def spawn(self, words, log_name, env=None, **more):
        """Starts a process in the desktop's process group, its output into the output folder."""
        log = self._log(log_name)
        if self.group is None:
            process = subprocess.Popen(words, stdout=log, stderr=log, stdin=subprocess.DEVNULL,
                                       process_group=0, env=env, **more)
            self.group = process.pid
        else:
            process = subprocess.Popen(words, stdout=log, stderr=log, stdin=subprocess.DEVNULL,
                                       process_group=self.group, env=env, **more)
        self._processes.append(process)
        return process

    def user_environment(self):
        """What a user's session gives a program it starts, and no more."""
        user = os.environ.get("USER") or os.environ.get("LOGNAME") or "user"
        env = {
            "HOME": self.home,
            "USER": user,
            "LOGNAME": user,
            "SHELL": "/bin/bash",
            "PATH": "/usr/local/bin:/usr/bin:/bin",
            "LANG": self.lang,
            "DISPLAY": self.display,
            "XDG_RUNTIME_DIR": self.runtime,
        }
        if getattr(self, "bus", None):
            env["DBUS_SESSION_BUS_ADDRESS"] = self.bus
        return env

    def start(self):
        read_end, write_end = os.pipe()
        self.spawn(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1920x1080x24", "-dpi", "96",
                    "-nolisten", "tcp"], "xvfb", pass_fds=(write_end,))
        os.close(write_end)
        self.display = ":" + _read_line(read_end, "the X server")
        print(f"{self.name}: display {self.display}, home {self.home}, LANG={self.lang}, "
              f"{'a' if self.session_bus else 'no'} session bus", flush=True)

        self.bus = None
        if self.session_bus:
            bus_read, bus_write = os.pipe()
            self.spawn(["dbus-daemon", "--session", "--nofork", "--nopidfile", f"--print-address={bus_write}"],
                       "dbus", pass_fds=(bus_write,), env=self.user_environment())
            os.close(bus_write)
            self.bus = _read_line(bus_read, "the session bus")

        until(f"the X server on {self.display} to answer",
              lambda: subprocess.run(["xprop", "-root", "-display", self.display], capture_output=True,
                                     timeout=WAIT).returncode == 0)
        window_manager = [None]

        def managed():
            # A window manager that could not take the display is started again.
            if window_manager[0] is None or window_manager[0].poll() is not None:
                window_manager[0] = self.spawn(["openbox", "--sm-disable"], "openbox", env=self.user_environment())
            return "_NET_SUPPORTING_WM_CHECK(WINDOW)" in self._x(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"],
                                                                  check=False)
        until("the window manager", managed)
        return self

    def stop(self):
        if self.group is not None:
            try:
                os.killpg(self.group, signal.SIGTERM)
            except ProcessLookupError:
                pass
            # Our own children are reaped here; what they started goes to init's care.
            deadline = time.monotonic() + 5
            while time.monotonic() < deadline and any(p.poll() is None for p in self._processes):
                time.sleep(POLL)
            try:
                os.killpg(self.group, signal.SIGKILL)
            except ProcessLookupError:
                pass
            for process in self._processes:
                process.wait()
        for log in self._logs:
            log.close()
        shutil.rmtree(self.root, ignore_errors=True)

    # -- X -----------------------------------------------------------------------------

    def _x(self, words, check=True):
        result = subprocess.run(words, env={"DISPLAY": self.display, "PATH": "/usr/bin:/bin"},
                                capture_output=True, text=True, timeout=WAIT)
        if check and result.returncode != 0:
            raise JourneyFailure(f"{' '.join(words)} failed: {result.stderr.strip()}")
        return result.stdout

    def xdotool(self, *words, check=True):
        return self._x(["xdotool", *[str(w) for w in words]], check=check)

    def windows(self, pattern):
        """The visible windows whose title matches the regular expression."""
        found = self.xdotool("search", "--onlyvisible", "--name", pattern, check=False)
        # xdotool matches without regard to case: the program's menus and tool tips, unmanaged
        # windows named "kordalrt", would pass for its "KordalRT" boxes.
        return [int(w) for w in found.split() if re.search(pattern, self.title(int(w)))]

    def title(self, window):
        return self.xdotool("getwindowname", window, check=False).rstrip("\n")

    def titles(self):
        return [self.title(w) for w in self.windows(".")]

    def wait_window(self, pattern, timeout=WAIT):
        """The first visible window whose title matches, once it is mapped."""
        return until(f"a window titled /{pattern}/ (windows: {self.titles()})",
                     lambda: self.windows(pattern), timeout)[0]

    def wait_gone(self, window, timeout=WAIT):
        until(f"window {self.title(window)!r} to close",
              lambda: window not in self.windows("."), timeout)

    def geometry(self, window):
        """(x, y, width, height) of the window's client area on the screen."""
        # xwininfo's absolute corner: xdotool's counts the window manager's frame twice.
        text = self._x(["xwininfo", "-id", str(window)])
        values = {}
        for line in text.splitlines():
            key, _, value = line.strip().partition(":")
            values[key] = value.strip()
        return (int(values["Absolute upper-left X"]), int(values["Absolute upper-left Y"]), int(values["Width"]),
                int(values["Height"]))

    def active_window(self):
        found = self.xdotool("getactivewindow", check=False).strip()
        return int(found) if found.isdigit() else None

    def activate(self, window, timeout=WAIT):
        """Gives the window the keyboard focus through the window manager, as a click on its
        frame does: asked once, then waited for."""
        if self.active_window() == window:
            return
        self.xdotool("windowactivate", window, check=False)
        until(f"the focus on {self.title(window)!r}", lambda: self.active_window() == window, timeout)

    def key(self, *keys):
        self.xdotool("key", "--clearmodifiers", "--delay", "60", *keys)

    def type(self, text):
        self.xdotool("type", "--clearmodifiers", "--delay", "30", text)

    def click(self, x, y, button=1, count=1):
        self.move_pointer(x, y)
        self.xdotool("click", "--repeat", count, "--delay", "80", button)

    def pointer(self):
        values = dict(word.split(":", 1) for word in self.xdotool("getmouselocation").split())
        return int(values["x"]), int(values["y"])

    def move_pointer(self, x, y):
        # xdotool's --sync waits for the pointer to move: to where it already is, it waits long.
        if self.pointer() != (int(x), int(y)):
            self.xdotool("mousemove", "--sync", int(x), int(y))

    def move_away(self):
        """Leaves the pointer at the screen's corner, where it hides no window and shows no tip."""
        self.move_pointer(1919, 1079)

    def close(self, window):
        """Closes the window as a user does: Alt+F4, which openbox turns into a close request."""
        self.activate(window)
        self.key("alt+F4")

    def text(self, box, picture=None, **reading):
        """The text a user reads in the box (x, y, w, h) of the screen, line by line
        (`read_text`'s options)."""
        return read_text(self.screen() if picture is None else picture, box, **reading)

    def window_text(self, window, picture=None):
        """The text a user reads in the window."""
        return self.text(self.geometry(window), picture)

    def screen(self):
        """The screen as an RGB array (height, width, 3)."""
        return numpy.asarray(ImageGrab.grab(xdisplay=self.display).convert("RGB"))

    def shot(self, label):
        """The screen, kept under a numbered name for the failure report."""
        picture = self.screen()
        self._shot_number += 1
        path = os.path.join(self.output, f"{self._shot_number:02d}-{label}.png")
        print(f"{self.name}: {time.monotonic() - self.started:5.1f} s {label}", flush=True)
        Image.fromarray(picture).save(path)
        self.shots.append(path)
        return picture


class Program:
    """The built program started as the desktop's user starts it."""

    def __init__(self, desktop, executable, log_name="kordalrt"):
        self.desktop = desktop
        self.process = desktop.spawn([executable], log_name, env=desktop.user_environment(), cwd=desktop.home)
        self.log_name = log_name
        desktop.programs.append(self)

    def running(self):
        return self.process.poll() is None

    def wait_main_window(self, timeout=WAIT):
        # The main window's title is the project's name and the version, or the version alone.
        return self.desktop.wait_window(r"KordalRT [0-9]", timeout)

    def wait_ended(self, timeout):
        """Waits for the process to end after a close; anything but exit status 0 fails."""
        try:
            code = self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise JourneyFailure(f"the program still runs {timeout:.0f} s after its close")
        if code < 0:
            raise JourneyFailure(f"the program was ended by signal {signal.Signals(-code).name} at its close")
        if code != 0:
            raise JourneyFailure(f"the program ended with exit status {code}")


# -- pixels ------------------------------------------------------------------------------

def crop(picture, box):
    x, y, w, h = box
    return picture[y:y + h, x:x + w]


def coloured(picture, box, saturation=80):
    """How many pixels in the box are clearly coloured (not grey, black or white)."""
    part = crop(picture, box).astype(int)
    spread = part.max(axis=2) - part.min(axis=2)
    return int((spread >= saturation).sum())


def changed(before, after, box, threshold=40):
    """How many pixels in the box differ between two screenshots."""
    a = crop(before, box).astype(int)
    b = crop(after, box).astype(int)
    return int((numpy.abs(a - b).max(axis=2) >= threshold).sum())


def bounding_box(picture, box, saturation=80):
    """(x0, y0, x1, y1) on the screen of the coloured pixels in the box, or None."""
    part = crop(picture, box).astype(int)
    mask = (part.max(axis=2) - part.min(axis=2)) >= saturation
    ys, xs = numpy.nonzero(mask)
    if len(xs) == 0:
        return None
    return box[0] + xs.min(), box[1] + ys.min(), box[0] + xs.max(), box[1] + ys.max()


# -- text -------------------------------------------------------------------------------

def read_text(picture, box, scale=3, sparse=False, characters=None, upwards=False):
    """The text in the box of a screenshot, as tesseract reads it: lines, top to bottom.

    The interface's fonts are small at 96 dpi; three times larger, tesseract reads them
    reliably. Words of one line are separated by single blanks. `sparse` reads scattered
    words (axis labels), each on a line of its own; `characters` limits what it may read;
    `upwards` reads text that runs from the bottom up (a y axis' title).
    """
    part = Image.fromarray(numpy.ascontiguousarray(crop(picture, box))).convert("L")
    if upwards:
        part = part.rotate(-90, expand=True)
    part = part.resize((part.width * scale, part.height * scale), Image.LANCZOS)
    buffer = io.BytesIO()
    part.save(buffer, "PNG")
    words = ["tesseract", "stdin", "stdout", "--psm", "11" if sparse else "6"]
    if characters:
        words += ["-c", f"tessedit_char_whitelist={characters}"]
    result = subprocess.run(words, input=buffer.getvalue(), capture_output=True, timeout=WAIT,
                            env={"PATH": "/usr/bin:/bin", "OMP_THREAD_LIMIT": "1"})
    if result.returncode != 0:
        raise JourneyFailure(f"tesseract could not read the screen: {result.stderr.decode().strip()}")
    lines = (" ".join(line.split()) for line in result.stdout.decode().splitlines())
    return [line for line in lines if line]


NUMBER = re.compile(r"-?\d+(?:[.,]\d+)?")


def numbers(text):
    """The numbers in a text, with a decimal point or a decimal comma."""
    return [float(n.replace(",", ".")) for n in NUMBER.findall(text)]


# -- running -----------------------------------------------------------------------------

def run(name, journey, **desktop_options):
    """Runs journey(desktop, executable) on a desktop of its own (`Desktop`'s options); the exit
    status says how it went."""
    if len(sys.argv) != 3:
        print(f"usage: {sys.argv[0]} <kordalrt executable> <output folder>", file=sys.stderr)
        sys.exit(2)
    executable, output_dir = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    desktop = Desktop(name, output_dir, **desktop_options)
    started = time.monotonic()
    failed = False
    try:
        desktop.start()
        journey(desktop, executable)
    except Exception as error:  # any fault of a step is the journey's failure
        failed = True
        print(f"{name}: FAILED: {error}", flush=True)
        if not isinstance(error, JourneyFailure):
            traceback.print_exc()
        if desktop.display:
            try:
                desktop.shot("at-failure")
                print(f"{name}: open windows: {desktop.titles()}")
            except Exception as shot_error:
                print(f"{name}: no screenshot at the failure: {shot_error}")
        for program in desktop.programs:
            code = program.process.poll()
            state = "still runs" if code is None else f"ended with status {code}"
            print(f"{name}: the program ({program.log_name}.log) {state}")
        print(f"{name}: screenshots and logs in {desktop.output}:")
        for path in desktop.shots:
            print(f"  {path}")
    finally:
        desktop.stop()
    print(f"{name}: {'failed' if failed else 'passed'} after {time.monotonic() - started:.1f} s", flush=True)
    sys.exit(1 if failed else 0)
