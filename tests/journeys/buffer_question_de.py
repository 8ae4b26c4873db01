"""Journey: the buffer's question (buffer_question.py) for a German user on a bare X session.

LANG=de_DE.UTF-8 (a decimal comma) and no session bus; the walk of buffer_question.py: the data
list's number, read with its decimal comma, the diagram's trace and the cycle field kept after No
to Advanced Config's Buffer Cycles and F8's Cycle Buffer, and gone after Yes.
"""
import buffer_question
import journey

journey.run("buffer_question_de", buffer_question.walk, lang="de_DE.UTF-8", session_bus=False)
