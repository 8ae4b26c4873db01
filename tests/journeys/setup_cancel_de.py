"""Journey: the set-up dialogs' Cancel (setup_cancel.py) for a German user on a bare X session.

LANG=de_DE.UTF-8 (a decimal comma) and no session bus; the walk of setup_cancel.py: the data
list's number, read with its decimal comma, and the diagram's trace as they were after every
set-up dialog's Cancel or Escape. In CYLPR1's Slope "abc" is refused, and so is "1.5", a
decimal point where the locale writes a comma: the box names the field and the text and shows
it as "1,5"; 9e99, beyond the float a slope is stored in, is refused naming it too. Escape and
the window manager's close on Configure DAQ's Delete question keep the channel and the cycles.
"""
import journey
import setup_cancel

journey.run("setup_cancel_de", lambda desktop, executable: setup_cancel.walk(
    desktop, executable, [("abc", ["Slope", '"abc"']), ("1.5", ["Slope", '"1.5"', "1,5"]),
                        ("9e99", ["Slope", '"9e99"', "between"])]),
    lang="de_DE.UTF-8", session_bus=False)
