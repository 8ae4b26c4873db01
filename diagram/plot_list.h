#pragma once
// The plot list: the records of a diagram's plots or a data list's items (PlotData, each
// with up to three PlotAxis records) and the operations on whole lists.
//
// Ownership. A list is a chain of PlotData through `next`; whoever holds the head owns the
// chain and frees it with FreePlotList. A plot owns its three axes and its data-list
// columns; an axis owns its calculation and its drawing caches, and the channel record it
// draws from only as far as its two flags say (`owns_channel_data`: the record itself,
// `owns_data`: the record's data buffers). Records an axis owns come from malloc/calloc
// like every analysis record. Everything else a plot or an axis points at (data source,
// channel records, statistics, classification bytes, values) belongs to the data source
// and is never freed here.
//
// Failures. Functions that make records return null when memory runs out and report it
// through logmessage; the others do nothing with null arguments, as each says. No function
// here reads through a missing axis.
//
// Threads. Lists are changed on the GUI thread; a diagram's renderer reads its own list
// under the diagram's mutex.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "diagram/calculation.h"
#include "diagram/data_source.h"
#include "util/trace_style.h"

struct ChannelData;
class DiagramStyle;

// Source kinds of an axis.
enum PlotSourceType : uint32_t {
  PLOT_NONE = 0,
  PLOT_DATA = 1,       // a raw channel of the data file
  PLOT_ANALYSIS = 2,   // an analysis result of a channel
  PLOT_ABSCISSA = 3,   // an axis calculated from a channel's abscissa
  PLOT_PARAMETER = 4,  // an engine parameter
  PLOT_CALCULATION = 5,
};

// Calculated crank-angle axes (`analysis_type` of a PLOT_ABSCISSA axis).
enum CalculatedAxis : uint32_t {
  CALC_NONE = 0,
  CALC_VOLUME = 1,
  CALC_DISPLACEMENT = 2,
  CALC_CRANKANGLE = 3,
  CALC_FREQUENCY = 4,
  CALC_ENGINE_ORDER = 5,
};

// Plot status: 0 not drawn (unresolved, or building its data failed), 1 drawn, 2 to be
// removed by the next prune.
inline constexpr int32_t kPlotStatusNone = 0;
inline constexpr int32_t STATUS_OK = 1;
inline constexpr int32_t kPlotStatusDelete = 2;

inline constexpr uint32_t kNoCylinder = 0xFFFFFFFFu;

// Cycle-classification bits.
inline constexpr uint8_t kClassMisfire = 1;
inline constexpr uint8_t kClassSlowBurn = 2;
inline constexpr uint8_t kClassKnock = 4;
inline constexpr uint8_t kClassMegaKnock = 8;
inline constexpr uint8_t kClassDeactivated = 16;

// Data-list column codes.
enum DataListColumnCode : uint8_t {
  kColumnChannel = 1,
  kColumnValue = 2,
  kColumnCursor1 = 3,
  kColumnCursor2 = 4,
  kColumnUnits = 5,
  kColumnDescription = 6,
  kColumnMean = 7,
  kColumnMax = 8,
  kColumnMin = 9,
  kColumnStdDev = 10,
  kColumnCoV = 11,
  kColumnLNV = 12,
  kColumnSkewness = 13,
  kColumnKurtosis = 14,
  kColumnRange = 15,
  kColumnSum = 16,
  kColumnFilename = 17,
};

// A pixel position of the diagram's layout caches.
struct PlotPoint {
  int32_t x = 0;
  int32_t y = 0;
};

// Every member of an axis but its calculation (which only CopyPlotAxis may copy).
struct PlotAxisFields {
  // The source the axis names.
  uint32_t data_source_type = PLOT_NONE;
  uint32_t channel = 0;  // channel index in the data source's FileData
  char channel_name[64] = {};
  // Analysis type (PLOT_ANALYSIS), calculated-axis code (PLOT_ABSCISSA) or engine-parameter
  // number (PLOT_PARAMETER).
  uint32_t analysis_type = 0;
  char analysis_name[64] = {};  // the type's key name
  uint32_t abscissa_kind = 0;   // AbscissaType
  int32_t axis_index = 0;       // a y axis: 0 left, 1 right
  uint8_t owns_data = 0;
  uint8_t owns_channel_data = 0;
  // Scale; on a logarithmic axis minimum and maximum are decade exponents.
  float min = -10.0f;
  float max = 10.0f;
  uint32_t steps = 4;
  int32_t magnitude = 1;  // the power of ten of the labels; a data list's decimals
  uint8_t logarithmic = 0;
  // An x axis over crank angle drawn cycle after cycle instead of every cycle over the same
  // angles ("X-Axis Overlapping" off).
  uint8_t non_overlapping = 0;
  uint8_t sort_order = 0;  // 0 unsorted, 1 ascending, 2 descending
  uint8_t mean_mode = 0;   // 0 none, 1 mean line, 2 each point minus the mean
  // 0 none; 1..6 a band of that many standard deviations; any of the bits 0xF0 the
  // standard deviation itself.
  uint32_t std_dev_mode = 0;
  uint8_t plot_sum = 0;
  uint8_t autoscale = 1;  // 1 off, 2 on, 3 on including zero
  uint8_t align_tdc = 1;
  uint8_t show_channel_name = 0;
  std::string name;
  std::string title;  // the axis label
  std::string description;
  std::string units;
  uint32_t icon = 0;  // image index of channel lists
  // Statistics of the source, set when the axis is built; not owned.
  const float* stat_min = nullptr;
  const float* stat_max = nullptr;
  const float* stat_mean = nullptr;
  const float* stat_sum = nullptr;
  const float* stat_std_dev = nullptr;
  // Drawing caches of the diagram widget: a work polygon, the sort permutation, the
  // normalised colour values. Dropped at every build.
  std::vector<PlotPoint> screen_points;
  std::vector<uint32_t> index_map;
  std::vector<float> normalised_values;
  ChannelData* channel_data = nullptr;  // the record whose data is drawn
};

struct PlotAxis : PlotAxisFields {
  std::unique_ptr<KordalRTCalculation> calculation;
};

// One element of a plot's data-list column list.
struct DataListColumn {
  uint8_t code = kColumnChannel;
  int32_t width = 0;  // pixels
  uint8_t flag = 0;
  DataListColumn* next = nullptr;
};

// One look of a data-list cell.
struct ReadoutLook {
  std::string face;
  Colour text;
  Colour background;
  int32_t font_style = 90;
  int32_t font_weight = 400;
  friend bool operator==(const ReadoutLook&, const ReadoutLook&) = default;
};

// A warning look: set when the value reaches `set_level` (at or above it for the high
// warning, at or below for the low one) and cleared when it passes `clear_level` back.
struct ReadoutWarning {
  ReadoutLook look;
  uint8_t enabled = 0;
  float set_level = 0.0f;
  float clear_level = 0.0f;
  uint8_t active = 0;  // run-time
  friend bool operator==(const ReadoutWarning&, const ReadoutWarning&) = default;
};

// The data-list cell format of a plot.
struct ReadoutStyle {
  const void* value = nullptr;  // the value the item shows; not owned
  int32_t point_size = 9;       // one size for all three looks
  ReadoutLook normal;
  ReadoutWarning high;
  ReadoutWarning low;
  uint32_t applied_look = 0;  // run-time: 0 none yet, 1 high, 2 low, 3 normal
};

// Pointers to the ten statistics of a data-list item's value; each may be absent.
struct PlotStatistics {
  const void* sum = nullptr;
  const void* mean = nullptr;
  const void* minimum = nullptr;
  const void* maximum = nullptr;
  const void* std_dev = nullptr;
  const void* lnv = nullptr;
  const void* cov = nullptr;
  const void* skewness = nullptr;
  const void* kurtosis = nullptr;
  const void* range = nullptr;
};

struct PlotData {
  PlotData() = default;
  PlotData& operator=(const PlotData&) = delete;

  PlotAxis* x_axis = nullptr;
  PlotAxis* y_axis = nullptr;
  PlotAxis* z_axis = nullptr;
  DataSource* data_source = nullptr;
  // -1 the plain per-cycle values; otherwise statistics group x 20 + statistic number, a
  // plot of one statistic trace.
  int32_t statistic = -1;
  int32_t status = kPlotStatusNone;
  uint8_t hidden = 0;
  uint32_t cycle_count = 0;  // cycles covered
  uint32_t point_count = 0;  // values per cycle
  TraceStyle trace_style;    // the trace's line and markers
  int32_t colour_map = 0;    // 0 none, 1..16 a colour map
  float colour_map_min = 0.0f;
  float colour_map_range = 1.0f;
  uint8_t show_colour_key = 0;
  TraceStyle mean_style;
  TraceStyle std_dev_style;
  TraceStyle sum_style;
  TraceStyle polytropic_style;
  Colour envelope_colour = kNullColour;
  uint8_t warn_classes = 0;  // classification bits that colour the diagram red
  uint32_t cylinder = kNoCylinder;
  ReadoutStyle readout;
  DataListColumn* columns = nullptr;
  uint8_t selected = 0;  // the plot's row is to be shown selected
  // The classification bytes of the y channel's analysis, one per cycle; not owned.
  const uint8_t* cycle_classification = nullptr;
  uint32_t classification_count = 0;
  uint8_t only_classes = 0;
  uint8_t exclude_classes = 0;
  uint8_t envelope = 0;
  uint8_t all_cycles = 0;  // 0 no, 1 all cycles in one colour, 2 in several colours
  uint8_t compression_line = 0;
  uint8_t expansion_line = 0;
  std::string label;
  // Run-time state of the widget and the data list.
  int32_t cycle_selection = -1;  // -1 all cycles
  float y_min = 0.0f;
  float y_range = 1.0f;
  uint32_t value_form = 0;    // as the source resolution reports it
  uint32_t element_type = 0;  // 2 f32, 3 u32, 4 i32, 5 f64
  const void* value = nullptr;
  PlotStatistics statistics;
  int32_t cursor1_sample = -1;
  int32_t cursor2_sample = -1;
  std::vector<PlotPoint> points;        // one per sample of a cycle, plus four spare
  std::vector<PlotPoint> cycle_points;  // one per cycle
  uint32_t first_visible = 0;
  uint32_t last_visible = 0;
  uint32_t visible_count = 0;
  PlotData* next = nullptr;
  PlotData* prev = nullptr;  // rebuilt by the commands that move plots; null otherwise

  // True when the cycle passes the plot's class masks: always without classification
  // bytes (or for a cycle beyond them); false when the cycle's byte has a bit of the
  // exclude mask; otherwise true exactly when it has every bit of the only mask.
  bool IsCycleShown(uint32_t cycle) const;

 private:
  // Shares axes, columns and links; CopyPlot gives the copy its own.
  PlotData(const PlotData&) = default;
  friend PlotData* CopyPlot(const PlotData* source);
};

// A new axis: no source, empty texts, range -10 to 10 in 4 steps, magnitude 1, align to
// TDC and autoscale off (1). Null when memory runs out.
PlotAxis* NewPlotAxis();

// Appends a new plot at the end of the list (it becomes the head of an empty list) and
// returns it: status 0, statistic -1, all cycles, no cylinder, value range 0 to 1, no
// axes, source or classification, trace styles from the application's default diagram
// style with null colours and no markers, and the data-list cell format of
// InitialisePlotCellFormat. Null (the list unchanged) for a null head or when memory runs
// out.
PlotData* AppendPlot(PlotData** head);

// Releases what a build gave the axis: the channel record's data buffers when the axis
// owns them, the record when it owns that, the drawing caches, the statistics pointers;
// clears both flags. Nothing for a null axis.
void ReleaseAxisData(PlotAxis* axis);
// Releases the axis's data and deletes it with its calculation.
void FreePlotAxis(PlotAxis* axis);
// Frees one plot (not the rest of its list): its axes, calculations and columns.
void FreePlot(PlotData* plot);
// Frees every plot of the list and sets the head to null; nothing for a null address.
void FreePlotList(PlotData** head);

// A deep copy of one plot: axes, calculations (through the kind table), styles,
// columns and settings. The copy shares the data source and the records the source owns;
// a channel record that the source axis owns is not shared, so the copied axis has none
// until it is built again. `next` and `prev` are null. Null for a null source or when
// memory runs out.
PlotData* CopyPlot(const PlotData* source);
PlotAxis* CopyPlotAxis(const PlotAxis* source, PlotData* owner);
// Sets *destination to a deep copy of the list. An empty source or a null destination
// leaves the destination as it was; so does running out of memory. The destination's
// previous list is overwritten, not freed: pass an empty head or free it first.
void CopyPlotList(const PlotData* source, PlotData** destination);

// Nothing for a null address. Unless `keep_status`, first sets status 0 on every plot
// whose data source, file data or channel array is missing. Then frees the plots of status
// 2, keeping the order of the rest, and when any remaining plot has a crank-angle y axis
// moves all such plots ahead of the others, each group in its previous order.
void PrunePlotList(PlotData** head, bool keep_status);

// Whether the plot counts a cycle to show. A plot of a source that holds none (an emptied
// acquisition ring) has no value, trace, statistic or cursor reading, whatever its buffers
// keep: every view asks this before it reads the plot's data.
inline bool PlotHoldsCycles(const PlotData& plot) { return plot.cycle_count != 0; }

// Sets the plot's cycle count to the smallest non-zero cycle count of its axes (status 0
// when none has one, unless the plot's source holds no cycle: then the count is 0); then, when the x axis is a
// crank-angle axis other than the calculated crank angle and the y axis uses another channel, moves the x axis to the y
// axis's channel. Nothing for a null plot.
void CheckMixedAbscissas(PlotData* plot);
// The cycles an axis's source holds: a raw or calculated axis the file's cycles (a
// cycle-based channel the cycles it holds), an analysis axis its configuration's cycles;
// 0 for other kinds and for a source, file or channel that is missing.
uint32_t GetAxisCycleCount(const PlotData* plot, const PlotAxis* axis);

// Points the plot at another data source and looks up each axis's channel there by its
// channel name (an axis without a name keeps its index when the index exists there;
// parameter and calculation axes need no channel). Status 1 when every axis is found,
// else 0. Nothing when either is null or the plot already uses that source.
void SetPlotDataSource(PlotData* plot, DataSource* source);

// Points the plot's classification at the bytes of its y channel's analysis
// configuration; null when the plot has no data source, analysis, y axis or such channel.
void UpdateCycleClassification(PlotData* plot);

// The data-list cell format of a new plot: applied look 0, point size 9; the normal look
// in the system's GUI face, style 90, weight 400, the style's legend colour on its plot
// background (black on white without a style); the high warning white on red, set at 100
// and cleared at 95, the low warning white on blue, set at 0 and cleared at 10, both off;
// the columns Channel (150), Value (75) and Units (75), replacing any columns it had.
// Nothing for a null plot.
void InitialisePlotCellFormat(PlotData* plot, const DiagramStyle* style);

namespace kordal::diagram {

// The English title of a data-list column code ("Channel" .. "Filename"); "Unknown" for
// any other code. The list window translates it.
const char* DataListColumnName(uint32_t code);

// Replaces a plot's column list by a copy of the given codes and widths; false (nothing
// changes) when memory runs out.
bool SetDataListColumns(PlotData* plot, const std::vector<std::pair<uint8_t, int32_t>>& columns);

// The label a Y axis takes from its channel: "%s [%s]" of name and units, or the name.
std::string DefaultAxisLabel(const PlotAxis& axis);

}  // namespace kordal::diagram
