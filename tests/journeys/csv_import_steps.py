"""A CSV file of one cylinder's pressure, one cycle per column, imported through the CSV Import
wizard and read back from the program and from the I-File it writes; and the same file with
its last column ended early in empty cells, as a spreadsheet writes a shorter column, whose
import leaves that cycle out and names it.

Beside steps.py, whose menu and dialog steps these use: the file is written as a spreadsheet
of the user's locale writes it, the wizard is walked by clicks on its table and buttons, and
the I-File is read by ifile.py, a reader of the I-File layout apart from the program's. Every
number read back is checked against the one the CSV holds, as numpy computes it from the
file's text.
"""

import os
import time

import numpy
import pandas

import ifile
import journey
import steps
from journey import JourneyFailure, until

# A cycle of four strokes sampled every degree, and three cycles that peak at angles and
# pressures of their own. The pressure is 0 bar away from its peak, so that the offset
# correction the import sets up finds nothing to correct.
ANGLES = numpy.arange(-360, 360)
PEAKS = [(5.0, 41.234), (10.0, 47.321), (15.0, 53.468)]
WIDTH = 60.0
SHORT = 100  # the last lines of the short file, whose last column is empty


def cycle_pressures():
    """The pressure of each cycle at each angle, in bar, with three decimals."""
    cycles = []
    for peak, highest in PEAKS:
        distance = numpy.abs(ANGLES - peak)
        bump = numpy.where(distance < WIDTH, numpy.cos(numpy.pi * (ANGLES - peak) / (2 * WIDTH)) ** 2, 0.0)
        cycles.append(numpy.round(highest * bump, 3))
    return cycles


def write_csv(path, decimal_comma, short=0):
    """The file as a spreadsheet writes it: ";" between the fields, a names row, then the angle
    and each cycle's pressure with three decimals, a decimal comma where asked; the last cycle's
    cells of the last `short` lines empty ("1.000;1.000;")."""
    def written(value):
        text = f"{value:.3f}"
        return text.replace(".", ",") if decimal_comma else text
    cycles = cycle_pressures()
    lines = [";".join(["Angle", "Cycle 1", "Cycle 2", "Cycle 3"])]
    for row, angle in enumerate(ANGLES):
        cells = [written(c[row]) for c in cycles]
        if row >= len(ANGLES) - short:
            cells[-1] = ""
        lines.append(";".join([written(float(angle))] + cells))
    with open(path, "w", encoding="utf-8", newline="") as f:
        f.write("\r\n".join(lines) + "\r\n")


def read_csv(path, decimal_comma):
    """The angle and cycle columns as numpy reads the file's text, apart from the program."""
    converters = None
    if decimal_comma:
        converters = {n: (lambda text: float(text.replace(",", "."))) for n in range(4)}
    table = numpy.loadtxt(path, delimiter=";", skiprows=1, converters=converters, encoding="utf-8")
    return table[:, 0], [table[:, n] for n in range(1, table.shape[1])]


def peak_of(angles, pressures):
    """(APMAX, PMAX) of one cycle: the angle of the highest pressure and that pressure."""
    at = int(numpy.argmax(pressures))
    return float(angles[at]), float(pressures[at])


# -- the wizard -----------------------------------------------------------------------------

# Places in the CSV Import wizard, from its top-left corner (negative: from its right or
# bottom), as it opens at 96 dpi on a 1920x1080 screen: the file list's Add button, Next, the
# Load after import box, the delimiter choice, the table's labels of column A (the angle) and
# B (the first cycle) and of row 2 (the first data line), and the instruction below.
ADD = (-68, 26)
NEXT = (-149, -28)
LOAD_AFTER = (-139, -191)
DELIMITER = (130, -196)
COLUMN_A = (93, 20)
COLUMN_B = (155, 20)
ROW_2 = (33, 59)
DELIMITER_SHOWN = (82, -210, 83, 28)  # the choices' texts, left of their arrows
DECIMAL_SHOWN = (410, -210, 94, 28)
TABLE = (50, 30, 260, 50)  # the table's first two lines, right of the row labels
INSTRUCTION = (10, -168, 938, 113)
FILE_LIST = (10, 10, 800, 100)
# OK of Configure Engine and of the channel's Properties, from their right and bottom.
ENGINE_OK = (-53, -67)
PROPERTIES_OK = (-148, -29)

DELIMITERS = ["Comma", "Semicolon", "Tab", "Space", "Other"]
PER_COLUMN_LAYOUT = ("Layout: one channel per file, one column per cycle and one row per crank angle, beside a "
                     "crank angle column or at a fixed resolution.")


def relative(desktop, window, box):
    x, y, w, h = desktop.geometry(window)
    bx, by, bw, bh = box
    return (x + bx if bx >= 0 else x + w + bx, y + by if by >= 0 else y + h + by, bw, bh)


def read_in(desktop, window, box):
    return " ".join(desktop.text(relative(desktop, window, box)))


def read_until(desktop, window, box, words, what, timeout=10, blanks=True):
    """The text in the window's box once it holds every one of the words (read without blanks
    unless `blanks`); the failure says what it held."""
    seen = [""]

    def holds():
        seen[0] = read_in(desktop, window, box) if blanks else read_in(desktop, window, box).replace(" ", "")
        return all(w in seen[0] for w in words)
    try:
        until(what, holds, timeout)
    except JourneyFailure as failure:
        desktop.shot("not-shown")
        raise JourneyFailure(f"{failure}: it reads {seen[0]!r}, not {words}") from None
    return seen[0]


def click(desktop, window, place):
    steps.ready(desktop, window)
    desktop.click(*steps.place(desktop, window, *place))


def next_step(desktop, wizard, instruction):
    """Next >: the wizard shows the step whose instruction starts with the words given; a box
    in its place (a refusal) fails the step, with what it says."""
    click(desktop, wizard, NEXT)

    def shown():
        if desktop.windows(steps.BOX):
            box = desktop.wait_window(steps.BOX)
            steps.ready(desktop, box)
            desktop.shot("refusal")
            raise JourneyFailure(f"Next was refused: {' '.join(desktop.window_text(box))!r}")
        return instruction in read_in(desktop, wizard, INSTRUCTION)
    until(f"the wizard's step {instruction!r}", shown)
    desktop.shot("wizard-step")


def open_wizard(desktop, row=6, layout=PER_COLUMN_LAYOUT):
    """Import and Export (Ctrl+Q), the chooser's row (6: "Import - ASCII CSV - One Cycle Per
    Column"): the CSV Import wizard, whose first step names the layout it reads, whole."""
    main = steps.main_window(desktop)
    desktop.activate(main)
    desktop.key("ctrl+q")
    chooser = desktop.wait_window("^Import and Export$")
    steps.ready(desktop, chooser)
    desktop.key("Home", *["Down"] * row)
    chosen = " ".join(desktop.window_text(chooser))
    desktop.key("Return")
    desktop.wait_gone(chooser)
    wizard = desktop.wait_window("^CSV Import$")
    steps.ready(desktop, wizard)
    desktop.shot("wizard-files")
    text = read_in(desktop, wizard, INSTRUCTION)
    print(f"the wizard's first step: {text!r}", flush=True)
    # Compared without blanks: tesseract takes a narrow gap between words for none or one.
    if layout.replace(" ", "") not in text.replace(" ", ""):
        raise JourneyFailure(f"the wizard's first step does not show the layout it reads whole "
                             f"({layout!r}): it reads {text!r}; the chooser read {chosen!r}")
    return wizard


def add_file(desktop, wizard, path):
    click(desktop, wizard, ADD)
    steps.choose_file(desktop, "^Add Files$", path)
    until("the file in the wizard's list",
          lambda: os.path.basename(path) in read_in(desktop, wizard, FILE_LIST))


def delimiter_list(desktop, wizard):
    """The entries of the delimiter choice's list, as it opens on a click; Escape closes it."""
    others = set(desktop.windows("."))
    click(desktop, wizard, DELIMITER)
    popup = until("the delimiter list to open", lambda: [w for w in desktop.windows(".") if w not in others])
    largest = max(popup, key=lambda w: desktop.geometry(w)[2] * desktop.geometry(w)[3])
    box = desktop.geometry(largest)
    print(f"the delimiter list opened at {box}", flush=True)
    # The list takes no focus of the window manager's: it is read once two screenshots agree.
    last = [None]

    def drawn():
        now = journey.crop(desktop.screen(), box)
        same = last[0] is not None and numpy.array_equal(now, last[0])
        last[0] = now
        return same
    until("the delimiter list to be drawn", drawn)
    picture = desktop.shot("delimiter-list")
    entries, lit = read_list(desktop, picture, box)
    desktop.key("Escape")
    until("the delimiter list to close", lambda: largest not in desktop.windows("."))
    return entries, lit


def read_list(desktop, picture, box):
    """The entries of an open list, top to bottom, and the lit one, each line read on its own.
    The lit row's white text on blue is turned into dark text on a light grey first, as
    tesseract reads the others."""
    found = steps._highlight_box(picture, box)
    picture = picture.copy()
    if found is not None:
        x0, y0, x1, y1 = found
        band = picture[y0:y1 + 1, x0:x1 + 1]
        band[:] = (255 - band.min(axis=2))[..., None]
    entries, lit = [], None
    inside = (box[0] + 2, box[1] + 2, box[2] - 4, box[3] - 4)  # within the list's frame
    for top, bottom in steps.text_lines(picture, inside):
        entry = " ".join(desktop.text((box[0], top - 4, box[2], bottom - top + 8), picture))
        entries.append(entry)
        if found is not None and found[1] <= (top + bottom) / 2 <= found[3]:
            lit = entry
    return entries, lit


def check_options(desktop, wizard, decimal_comma, header="AngleCycle1Cycle2Cycle3"):
    """The table's step: the delimiter and decimal separator the file shows, the list of
    delimiters with Semicolon, and the table split at ";" with the file's numbers."""
    separator = "Comma (1,5)" if decimal_comma else "Point (1.5)"
    delimiter = read_until(desktop, wizard, DELIMITER_SHOWN, ["Semicolon"], "the file's delimiter in its choice")
    decimal = read_until(desktop, wizard, DECIMAL_SHOWN, [separator.replace(" ", "")],
                         "the file's decimal separator in its choice", blanks=False)
    print(f"the delimiter choice shows {delimiter!r}, the decimal separator {decimal!r}", flush=True)
    entries, lit = delimiter_list(desktop, wizard)
    print(f"the delimiter list: {entries}, {lit!r} lit", flush=True)
    if entries != DELIMITERS or lit != "Semicolon":
        raise JourneyFailure(f"the delimiter list reads {entries} with {lit!r} lit, not {DELIMITERS} with Semicolon")
    table = read_in(desktop, wizard, TABLE)
    first = "-360,000" if decimal_comma else "-360.000"
    print(f"the table: {table!r}", flush=True)
    # Read without blanks: tesseract takes the narrow gaps between cells for none or one.
    if not table.replace(" ", "").startswith(header + first) or ";" in table:
        raise JourneyFailure(f"the table's first lines read {table!r}: not the file split at ';' with {first}")


def walk_wizard(desktop, path, decimal_comma, tick_load_after=True):
    """The wizard from the file to its last step: the file; the angle in column A (Load after
    import ticked, unless it comes ticked from the import before); the data from row 2; the
    cycles from column B on. Then Configure Engine and the pressure channel's properties, each
    taken with OK."""
    wizard = open_wizard(desktop)
    add_file(desktop, wizard, path)
    next_step(desktop, wizard, "Select the column indicating the crank angle abscissa")
    check_options(desktop, wizard, decimal_comma)
    if tick_load_after:
        click(desktop, wizard, LOAD_AFTER)
    click(desktop, wizard, COLUMN_A)
    next_step(desktop, wizard, "Select the row where the data starts")
    click(desktop, wizard, ROW_2)
    next_step(desktop, wizard, "Select the column of the first cycle")
    click(desktop, wizard, COLUMN_B)
    desktop.shot("first-cycle")
    others = set(desktop.windows("."))
    click(desktop, wizard, NEXT)
    for title, ok in (("^Configure Engine", ENGINE_OK), ("Properties$", PROPERTIES_OK)):
        window = until(f"a window titled /{title}/ after the wizard",
                       lambda: refused(desktop, others) or desktop.windows(title))[0]
        steps.ready(desktop, window)
        desktop.shot("after-wizard")
        steps.press(desktop, window, *ok, f"OK of {desktop.title(window)!r}")
        others = set(desktop.windows("."))


def refused(desktop, others):
    """Fails the step with what a new message box says, if one has opened."""
    for box in desktop.windows(steps.BOX):
        if box not in others:
            steps.ready(desktop, box)
            desktop.shot("refusal")
            raise JourneyFailure(f"the import was refused: {' '.join(desktop.window_text(box))!r}")
    return None


# -- what the import gave -------------------------------------------------------------------

def whole_cycles(path, decimal_comma):
    """The angle and the cycle columns of the file that pandas reads without a missing cell."""
    table = pandas.read_csv(path, sep=";", decimal="," if decimal_comma else ".", encoding="utf-8")
    columns = [table[name].to_numpy() for name in table.columns[1:]]
    return table[table.columns[0]].to_numpy(), [c for c in columns if not numpy.isnan(c).any()]


def check_short_named(desktop, path, whole):
    """The import of the file whose last column ends early ends with a warning that names the
    file, the cycle left out, the samples it lacks and where the first is missing."""
    box = until("the warning after the import", lambda: desktop.windows(steps.BOX))[0]
    steps.ready(desktop, box)
    desktop.shot("short-column-named")
    text = " ".join(desktop.window_text(box))
    print(f"the box after the import: {text!r}", flush=True)
    first = len(ANGLES) - SHORT + 2  # the file's line, after the names row
    wanted = ["Part of the CSV data was not imported", os.path.basename(path), f"holds {whole} whole cycles",
              f"cycle {whole + 1} is not whole and is not imported", f"{SHORT} samples are missing",
              f"line {first} column {whole + 2}", "an empty cell"]
    squeezed = text.replace(" ", "")
    if not all(w.replace(" ", "") in squeezed for w in wanted):
        raise JourneyFailure(f"the box says {text!r}, which does not name {wanted}")
    desktop.key("Return")
    desktop.wait_gone(box)

def check_ifile(path, angles, cycles):
    """The I-File, read by ifile.py: CYLPR1 in bar, one cycle per CSV column, at the CSV's
    angles, every sample the CSV's value; each cycle's APMAX and PMAX those of the CSV."""
    channels, count = ifile.read(path)
    if "CYLPR1" not in channels:
        raise JourneyFailure(f"{path} holds no CYLPR1 but {sorted(channels)}")
    channel = channels["CYLPR1"]
    values = channel.cycles()
    span = channel.abscissa[-1] - channel.abscissa[0] + numpy.diff(channel.abscissa)[-1]
    file_angles = channel.abscissa * 720.0 / span
    print(f"{os.path.basename(path)}: {count} cycles of CYLPR1 [{channel.units}], {channel.samples_per_cycle} samples "
          f"from {file_angles[0]} to {file_angles[-1]} deg", flush=True)
    if channel.units != "bar" or values.shape != (len(cycles), len(angles)):
        raise JourneyFailure(f"CYLPR1 of {path} is in {channel.units!r} with {values.shape} cycles x samples; the CSV "
                             f"holds {len(cycles)} cycles of {len(angles)} samples in bar")
    if not numpy.allclose(file_angles, angles, atol=1e-3):
        raise JourneyFailure(f"the I-File's angles run {file_angles[:3]}..{file_angles[-3:]}, the CSV's "
                             f"{angles[:3]}..{angles[-3:]}")
    for number, (written, expected) in enumerate(zip(values, cycles), start=1):
        worst = int(numpy.argmax(numpy.abs(written - expected)))
        if abs(written[worst] - expected[worst]) > 1e-4 * max(1.0, abs(expected[worst])):
            raise JourneyFailure(f"cycle {number} of the I-File holds {written[worst]} at {angles[worst]} deg, the CSV "
                                 f"{expected[worst]}")
        file_peak, csv_peak = peak_of(file_angles, written), peak_of(angles, expected)
        if abs(file_peak[0] - csv_peak[0]) > 1e-3 or abs(file_peak[1] - csv_peak[1]) > 1e-3:
            raise JourneyFailure(f"cycle {number} of the I-File peaks at {file_peak[1]} bar at {file_peak[0]} deg, the "
                                 f"CSV at {csv_peak[1]} bar at {csv_peak[0]} deg")
        print(f"cycle {number}: PMAX {file_peak[1]:.3f} bar at {file_peak[0]:.1f} deg in both", flush=True)


RESULTS = ["APMAX1", "PMAX1"]


def data_list_of_results(desktop):
    """New Diagram as Datalist of the file's CYLPR1 results APMAX1 and PMAX1, each found in the
    list of results by typing its name; returns the data list's frame."""
    before = desktop.screen()
    steps.menu(desktop, "d", steps.VIEWLESS_DIAGRAM_MENU, "New Diagram")
    dialog = desktop.wait_window("^Select Channels$")
    steps.ready(desktop, dialog)
    x, y, w, h = steps.client(desktop, dialog)
    desktop.click(x + 21, y + 20)  # the Datalist radio button
    desktop.click(x + 78, y + 54)  # the tree's root item, "Data"
    desktop.key(*steps.FILE_CYLPR1, "Tab")
    for name in RESULTS:
        desktop.type(name)
        desktop.key("Return")
        # The list's type-ahead adds what is typed within a second to the name before.
        lines = until(f"{name} of the imported file among the chosen channels", lambda: chosen(desktop, dialog, name))
        if name != RESULTS[-1]:
            time.sleep(1.5)
    desktop.shot("datalist-chosen")
    print(f"chosen: {lines}", flush=True)
    steps.select_channels_ok(desktop, dialog)
    return steps.new_window(desktop, before)


def chosen(desktop, dialog, name):
    """The lines of Select Channels that name the imported file and the result, if any."""
    return [line for line in desktop.window_text(dialog) if "pressure.dat" in line and name in line]


def shown_peak(desktop, frame, other_than=None):
    """(APMAX1, PMAX1) as the data list shows them, once it shows numbers (others than the
    texts `other_than`), and their texts."""
    apmax = steps.wait_data_list_number(desktop, frame, "APMAX1", other_than and other_than[0])
    pmax = steps.wait_data_list_number(desktop, frame, "PMAX1", other_than and other_than[1])
    return (steps.number(apmax), steps.number(pmax)), (apmax, pmax)


def check_shown(desktop, frame, angles, cycles, cycle, other_than=None):
    """The data list shows the cycle's APMAX1 and PMAX1 as numpy finds them in the CSV, to the
    tenth it writes them with."""
    until(f"the status bar to show cycle {cycle}", lambda: steps.shown_cycle(desktop) == cycle)
    (apmax, pmax), texts = shown_peak(desktop, frame, other_than)
    desktop.shot(f"datalist-cycle-{cycle}")
    expected = peak_of(angles, cycles[cycle - 1])
    print(f"cycle {cycle}: the data list shows APMAX1 {texts[0]!r}, PMAX1 {texts[1]!r}; the CSV peaks at "
          f"{expected[1]:.3f} bar at {expected[0]:.1f} deg", flush=True)
    if abs(apmax - expected[0]) > 0.05 + 1e-6 or abs(pmax - expected[1]) > 0.05 + 1e-6:
        raise JourneyFailure(f"the data list shows APMAX1 {texts[0]} deg and PMAX1 {texts[1]} bar for cycle {cycle}; "
                             f"the CSV's cycle peaks at {expected[1]:.3f} bar at {expected[0]:.1f} deg")
    return texts


def walk(desktop, executable, decimal_comma):
    """The journey: the CSV written, imported, and read back from the program and the I-File."""
    program = journey.Program(desktop, executable)
    steps.first_start(desktop, program)
    path = os.path.join(desktop.home, "Documents", "pressure.csv")
    write_csv(path, decimal_comma)
    angles, cycles = read_csv(path, decimal_comma)
    walk_wizard(desktop, path, decimal_comma)
    steps.wait_written(os.path.splitext(path)[0] + ".dat", "the I-File beside the CSV")
    frame = data_list_of_results(desktop)
    first = check_shown(desktop, frame, angles, cycles, 1)
    steps.go_to_cycle(desktop, len(cycles))
    check_shown(desktop, frame, angles, cycles, len(cycles), other_than=first)
    check_ifile(os.path.splitext(path)[0] + ".dat", angles, cycles)
    short = os.path.join(desktop.home, "Documents", "short.csv")
    write_csv(short, decimal_comma, short=SHORT)
    angles, cycles = whole_cycles(short, decimal_comma)
    walk_wizard(desktop, short, decimal_comma, tick_load_after=False)
    dat = os.path.splitext(short)[0] + ".dat"
    steps.wait_written(dat, "the I-File beside the short CSV")
    check_short_named(desktop, short, len(cycles))
    check_ifile(dat, angles, cycles)
    desktop.close(steps.main_window(desktop))
    program.wait_ended(30)
