/*
 * Turns the data of the shown plots, or a given range, into axis scales and stores them in the
 * plots' axes. A rescale gathers the range over the plot list, substitutes a default when it finds
 * nothing away from zero, applies the zero and log rules, rounds the ends to steps and records
 * whether the scale belongs to the program or to the user. The display tick compares that record
 * with the axis to decide whether the scale may still follow its data. The state's mutex is
 * recursive, and the functions here rely on that by calling one another while holding it.
 */
#include "plot/axis_ranges.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <mutex>

#include "analysis/abscissa.h"
#include "analysis/analysis_settings.h"
#include "analysis/analysis_types.h"
#include "analysis/filedata.h"
#include "daq/daq_structure.h"
#include "diagram/data_source.h"
#include "plot/axis_scale.h"
#include "plot/diagram_draw.h"
#include "plot/plot_host.h"
#include "plot/waterfall.h"
#include "realtime/engine_parameters.h"
#include "realtime/source_data.h"
#include "util/log.h"

namespace kordal::plot {

namespace {

bool IsShown(const PlotData& plot) { return plot.status == STATUS_OK && !plot.hidden; }

bool HasShownPlot(const PlotState& state) {
  for (const PlotData* p = state.GetPlotList(); p; p = p->next)
    if (IsShown(*p)) return true;
  return false;
}

// The range a plot falls back to when its data span nothing around zero.
void DefaultRange(const PlotState& state, const PlotData& plot, const PlotAxis& axis, float* minimum, float* maximum) {
  *minimum = -10.0f;
  *maximum = 10.0f;
  if (axis.data_source_type == PLOT_DATA) {
    // Without channel data the axis's analysis_type serves as the channel type; when no definition
    // is found either, -10 to 10 stays.
    const ChannelData* cd = axis.channel_data;
    if (cd && ShowsLiveSource(state, plot)) {
      // The acquisition's channels carry the range they were configured with.
      *minimum = cd->min;
      *maximum = cd->max;
    } else if (const ChannelTypeDefinition* row = Get_Channel_Type_Definition(cd ? cd->type : axis.analysis_type)) {
      *minimum = row->min;
      *maximum = row->max;
    }
  } else if (axis.data_source_type == PLOT_ANALYSIS) {
    *minimum = Get_Analysis_Type_Plot_Min(axis.analysis_type);
    *maximum = Get_Analysis_Type_Plot_Max(axis.analysis_type);
  } else if (axis.data_source_type == PLOT_PARAMETER) {
    // An unknown parameter keeps -10 to 10.
    if (const EngineParameterDefinition* def = Get_Engine_Parameter(axis.analysis_type)) {
      *minimum = def->plot_min;
      *maximum = def->plot_max;
    }
  }
}

// Steps of a y axis: one per 85 pixels of height, at least 1; a height that would ask for
// more than 100 gets 10.
uint32_t YSteps(int height) {
  // 600 pixels give 600 / 85 = 7 steps; 84 pixels divide to 0 and take the minimum of 1.
  const int steps = height / 85;
  if (steps > 100) return 10;
  if (steps <= 0) return 1;
  return static_cast<uint32_t>(steps);
}

// Including zero only ever widens the range: 3 to 8 becomes 0 to 8, and -5 to -2 becomes -5 to 0.
void ApplyZeroAndLog(bool include_zero, bool log, float* minimum, float* maximum) {
  if (include_zero) {
    *minimum = std::min(*minimum, 0.0f);
    *maximum = std::max(*maximum, 0.0f);
  }
  if (log) {
    // Each end is corrected on its own: without the zero option, -5 to -2 becomes 0 to 10 on a log
    // axis, so a wholly negative range does not collapse to a point.
    if (*minimum < 0.0f) *minimum = 0.0f;
    if (*maximum < 0.0f) *maximum = 10.0f;
  }
}

// Gathers the data range of the y axes of one side (-1 any); false when no plot gave one.
bool GatherY(const PlotState& state, const PlotLayout& layout, int side, float* minimum, float* maximum, bool* log,
             const PlotData** last) {
  // The limits start inverted so that the first range found replaces both.
  float lo = FLT_MAX, hi = -FLT_MAX;
  bool any = false;
  for (const PlotData* p = state.GetPlotList(); p; p = p->next) {
    if (!IsShown(*p) || !p->y_axis) continue;
    const PlotAxis& y = *p->y_axis;
    if (side >= 0 && y.axis_index != side) continue;
    // In a mixed diagram the per-cycle results are drawn beside crank-angle traces and take no
    // part in the common range.
    if (state.mixed_abscissa && y.abscissa_kind == ABSCISSA_CYCLE) continue;
    float a = 0.0f, b = 0.0f;
    if (p->x_axis && p->x_axis->abscissa_kind == ABSCISSA_FREQUENCY && layout.plot_type == kPlotSpectrogram) {
      // A spectrogram's y runs over the cycles it stacks.
      a = 0.0f;
      b = static_cast<float>(p->cycle_count);
    } else if (!GetAxisDataRange(state, &y, p, &a, &b)) {
      *log = y.logarithmic != 0;
      *last = p;
      // The plot has already been noted in `last`, which lets the caller tell a side whose plots
      // have no data (use a default) from a side without plots (leave it alone).
      continue;
    }
    lo = std::min(lo, a);
    hi = std::max(hi, b);
    any = true;
    *log = y.logarithmic != 0;
    *last = p;
  }
  if (!any) return false;
  *minimum = lo;
  *maximum = hi;
  return true;
}

// Works like GatherY, but the log setting and the plot handed back are those of the first eligible
// plot, not the last. The caller must pass `*first` as null, since that marks that none has been
// found yet.
bool GatherX(const PlotState& state, float* minimum, float* maximum, bool* log, const PlotData** first) {
  float lo = FLT_MAX, hi = -FLT_MAX;
  bool any = false;
  for (const PlotData* p = state.GetPlotList(); p; p = p->next) {
    if (!IsShown(*p) || !p->x_axis) continue;
    const PlotAxis& x = *p->x_axis;
    if (state.mixed_abscissa && x.abscissa_kind == ABSCISSA_CYCLE) continue;
    // A parameter plotted over an abscissa is passed over completely: it neither widens the range
    // nor becomes `first`.
    if (p->y_axis && p->y_axis->data_source_type == PLOT_PARAMETER && x.data_source_type == PLOT_ABSCISSA) continue;
    // Noted before the data are asked for, so that `first` is set even when the function returns
    // false for lack of data.
    if (!*first) {
      *first = p;
      *log = x.logarithmic != 0;
    }
    float a = 0.0f, b = 0.0f;
    if (!GetAxisDataRange(state, &x, p, &a, &b)) continue;
    lo = std::min(lo, a);
    hi = std::max(hi, b);
    any = true;
  }
  if (!any) return false;
  *minimum = lo;
  *maximum = hi;
  return true;
}

// Tests both ends against zero, not the span between them: a constant 5 to 5 counts as data, while
// the 0 to 0 that GetAxisDataRange gives when no value counts does not.
bool NarrowAroundZero(float minimum, float maximum) {
  return std::fabs(minimum) < kEpsilon32 && std::fabs(maximum) < kEpsilon32;
}

// Who a rescale is for: the user's commands leave a scale taken from data to the user; the
// display tick's rescale of the program's own scale keeps it the program's.
enum class ScaleOwner { kUser, kProgram };

// A scale without data is the program's whoever asked for it: the first data replace it.
PlotState::PlaceholderScale Placeholder(ScaleOwner owner, bool without_data, float minimum, float maximum,
                                        uint32_t steps) {
  // The first value is the one FollowData tests: it is false only for a user's rescale that found
  // data or was given a range, and such a scale is never followed.
  return PlotState::PlaceholderScale{without_data || owner == ScaleOwner::kProgram, without_data, minimum, maximum,
                                     steps};
}

// Exact float comparison is intended to work here, as the axis and the record were written from
// the same variables; a change to either end or to the step count makes the record stale.
bool Holds(const PlotState::PlaceholderScale& scale, const PlotAxis& axis) {
  return axis.min == scale.min && axis.max == scale.max && axis.steps == scale.steps;
}

// Gathers or takes the range, rounds it and writes one common scale to all y axes of the side (-1
// for both). The caller holds the plot mutex, so the list cannot change between gathering and
// writing.
void RescaleYSide(PlotState& state, const PlotLayout& layout, ClientSize client, const RescaleAxis& y, int side,
                  ScaleOwner owner = ScaleOwner::kUser) {
  float minimum = y.minimum, maximum = y.maximum;
  bool log = false;
  bool without_data = false;
  const PlotData* last = nullptr;
  if (!y.given) {
    if (!GatherY(state, layout, side, &minimum, &maximum, &log, &last)) {
      if (!last) return;  // no plot on this side: the axis stays as it was
      minimum = maximum = 0.0f;
    }
    // A given range never gets here, so a user may set a scale close to zero without it being
    // replaced by the default.
    without_data = NarrowAroundZero(minimum, maximum);
    // `last` and its y axis are non-null here: GatherY sets it only for plots with a y axis, and
    // the case of none has returned above.
    if (without_data) DefaultRange(state, *last, *last->y_axis, &minimum, &maximum);
  } else {
    // No data are gathered for a given range, so the log setting is looked up separately; the last
    // matching plot decides.
    for (const PlotData* p = state.GetPlotList(); p; p = p->next)
      if (IsShown(*p) && p->y_axis && (side < 0 || p->y_axis->axis_index == side)) log = p->y_axis->logarithmic != 0;
  }
  // Comes after the default has been chosen, so a default range is stretched to zero and kept off
  // negative log values as well.
  ApplyZeroAndLog(y.include_zero, log, &minimum, &maximum);
  float out_min = 0.0f, out_max = 0.0f;
  uint32_t steps = 0;
  int32_t magnitude = 0;
  calculate_axis(minimum, maximum, YSteps(client.height), log, &out_min, &out_max, &steps, &magnitude, true);
  {
    std::lock_guard<std::recursive_mutex> lock(state.Mutex());
    for (PlotData* p = state.GetPlotList(); p; p = p->next) {
      // There is no test for hidden plots: they do not influence the range but do receive it, and
      // so fit the scale when they are shown again.
      if (!p->y_axis || (side >= 0 && p->y_axis->axis_index != side)) continue;
      p->y_axis->min = out_min;
      p->y_axis->max = out_max;
      p->y_axis->steps = steps;
      p->y_axis->magnitude = magnitude;
    }
    // With side -1 the same scale went to both sides, so both records are renewed.
    for (int s = 0; s < 2; ++s)
      if (side < 0 || side == s) state.placeholder_y[s] = Placeholder(owner, without_data, out_min, out_max, steps);
    state.MarkDirty();
  }
  if (owner == ScaleOwner::kUser) state.SetModified();
}

// The whole-turn steps suit only a calculated, linear crank-angle abscissa; every other x axis
// goes through calculate_axis.
bool IsCalculatedCrankAngle(const PlotAxis& x) {
  return x.data_source_type == PLOT_ABSCISSA && x.analysis_type == CALC_CRANKANGLE &&
         x.abscissa_kind == ABSCISSA_CRANKANGLE && !x.logarithmic;
}

void RescaleXAxis(PlotState& state, ClientSize client, const RescaleAxis& x, ScaleOwner owner = ScaleOwner::kUser) {
  float minimum = x.minimum, maximum = x.maximum;
  bool log = false;
  bool without_data = false;
  const PlotData* first = nullptr;
  // Runs for a given range too, because it also supplies `first` and the log setting. It may
  // overwrite minimum and maximum, which is why a given range is read again from `x` below.
  const bool gathered = GatherX(state, &minimum, &maximum, &log, &first);
  if (!first) return;  // no x axis to rescale
  if (x.given) {
    minimum = x.minimum;
    maximum = x.maximum;
  } else {
    // Zeros here make the next test choose the default range of the first plot.
    if (!gathered) minimum = maximum = 0.0f;
    without_data = NarrowAroundZero(minimum, maximum);
    if (without_data) DefaultRange(state, *first, *first->x_axis, &minimum, &maximum);
  }
  ApplyZeroAndLog(x.include_zero, log, &minimum, &maximum);

  float out_min = 0.0f, out_max = 0.0f;
  uint32_t steps = 0;
  int32_t magnitude = 0;
  const double span = static_cast<double>(maximum) - minimum;
  // Up to 90 degrees the steps of 45 would be too coarse, so such a span, like one over 1440, is
  // left to calculate_axis.
  if (IsCalculatedCrankAngle(*first->x_axis) && span > 90.0 && span <= 1440.0) {
    // Crank angle reads best on whole quarter, half and full turns of the shaft.
    const double step = span > 360.0 ? 180.0 : span > 180.0 ? 90.0 : 45.0;
    // For -200 to 400 the span of 600 gives a step of 180: the ends move outwards to -360 and 540,
    // which makes 900 / 180 = 5 steps.
    const double lo = step * std::floor(minimum / step);
    const double hi = step * std::ceil(maximum / step);
    out_min = static_cast<float>(lo);
    out_max = static_cast<float>(hi);
    steps = static_cast<uint32_t>(std::lround((hi - lo) / step));
    // The cast drops the fraction, leaving the power of ten of the step: 180 gives 2, while 90 and
    // 45 give 1.
    magnitude = static_cast<int32_t>(std::log10(step));
  } else {
    // The same 85 pixels per step as for y, but without the upper limit that YSteps applies.
    const int requested = client.width / 85;
    calculate_axis(minimum, maximum, requested > 0 ? static_cast<uint32_t>(requested) : 1u, log, &out_min, &out_max,
                   &steps, &magnitude, true);
  }
  SetXAxisRange(state, out_min, out_max, steps, magnitude);
  // Must hold exactly the values just written to the axes, or the next display tick takes the
  // scale for one changed by the user.
  state.placeholder_x = Placeholder(owner, without_data, out_min, out_max, steps);
  if (owner == ScaleOwner::kUser) state.SetModified();
}

// The first plot's y axis on a side, or its x axis (side -1).
const PlotAxis* FirstAxisOf(const PlotState& state, int side) {
  // The first match is enough, hidden or not, because a rescale writes the same scale into every
  // axis of the side.
  for (const PlotData* p = state.GetPlotList(); p; p = p->next) {
    if (side < 0 && p->x_axis) return p->x_axis;
    if (side >= 0 && p->y_axis && p->y_axis->axis_index == side) return p->y_axis;
  }
  return nullptr;
}

// Whether data from minimum to maximum reach beyond the axis' scale (a log axis holds the
// decimal logarithms of its ends).
bool Beyond(const PlotAxis& axis, float minimum, float maximum) {
  // The data are plain values, so they are converted before the comparison: on a log scale of 0 to
  // 2 a value of 1000 becomes 3 and lies beyond.
  if (axis.logarithmic) {
    minimum = safe_log10(minimum);
    maximum = safe_log10(maximum);
  }
  return minimum < axis.min || maximum > axis.max;
}

// The program's own scale (side -1: x) still in place follows its axis' data: the first data
// replace a scale taken without data, and any that later reach beyond the scale take it to
// their range. A per-cycle diagram's first data are one cycle's value, and a trace's next
// cycles may peak higher than its first. Not a change of the user's: the project stays as it
// was.
void FollowData(PlotState& state, const PlotLayout& layout, ClientSize client, int side) {
  PlotState::PlaceholderScale& scale = side < 0 ? state.placeholder_x : state.placeholder_y[side];
  if (!scale.set) return;
  const PlotAxis* axis = FirstAxisOf(state, side);
  if (!axis || !Holds(scale, *axis)) {
    scale.set = false;  // changed since: the user's scale stays
    return;
  }
  float minimum = 0.0f, maximum = 0.0f;
  bool log = false;
  const PlotData* plot = nullptr;
  const bool gathered = side < 0 ? GatherX(state, &minimum, &maximum, &log, &plot)
                                 : GatherY(state, layout, side, &minimum, &maximum, &log, &plot);
  // The record stays set, so the next tick looks again.
  if (!gathered || NarrowAroundZero(minimum, maximum)) return;  // still no data
  // A scale taken without data gives way even when the data would fit inside it. One taken from
  // data moves only when exceeded: on a scale of 0 to 50 a peak of 48 changes nothing, a peak of
  // 62 causes a rescale.
  if (!scale.without_data && !Beyond(*axis, minimum, maximum)) return;
  // Passing kProgram keeps the record set, so following goes on after this rescale, and leaves the
  // project unmarked.
  if (side < 0)
    RescaleXAxis(state, client, FromData(), ScaleOwner::kProgram);
  else
    RescaleYSide(state, layout, client, FromData(), side, ScaleOwner::kProgram);
}

}  // namespace

void Rescale(PlotState& state, const PlotLayout& layout, ClientSize client, const RescaleAxis& x, const RescaleAxis& y,
             int y_axis) {
  // Held across gathering and writing of both directions; the functions called below lock it
  // again.
  std::lock_guard<std::recursive_mutex> lock(state.Mutex());
  // Leaves before anything is written or marked modified.
  if (!HasShownPlot(state)) return;
  if (y.rescale) RescaleYSide(state, layout, client, y, y_axis);
  if (x.rescale) RescaleXAxis(state, client, x);
}

void ZoomLockCopy(PlotState& state) {
  PlotHost* host = state.GetHost();
  if (host && host->IsZoomLocked()) host->SyncDiagramAxes(&state, true, false, false);
}

void ResetAxes(PlotState& state, const PlotLayout& layout, ClientSize client, bool propagate) {
  // Each side gets its own call, since -1 would merge the data of both sides into one range.
  Rescale(state, layout, client, {}, FromData(), 0);
  Rescale(state, layout, client, {}, FromData(), 1);
  Rescale(state, layout, client, FromData(), {}, -1);
  // Comes last, so that the linked diagrams receive the finished x range.
  if (propagate) ZoomLockCopy(state);
}

void RescaleX(PlotState& state, const PlotLayout& layout, ClientSize client, bool propagate) {
  Rescale(state, layout, client, FromData(), {}, -1);
  if (propagate) ZoomLockCopy(state);
}

void RescaleY(PlotState& state, const PlotLayout& layout, ClientSize client) {
  Rescale(state, layout, client, {}, FromData(), 0);
  Rescale(state, layout, client, {}, FromData(), 1);
}

void RescaleYAxis(PlotState& state, const PlotLayout& layout, ClientSize client, int axis_index) {
  Rescale(state, layout, client, {}, FromData(), axis_index);
}

void RescaleXIncZero(PlotState& state, const PlotLayout& layout, ClientSize client) {
  Rescale(state, layout, client, FromData(true), {}, -1);
  ZoomLockCopy(state);
  state.SetModified();
}

void RescaleYIncZero(PlotState& state, const PlotLayout& layout, ClientSize client) {
  Rescale(state, layout, client, {}, FromData(true), 0);
  Rescale(state, layout, client, {}, FromData(true), 1);
  state.SetModified();
}

void ZoomXStandard(PlotState& state, const PlotLayout& layout, ClientSize client) {
  // The span of 80 is not over 90, so even a crank-angle axis gets its steps from calculate_axis,
  // not in whole eighths of a turn.
  Rescale(state, layout, client, GivenRange(-20.0f, 60.0f), {}, -1);
  ZoomLockCopy(state);
  state.SetModified();
}

bool ZoomBetweenCursors(PlotState& state, const PlotLayout& layout, ClientSize client) {
  if (layout.cursor_mode < 2 || layout.x_axis.empty()) return false;
  const float scaler = layout.x_axis[0].scaler;
  // The scaler is a divisor below. Written as a negation, the test rejects NaN as well as zero and
  // negative values.
  if (!(scaler > 0.0f) || !std::isfinite(scaler)) return false;
  // The cursors may have been dragged past each other, so they are put in order first.
  const int left = std::min(layout.cursor_1_x, layout.cursor_2_x);
  const int right = std::max(layout.cursor_1_x, layout.cursor_2_x);
  // A client too narrow for one 100-pixel step still gets one step rather than none.
  const int32_t requested = std::max(1, client.width / 100);
  {
    std::lock_guard<std::recursive_mutex> lock(state.Mutex());
    for (PlotData* p = state.GetPlotList(); p; p = p->next) {
      if (!p->x_axis) continue;
      PlotAxis& x = *p->x_axis;
      // Converts pixels to axis units: with x0 at 50, a scaler of 2 and an axis starting at -20, a
      // cursor at 150 gives (150 - 50) / 2 - 20 = 30. Both ends must be computed before zoom_axis
      // overwrites x.min.
      float lo = static_cast<float>(left - layout.x0) / scaler + x.min;
      float hi = static_cast<float>(right - layout.x0) / scaler + x.min;
      // A log axis is laid out in logarithms, while zoom_axis is handed plain values: a position
      // of 2 becomes 100.
      if (x.logarithmic) {
        lo = std::pow(10.0f, lo);
        hi = std::pow(10.0f, hi);
      }
      // A cursor may stand outside the recorded cycles; the zoom stops at 0 and at the plot's
      // cycle count.
      if (x.abscissa_kind == ABSCISSA_CYCLE && x.data_source_type == PLOT_ABSCISSA) {
        lo = std::max(lo, 0.0f);
        hi = std::min(hi, static_cast<float>(p->cycle_count));
      }
      zoom_axis(lo, hi, requested, x.logarithmic != 0, &x.min, &x.max, &x.steps, &x.magnitude);
    }
    state.MarkDirty();
  }
  ZoomLockCopy(state);
  state.SetModified();
  return true;
}

void ApplyPendingRescale(PlotState& state, const PlotLayout& layout, ClientSize client) {
  // Sides with any other mode are passed over. The requested rescales go first: one that finds
  // data clears the side's record, so the following step below leaves that side alone.
  for (int side = 0; side < 2; ++side) {
    const uint8_t mode = state.pending_rescale[side];
    if (mode == 2 || mode == 3) Rescale(state, layout, client, {}, FromData(mode == 3), side);
  }
  std::lock_guard<std::recursive_mutex> lock(state.Mutex());
  if (!HasShownPlot(state)) return;
  // 0 and 1 are the y sides, -1 is x.
  for (const int side : {0, 1, -1}) FollowData(state, layout, client, side);
}

// Plots with a z axis and plots without one share a single colour scale. Unlike the x and y
// rescales, this one also counts hidden plots and sets no modified mark.
void RescaleZ(PlotState& state) {
  float zmin = FLT_MAX, zmax = -FLT_MAX;
  uint32_t steps = 10;
  bool log = false;
  bool any = false;
  std::lock_guard<std::recursive_mutex> lock(state.Mutex());
  for (const PlotData* p = state.GetPlotList(); p; p = p->next) {
    const PlotAxis* axis = p->z_axis ? p->z_axis : p->y_axis;
    float a = 0.0f, b = 0.0f;
    if (!axis || !GetAxisDataRange(state, axis, p, &a, &b)) continue;
    zmin = std::min(zmin, a);
    zmax = std::max(zmax, b);
    // The step count and log setting of the last plot with data win; the initial 10 only covers
    // the time before one is found.
    steps = axis->steps;
    log = axis->logarithmic != 0;
    any = true;
  }
  if (!any) return;  // nothing to scale to: the colour scale stays as it was
  float minimum = 0.0f, maximum = 0.0f;
  uint32_t out_steps = 0;
  int32_t magnitude = 0;
  calculate_axis(zmin, zmax, steps, log, &minimum, &maximum, &out_steps, &magnitude, false);
  for (PlotData* p = state.GetPlotList(); p; p = p->next) {
    // Every plot gets the colour scale, including those that added no data, so equal colours mean
    // equal values across the diagram.
    p->colour_map_min = minimum;
    // Kept as a width, not as an upper end: a scale of 20 to 80 is stored as 20 and 60.
    p->colour_map_range = maximum - minimum;
    if (p->z_axis) {
      p->z_axis->min = minimum;
      p->z_axis->max = maximum;
      p->z_axis->steps = out_steps;
      p->z_axis->magnitude = magnitude;
    }
  }
  logmessage(LOG_NOTICE, "RescaleZ: z_axis_min: %f z_axis_max: %f min %f max %f steps %u magnitude %d",
             static_cast<double>(zmin), static_cast<double>(zmax), static_cast<double>(minimum),
             static_cast<double>(maximum), out_steps, magnitude);
  state.MarkDirty();
}

void GetXAxisRange(const PlotState& state, float* minimum, float* maximum, uint32_t* steps, int32_t* magnitude) {
  // The loop runs on to the end, so later plots overwrite earlier ones. The outputs are not
  // initialised here; the caller must preset them for a list without an x axis.
  for (const PlotData* p = state.GetPlotList(); p; p = p->next) {
    if (!p->x_axis) continue;
    *minimum = p->x_axis->min;
    *maximum = p->x_axis->max;
    *steps = p->x_axis->steps;
    *magnitude = p->x_axis->magnitude;
  }
}

void GetYAxisRange(const PlotState& state, float* minimum, float* maximum, uint32_t* steps, int32_t* magnitude,
                   int axis_index) {
  for (const PlotData* p = state.GetPlotList(); p; p = p->next) {
    // The index is compared exactly: -1 does not stand for every side here, as it does in Rescale.
    if (!p->y_axis || p->y_axis->axis_index != axis_index) continue;
    *minimum = p->y_axis->min;
    *maximum = p->y_axis->max;
    *steps = p->y_axis->steps;
    *magnitude = p->y_axis->magnitude;
  }
}

void SetXAxisRange(PlotState& state, float minimum, float maximum, uint32_t steps, int32_t magnitude) {
  // RescaleXAxis calls this with the mutex already held, which needs the recursive lock.
  std::lock_guard<std::recursive_mutex> lock(state.Mutex());
  for (PlotData* p = state.GetPlotList(); p; p = p->next) {
    if (!p->x_axis) continue;
    p->x_axis->min = minimum;
    p->x_axis->max = maximum;
    p->x_axis->steps = steps;
    p->x_axis->magnitude = magnitude;
  }
  state.MarkDirty();
}

void SetYAxisRange(PlotState& state, float minimum, float maximum, uint32_t steps, int32_t magnitude, int axis_index) {
  std::lock_guard<std::recursive_mutex> lock(state.Mutex());
  for (PlotData* p = state.GetPlotList(); p; p = p->next) {
    if (!p->y_axis || p->y_axis->axis_index != axis_index) continue;
    p->y_axis->min = minimum;
    p->y_axis->max = maximum;
    p->y_axis->steps = steps;
    p->y_axis->magnitude = magnitude;
  }
  state.MarkDirty();
}

// Plots of per-cycle results drawn beside crank-angle traces (result markers) do not
// change a crank-angle diagram into a cycle diagram.
uint32_t GetAbscissaType(const PlotState& state, uint32_t* calculated) {
  uint32_t type = 0;
  const PlotAxis* first = nullptr;
  for (const PlotData* p = state.GetPlotList(); p; p = p->next) {
    if (!p->x_axis) continue;
    const uint32_t kind = p->x_axis->abscissa_kind;
    if (!first) {
      first = p->x_axis;
      // The first x axis sets the type; after that each later one replaces it, except a cycle axis
      // following crank angle. Crank angle therefore wins over cycle in either order: crank then
      // cycle keeps crank, cycle then crank changes to it.
      type = kind;
    } else if (!(type == ABSCISSA_CRANKANGLE && kind == ABSCISSA_CYCLE)) {
      type = kind;
    }
  }
  if (calculated) {
    *calculated = first && first->data_source_type == PLOT_ABSCISSA && first->abscissa_kind == ABSCISSA_CRANKANGLE
                      ? first->analysis_type
                      : 0;
  }
  return type;
}

void GetUsedYAxes(const PlotState& state, bool* left, bool* right) {
  bool l = false, r = false;
  // Hidden plots count as well, so a side stays in use while its plots are hidden.
  for (const PlotData* p = state.GetPlotList(); p; p = p->next) {
    if (!p->y_axis) continue;
    l = l || p->y_axis->axis_index == 0;
    r = r || p->y_axis->axis_index == 1;
  }
  if (left) *left = l;
  if (right) *right = r;
}

bool GetAxisDataRange(const PlotState& state, const PlotAxis* axis, const PlotData* plot, float* minimum,
                      float* maximum) {
  if (!axis || !plot || !minimum || !maximum) return false;
  if (axis->data_source_type == PLOT_PARAMETER) {
    double v = 0.0;
    // A single value is shown as a span from zero: 25 gives 0 to 25, and -4 gives -4 to 0. Without
    // a value the parameter's defined plot range serves instead.
    if (ParameterValue(*plot, &v)) {
      *minimum = v < 0.0 ? static_cast<float>(v) : 0.0f;
      *maximum = v < 0.0 ? 0.0f : static_cast<float>(v);
      return true;
    }
    const EngineParameterDefinition* def = Get_Engine_Parameter(axis->analysis_type);
    if (!def) return false;
    *minimum = def->plot_min;
    *maximum = def->plot_max;
    return true;
  }
  const ChannelData* cd = axis->channel_data;
  if (!cd || !cd->data) return false;

  const AcquisitionView acq = ReadAcquisition(state.GetDAQ());
  // When this is false the counts come from the plot itself, not from the acquisition.
  const bool live = acq.status != DAQ_OFFLINE && !acq.ring_wrapped && ShowsLiveSource(state, *plot);
  const uint64_t per_cycle = plot->point_count;
  const bool abscissa = axis->data_source_type == PLOT_ABSCISSA;
  uint64_t count = 0;
  bool bounded = true;
  switch (axis->abscissa_kind) {
    case ABSCISSA_CRANKANGLE:
    case ABSCISSA_FREQUENCY:
      // Statistics, calculated curves and a crank-angle abscissa hold one cycle of points. Other
      // data hold every cycle in turn: 720 points over 10 cycles make 7200 values to scan.
      if (plot->statistic >= 0 || axis->calculation || (abscissa && axis->abscissa_kind != ABSCISSA_FREQUENCY))
        count = per_cycle;
      else
        count = per_cycle * (live ? acq.display_count : plot->cycle_count);
      break;
    // Per-cycle results hold one value for each cycle, so the point count plays no part.
    case ABSCISSA_CYCLE: count = live && !abscissa ? acq.display_count : plot->cycle_count; break;
    case ABSCISSA_TIME:
      // The live time ring is sized apart from the cycle ring.
      count = live && !abscissa ? acq.time_samples : per_cycle;
      bounded = !(live && !abscissa);
      break;
    case ABSCISSA_EVENT: count = per_cycle; break;
    default: return false;
  }
  // Counts come from several records that may disagree with the array: read no further
  // than the values the channel holds.
  if (bounded) count = std::min(count, AxisValueCount(state, *plot, *axis));

  const bool log = axis->logarithmic != 0;
  float lo = FLT_MAX, hi = -FLT_MAX;
  bool any = false;
  for (uint64_t i = 0; i < count; ++i) {
    const float v = cd->data[i];
    // One infinite value would otherwise stretch the scale without limit.
    if (!std::isfinite(v)) continue;
    // Zero and negative values have no logarithm.
    if (log && v < kEpsilon32) continue;
    lo = std::min(lo, v);
    hi = std::max(hi, v);
    any = true;
  }
  *minimum = any ? lo : 0.0f;
  *maximum = any ? hi : 0.0f;
  // Succeeds even when no value counted; the rescales recognise the resulting 0 to 0 and choose a
  // default range.
  return true;
}

void CopyAxisRanges(PlotData* list, const PlotData* source) {
  if (!list || !source) return;
  // Only the four scale values are copied; the target keeps its own data, log setting and side.
  auto copy = [](PlotAxis* to, const PlotAxis* from) {
    if (!to || !from) return;
    to->min = from->min;
    to->max = from->max;
    to->steps = from->steps;
    to->magnitude = from->magnitude;
  };
  for (PlotData* p = list; p; p = p->next) {
    copy(p->x_axis, source->x_axis);
    copy(p->y_axis, source->y_axis);
    copy(p->z_axis, source->z_axis);
  }
}

// GatherX and GatherY read this flag, so it must be up to date before a rescale. Hidden plots
// count towards it.
void UpdateMixedAbscissa(PlotState& state) {
  bool cycle_y = false, crank_y = false;
  for (const PlotData* p = state.GetPlotList(); p; p = p->next) {
    if (!p->y_axis) continue;
    cycle_y = cycle_y || p->y_axis->abscissa_kind == ABSCISSA_CYCLE;
    crank_y = crank_y || p->y_axis->abscissa_kind == ABSCISSA_CRANKANGLE;
  }
  state.mixed_abscissa = cycle_y && crank_y;
}

void MarkAnalysesForPlots(PlotState& state) {
  const AcquisitionView acq = ReadAcquisition(state.GetDAQ());
  std::lock_guard<std::recursive_mutex> lock(state.Mutex());
  for (PlotData* p = state.GetPlotList(); p; p = p->next) {
    if (p->status != STATUS_OK || !p->y_axis) continue;
    const PlotAxis& y = *p->y_axis;
    // A plot of a statistic always goes on to the requests below. Any other plot does so only if
    // its values exist per cycle and it shows an overlay such as a mean or an envelope; otherwise
    // it keeps the statistics bound earlier.
    if (p->statistic < 0) {
      const bool per_cycle = y.abscissa_kind == ABSCISSA_CYCLE ||
                             ((y.abscissa_kind == ABSCISSA_CRANKANGLE || y.abscissa_kind == ABSCISSA_FREQUENCY) &&
                              (acq.statistics_flags & 0x10) != 0);
      const bool overlay = y.mean_mode != 0 || y.std_dev_mode != 0 || y.plot_sum != 0 || p->envelope != 0;
      if (!per_cycle || !overlay) continue;
    }
    DataSource* source = p->data_source;
    AnalysisCollection* collection = source ? source->analysis : nullptr;
    if (collection && collection->configs && collection->number_of_configs > 0) {
      if (AnalysisConfig* config = Find_AnalysisConfig(collection, y.channel)) {
        if (y.data_source_type == PLOT_DATA) {
          config->channel_statistics.mean = 1.0f;
        } else if (y.data_source_type == PLOT_ANALYSIS && config->requested &&
                   y.analysis_type < config->number_of_types && config->requested[y.analysis_type] >= 3) {
          // Only an entry already at 3 or more is set to 4; a lower one stays as it is. The index
          // is checked against number_of_types before the array is read.
          config->requested[y.analysis_type] = 4;
        }
      }
    }
    StatisticsPointers stats;
    Initialise_Statistics(&stats);
    GetStatisticsPointers(y.data_source_type, source, y.channel, y.analysis_type, &stats);
    // Bound by position, so the order here must match the members of `statistics`. This happens
    // even when no configuration was found above.
    p->statistics = {stats.sum, stats.mean, stats.minimum,  stats.maximum,  stats.std_dev,
                     stats.lnv, stats.cov,  stats.skewness, stats.kurtosis, stats.range};
  }
}

}  // namespace kordal::plot
