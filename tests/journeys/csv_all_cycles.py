"""Journey: a CSV file whose crank angle runs on through its cycles imports every cycle, and a
"nan", a doubled ";" and an empty cell in a CSV are refused with their line (and column).

Fresh home, LANG=C.UTF-8, bare X without a session bus, the simulated 4-cylinder template. A
CSV of two pressure channels as a spreadsheet writes it (a names row, then the crank angle
-360 to 1799 and PCYL1 and PCYL2, three cycles of 720 lines, ";" between the fields, three
decimals after a point) goes through Import and Export, "Import - ASCII CSV - All Cycles": the
wizard's first step shows the layout it reads; the angle in column A, the names in row 1, no
units, the data from row 2, the channels in columns B and C. First the same file with "nan" in
line 1000 column 3: the box after the wizard names that line, column and cell, and no I-File
is written; so are the same file with the first ";" of line 1817 doubled
("1455.000;;38.250;24.451"), whose box names that line's 4 fields and the 3 of the first data
line, and the same file with the cell of line 700 column 3 empty, whose box names that line and
column. Then the file with its last cycle cut to 300 lines: after Configure Engine's OK a
warning names the file, those 300 lines and the 2 whole cycles imported, and the I-File holds
those 2. Then the whole file: the I-File beside the CSV, read by ifile.py, holds three cycles
of both channels at one cycle's angles, every sample and each cycle's peak as numpy finds them
in the CSV.
"""
import functools

import csv_all_cycles_steps
import journey

journey.run("csv_all_cycles", functools.partial(csv_all_cycles_steps.walk, decimal_comma=False), session_bus=False)
