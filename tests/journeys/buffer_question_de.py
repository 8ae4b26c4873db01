"""Journey: the buffer's question (buffer_question.py) for a German user on a bare X session.

LANG=de_DE.UTF-8 (a decimal comma) and no session bus; the walk of buffer_question.py: the data
list's number, read with its decimal comma, the diagram's trace, the cycle field and the setting
kept after Escape on the question of Advanced Config's Buffer Cycles, after the window manager's
close on those of F8's Cycle Buffer and the channel editor's Slope, and after Return ("Nein", the
default) on F8's, and gone after "Ja".
"""
import buffer_question
import journey

journey.run("buffer_question_de", buffer_question.walk, lang="de_DE.UTF-8", session_bus=False)
