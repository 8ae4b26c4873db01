"""Journey p under de_DE.UTF-8 (cycles_of_the_page.py)."""
import cycles_of_the_page
import journey

journey.run("cycles_of_the_page_german", cycles_of_the_page.walk, lang="de_DE.UTF-8")
