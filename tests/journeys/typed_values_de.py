"""Journey: the values of typed_values.py typed by a German user on a bare X session:
LANG=de_DE.UTF-8 (a decimal comma), no session bus. Edit Abscissa's To 358,5 is refused naming
the steps 358 and 359, the colour map's Minimum Value 99 above Maximum Value 12,5 naming both
rows, and an empty name of the diagram, as in the C locale.
"""
import journey
import typed_values

journey.run("typed_values_de", lambda desktop, executable: typed_values.walk(desktop, executable, ","),
            lang="de_DE.UTF-8", session_bus=False)
