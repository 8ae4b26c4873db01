"""Journey: csv_all_cycles.py as a German user takes it.

Fresh home, LANG=de_DE.UTF-8, bare X without a session bus: the files of csv_all_cycles.py with
decimal commas ("-360,000;0,000;0,000"). The wizard shows the delimiter Semicolon and the
decimal separator Comma; the file with "nan" is refused naming its line, column and cell, the
one with a doubled ";" naming its line and the fields it holds, the one with an empty cell
naming its line and column; the cut file's warning names its last 300 lines; each I-File, read by ifile.py, holds the CSV's
whole cycles with its samples and peaks.
"""
import functools

import csv_all_cycles_steps
import journey

journey.run("csv_all_cycles_german", functools.partial(csv_all_cycles_steps.walk, decimal_comma=True),
            lang="de_DE.UTF-8", session_bus=False)
