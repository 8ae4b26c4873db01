"""Journey o under de_DE.UTF-8 (export_cycles.py): the data list writes APMAX1 with a decimal
comma, which the check reads as the user does; the files are read by their own delimiter and
decimal separator."""
import export_cycles
import journey

journey.run("export_cycles_german", export_cycles.walk, lang="de_DE.UTF-8")
