"""Journey: the empty ring and the load under de_DE.UTF-8 (empty_ring.py), its CSV with decimal commas."""
import functools

import empty_ring
import journey

journey.run("empty_ring_german", functools.partial(empty_ring.walk, decimal_comma=True), lang="de_DE.UTF-8",
            session_bus=False)
