/* The shared library is linked from the static core as a whole archive; this unit only
   gives the target a source of its own. */
