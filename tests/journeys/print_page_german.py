"""Journey under de_DE.UTF-8 (print_page.py): GTK's print dialog in German, the page read back
as in the C locale."""
import journey
import print_page

journey.run("print_page_german", print_page.walk, lang="de_DE.UTF-8")
