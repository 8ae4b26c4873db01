"""Journey h: a German user on a bare X session exports what the acquisition measured.

Fresh home, LANG=de_DE.UTF-8 (a decimal comma) and no session bus; the simulated 4-cylinder
template, Online; a data list of APMAX1 shows numbers, written as the user's locale writes
them (a decimal comma, as every other number on the screen); Offline, the data list holds the
value of the cycle the status bar shows. Data > Data Acquisition > Export Data; in Save As (GTK's,
in German) the type "ASCII CSV" and a name. The file, read by Python's csv module: every
cylinder's cycle results (CYLPR1 to CYLPR4), every value of every cycle a number written with
a decimal point (a comma would split it into two fields; a result the run failed to compute
reads "nan"), and the shown cycle's APMAX1 of CYLPR1 the value the data list showed. The program ends with status 0 at the window manager's close.
"""
import csv
import os
import re
import time

import journey
import steps
from journey import JourneyFailure, until

# Save As's file type choice, from the dialog's right and bottom edges.
FILE_TYPE = (-99, -72)
CYLINDERS = ["CYLPR1", "CYLPR2", "CYLPR3", "CYLPR4"]
NUMBER = re.compile(r"-?[0-9]+(\.[0-9]+)?([eE][-+]?[0-9]+)?$")


def shown_offline(desktop):
    """Offline: the data list's APMAX1 and the cycle it belongs to."""
    before = desktop.screen()
    steps.new_data_list(desktop, steps.APMAX1_ROW)
    frame = steps.new_window(desktop, before)
    first = steps.wait_data_list_number(desktop, frame, "APMAX1")
    steps.wait_data_list_number(desktop, frame, "APMAX1", other_than=first)
    steps.go_offline(desktop)
    time.sleep(1)  # the last cycle's results reach the list
    text = until("a number in the data list offline", lambda: steps.data_list_value(desktop, frame, "APMAX1"))
    cycle = until("the cycle in the status bar", lambda: steps.shown_cycle(desktop))
    desktop.shot("offline")
    print(f"offline the data list shows APMAX1 {text!r} of cycle {cycle}")
    if steps.number(text) is None:
        raise JourneyFailure(f"the data list shows {text!r} for APMAX1")
    if not re.fullmatch(r"-?[0-9]+,[0-9]+", text):
        raise JourneyFailure(f"the data list shows APMAX1 as {text!r}, not with the decimal comma of the user's locale")
    return steps.number(text), len(text.replace(",", ".").partition(".")[2]), cycle


def export_csv(desktop, path):
    steps.data_acquisition_command(desktop, "Export Data")
    dialog = desktop.wait_window("^Save As$")
    steps.ready(desktop, dialog)
    x, y = steps.place(desktop, dialog, *FILE_TYPE)
    desktop.click(x, y)
    desktop.key("Down", "Return")  # from the I-File to the next type, CSV
    chosen = until("Save As to show the CSV type",
                   lambda: (lambda t: t if "CSV" in t else None)(" ".join(desktop.text((x - 90, y - 15, 180, 30)))))
    print(f"Save As: type {chosen!r}")
    desktop.shot("save-as-csv")
    steps.save_under(desktop, dialog, path)

    steps.wait_written(path, f"the export at {path}")


def cycle_results(path, channel):
    """Header and rows (cycle number first) of the channel's block of cycle results."""
    with open(path, newline="", encoding="latin-1") as f:
        lines = list(csv.reader(f))
    title = f"Cycle based analysis for channel {channel}"
    start = next((n for n, line in enumerate(lines) if line == [title]), None)
    if start is None:
        raise JourneyFailure(f"the export holds no line {title!r}")
    header = lines[start + 1]
    rows = []
    for line in lines[start + 3:]:
        if not line or not line[0].isdigit():
            break
        rows.append(line)
    return header, rows


def every_value_a_number(channel, header, rows):
    for row in rows:
        if len(row) != len(header):
            raise JourneyFailure(f"{channel}'s cycle {row[0]} has {len(row)} fields for {len(header)} columns")
        others = [f"{header[n]} {field!r}" for n, field in enumerate(row) if n and not NUMBER.match(field)]
        if others:
            raise JourneyFailure(f"{channel}'s cycle {row[0]} holds values that are not numbers with a decimal "
                                 f"point: {', '.join(others)}")


def check_export(path, shown, decimals, cycle):
    header, rows = cycle_results(path, "CYLPR1")
    if "APMAX1" not in header or not rows:
        raise JourneyFailure(f"CYLPR1's results in the export: {len(rows)} rows, columns {header[:6]}...")
    every_value_a_number("CYLPR1", header, rows)
    for channel in CYLINDERS[1:]:
        other_header, other_rows = cycle_results(path, channel)
        if len(other_rows) != len(rows):
            raise JourneyFailure(f"the export holds {len(other_rows)} cycles of {channel}'s results, {len(rows)} of CYLPR1's")
        every_value_a_number(channel, other_header, other_rows)
    by_cycle = {int(row[0]): float(row[header.index("APMAX1")]) for row in rows}
    print(f"export: {len(rows)} cycles of CYLPR1's results, APMAX1 of cycle {cycle}: {by_cycle.get(cycle)}")
    if cycle not in by_cycle:
        raise JourneyFailure(f"the export holds no results of cycle {cycle} (cycles {min(by_cycle)}..{max(by_cycle)})")
    if abs(by_cycle[cycle] - shown) > 0.5 * 10 ** -decimals + 1e-6:
        raise JourneyFailure(f"the export's APMAX1 of cycle {cycle} is {by_cycle[cycle]}; the data list showed {shown}")


def walk(desktop, executable):
    program = journey.Program(desktop, executable)
    steps.first_start(desktop, program)
    steps.go_online(desktop)
    shown, decimals, cycle = shown_offline(desktop)
    path = os.path.join(desktop.home, "Documents", "acquisition.csv")
    export_csv(desktop, path)
    check_export(path, shown, decimals, cycle)
    desktop.close(steps.main_window(desktop))
    program.wait_ended(30)


journey.run("decimal_comma", walk, lang="de_DE.UTF-8", session_bus=False)
