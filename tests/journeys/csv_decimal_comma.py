"""Journey: a CSV file as a German spreadsheet writes it ("1,000;1,000") is imported as it reads.

Fresh home, LANG=de_DE.UTF-8, the simulated 4-cylinder template. The CSV of csv_semicolon.py
with decimal commas goes through the same steps: the wizard's table's step shows the
delimiter Semicolon and the decimal separator Comma, lists Semicolon among the delimiters and
splits the file at ";" only; the I-File beside the CSV, read by ifile.py, holds every sample
of the CSV; the data list shows each peak's angle and pressure as numpy finds them in the
CSV, for cycles 1 and 3. The file whose last column ends 100 lines early in empty cells is
imported with its 2 whole cycles and a warning naming the cycle left out, the samples missing
and where.
"""
import functools

import csv_import_steps
import journey

journey.run("csv_decimal_comma", functools.partial(csv_import_steps.walk, decimal_comma=True), lang="de_DE.UTF-8",
            session_bus=False)
