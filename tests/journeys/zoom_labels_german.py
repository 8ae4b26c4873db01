"""Journey under de_DE.UTF-8 (zoom_labels.py): the tick labels write their decimals with a
comma, "27,5" and "32,5" at a step of 2.5, and the boxes are drawn on the grid lines they
name."""
import journey
import zoom_labels

journey.run("zoom_labels_german", zoom_labels.walk_with(","), lang="de_DE.UTF-8")
