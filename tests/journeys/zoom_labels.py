"""Journey: a per-cycle diagram made before the data takes their range; a user zooms into a
diagram with the marquee and reads its axes.

Fresh home; the simulated 4-cylinder template. Before any data, Diagram > New Diagram of
CYLPR1's PMAX1 over Cycle, Window > Tile Vertically; Online until the cycle field counts 60
cycles, Offline: the y axis, read from its tick labels, steps evenly and holds the whole trace
(no spike cut at the plot area's top or bottom, where a scale taken from the first cycle's
value alone puts those of the later cycles), and the trace spans at least 40 % of it (no
scale left from before the data). Diagram > Close. Online; Diagram > New Diagram of CYLPR1 over
crank angle; Window > Tile Vertically, so that the diagram fills the main window; Offline, so
that the picture holds still. Diagram > Marquee Zoom; a box drawn with the pointer from grid
line to grid line (0 to 180 deg, 10 to 40 bar as the axes are labelled): the new view, read
back from its tick labels, holds the whole box (its labelled ends at or beyond the box's
values, less than a step beyond them), and at its step of 2.5 bar the y labels name their
grid lines exactly, "27.5" and "32.5" among them, each label with one decimal. A second box on
grid lines (10 to 60 deg, 20 to 40 bar): its view holds it, and the x axis at a step of
2.5 deg reads 12.5 and 57.5, each label with one decimal. The labels are read as a user
reads them; a reading counts once the numbers of an axis step evenly from grid line to grid
line. The locale's decimal separator is what the labels show (zoom_labels_german runs the
same walk under de_DE.UTF-8 and reads "27,5"). The program ends with exit status 0.
"""
import numpy

import journey
import steps
from journey import JourneyFailure, crop, until

DARK = 110  # a text pixel is darker than this in every channel


def _dark(picture, area):
    return crop(picture, area).astype(int).max(axis=2) < DARK


def _runs(flags, gap):
    """(first, last) of each run of set flags, runs closer than `gap` joined."""
    runs = []
    for index in numpy.flatnonzero(flags):
        if runs and index - runs[-1][1] <= gap:
            runs[-1][1] = int(index)
        else:
            runs.append([int(index), int(index)])
    return runs


def _read(desktop, picture, area, columns):
    """The label in the columns (first, last) of the area, everything else in it made white.
    Tesseract drops a small minus sign or point now and then depending on the white around
    a word: the number read in most of three framings counts (as the text read most often
    for it), None without a majority."""
    clean = _only(picture, area, columns)
    x, y, w, h = area
    texts = []
    for pad in (0, 2, 4):
        lines = desktop.text((x, y - pad, w, h + 2 * pad), clean, scale=4, characters=steps.NUMERALS)
        text = lines[0].replace(" ", "") if len(lines) == 1 else None
        if steps.number(text) is not None:
            texts.append(text)
    values = [steps.number(t) for t in texts]
    best = max(set(values), key=values.count, default=None)
    if best is None or values.count(best) < 2:
        return None
    readings = [t for t in texts if steps.number(t) == best]
    return max(set(readings), key=readings.count)


def _only(picture, area, columns):
    """The area of the picture with everything outside the columns (first, last) made white,
    so that a neighbouring tick mark does not read as a minus sign."""
    x, y, w, h = area
    y, h = y - 8, h + 16  # as far as a reading's framing reaches
    part = picture[y:y + h, x:x + w].copy()
    part[:, :columns[0] - x] = 255
    part[:, columns[1] - x + 1:] = 255
    clean = picture.copy()
    clean[y:y + h, x:x + w] = part
    return clean


def x_marks(desktop, box, picture):
    """(column, label text) of each grid line and end of the x axis. The labels stand in a
    band below the tick marks (the rows that hold dark pixels away from the tick columns),
    each centred on its grid line."""
    x, y, w, h = box
    columns = steps._grid_lines(picture, box, 0)
    below = (x - 40, y + h + 2, w + 80, 50)
    text = _dark(picture, below)
    away = text.copy()
    for column in columns:
        away[:, max(0, column + 40 - 3):column + 40 + 4] = False  # the tick, two pixels off at the ends
    rows = _runs(away.any(axis=1), 1)
    if not rows:
        return []
    top, bottom = rows[0]
    band = text[top:bottom + 1].any(axis=0)
    found = []
    for column in columns:
        runs = [(first, last) for first, last in _runs(band, 8) if first - 3 <= column + 40 <= last + 3]
        if not runs:
            found.append((column, None))
            continue
        first, last = runs[0]
        label = (below[0] + first - 12, below[1] + top - 6, last - first + 25, bottom - top + 13)
        found.append((column, _read(desktop, picture, label, (below[0] + first, below[0] + last))))
    return found


def y_marks(desktop, box, picture):
    """(row, label text) of each grid line and end of the left y axis. A label stands left of
    its tick mark: the nearest run of dark columns that is text, more than a pixel and less
    than a line high, and clear of the tick and the axis line, which end at the plot area."""
    x, y, w, h = box
    found = []
    for row in steps._grid_lines(picture, box, 1):
        left = max(0, x - 130)
        area = (left, y + row - 14, x - 2 - left, 29)
        height = _dark(picture, area).sum(axis=0)
        height[height > 13] = 0
        runs = [(first, last) for first, last in _runs(height > 0, 5)
                if height[first:last + 1].max() > 1 and last < area[2] - 8]
        if not runs:
            found.append((row, None))
            continue
        first, last = runs[-1]
        label = (left + first - 12, area[1] - 4, last - first + 25, area[3] + 8)
        found.append((row, _read(desktop, picture, label, (left + first, left + last))))
    return found


def evenly_stepped(marks, size):
    """The numbers of an axis' labels when every one was read and they step evenly from the
    first grid line to the last (the plot area's ends labelled), else None."""
    numbers = [steps.number(text) if text else None for _, text in marks]
    if len(numbers) < 3 or None in numbers or marks[0][0] > 2 or marks[-1][0] < size - 3:
        return None
    differences = numpy.diff(numbers)
    if differences[0] == 0 or not numpy.allclose(differences, differences[0], rtol=0, atol=1e-6):
        return None
    return numbers


def shown(marks):
    return [text for _, text in marks]


def plot_area(desktop, picture):
    """The diagram's plot area: the one that fills the main window (its place moves with the
    width of its labels)."""
    region = steps.mdi_region(desktop)
    return next((b for b in steps.plot_boxes(picture, region) if b[2] > region[2] * 0.7), None)


def read_axes(desktop):
    picture = desktop.screen()
    box = plot_area(desktop, picture)
    if box is None:
        return None, [], [], None, None
    xs, ys = x_marks(desktop, box, picture), y_marks(desktop, box, picture)
    return box, xs, ys, evenly_stepped(xs, box[2]), evenly_stepped(ys, box[3])


def holds(numbers, low, high):
    """The labelled view holds low..high: its ends at or beyond the box's values and less
    than a step beyond them."""
    step = abs(numbers[1] - numbers[0])
    low_end, high_end = min(numbers), max(numbers)
    return low_end <= low and high_end >= high and low_end > low - step and high_end < high + step


def pixel_of(marks, value, what):
    for position, text in marks:
        if steps.number(text) == value:
            return position
    raise JourneyFailure(f"no grid line labelled {value:g} on the {what} axis: {shown(marks)}")


def wait_axes(desktop, what, check):
    """Reads the axes until both are read whole and check(x numbers, y numbers) holds;
    returns the plot area and the labels of both axes."""
    seen = {"x": [], "y": []}

    def fits():
        box, seen["x"], seen["y"], xn, yn = read_axes(desktop)
        return (box, seen["x"], seen["y"]) if xn and yn and check(xn, yn) else None
    try:
        return until(what, fits, 30)
    except JourneyFailure as failure:
        desktop.shot("axes")
        raise JourneyFailure(f"{failure}: the axes read x {shown(seen['x'])}, y {shown(seen['y'])}") from None


def marquee(desktop, x_low, x_high, y_low, y_high):
    """Draws the marquee from grid line to grid line as the labels name them; waits for a
    new view that holds the box. Returns the x and y labels read then."""
    box, xs, ys = wait_axes(desktop, "the axes read whole", lambda xn, yn: True)
    before = ([steps.number(t) for t in shown(xs)], [steps.number(t) for t in shown(ys)])
    x, y, w, h = box
    left, right = x + pixel_of(xs, x_low, "x"), x + pixel_of(xs, x_high, "x")
    top, bottom = y + pixel_of(ys, y_high, "y"), y + pixel_of(ys, y_low, "y")
    print(f"box on the grid lines {x_low}..{x_high}, {y_low}..{y_high}: pixels {left},{top} to {right},{bottom}; "
          f"labels were x {shown(xs)}, y {shown(ys)}")
    desktop.move_pointer(left, top)
    desktop.xdotool("mousedown", 1)
    desktop.xdotool("mousemove", "--sync", right, bottom)
    desktop.xdotool("mouseup", 1)
    desktop.move_away()
    # A view that held the box before the zoom (a wider one) is no answer: it must be new.
    _, xs, ys = wait_axes(desktop, f"a new view holding the box {x_low}..{x_high} deg, {y_low}..{y_high} bar",
                          lambda xn, yn: holds(xn, x_low, x_high) and holds(yn, y_low, y_high) and
                          (xn, yn) != before)
    desktop.shot(f"zoomed-{x_low}-{y_low}")
    print(f"zoomed: x {shown(xs)}, y {shown(ys)}")
    return xs, ys


def expect_labels(marks, values, what, separator=None):
    """The values among the axis' labels, and every label written with one decimal (after
    the locale's separator, when given)."""
    labels = shown(marks)
    missing = [v for v in values if v not in [steps.number(t) for t in labels]]
    if missing:
        raise JourneyFailure(f"the {what} axis at a step of 2.5 reads {labels}: no {missing}")
    marks_allowed = [separator] if separator else [".", ","]
    uneven = [t for t in labels if not any(m in t and len(t.partition(m)[2]) == 1 for m in marks_allowed)]
    if uneven:
        raise JourneyFailure(f"the {what} axis at a step of 2.5 reads {labels}: {uneven} not written "
                             f"with one decimal after {' or '.join(marks_allowed)}")


def data_range_shown(desktop):
    """The per-cycle diagram that fills the main window, made before its data, holds them all:
    once its y labels read whole, the trace's highest and lowest pixels lie inside the plot area
    (two rows off its frame) and span at least 40 % of its height. Returns the labels and the
    trace's range in the axis' units, read off the labels' grid lines."""
    seen = {"labels": [], "extent": None}

    def fits():
        picture = desktop.screen()
        box = plot_area(desktop, picture)
        if box is None:
            return None
        marks = y_marks(desktop, box, picture)
        numbers = evenly_stepped(marks, box[3])
        _, top, bottom = steps.trace_extent(picture, box)
        seen["labels"], seen["extent"] = shown(marks), (top, bottom, box)
        if not numbers or top is None:
            return None
        rows = [row for row, _ in marks]
        inside = top - box[1] >= 2 and box[1] + box[3] - 1 - bottom >= 2
        if not inside or bottom - top < 0.4 * box[3]:
            return None
        value = lambda y: float(numpy.interp(y - box[1], rows, numbers))
        return shown(marks), (value(bottom), value(top))
    try:
        labels, values = until("the per-cycle diagram's y axis to hold its whole trace", fits, 30)
    except JourneyFailure as failure:
        desktop.shot("per-cycle-axes")
        top, bottom, box = seen["extent"] or (None, None, None)
        raise JourneyFailure(f"{failure}: the y axis reads {seen['labels']}, the trace runs from row {top} to "
                             f"{bottom} of the plot area {box}") from None
    desktop.shot("per-cycle-diagram")
    print(f"the per-cycle diagram's y axis reads {labels}; its trace spans {values[0]:.1f} to {values[1]:.1f}",
          flush=True)
    return labels, values


def per_cycle_diagram_before_data(desktop):
    """PMAX1 over Cycle made before any data, a run of 60 cycles, its axis read; then closed."""
    steps.new_cycle_diagram(desktop, "PMAX1")
    steps.menu(desktop, "w", steps.WINDOW_MENU, "Tile Vertically")
    desktop.move_away()
    steps.run_until(desktop, 60)
    data_range_shown(desktop)
    steps.menu(desktop, "d", steps.DIAGRAM_MENU, "Close")
    until("the per-cycle diagram to close", lambda: not steps.diagrams(desktop))


def walk_with(separator):
    def walk(desktop, executable):
        program = journey.Program(desktop, executable)
        steps.first_start(desktop, program)
        per_cycle_diagram_before_data(desktop)
        steps.go_online(desktop)
        steps.new_diagram(desktop, steps.CYLPR1_OF_ACQUISITION)
        steps.wait_traces(desktop, 1)
        steps.menu(desktop, "w", steps.WINDOW_MENU, "Tile Vertically")
        desktop.move_away()
        until("the diagram to fill the main window", lambda: plot_area(desktop, desktop.screen()))
        steps.go_offline(desktop)
        desktop.shot("diagram")

        steps.menu(desktop, "d", steps.DIAGRAM_MENU, "Marquee Zoom")
        _, ys = marquee(desktop, 0, 180, 10, 40)
        expect_labels(ys, [27.5, 32.5], "y", separator)
        # Read small below the axis, a decimal comma and a point look alike to tesseract:
        # here only the values and the one decimal count.
        xs, _ = marquee(desktop, 10, 60, 20, 40)
        expect_labels(xs, [12.5, 57.5], "x")

        desktop.close(steps.main_window(desktop))
        program.wait_ended(30)
    return walk


if __name__ == "__main__":
    journey.run("zoom_labels", walk_with("."))
