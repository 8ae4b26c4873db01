"""Journey: a CSV file with ";" between its fields and decimal points is imported as it reads.

Fresh home, LANG=C.UTF-8, the simulated 4-cylinder template. A CSV of one cylinder's pressure
as a spreadsheet writes it (a names row, then the crank angle -360..359 and three cycles, one
a column, ";" between the fields, three decimals after a point) goes through Import and
Export, "Import - ASCII CSV - One Cycle Per Column": the wizard's first step shows the layout
it reads; its table's step shows the delimiter Semicolon and the decimal separator Point,
lists Semicolon among the delimiters, and splits the file at ";"; the angle in column A, the
data from row 2, the cycles from column B, Load after import; Configure Engine and the
channel's properties taken with OK. The I-File beside the CSV, read by ifile.py, holds every
sample of the CSV at its angles; a data list of the loaded file's APMAX1 and PMAX1 shows, for
cycle 1 and for cycle 3 typed into the cycle field, the angle and the pressure of the
cycle's peak as numpy finds them in the CSV. Then the same file with the last cycle's cells of
its last 100 lines empty, as a spreadsheet writes a shorter column ("1.000;1.000;"): a warning
after the import names the file, its 2 whole cycles, cycle 3 left out, the 100 samples missing
and the line and column of the first; the I-File holds the 2 whole cycles as pandas reads them.
The program ends with status 0 at the window manager's close.
"""
import functools

import csv_import_steps
import journey

journey.run("csv_semicolon", functools.partial(csv_import_steps.walk, decimal_comma=False), session_bus=False)
