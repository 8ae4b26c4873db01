#pragma once
// The cursors and the read-out box of a diagram: the cursor lines (dashed on the edge of the
// plot area when off it, parallelograms through a waterfall), the box, its header line with
// the cursor positions, and one line per plot and per statistic line of a plot with the
// label and the values at the cursors. Without cursors the same box is the legend.
//
// ReadoutBoxLines makes the lines' texts and colours; the legend layout measures them to size
// the box and DrawCursorsAndReadouts draws them, so the two always agree. Both run with the
// plot mutex held, on the drawing thread (GUI or renderer).
//
// Nothing here fails: a cursor without a sample, a plot without data, a statistic that does
// not exist or a read outside the values an axis holds shows "-" in the value's place.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "diagram/plot_list.h"
#include "plot/readout_format.h"
#include "plot/waterfall.h"

struct DAQStructure;

namespace kordal::plot {

// The live cycle ring of the acquisition as the read-out sees it. Without an acquisition:
// slot 0, not wrapped, 1000 slots, no spare.
struct ReadoutRing {
  uint32_t next_slot = 0;  // the slot the next cycle goes to
  bool wrapped = false;
  uint32_t slots = 1000;
  uint32_t spare = 0;
};

// The bin of a spectrum's statistics at `frequency`: bins = range / step + 1 over the
// set-up's spectrum range and step, 50 times coarser for unit class 19, clamped to the
// bins. Returns false and leaves `index` as it was without a set-up, for a range or step
// that is not positive, or for a frequency at or above 3.4028235e38.
bool FrequencyToBin(const DAQStructure* daq, int32_t unit_class, float frequency, int32_t* index);

// One line of the box.
struct ReadoutBoxLine {
  const PlotData* plot = nullptr;
  ReadoutLine line = ReadoutLine::kOwn;
  std::string text;
  Colour colour;
  bool valid = true;   // drawn upright; an invalid plot's lines are italic
  uint32_t cycle = 0;  // the cycle the line shows
};

// The header line (the first plot's x axis at the cursors); empty without cursors or plots.
std::string ReadoutHeader(const PlotState& state, const PlotLayout& layout);

// The colour a read-out text is drawn in on the box's background: its trace's colour, or,
// where that stands out too little from the background to be read (yellow on white, navy on
// black), the same hue darkened or lightened until the two contrast at least 4.5 : 1 (the
// luminance contrast asked of body text).
Colour ReadableOn(Colour text, Colour background);
// Every line of the box in drawing order.
std::vector<ReadoutBoxLine> ReadoutBoxLines(const PlotState& state, const PlotLayout& layout, const ReadoutRing& ring);

// A clipping box to put back after drawing.
struct ClipBox {
  int x = 0, y = 0, width = 0, height = 0;
};

// Draws the cursors and the box (nothing while `cursorbox_height` is 0). The caller's
// clipping is removed for the drawing and `saved_clip`, when given, set again afterwards.
void DrawCursorsAndReadouts(DiagramDraw& draw, const ReadoutRing& ring,
                            std::optional<ClipBox> saved_clip = std::nullopt);

}  // namespace kordal::plot
