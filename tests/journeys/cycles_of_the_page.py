"""Journey p: the cycle field spans what the page shows, and a data list has no value for a
cycle its source lacks.

Fresh home, the simulated 4-cylinder template. Online until the cycle field counts 500 cycles,
Offline: a cycle beyond the acquired ones (999999) typed into the status bar's cycle field is
refused by a box naming the field, the text and the last cycle, N1, which typed the field
shows. File > Save Acquisition As saves them as an AVL I-File, which Data > Add Files opens. A
data list of the acquisition's APMAX1; Online again until the field counts 20 cycles, Offline:
the refusal names N2, fewer than N1, and there the data list shows a number. Diagram > New
Diagram of the file's CYLPR1: the page now holds N1 cycles, so the refusal, typed at N2, names
N1 and leaves the data list's number; at N1, typed and left by Tab without Return, the data
list shows "-", as the acquisition holds no cycle N1, and 0 left by Tab is refused by the box
as Return refuses it, the list still at N1; at N2 it shows a number again. Diagram > Close of
the file's diagram: the field spans the data list's acquisition alone and its refusal names N2
again. The program ends with
exit status 0. cycles_of_the_page_german walks it under de_DE.UTF-8.
"""
import os

import journey
import steps
from journey import JourneyFailure, until

def save_and_add(desktop, path):
    steps.menu(desktop, "f", steps.FILE_MENU, "Save Acquisition As...")
    dialog = desktop.wait_window("^Save As$")
    steps.ready(desktop, dialog)
    steps.save_under(desktop, dialog, path)
    steps.wait_written(path, f"the acquisition saved at {path}")
    steps.menu(desktop, "t", steps.data_menu(0), "Add Files...")
    steps.choose_file(desktop, "^Open$", path)


FIRST_RUN, SECOND_RUN = 500, 20  # cycles the status bar counts before each run goes offline


def walk(desktop, executable):
    program = journey.Program(desktop, executable)
    steps.first_start(desktop, program)
    steps.run_until(desktop, FIRST_RUN)
    first = steps.last_cycle(desktop)
    # The empty workspace: the Open dialog's picture stays on it while the file loads.
    workspace = desktop.screen()
    save_and_add(desktop, os.path.join(desktop.home, "Documents", "first.ifl"))

    # A data list of the acquisition, made offline; the second run ends as soon as it counts
    # a few cycles, far fewer than the first, however busy the machine.
    steps.new_data_list(desktop, steps.APMAX1_ROW)
    desktop.move_away()
    frame = steps.new_window(desktop, workspace)
    steps.run_until(desktop, SECOND_RUN)
    second = steps.last_cycle(desktop)
    steps.list_shows(desktop, frame, lambda v: steps.number(v) is not None, f"a number at cycle {second}")
    print(f"the first run's file holds {first} cycles, the second run {second}")
    if not 0 < second < first:
        raise JourneyFailure(f"the second, shorter run shows {second} cycles beside the first's {first}")

    steps.new_diagram(desktop, steps.FILE_CYLPR1)
    box = steps.wait_traces(desktop, 1)[0]
    kept = steps.list_shows(desktop, frame, lambda v: steps.number(v) is not None, f"a number at cycle {second}")
    shown = steps.refused_cycle(desktop)
    left = steps.data_list_value(desktop, frame, "APMAX1")
    if left != kept:
        raise JourneyFailure(f"the refused cycle {steps.BEYOND} turned the data list's APMAX1 from {kept!r} to {left!r}")
    print(f"with the file's diagram the field's refusal names {shown}")
    if shown != first:
        raise JourneyFailure(f"with a diagram of the {first}-cycle file the field goes to {shown}")
    # Typed and left by Tab without Return, the cycle is taken as Return takes it.
    steps.settled_cycle(desktop, shown, leave="Tab")
    steps.list_shows(desktop, frame, lambda v: v == "-",
                     f'the data list to show "-" for APMAX1 at cycle {shown}, typed and left by Tab, beyond the '
                     f"acquisition's {second} cycles")
    desktop.shot("beyond-the-acquisition")
    print(f'at cycle {shown}, typed and left by Tab, the data list shows "-"')
    # And a cycle the page does not hold, left by Tab, is refused by the box Return gives.
    if steps.refused_cycle(desktop, 0, leave="Tab") != first:
        raise JourneyFailure(f"the refusal of cycle 0 left by Tab names another last cycle than {first}")
    steps.list_shows(desktop, frame, lambda v: v == "-", f'the data list to still show "-" at cycle {shown}')
    steps.settled_cycle(desktop, second)
    value = steps.list_shows(desktop, frame, lambda v: steps.number(v) is not None, f"a number at cycle {second}")
    print(f"at cycle {second} the data list shows {value!r}")

    # The diagram's caption, right of the data list in front of it; then Diagram > Close.
    desktop.click(box[0] + box[2] - 150, box[1] - 40)
    steps.menu(desktop, "d", steps.DIAGRAM_MENU, "Close")
    until("the diagram to close", lambda: not steps.diagrams(desktop))
    alone = steps.last_cycle(desktop)
    desktop.shot("the-acquisition-alone")
    print(f"with the data list of the acquisition alone the field goes to {alone}")
    if alone != second:
        raise JourneyFailure(f"a page of a data list of the {second} cycles acquired lets the field go to {alone}")
    desktop.close(steps.main_window(desktop))
    program.wait_ended(30)


if __name__ == "__main__":
    journey.run("cycles_of_the_page", walk)
