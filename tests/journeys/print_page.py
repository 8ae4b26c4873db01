"""Journey: a user prints a diagram to a PDF file and reads the page.

Fresh home; the simulated 4-cylinder template; Online; Diagram > New Diagram of CYLPR1 over
crank angle; Offline, so that the page shows what the window shows. File > Print; in GTK's
print dialog the only printer here, "Print to File", with the file it offers (output.pdf in
the home folder, read back from the dialog before Print is pressed); Print. The file is read
by ghostscript, not by the program: an A4 landscape page on which the diagram spans at least
90 % of the page's width and height, clear of the paper's edges, with tick labels a reader can
read: tesseract reads the crank-angle labels -360, -180, 180 and 360 below the plot, and
their digits stand at least 2 mm tall. print_page_german runs the same walk under
de_DE.UTF-8, where GTK's dialog speaks German.
"""
import glob
import os
import subprocess

import numpy
from PIL import Image

import journey
import steps
from journey import JourneyFailure, until

DPI = 100  # ghostscript's rendering of the page
A4 = (297.0, 210.0)  # landscape, millimetres
PRINT_DIALOG = "^(Print|Drucken)$"
PRINT_TO_FILE_ROW = (80, 80)   # the printer list's first row, from the dialog's corner
PRINT_BUTTON = (-60, -30)      # from the dialog's right and bottom edges
FILE_FIELD = (0, 200, 300, 60)  # the "File:" row below the printer list


def mm(pixels):
    return pixels * 25.4 / DPI


def choose_print_to_file(desktop):
    """Selects "Print to File" in the print dialog and reads back the file it will write."""
    dialog = desktop.wait_window(PRINT_DIALOG)
    steps.ready(desktop, dialog)
    desktop.shot("print-dialog")
    steps.select_row(desktop, dialog, *PRINT_TO_FILE_ROW)
    x, y, w, h = desktop.geometry(dialog)
    offered = until("the dialog to offer a PDF file",
                    lambda: next((line for line in desktop.window_text(dialog) if ".pdf" in line), None))
    desktop.shot("print-to-file")
    return dialog, offered


def page_picture(path):
    """The printed page as ghostscript draws it, an RGB array."""
    png = path + ".png"
    subprocess.run(["gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=png16m", f"-r{DPI}",
                    f"-sOutputFile={png}", path], check=True, timeout=60)
    return numpy.asarray(Image.open(png).convert("RGB"))


def check_extent(page):
    height, width = page.shape[:2]
    if abs(mm(width) - A4[0]) > 2 or abs(mm(height) - A4[1]) > 2:
        raise JourneyFailure(f"the page is {mm(width):.0f} x {mm(height):.0f} mm, not A4 landscape")
    ink = page.astype(int).min(axis=2) < 200
    rows, columns = numpy.flatnonzero(ink.any(axis=1)), numpy.flatnonzero(ink.any(axis=0))
    if not len(rows):
        raise JourneyFailure("the printed page is empty")
    left, right, top, bottom = columns[0], columns[-1], rows[0], rows[-1]
    print(f"print_page: the diagram spans {mm(left):.1f} to {mm(right):.1f} mm across, "
          f"{mm(top):.1f} to {mm(bottom):.1f} mm down the page")
    if (right - left + 1) < 0.9 * width or (bottom - top + 1) < 0.9 * height:
        raise JourneyFailure(f"the diagram covers {(right - left + 1) / width:.0%} of the page's width and "
                             f"{(bottom - top + 1) / height:.0%} of its height, not 90 %")
    if min(left, top, width - 1 - right, height - 1 - bottom) < 1:
        raise JourneyFailure("the diagram runs into the paper's edge")
    return left, right, top, bottom


def ink(page):
    return page.astype(int).min(axis=2) < 200


def label_rows(page):
    """(first, last) row of the tick labels below the plot: the first band of inked rows after
    the blank rows that follow the plot area's bottom edge (the fullest row of the page's lower
    half), its axis and tick marks."""
    counts = ink(page).sum(axis=1)
    half = len(counts) // 2
    row = half + int(counts[half:].argmax())
    while row < len(counts) and counts[row] > 0:
        row += 1
    while row < len(counts) and counts[row] == 0:
        row += 1
    first = row
    while row < len(counts) and counts[row] > 0:
        row += 1
    return first, row - 1


def check_labels(desktop, page):
    first, last = label_rows(page)
    band = (0, first - 3, page.shape[1], last - first + 7)
    words = desktop.text(band, page, scale=3, sparse=True, characters=steps.NUMERALS)
    print(f"print_page: the labels below the plot, {mm(last - first + 1):.1f} mm tall: {words}")
    for label in ("-360", "-180", "180", "360"):
        if label not in words:
            raise JourneyFailure(f"the tick label {label} is not readable below the plot (read {words})")
    if mm(last - first + 1) < 2.0:
        raise JourneyFailure(f"the tick labels stand {mm(last - first + 1):.1f} mm tall, not 2 mm")


def walk(desktop, executable):
    program = journey.Program(desktop, executable)
    steps.first_start(desktop, program)
    steps.go_online(desktop)
    steps.new_diagram(desktop, steps.CYLPR1_OF_ACQUISITION)
    steps.wait_traces(desktop, 1)
    steps.go_offline(desktop)
    steps.menu(desktop, "f", steps.FILE_MENU, "Print")
    dialog, offered = choose_print_to_file(desktop)
    steps.press(desktop, dialog, *PRINT_BUTTON, "Print")
    name = offered.split("/")[-1].split()[0]
    path = os.path.join(desktop.home, name)
    until(f"the printed file {path} (home holds {glob.glob(desktop.home + '/*')})", lambda: os.path.exists(path))
    steps.wait_written(path, "the printed page")
    page = page_picture(path)
    Image.fromarray(page).save(os.path.join(desktop.output, "printed-page.png"))
    check_extent(page)
    check_labels(desktop, page)
    desktop.close(steps.main_window(desktop))
    program.wait_ended(30)


if __name__ == "__main__":
    journey.run("print_page", walk)
