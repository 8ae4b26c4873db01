"""Journey: numbers typed into a property grid (typed_numbers.py) by a German user on a bare X
session: LANG=de_DE.UTF-8 (a decimal comma), no session bus. "abc" is refused, and so is "1.5", a
decimal point where the locale writes a comma (every key reaches the cell, and the box shows it
as "1,5"); "7,5" typed and OK without Return reopens as 7,5. F8's Cycle Buffer refuses "abc"
and "1.5" the same way, naming the field; the CAN ID takes "0x7E8" as in the C locale. The four
more dialogs as there, a CAN output slope of 0,02 shown again as typed.
"""
import journey
import typed_numbers

journey.run("typed_numbers_de", lambda desktop, executable: typed_numbers.walk(
    desktop, executable,
    [("abc", ["CDM Tolerance", '"abc"']), ("1.5", ["CDM Tolerance", '"1.5"', "1,5"])], "7,5", "7,5",
    [("abc", ["Cycle Buffer", '"abc"']), ("1.5", ["Cycle Buffer", '"1.5"'])], slope="0,02"),
    lang="de_DE.UTF-8", session_bus=False)
