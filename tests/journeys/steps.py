"""The steps a KordalRT user takes, as keys and clicks on a `journey.Desktop`, and what the
user sees of them on the screen.

A menu is opened once and walked by keyboard (Alt and the title's letter, Up, Down, Enter); a
menu that opens with no row lit or cut short fails the step, as it would stop a user.

Places inside the program's dialogs (a radio button, a list row, a dialog's OK) are given
relative to the dialog's window, where its layout puts them at 96 dpi.
"""

import os
import re
import time

import numpy
import scipy.ndimage

from journey import JourneyFailure, WAIT, bounding_box, coloured, crop, until

MAIN = r"KordalRT [0-9]"
# GTK's highlight of a chosen menu row.
HIGHLIGHT = (53, 132, 228)
# The smallest (width, height) a new diagram or data list window opens at.
MIN_WINDOW = (120, 80)


def main_window(desktop):
    return desktop.wait_window(MAIN)


def main_title(desktop):
    return desktop.title(main_window(desktop))


def _highlight_box(picture, box):
    """(x0, y0, x1, y1) of GTK's highlighted menu row within the box, or None."""
    part = crop(picture, box).astype(int)
    mask = numpy.abs(part - numpy.array(HIGHLIGHT)).sum(axis=2) < 30
    # A lit row is a band at least 100 pixels wide; icons of that blue are not.
    rows = numpy.flatnonzero(mask.sum(axis=1) >= 100)
    if len(rows) < 8:
        return None
    # Across: the longest run of the fullest row (the tool bar's icons lie beside it).
    line = numpy.concatenate(([False], mask[rows[mask[rows].sum(axis=1).argmax()]], [False]))
    edges = numpy.flatnonzero(line[1:] != line[:-1])
    starts, stops = edges[::2], edges[1::2]
    longest = (stops - starts).argmax()
    return box[0] + starts[longest], box[1] + rows.min(), box[0] + stops[longest] - 1, box[1] + rows.max()


# How long a menu may take to answer a key: the light moves at once on an idle machine, and
# within seconds where other work holds every core.
MENU_WAIT = 20


def _settled_light(desktop, area, timeout=None):
    """The lit row once two screenshots a moment apart agree, or None within the time-out."""
    deadline = time.monotonic() + (MENU_WAIT if timeout is None else timeout)
    last = None
    while time.monotonic() < deadline:
        found = _highlight_box(desktop.screen(), area)
        if found is not None and found == last:
            return found
        last = found
        time.sleep(0.15)
    return None


# The rows of the main window's menus, as the program builds them ("-" a separator), from the
# first row to the last one a journey chooses. A greyed row is still a row.
FILE_MENU = ["Open Project...", "Close Project", "-", "Reload Acquisition...", "Save Acquisition As...", "-",
             "Save Project", "Save Project As...", "-", "Save All", "-", "Page Setup...", "Print Preview", "Print"]
DIAGRAM_MENU = ["New Diagram", "New Dyno Interface", "Edit Diagram", "Close", "Close All", "Close All But This",
                "Save Diagram As...", "-", "Reset Axes", "Rescale X-Axis", "Rescale Y-Axis",
                "Rescale X-Axis inc Zero", "Rescale Y-Axis inc Zero", "Zoom X-Axis (-20 to 60)",
                "Zoom Between Cursors", "-", "X-Axis Log", "X-Axis Overlapping", "Y-Axis Log", "-", "Waterfall",
                "Spectrogram", "-", "Hand Tool", "Marquee Zoom"]
# With no diagram in front (none, a data list or a dyno interface), the Edit row is left out.
VIEWLESS_DIAGRAM_MENU = ["New Diagram", "New Dyno Interface", "Close", "Close All", "Close All But This"]
ACQUISITION_MENU = ["Online", "Record", "-", "Configure DAQ"]
WINDOW_MENU = ["-", "Cascade", "Tile Horizontally", "Tile Vertically"]
ROW = 25        # pixels a menu row takes at 96 dpi
SEPARATOR = 1   # and a separator
MENU_TITLES = {"f": "File", "d": "Diagram", "t": "Data", "n": "Analysis", "a": "Acquisition", "w": "Window"}


def data_menu(files):
    """The Data menu with that many data files listed."""
    return ["Data Acquisition"] + [f"file {n + 1}" for n in range(files)] + ["-", "Add Files..."]


def menu(desktop, letter, rows, label):
    """Chooses the row `label` of the menu Alt+letter, whose rows are `rows`.

    The menu is opened once and walked by keyboard; the row is taken when the light stands
    where the menu's layout puts it. A menu that opens with no row lit or cut short, and a
    row the light passes over (greyed), fail the step: a user meets them just so.
    """
    found, centre = _light_row(desktop, letter, rows, label)
    desktop.key("Return")
    left, right = found[0], found[2]
    row = (left - 4, centre - 8, right - left + 8, 16)

    def still_open():
        # The menu's row, lit from one side of the menu to the other; a dialog that opens
        # there lights rows of its own widths.
        box = _highlight_box(desktop.screen(), row)
        return box is not None and abs(box[0] - left) <= 2 and abs(box[2] - right) <= 2
    until(f"the {MENU_TITLES.get(letter, letter)} menu to close", lambda: not still_open())


def submenu(desktop, letter, rows, parent, sub_rows, label):
    """Chooses `label` of the submenu in row `parent` of the menu Alt+letter: the parent row is
    lit as `menu` lights a row, Right opens its submenu beside it, and Down walks the submenu's
    rows (`sub_rows`) until the light stands where the layout puts `label`; a light that passes
    that place means the row is greyed."""
    found, _ = _light_row(desktop, letter, rows, parent)
    x, y, w, h = desktop.geometry(main_window(desktop))
    desktop.key("Right")
    beside = (found[2] + 2, y + 25, x + w - found[2] - 2, h - 60)
    sub = until(f"the {parent} submenu to light a row", lambda: _highlight_box(desktop.screen(), beside), MENU_WAIT)
    index = sub_rows.index(label)
    wanted = found[1] + ROW * (index - sub_rows[:index].count("-")) + SEPARATOR * sub_rows[:index].count("-")
    for _ in sub_rows:
        if abs(sub[1] - wanted) <= 4:
            desktop.key("Return")
            return
        if sub[1] > wanted + 4:
            break
        before = sub
        desktop.key("Down")
        sub = until(f"the light to move in the {parent} submenu",
                    lambda: (lambda b: b if b is not None and b != before else None)(
                        _highlight_box(desktop.screen(), beside)), MENU_WAIT)
    raise JourneyFailure(f"{parent} > {label} cannot be chosen: the light stands at y {sub[1]}, not {wanted}")


def _light_row(desktop, letter, rows, label):
    """Opens the menu Alt+letter and lights its row `label` (see `menu`); the lit box and the
    row's centre."""
    index = [r for r in rows if r != "-"].index(label)
    separators = rows[:rows.index(label)].count("-")
    window = main_window(desktop)
    x, y, w, h = desktop.geometry(window)
    area = (x, y + 25, w, h - 60)  # below the menu bar, above the status bar
    centre = y + 37 + ROW * index + SEPARATOR * separators
    title = MENU_TITLES.get(letter, letter)
    desktop.activate(window)
    desktop.key(f"alt+{letter}")
    # Opened by its letter, the menu lights its first row once it shows its rows; Up then
    # lights the last, which lies below every row listed here.
    first = _settled_light(desktop, area)
    if first is None:
        raise JourneyFailure(f"the {title} menu, opened by Alt+{letter.upper()}, shows no lit row")
    desktop.key("Up")
    lit = until(f"Up to move the light in the {title} menu",
                lambda: (lambda b: b if b is not None and b != first else None)(_highlight_box(desktop.screen(), area)),
                5)
    last = y + 37 + ROW * (len(rows) - rows.count("-") - 1) + SEPARATOR * rows.count("-")
    if (lit[1] + lit[3]) / 2 < last - 3:
        raise JourneyFailure(f"the {title} menu opened cut short: its last row lit at y {(lit[1] + lit[3]) / 2:.0f}, "
                             f"above {last}, where its rows end")
    # Down from the last row wraps to the first that can be chosen and goes on over those:
    # the row is reached when the light sits where the layout puts it. Passing its place
    # without stopping there means it is greyed.
    found = lit
    # One Down a row at most: the walk passes every row once, from the first to the last.
    for candidate in [r for r in rows if r != "-"]:
        before = found
        desktop.key("Down")
        found = until(f"the light to move in the {title} menu",
                      lambda: (lambda b: b if b is not None and b != before else None)(
                          _highlight_box(desktop.screen(), area)), MENU_WAIT)
        middle = (found[1] + found[3]) / 2
        if abs(middle - centre) <= 3:
            break
        if middle > centre + 3:
            raise JourneyFailure(f"{title} > {label} cannot be chosen: the light passes over it (greyed)")
    else:
        raise JourneyFailure(f"{title} > {label} was never lit")
    return found, centre


def wait_lit_row(desktop, area, key, what, other_than=None):
    """Presses the key in an open menu and waits for a lit row in the area (other than
    `other_than`, when given); returns its box."""
    desktop.key(key)
    return until(f"{key} to light {what}",
                 lambda: (lambda b: b if b is not None and b != other_than else None)(
                     _highlight_box(desktop.screen(), area)), MENU_WAIT)


def open_menu(desktop, letter):
    """Opens the menu Alt+letter and waits until it lights its first row that can be chosen;
    the keys that follow walk it from there."""
    desktop.activate(main_window(desktop))
    desktop.key(f"alt+{letter}")
    x, y, w, h = desktop.geometry(main_window(desktop))
    if _settled_light(desktop, (x, y + 25, w, h - 60)) is None:
        raise JourneyFailure(f"the {MENU_TITLES.get(letter, letter)} menu, opened by Alt+{letter.upper()}, "
                             "shows no lit row")


def menu_lines(desktop, letter):
    """The rows of the menu Alt+letter as a user reads them (label and key of each), the menu
    opened by its letter and closed again by Escape."""
    open_menu(desktop, letter)
    x, y, w, h = desktop.geometry(main_window(desktop))
    picture = desktop.shot(f"{MENU_TITLES.get(letter, letter).lower()}-menu")
    desktop.key("Escape")
    until(f"the {MENU_TITLES.get(letter, letter)} menu to close",
          lambda: _highlight_box(desktop.screen(), (x, y + 25, w, h - 60)) is None)
    return desktop.text((x, y + 25, 500, h - 60), picture)


def data_acquisition_command(desktop, label):
    """Data > Data Acquisition > label, by keyboard: the submenu opens to the right of its lit
    row and lights its own rows."""
    rows = ["Reload Acquisition", "Export Data", "Clear"]
    window = main_window(desktop)
    x, y, w, h = desktop.geometry(window)
    area = (x, y + 25, w, h - 60)
    desktop.activate(window)
    desktop.key("alt+t")
    parent = _settled_light(desktop, area)
    if parent is None:
        raise JourneyFailure("the Data menu, opened by Alt+T, shows no lit row")
    desktop.key("Right")
    # The parent row stays lit: the submenu's light is looked for right of it.
    beside = (parent[2] + 2, y + 25, x + w - parent[2] - 2, h - 60)
    sub = until("the Data Acquisition submenu to light its first row",
                lambda: _highlight_box(desktop.screen(), beside), MENU_WAIT)
    for row in rows[1:rows.index(label) + 1]:
        before = sub
        desktop.key("Down")
        sub = until("the light to move in the Data Acquisition submenu",
                    lambda: (lambda b: b if b is not None and b != before else None)(
                        _highlight_box(desktop.screen(), beside)), MENU_WAIT)
    if abs(sub[1] - parent[1] - ROW * rows.index(label)) > 4:
        raise JourneyFailure(f"Data > Data Acquisition > {label} cannot be chosen: the light is at y {sub[1]}")
    desktop.key("Return")


def project_files(home):
    """Every project file (".kpj") under the home, hidden folders included."""
    return [os.path.join(folder, name) for folder, _, files in os.walk(home) for name in files
            if name.lower().endswith(".kpj")]


def wait_written(path, what):
    """Waits for the file to exist and stop growing."""
    def written():
        try:
            size = os.path.getsize(path)
        except OSError:
            return False
        time.sleep(0.3)
        return size > 0 and os.path.getsize(path) == size
    until(what, written)


def unlit(picture, box):
    """The picture with the text selected in the box (white on the selection's blue) turned into
    dark text on white, as the reader reads it, and the focused field's blue frame, which would
    read as a 1, white."""
    picture = picture.copy()
    part = crop(picture, box)
    blue = (part[..., 2].astype(int) - part[..., 0].astype(int)) > 60
    # The selection is a filled block; the frame is a thin line.
    ys, xs = numpy.nonzero(scipy.ndimage.binary_opening(blue, structure=numpy.ones((4, 4))))
    selection = numpy.zeros_like(blue)
    if len(xs):
        selection[ys.min():ys.max() + 1, xs.min():xs.max() + 1] = True
        # The red of the selection's blue becomes white, the white text black.
        ground = float(numpy.median(part[..., 0][blue & selection]))
        red = part[..., 0].astype(float)
        dark = numpy.clip((255 - red) / max(255 - ground, 1) * 255, 0, 255).astype(numpy.uint8)
        part[selection] = dark[selection][:, None]
    part[blue & ~selection] = 255
    return picture


def shown_cycle(desktop):
    """The cycle number in the status bar's cycle field, selected or not (the status icon's edge
    beside it may read as a mark after it)."""
    x, y, w, h = desktop.geometry(main_window(desktop))
    box = (x + w - 85, y + h - 34, 70, 28)
    words = desktop.text(box, unlit(desktop.screen(), box), characters="0123456789")
    found = re.match(r"[0-9]+", words[0]) if words else None
    return int(found.group()) if found else None


def type_cycle(desktop, cycle, leave="Return"):
    """Types the cycle over the status bar's cycle field's text, then `leave`: Return, or Tab,
    which leaves the field without Return."""
    main = main_window(desktop)
    x, y, w, h = desktop.geometry(main)
    desktop.activate(main)
    desktop.click(x + w - 50, y + h - 20)  # the cycle field, left of the status icon
    desktop.key("ctrl+a")
    desktop.type(str(cycle))
    desktop.key(leave)


def go_to_cycle(desktop, cycle, leave="Return"):
    """Types the cycle into the status bar's cycle field, then `leave`; Tab leaves it."""
    type_cycle(desktop, cycle, leave)
    if leave != "Tab":
        desktop.key("Tab")  # the focus leaves the field, and its caret with it


def field_reads(desktop, cycle, what, timeout=WAIT):
    """Waits for the cycle field to read `cycle` the same twice; the failure names the last two
    readings."""
    readings = []

    def reads():
        readings.append(shown_cycle(desktop))
        return len(readings) >= 2 and readings[-1] == readings[-2] == cycle
    try:
        until(what, reads, timeout)
    except JourneyFailure as failure:
        raise JourneyFailure(f"{failure}; it reads {readings[-2:]}") from None


def settled_cycle(desktop, typed, leave="Return"):
    """Types a cycle the page holds into the cycle field and `leave` (Tab: taken without
    Return), which must then show it, read the same twice."""
    go_to_cycle(desktop, typed, leave)
    field_reads(desktop, typed, f"the cycle field to show {typed} as typed and left by {leave}")
    return typed


def slider_fill(desktop):
    """How far the status bar's cycle slider is filled, in pixels of its blue left of the knob."""
    x, y, w, h = desktop.geometry(main_window(desktop))
    part = crop(desktop.screen(), (x + w - 405, y + h - 40, 318, 28)).astype(int)
    blue = (part[..., 2] > 150) & (part[..., 2] > part[..., 0] + 60)
    columns = numpy.flatnonzero(blue.any(axis=0))
    return int(columns[-1] - columns[0] + 1) if len(columns) else 0


BEYOND = 999999  # a cycle beyond any the ring holds


def shows_cycle_again(desktop, before, typed):
    """The cycle field shows the cycle `before` again, read the same twice: once the box that
    refused `typed` is gone (the field keeps the focus, its text selected), and after Tab."""
    for moment in ("once the box is gone", "after Tab"):
        if moment == "after Tab":
            desktop.key("Tab")
        try:
            field_reads(desktop, before, f"the cycle field to show the cycle shown, {before}, again {moment}", 15)
        except JourneyFailure as failure:
            desktop.shot("refused-cycle-kept")
            raise JourneyFailure(f"{failure}: it keeps the refused {typed}") from None


def refused_cycle(desktop, typed=BEYOND, leave="Return"):
    """Types a cycle the page does not hold into the cycle field and `leave` (Return, or Tab,
    which leaves the field without Return): a box must refuse it naming the field, the text and
    the cycles held, 'Cycle: "999999" is not between 1 and N.'; Return closes it, the slider
    stands where it stood and the field shows the cycle it showed before again, then and after
    Tab. Returns N, the last cycle held."""
    fill = slider_fill(desktop)
    before = shown_cycle(desktop)
    if before is None:
        raise JourneyFailure(f"the cycle field shows no cycle before {typed} is typed into it")
    type_cycle(desktop, typed, leave)
    box, lines = box_saying(desktop, f'Cycle: "{typed}"')
    said = " ".join(lines)
    desktop.shot("cycle-refused")
    limits = re.search(r"is not between 1 and ([0-9]+)\.", said)
    if not limits:
        raise JourneyFailure(f"the box that refused cycle {typed} says {said!r}, not the cycles held")
    desktop.key("Return")
    desktop.wait_gone(box)
    if slider_fill(desktop) != fill:
        desktop.shot("cycle-moved")
        raise JourneyFailure(f"the cycle slider moved ({fill} px of blue, now {slider_fill(desktop)}) on the refused "
                             f"cycle {typed}")
    shows_cycle_again(desktop, before, typed)
    print(f"the cycle field refuses {typed} left by {leave}: {said!r}; the slider stays", flush=True)
    return int(limits.group(1))


def last_cycle(desktop):
    """The last cycle of the page, as the box that refuses a cycle beyond it names it, typed."""
    last = refused_cycle(desktop)
    settled_cycle(desktop, last)
    return last


def toolbar_state(desktop):
    """'online' when the tool bar shows the red stop and record tools, 'offline' for the green run tool."""
    x, y, w, h = desktop.geometry(main_window(desktop))
    part = crop(desktop.screen(), (x, y + 25, min(w, 900), 60)).astype(int)
    r, g, b = part[..., 0], part[..., 1], part[..., 2]
    red = int(((r > 170) & (g < 90) & (b < 90)).sum())
    green = int(((g > 120) & (r < 90) & (b < 90)).sum())
    if red > 150:
        return "online"
    if green > 150:
        return "offline"
    return "unknown"


def record_tool_recording(desktop, picture=None):
    """Whether the tool bar's Record tool shows its recording look (a ring around a dot) rather
    than the plain red disc: white shows inside its circle only while it records."""
    picture = desktop.screen() if picture is None else picture
    x, y, w, h = desktop.geometry(main_window(desktop))
    strip = (x, y + 25, min(w, 900), 60)
    part = crop(picture, strip).astype(int)
    red = (part[..., 0] > 170) & (part[..., 1] < 90) & (part[..., 2] < 90)
    columns = numpy.flatnonzero(red.any(axis=0))
    if len(columns) == 0:
        return False
    # The red tools are the stop square and, right of it, the record disc.
    gaps = numpy.flatnonzero(numpy.diff(columns) > 4)
    start = columns[gaps[-1] + 1] if len(gaps) else columns[0]
    stop = columns[-1]
    rows = numpy.flatnonzero(red[:, start:stop + 1].any(axis=1))
    cx, cy, radius = (start + stop) / 2, (rows[0] + rows[-1]) / 2, (stop - start) / 2
    ys, xs = numpy.mgrid[0:part.shape[0], 0:part.shape[1]]
    inside = (xs - cx) ** 2 + (ys - cy) ** 2 < (0.8 * radius) ** 2
    white = part.min(axis=2) > 220
    return int((inside & white).sum()) > 5


def wait_toolbar(desktop, state, timeout=WAIT):
    until(f"the tool bar to show the program {state}", lambda: toolbar_state(desktop) == state, timeout)


# -- first start --------------------------------------------------------------------------

def first_start(desktop, program, template_row=5):
    """Answers the first start's template question with "Simulated: 4-Cylinder Engine" (row 5)."""
    dialog = desktop.wait_window(r"^DAQ Configuration$")
    desktop.activate(dialog)
    desktop.shot("templates")
    desktop.key("Home", *["Down"] * template_row, "Return")
    desktop.wait_gone(dialog)
    until("the main window without a dialog",
          lambda: [t for t in desktop.titles() if t] and all("KordalRT" in t for t in desktop.titles() if t))
    program.wait_main_window()
    wait_toolbar(desktop, "offline")


def go_online(desktop):
    menu(desktop, "a", ACQUISITION_MENU, "Online")
    wait_toolbar(desktop, "online")


def go_offline(desktop):
    menu(desktop, "a", ACQUISITION_MENU, "Online")
    wait_toolbar(desktop, "offline")


def run_until(desktop, cycles):
    """Online until the status bar's cycle field counts `cycles`, then Offline: runs are told
    apart by what they acquire, not by the seconds a loaded machine gives them."""
    go_online(desktop)
    until(f"the cycle field to count {cycles} cycles online",
          lambda: (shown_cycle(desktop) or 0) >= cycles, 120)
    go_offline(desktop)


# -- Select Channels ------------------------------------------------------------------------

def client(desktop, window):
    return desktop.geometry(window)


def ready(desktop, window):
    """Gives the window the focus and waits until it is drawn: two screenshots a moment apart
    show it alike. Input before that may reach a window still being laid out."""
    desktop.activate(window)
    box = desktop.geometry(window)
    last = [None]

    def settled():
        now = crop(desktop.screen(), box)
        same = last[0] is not None and numpy.array_equal(now, last[0])
        last[0] = now
        if not same:
            time.sleep(0.2)
        return same
    until(f"{desktop.title(window)!r} to be drawn", settled)


def centred_on_main(desktop, window):
    """A dialog opens centred over the main window, its first of a session too (never at the
    display's corner): its centre within 30 pixels (the window manager's title bar) of the main
    window's, as xwininfo gives both."""
    x, y, w, h = desktop.geometry(window)
    mx, my, mw, mh = desktop.geometry(main_window(desktop))
    off = (x + w / 2 - (mx + mw / 2), y + h / 2 - (my + mh / 2))
    if abs(off[0]) > 30 or abs(off[1]) > 30:
        desktop.shot("not-centred")
        raise JourneyFailure(f"{desktop.title(window)!r} opened at {x},{y} ({w}x{h}), its centre {off[0]:+.0f}, "
                             f"{off[1]:+.0f} pixels from the main window's ({mx},{my} {mw}x{mh})")


# Places in Select Channels, from its top-left corner (negative: from its right or bottom).
SC_TREE_CYLPR = (132, 124)      # the tree's CYLPR1 under the acquisition (CYLPR2 one row lower)
TREE_ROW = 23
SC_FIRST_AVAILABLE = (459, 78)  # the first row of the list beside the tree
SC_FIRST_SELECTED = (300, 470)  # the first row of the Y-Axis list
SC_ADD = (-56, -67)
SC_REMOVE = (-56, -28)
SC_CANCEL = (-56, 97)


def y_axis_rows(desktop, dialog):
    """The rows the Y-Axis list of Select Channels shows, as read: source, channel,
    description and cycle of each."""
    x, y, w, h = desktop.geometry(dialog)
    return desktop.text((x + 10, y + 462, 680, h - 480))


def select_channels_ok(desktop, dialog):
    """OK of Select Channels, which heads the button column at the dialog's right: one click,
    and the dialog goes. Returns the time of the click."""
    x, y, w, h = client(desktop, dialog)
    desktop.activate(dialog)
    pressed = time.monotonic()
    desktop.click(x + w - 56, y + 58)
    desktop.wait_gone(dialog)
    return pressed


def choose_channels(desktop, tree_keys):
    """In Select Channels, which opens centred on the main window, the tree item that tree_keys
    reach from the tree's root, chosen by Enter: it adds the channel and ends the dialog as OK
    does. Returns the time of the key."""
    dialog = desktop.wait_window("^Select Channels$")
    ready(desktop, dialog)
    centred_on_main(desktop, dialog)
    desktop.key(*tree_keys)
    entered = time.monotonic()
    desktop.key("Return")
    desktop.wait_gone(dialog)
    return entered


def new_diagram(desktop, tree_keys, rows=VIEWLESS_DIAGRAM_MENU):
    """New Diagram (2D, crank angle) of the tree item that tree_keys reach from the tree's root.

    Enter on a channel of the tree adds it and ends the dialog as OK. Returns, once the
    dialog has gone, the time of the key.
    """
    menu(desktop, "d", rows, "New Diagram")
    return choose_channels(desktop, tree_keys)


CYLPR1_OF_ACQUISITION = ["Down", "Down", "Down"]
SC_X_AXIS = (670, 389)  # the X-Axis choice, whose list opens on the shown abscissa: Crank Angle, Cycle, ...


def new_cycle_diagram(desktop, result):
    """New Diagram of the acquisition's CYLPR1 result `result` (its name, as "PMAX1") over Cycle:
    the tree's CYLPR1 clicked, Cycle chosen from the X-Axis list one row below Crank Angle,
    the result found in the list beside the tree by typing its name and added by Enter; OK. The
    Y-Axis list must name it before OK."""
    menu(desktop, "d", VIEWLESS_DIAGRAM_MENU, "New Diagram")
    dialog = desktop.wait_window("^Select Channels$")
    ready(desktop, dialog)
    desktop.click(*place(desktop, dialog, *SC_TREE_CYLPR))
    desktop.click(*place(desktop, dialog, *SC_X_AXIS))
    desktop.key("Down", "Return")
    desktop.click(*place(desktop, dialog, *SC_FIRST_AVAILABLE))
    desktop.type(result)
    desktop.key("Return")
    until(f"the Y-Axis list to name {result}", lambda: any(result in line for line in y_axis_rows(desktop, dialog)))
    desktop.shot("cycle-diagram-chosen")
    select_channels_ok(desktop, dialog)


def selected_channels(desktop, dialog):
    """The lines of Select Channels' y-axis list that name the acquisition's channels."""
    return [line for line in desktop.window_text(dialog) if "Data Acquisition" in line and "CYLPR" in line]


def edit_diagram_by_key(desktop, channel):
    """F6 opens Select Channels for the diagram in front, centred on the main window: its
    y-axis list names the channel (New Diagram, of the same title, shows an empty one). Escape
    leaves it."""
    desktop.key("F6")
    editor = desktop.wait_window("^Select Channels$")
    ready(desktop, editor)
    centred_on_main(desktop, editor)
    lines = selected_channels(desktop, editor)
    desktop.shot("edit-diagram")
    if not any(channel in line for line in lines):
        raise JourneyFailure(f"F6 opened a Select Channels whose y-axis list does not hold {channel}: {lines}")
    desktop.key("Escape")
    desktop.wait_gone(editor)


def new_data_list(desktop, result_row, tree_keys=CYLPR1_OF_ACQUISITION, rows=VIEWLESS_DIAGRAM_MENU):
    """New Diagram as Datalist of the result in row result_row of the channel the keys reach."""
    menu(desktop, "d", rows, "New Diagram")
    dialog = desktop.wait_window("^Select Channels$")
    ready(desktop, dialog)
    x, y, w, h = client(desktop, dialog)
    desktop.click(x + 21, y + 20)  # the Datalist radio button
    desktop.click(x + 78, y + 54)  # the tree's root item, "Data"
    desktop.key(*tree_keys)
    # The channel's results are listed beside the tree, alphabetically; Enter on one adds it.
    desktop.key("Tab", "Home", *["Down"] * result_row, "Return")
    desktop.shot("datalist-chosen")
    select_channels_ok(desktop, dialog)


# APMAX1's row among CYLPR1's results: ACDKNK1, AD2PM..., AEAP1, AKNKMX1, AKO1, AMXBRN1, APMAX1.
APMAX1_ROW = 6
# An imported file's CYLPR1 in the tree of Select Channels from its root: after the acquisition
# and the vision system, both folded.
FILE_CYLPR1 = ["Down", "Left", "Down", "Left", "Down", "Down", "Down"]


# -- what the diagrams show -----------------------------------------------------------------

def plot_boxes(picture, region, minimum=150):
    """The framed plot areas (x, y, w, h, inside the frame) of every diagram in the region.

    A diagram's plot area is framed by 1-pixel black lines; grid lines are grey and traces
    coloured, so the frame is found as long dark runs, top and bottom at the same columns
    and joined by dark columns at both ends.
    """
    rx, ry, rw, rh = region
    part = crop(picture, region).astype(int)
    dark = part.max(axis=2) < 90
    runs = {}
    for row in range(dark.shape[0]):
        line = dark[row]
        padded = numpy.concatenate(([False], line, [False]))
        edges = numpy.flatnonzero(padded[1:] != padded[:-1])
        for start, stop in zip(edges[::2], edges[1::2]):
            if stop - start >= minimum:
                runs.setdefault((start // 4, stop // 4), []).append((row, start, stop))
    boxes = []
    for found in runs.values():
        # Diagrams stacked one above the other share their columns: each frame is a pair of
        # neighbouring lines (a line: rows a few pixels apart, as the x axis below the frame)
        # joined by dark columns at both ends.
        lines = []
        for row in sorted(r for r, _, _ in found):
            if lines and row - lines[-1][-1] <= 5:
                lines[-1].append(row)
            else:
                lines.append([row])
        start, stop = found[0][1], found[0][2] - 1
        for upper, lower in zip(lines, lines[1:]):
            top, bottom = upper[0], lower[-1]
            if bottom - top < 80:
                continue
            left = dark[top:bottom + 1, start].mean()
            right = dark[top:bottom + 1, stop].mean()
            if left > 0.9 and right > 0.9:
                boxes.append((rx + start + 2, ry + top + 2, stop - start - 3, bottom - top - 3))
    return sorted(set(boxes), key=lambda b: (b[1], b[0]))


def mdi_region(desktop):
    """The main window's area for diagrams: below the tool bar, above the status bar."""
    x, y, w, h = desktop.geometry(main_window(desktop))
    return (x, y + 90, w, h - 130)


def diagrams(desktop, picture=None):
    picture = desktop.screen() if picture is None else picture
    return plot_boxes(picture, mdi_region(desktop))


def trace_extent(picture, box):
    """(pixels, top, bottom) of the trace in the plot area, or (0, None, None)."""
    count = coloured(picture, box)
    found = bounding_box(picture, box)
    if count == 0 or found is None:
        return 0, None, None
    return count, found[1], found[3]


def peak_inside(picture, box):
    """Whether the trace's highest pixel lies inside the plot, away from its left and right ends."""
    part = crop(picture, box).astype(int)
    ys, xs = numpy.nonzero((part.max(axis=2) - part.min(axis=2)) >= 80)
    if len(xs) == 0:
        return False
    x = xs[ys == ys.min()].mean()
    return 0.05 * box[2] < x < 0.95 * box[2]


def wait_traces(desktop, count, timeout=10, minimum=100):
    """Waits for `count` framed diagrams that each show a trace; returns their boxes.

    wait_traces.seen_at is then the time of the screenshot that showed them.
    """
    seen = []

    def drawn():
        taken = time.monotonic()
        picture = desktop.screen()
        boxes = diagrams(desktop, picture)
        seen[:] = [(box, coloured(picture, box)) for box in boxes]
        if len(boxes) >= count and all(pixels >= minimum for _, pixels in seen[:count]):
            wait_traces.seen_at = taken
            return boxes
        return None
    try:
        return until(f"{count} diagram(s) with a trace in the plot area", drawn, timeout)
    except JourneyFailure as failure:
        found = ", ".join(f"plot area {box} with {pixels} coloured pixels" for box, pixels in seen) or "no plot area"
        raise JourneyFailure(f"{failure}; the screen shows {found}") from None


# The Diagram menu with a diagram in front, down to its cursor rows.
CURSOR_MENU = DIAGRAM_MENU + ["Single Cursor", "Twin Cursor"]


def cursor_readout(desktop, box, channel, picture=None):
    """The read-out box's line of the channel, as read ("CYLPR1: 12.34 bar"), or None: the
    box stands in the plot area's top-left corner."""
    x, y, w, h = box
    for line in desktop.text((x + 4, y + 4, min(w - 8, 400), 56), picture, scale=4):
        if line.replace(" ", "").startswith(channel + ":"):
            return line
    return None


def read_single_cursor(desktop, box, channel, wanted, what):
    """Diagram > Single Cursor on the diagram in front, its read-out line of the channel once
    `wanted` accepts it, then Single Cursor again, which takes the cursor and its box away. A
    failure names the last reading."""
    menu(desktop, "d", CURSOR_MENU, "Single Cursor")
    desktop.move_away()
    readings = []

    def shows():
        readings.append(cursor_readout(desktop, box, channel))
        return readings[-1] if readings[-1] is not None and wanted(readings[-1]) else None
    try:
        reading = until(what, shows, 10)
    except JourneyFailure as failure:
        desktop.shot("single-cursor")
        raise JourneyFailure(f"{failure}; the read-out box last read {readings[-1]!r}") from None
    desktop.shot("single-cursor")
    menu(desktop, "d", CURSOR_MENU, "Single Cursor")
    until("the cursor's read-out box to go", lambda: cursor_readout(desktop, box, channel) is None, 10)
    return reading


# -- data lists -----------------------------------------------------------------------------

def text_lines(picture, box, threshold=110):
    """(top, bottom) of every line of dark text in the box, top to bottom."""
    part = crop(picture, box).astype(int)
    dark = (part.max(axis=2) < threshold).any(axis=1)
    lines, start = [], None
    for row, on in enumerate(list(dark) + [False]):
        if on and start is None:
            start = row
        elif not on and start is not None:
            lines.append((box[1] + start, box[1] + row))
            start = None
    return lines


def text_clusters(picture, box, gap=14, threshold=110):
    """(left, right) of every stretch of dark text in the box, with gaps of `gap` pixels between."""
    part = crop(picture, box).astype(int)
    dark = (part.max(axis=2) < threshold).any(axis=0)
    clusters, start, last = [], None, None
    for column, on in enumerate(dark):
        if on:
            if start is None:
                start = column
            elif column - last > gap:
                clusters.append((box[0] + start, box[0] + last + 1))
                start = column
            last = column
    if start is not None:
        clusters.append((box[0] + start, box[0] + last + 1))
    return clusters


def new_window_box(before, after, region):
    """The box (x, y, w, h) of the window that appeared in the region between two screenshots,
    or None: the box around every patch of change of at least a window's smallest size. A late
    repaint of the workspace's embossed name changes only its letters' edges, each patch far
    smaller than a window."""
    part_a = crop(before, region).astype(int)
    part_b = crop(after, region).astype(int)
    patches, _ = scipy.ndimage.label(numpy.abs(part_a - part_b).max(axis=2) > 30)
    boxes = [(xs.start, ys.start, xs.stop, ys.stop) for ys, xs in scipy.ndimage.find_objects(patches)
             if xs.stop - xs.start >= MIN_WINDOW[0] and ys.stop - ys.start >= MIN_WINDOW[1]]
    if not boxes:
        return None
    x0, y0 = min(b[0] for b in boxes), min(b[1] for b in boxes)
    x1, y1 = max(b[2] for b in boxes), max(b[3] for b in boxes)
    return (region[0] + x0, region[1] + y0, x1 - x0, y1 - y0)


def new_window(desktop, before):
    """The box of the window that appeared in the diagram area since the screenshot `before`,
    once two screenshots in a row show it the same (drawn whole)."""
    region = mdi_region(desktop)
    last = [None]

    def drawn():
        box = new_window_box(before, desktop.screen(), region)
        steady = box is not None and box == last[0]
        last[0] = box
        return box if steady else None
    return until("a new window in the diagram area", drawn)


def data_list_value(desktop, frame, channel, picture=None):
    """The value that the data list in `frame` shows in the channel's row, as the user reads
    it (a decimal point or comma, as the locale writes it); None without such a row."""
    for line in desktop.text(frame, picture):
        words = line.split()
        if len(words) >= 3 and words[0] == channel:
            return words[1]
    return None


def number(text):
    """The value of a number as a data list or an axis shows it, or None for anything else."""
    try:
        return float(text.replace(",", "."))
    except (AttributeError, ValueError):
        return None


def wait_data_list_number(desktop, frame, channel, other_than=None, timeout=WAIT):
    """The text of the number the data list shows for the channel, once it shows one (and
    one other than `other_than`, when given)."""
    def shown():
        value = data_list_value(desktop, frame, channel)
        return value if number(value) is not None and value != other_than else None
    what = f"the data list to show a number for {channel}" + (f" other than {other_than}" if other_than else "")
    try:
        return until(what, shown, timeout)
    except JourneyFailure as failure:
        raise JourneyFailure(f"{failure}; it reads {desktop.text(frame)}") from None


def list_shows(desktop, frame, wanted, what, channel="APMAX1", timeout=WAIT):
    """The data list's value for the channel once it shows what `wanted` accepts, the list
    raised by a click on its caption first (a diagram may have opened over it); a failure
    names the last reading."""
    desktop.click(frame[0] + 60, frame[1] + 8)
    readings = []

    def shows():
        readings.append(data_list_value(desktop, frame, channel))
        return readings[-1] if wanted(readings[-1]) else None
    try:
        return until(what, shows, timeout)
    except JourneyFailure as failure:
        raise JourneyFailure(f"{failure}; the data list last showed {readings[-1]!r}") from None


def online_data_list(desktop, timeout=WAIT):
    """Online, a new data list of APMAX1 that shows one number and then another (within
    `timeout`): its box and the two numbers' texts."""
    go_online(desktop)
    before = desktop.screen()
    new_data_list(desktop, APMAX1_ROW)
    desktop.move_away()
    frame = new_window(desktop, before)
    first = wait_data_list_number(desktop, frame, "APMAX1")
    return frame, first, wait_data_list_number(desktop, frame, "APMAX1", other_than=first, timeout=timeout)


def acquire(desktop):
    """Online with a data list of APMAX1, some seconds of cycles, Offline. Returns the list's frame."""
    frame, _, _ = online_data_list(desktop)
    time.sleep(4)
    go_offline(desktop)
    return frame


# -- axes -------------------------------------------------------------------------------------

NUMERALS = "0123456789.,-"


def _grid_lines(picture, box, across):
    """Where the plot area's grid lines run (columns for across=0, rows for 1, from the
    box's corner), with its two edges, where the axis' ends are labelled."""
    part = crop(picture, box).astype(int)
    grey = (part.max(axis=2) - part.min(axis=2) < 20) & (part.max(axis=2) > 150) & (part.max(axis=2) < 235)
    full = numpy.flatnonzero(grey.mean(axis=across) > 0.5)
    lines = [0]
    for position in full:
        if position - lines[-1] > 3:
            lines.append(int(position))
    size = box[2] if across == 0 else box[3]
    if size - 1 - lines[-1] > 3:
        lines.append(size - 1)
    return lines


def _label(desktop, box, picture):
    lines = desktop.text(box, picture, scale=4, characters=NUMERALS)
    return number(lines[0].replace(" ", "")) if len(lines) == 1 else None


def x_labels(desktop, box, picture=None):
    """The numbers of the x axis' tick labels below the plot area, left to right: one read
    below each grid line and each end of the axis."""
    picture = desktop.screen() if picture is None else picture
    x, y, w, h = box
    found = (_label(desktop, (x + column - 24, y + h + 3, 48, 17), picture) for column in _grid_lines(picture, box, 0))
    return [n for n in found if n is not None]


def y_labels(desktop, box, picture=None):
    """The numbers of the left y axis' tick labels, top to bottom."""
    picture = desktop.screen() if picture is None else picture
    x, y, w, h = box
    # Up to the tick marks, which would read as minus signs.
    found = (_label(desktop, (x - 50, y + row - 9, 35, 18), picture) for row in _grid_lines(picture, box, 1))
    return [n for n in found if n is not None]


def y_title(desktop, box, picture=None):
    """The left y axis' title (the channel and its units, as "CYLPR1 [bar]"): the nearest
    text with words left of the plot area, read upwards (the tick labels hold numbers only)."""
    picture = desktop.screen() if picture is None else picture
    x, y, w, h = box
    left = max(0, x - 120)
    for start, stop in reversed(text_clusters(picture, (left, y, x - 2 - left, h), gap=4)):
        text = " ".join(desktop.text((max(0, start - 3), y, stop - start + 6, h), picture, upwards=True))
        if re.search("[A-Za-z]{3}", text):
            return text
    return ""


def caption(desktop, box, picture=None):
    """The title in the caption of the child window whose diagram has the plot area `box`."""
    x, y, w, h = box
    return " ".join(desktop.text((x - 50, y - 48, min(w, 300), 24), picture))


def wait_labels(desktop, what, read, check, timeout=WAIT):
    """Reads the labels until check(labels) holds; the failure says what they were."""
    seen = [None]

    def fits():
        seen[0] = read()
        return check(seen[0])
    try:
        until(what, fits, timeout)
    except JourneyFailure as failure:
        raise JourneyFailure(f"{failure}; the labels read {seen[0]}") from None
    return seen[0]


# -- message boxes ----------------------------------------------------------------------------

BOX = "^KordalRT$"  # the caption of the program's questions and messages


def box_saying(desktop, text, title=BOX):
    """The message box that opens next, once it is drawn, which must say `text`; a box that
    says something else (an error in place of the question) fails the step, naming what it
    says. Returns the box and its lines."""
    box = desktop.wait_window(title)
    ready(desktop, box)
    lines = desktop.window_text(box)
    if text not in " ".join(lines):
        desktop.shot("unexpected-box")
        raise JourneyFailure(f"the box {desktop.title(box)!r} says {lines}, not {text!r}")
    return box, lines


# A question's Yes, right of its No, from the box's right and bottom edges.
BOX_YES = (-62, -28)


# The ways to leave a question without choosing a button, as a user does: each must give the
# answer that changes nothing.
UNANSWERED = ("Escape", "the window manager's close")


def leave_unanswered(desktop, box, way):
    """Leaves the question by Escape or by the window manager's close (Alt+F4, which openbox
    turns into a close request); the box goes."""
    desktop.activate(box)
    if way == "Escape":
        desktop.key("Escape")
    elif way == "the window manager's close":
        desktop.close(box)
    else:
        raise ValueError(way)
    try:
        desktop.wait_gone(box, 10)
    except JourneyFailure:
        desktop.shot("question-stays")
        raise JourneyFailure(f"{way} left the question {desktop.title(box)!r} open") from None


def answer_yes(desktop, box):
    """Clicks the question's Yes (a question that costs data has No for its default); the box goes."""
    desktop.activate(box)
    desktop.click(*place(desktop, box, *BOX_YES))
    desktop.wait_gone(box)


# -- recording and files --------------------------------------------------------------------

PROGRESS = (38, 160, 218)  # the status bar's progress fill


def recording_progress(desktop):
    """Pixels of the status bar's progress fill: it grows while a recording runs."""
    x, y, w, h = desktop.geometry(main_window(desktop))
    part = crop(desktop.screen(), (x, y + h - 40, w, 40)).astype(int)
    return int((numpy.abs(part - numpy.array(PROGRESS)).sum(axis=2) < 30).sum())


FILE_DIALOG_FIELDS = 100  # px from a GTK file dialog's top: its name or location field


def typed_path(desktop, path):
    """The path as a user types it into a GTK file dialog: from "~/" where it lies in the home.
    GTK completes what is typed against the listing of each folder the path passes through;
    the home is small, where the shared /tmp that holds it can take GTK minutes to sort."""
    home = desktop.home.rstrip("/") + "/"
    if "/" not in path:
        return path  # a name in the folder the dialog shows
    if not path.startswith(home):
        raise JourneyFailure(f"{path} lies outside the user's home: GTK would list every folder on its way")
    return "~/" + path[len(home):]


def _letters(text):
    return re.sub(r"[^0-9a-z]", "", text.lower())


def type_path(desktop, dialog, path):
    """Types the path into the file dialog's focused name or location field and waits until the
    dialog shows the file's name there: the field must hold what was typed before it is accepted."""
    desktop.type(typed_path(desktop, path))
    # The name and location fields lie in the dialog's top band, above its folder view.
    x, y, w, _ = desktop.geometry(dialog)
    shows_typed(desktop, (x, y, w, FILE_DIALOG_FIELDS), os.path.basename(path))


def save_under(desktop, dialog, path):
    """Types the path over the name a Save As dialog offers and saves; the dialog must go."""
    desktop.key("ctrl+a")
    type_path(desktop, dialog, path)
    desktop.key("Return")
    desktop.wait_gone(dialog)


def choose_file(desktop, dialog_title, path):
    """Types the path into a GTK file dialog's location field and accepts it."""
    dialog = desktop.wait_window(dialog_title)
    desktop.activate(dialog)
    desktop.key("ctrl+l")
    type_path(desktop, dialog, path)
    desktop.key("Return")
    desktop.wait_gone(dialog)


# -- dialogs by their layout ----------------------------------------------------------------

def place(desktop, window, dx, dy):
    """A point of the window: dx, dy from its left and top, or (negative) from its right and bottom."""
    x, y, w, h = desktop.geometry(window)
    return (x + dx if dx >= 0 else x + w + dx, y + dy if dy >= 0 else y + h + dy)


def press(desktop, dialog, dx, dy, what):
    """Presses the dialog's button at (dx, dy) and waits for the dialog to go.

    A window that opens instead (a refusal, a question) fails the step at once, named.
    """
    others = set(desktop.windows("."))
    desktop.activate(dialog)
    desktop.click(*place(desktop, dialog, dx, dy))

    def outcome():
        if dialog not in desktop.windows("."):
            return "gone"
        new = [w for w in desktop.windows(".") if w not in others]
        return f"new:{new[0]}" if new else None
    result = until(f"{what} to close {desktop.title(dialog)!r}", outcome)
    if result != "gone":
        window = int(result[4:])
        desktop.shot("refused")
        raise JourneyFailure(f"{what} was answered by a window {desktop.title(window)!r} and "
                             f"{desktop.title(dialog)!r} stayed open")


def select_row(desktop, window, dx, dy):
    """Clicks a list row once; it must show as selected."""
    point = place(desktop, window, dx, dy)
    x, y, w, h = desktop.geometry(window)
    desktop.activate(window)
    desktop.click(*point)
    until(f"the row at {point} of {desktop.title(window)!r} to show as selected after a click",
          lambda: _highlight_box(desktop.screen(), (x, point[1] - 8, w, 16)) is not None)


# -- the channel editor -------------------------------------------------------------------------

# Edit Channel's Slope field (of a DAQ channel) from the editor's corner, its OK from its
# right and bottom edges.
EDITOR_SLOPE = (453, 109)
EDITOR_OK = (-144, -29)


def type_into(desktop, window, point, text):
    """Clicks the field at `point` of the window, selects what it holds and types `text`; the
    field's row of the window must then show it."""
    x, y = place(desktop, window, *point)
    desktop.click(x, y)
    desktop.key("ctrl+a")
    desktop.type(text)
    wx, _, ww, _ = desktop.geometry(window)
    shows_typed(desktop, (wx, y - 14, ww, 28), text)


def shows_typed(desktop, row, text):
    """Waits until the row (x, y, w, h) of the screen shows the letters and digits of `text`;
    fails naming what it reads there."""
    wanted = _letters(text)
    read = []

    def shown():
        read[:] = desktop.text(row)
        return wanted in _letters(" ".join(read))
    if wanted:
        try:
            until(f"the field to show {text!r} as typed", shown, 15)
        except JourneyFailure:
            desktop.shot("typed-not-shown")
            raise JourneyFailure(f"the field typed {text!r} into shows {read}")


def refused_by_editor(desktop, editor, text, saying):
    """Types `text` into Slope and presses the editor's OK: a box must open whose text holds
    every one of `saying`; answered, it leaves the editor open."""
    type_into(desktop, editor, EDITOR_SLOPE, text)
    others = set(desktop.windows("."))
    desktop.click(*place(desktop, editor, *EDITOR_OK))
    outcome = until("OK of the editor to answer",
                    lambda: "gone" if editor not in desktop.windows(".") else
                    next((w for w in desktop.windows(".") if w not in others and desktop.title(w)), None))
    if outcome == "gone":
        desktop.shot("slope-taken")
        raise JourneyFailure(f"OK of the channel editor closed it with {text!r} in Slope, without a word")
    ready(desktop, outcome)
    lines = " ".join(desktop.window_text(outcome))
    desktop.shot("slope-refused")
    missing = [part for part in saying if part not in lines]
    if missing:
        raise JourneyFailure(f"the box that answered {text!r} in Slope says {lines!r}, without {missing}")
    desktop.key("Return")
    desktop.wait_gone(outcome)
    if editor not in desktop.windows("."):
        raise JourneyFailure(f"the channel editor closed after it refused {text!r} in Slope")
