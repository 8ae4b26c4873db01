#!/usr/bin/python3
"""Journey: files the program could not read are still there after it has run.

A user starts the program once on a new account (the template "Simulated: 4-Cylinder Engine")
and ends it, which leaves the default project and the DAQ configuration in their places. Both
files are then damaged, one byte each, as a disk or a copy may damage them. The next start
reports both, goes on with an empty project and the template, and the user closes it through
the window manager. Afterwards the damaged project is where it was, byte for byte, and the
damaged configuration is kept beside the new one as "config.daq.unreadable", byte for byte.

Usage: damaged_files.py <kordalrt executable> <output folder>

Its own X server (Xvfb), openbox and session bus, a fresh home; input through xdotool only;
every step waits with a time-out for what it needs. Screenshots go to the output folder.
"""
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from PIL import Image, ImageGrab

WAIT = 40.0
POLL = 0.1
MAIN = r"KordalRT [0-9]"


class JourneyFailure(Exception):
    pass


def until(what, check, timeout=WAIT):
    deadline = time.monotonic() + timeout
    while True:
        value = check()
        if value:
            return value
        if time.monotonic() > deadline:
            raise JourneyFailure(f"waited {timeout:.0f} s for {what}")
        time.sleep(POLL)


def read_line(fd, what):
    """The first line a starting server writes to the pipe; closes the pipe."""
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
    """X server, window manager, session bus and a new account's home, in one process group."""

    def __init__(self, output):
        self.output = output
        shutil.rmtree(output, ignore_errors=True)
        os.makedirs(output)
        self.root = tempfile.mkdtemp(prefix="journey-damaged-files-")
        self.home = os.path.join(self.root, "home")
        self.runtime = os.path.join(self.root, "run")
        for folder in (".config", ".local/share", ".cache", "Desktop", "Documents", "Downloads"):
            os.makedirs(os.path.join(self.home, folder))
        os.makedirs(self.runtime, mode=0o700)
        self.group = None
        self.display = None
        self.bus = None
        self.shots = []
        self.logs = []

    def spawn(self, words, log_name, env=None, **more):
        log = open(os.path.join(self.output, log_name + ".log"), "ab")
        self.logs.append(log)
        process = subprocess.Popen(words, stdout=log, stderr=log, stdin=subprocess.DEVNULL,
                                   process_group=self.group or 0, env=env, **more)
        if self.group is None:
            self.group = process.pid
        return process

    def user_environment(self):
        user = os.environ.get("USER") or os.environ.get("LOGNAME") or "user"
        env = {"HOME": self.home, "USER": user, "LOGNAME": user, "SHELL": "/bin/bash",
               "PATH": "/usr/local/bin:/usr/bin:/bin", "LANG": "C.UTF-8", "DISPLAY": self.display,
               "XDG_RUNTIME_DIR": self.runtime}
        if self.bus:
            env["DBUS_SESSION_BUS_ADDRESS"] = self.bus
        return env

    def start(self):
        read_end, write_end = os.pipe()
        self.spawn(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1920x1080x24", "-dpi", "96",
                    "-nolisten", "tcp"], "xvfb", pass_fds=(write_end,))
        os.close(write_end)
        self.display = ":" + read_line(read_end, "the X server")
        bus_read, bus_write = os.pipe()
        self.spawn(["dbus-daemon", "--session", "--nofork", "--nopidfile", f"--print-address={bus_write}"], "dbus",
                   pass_fds=(bus_write,), env=self.user_environment())
        os.close(bus_write)
        self.bus = read_line(bus_read, "the session bus")
        self.spawn(["openbox", "--sm-disable"], "openbox", env=self.user_environment())
        until("the window manager", lambda: "_NET_SUPPORTING_WM_CHECK(WINDOW)" in self.x(
            ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], check=False))
        print(f"display {self.display}, home {self.home}", flush=True)

    def stop(self):
        if self.group is not None:
            try:
                os.killpg(self.group, signal.SIGTERM)
                deadline = time.monotonic() + 5
                while time.monotonic() < deadline:
                    os.killpg(self.group, 0)
                    time.sleep(POLL)
                os.killpg(self.group, signal.SIGKILL)
            except ProcessLookupError:
                pass
        for log in self.logs:
            log.close()
        shutil.rmtree(self.root, ignore_errors=True)

    def x(self, words, check=True):
        result = subprocess.run(words, env={"DISPLAY": self.display, "PATH": "/usr/bin:/bin"}, capture_output=True,
                                text=True, timeout=WAIT)
        if check and result.returncode != 0:
            raise JourneyFailure(f"{' '.join(words)} failed: {result.stderr.strip()}")
        return result.stdout

    def xdotool(self, *words, check=True):
        return self.x(["xdotool", *[str(w) for w in words]], check=check)

    def windows(self, pattern):
        found = self.xdotool("search", "--onlyvisible", "--name", pattern, check=False)
        return [int(w) for w in found.split()]

    def title(self, window):
        return self.xdotool("getwindowname", window, check=False).rstrip("\n")

    def titles(self):
        return [self.title(w) for w in self.windows(".")]

    def wait_window(self, pattern, timeout=WAIT):
        return until(f"a window titled /{pattern}/ (windows: {self.titles()})", lambda: self.windows(pattern),
                     timeout)[0]

    def wait_gone(self, window, timeout=WAIT):
        until(f"window {self.title(window)!r} to close", lambda: window not in self.windows("."), timeout)

    def activate(self, window):
        def active():
            self.xdotool("windowactivate", window, check=False)
            return self.xdotool("getactivewindow", check=False).strip() == str(window)
        until(f"the focus on {self.title(window)!r}", active)

    def key(self, *keys):
        self.xdotool("key", "--clearmodifiers", "--delay", "60", *keys)

    def close(self, window):
        """Alt+F4, which openbox turns into the window's close request."""
        self.activate(window)
        self.key("alt+F4")

    def shot(self, label):
        path = os.path.join(self.output, f"{len(self.shots) + 1:02d}-{label}.png")
        ImageGrab.grab(xdisplay=self.display).convert("RGB").save(path)
        self.shots.append(path)
        return path


class Program:
    def __init__(self, desktop, executable, log_name):
        self.process = desktop.spawn([executable], log_name, env=desktop.user_environment(), cwd=desktop.home)

    def wait_ended(self, timeout):
        try:
            self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise JourneyFailure(f"the program still runs {timeout:.0f} s after its close")


def main_window_alone(desktop):
    """The main window when no other window of the program is open; None otherwise."""
    main = desktop.windows(MAIN)
    others = [w for w in desktop.windows(".") if w not in main]
    return main[0] if main and not others else None


def answer_box(desktop):
    """OK on the message box in front (Return); its screenshot's path."""
    box = desktop.wait_window(r"^KordalRT$")
    desktop.activate(box)
    shot = desktop.shot("box")
    desktop.key("Return")
    desktop.wait_gone(box)
    return shot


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


def setting(desktop, key):
    """A value of the program's settings file, as a user finds it in ~/.config."""
    path = os.path.join(desktop.home, ".config/Meridel/KordalRT/KordalRT.conf")
    with open(path, encoding="utf-8") as settings:
        for line in settings:
            name, equals, value = line.rstrip("\n").partition("=")
            if equals and name == key:
                return value.replace("\\\\", "\\")
    raise JourneyFailure(f"no {key} in {path}")


def choose_template(desktop):
    """The hardware-template question, answered with "Simulated: 4-Cylinder Engine" (row 5)."""
    dialog = desktop.wait_window(r"^DAQ Configuration$")
    desktop.activate(dialog)
    desktop.shot("templates")
    desktop.key("Home", *["Down"] * 5, "Return")
    desktop.wait_gone(dialog)


def walk(desktop, executable):
    # The first start makes both files.
    program = Program(desktop, executable, "kordalrt-first")
    choose_template(desktop)
    desktop.close(until(f"the main window alone ({desktop.titles()})", lambda: main_window_alone(desktop)))
    program.wait_ended(60)
    daq_file, project = setting(desktop, "Config"), setting(desktop, "Project")
    for path in (daq_file, project):
        if not os.path.isfile(path):
            raise JourneyFailure(f"the first start's exit left no {path}")
    print(f"the DAQ configuration {daq_file}, the default project {project}", flush=True)

    damaged_daq = damage(daq_file)
    damaged_project = damage(project)

    # The next start refuses both, each with its box (the configuration's followed by the
    # template question again), and shows the main window.
    program = Program(desktop, executable, "kordalrt-second")
    boxes = []
    deadline = time.monotonic() + WAIT * 2
    while len(boxes) < 2 or not main_window_alone(desktop):
        if desktop.windows(r"^KordalRT$"):
            boxes.append(answer_box(desktop))
        elif desktop.windows(r"^DAQ Configuration$"):
            choose_template(desktop)
        elif time.monotonic() > deadline:
            raise JourneyFailure(f"after {len(boxes)} boxes the start did not end in its main window: "
                                 f"{desktop.titles()}")
        else:
            time.sleep(POLL)
    main = main_window_alone(desktop)
    desktop.shot("started-with-damaged-files")
    print(f"main window: {desktop.title(main)!r} after the boxes {boxes}", flush=True)
    desktop.close(main)
    program.wait_ended(60)

    if read(project) != damaged_project:
        raise JourneyFailure("the damaged default project was written over")
    kept = daq_file + ".unreadable"
    if not os.path.isfile(kept):
        raise JourneyFailure(f"no {kept}: the damaged DAQ configuration is gone "
                             f"({'written over' if os.path.isfile(daq_file) else 'deleted'})")
    if read(kept) != damaged_daq:
        raise JourneyFailure(f"{kept} is not the damaged DAQ configuration")
    print(f"both damaged files are there as they were: {project}, {kept}", flush=True)


def main():
    if len(sys.argv) != 3:
        print(f"usage: {sys.argv[0]} <kordalrt executable> <output folder>", file=sys.stderr)
        sys.exit(2)
    executable = os.path.abspath(sys.argv[1])
    desktop = Desktop(os.path.join(os.path.abspath(sys.argv[2]), "damaged_files"))
    failed = False
    try:
        desktop.start()
        walk(desktop, executable)
    except Exception as error:
        failed = True
        print(f"damaged_files: FAILED: {error}", flush=True)
        if desktop.display:
            try:
                desktop.shot("at-failure")
                print(f"open windows: {desktop.titles()}")
            except Exception as shot_error:
                print(f"no screenshot at the failure: {shot_error}")
    finally:
        desktop.stop()
    print(f"damaged_files: {'failed' if failed else 'passed'}; screenshots in {desktop.output}", flush=True)
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
