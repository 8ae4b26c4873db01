#pragma once
// The "Format" dialog's OK and Apply without a window: the pages (FormatPages, found by
// internal name) written into the live records they were built from, and the steps around
// that make the diagram or data list show the new settings. Each step tests the same
// conditions as the page builders (dialogs/format/format_channel_page.h, dialogs/format/format_diagram_page.h),
// so it reads exactly the rows the page offered; a row a page lacks leaves its field as it was.
//
// GUI thread. A diagram's run holds the diagram's plot mutex from its first step to its last,
// so the renderer never draws a half-applied diagram; the mutex is recursive, so the
// diagram's own operations called inside the run lock it again without blocking. A data list
// is drawn on the GUI thread and takes no lock. Nothing fails and nothing is reported: a
// formula that does not compile is stored and the channel shows it invalid.
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "dialogs/format/format_channel_page.h"
#include "dialogs/format/format_pages.h"
#include "util/number_fields.h"

struct PlotAxis;
struct PlotColourScheme;
struct PlotData;

namespace kordal::plot {
struct PlotLayout;
struct CursorKeyState;
}  // namespace kordal::plot

namespace kordal::dialogs {

// The diagram page into the scheme, the layout settings, the cursor link and every plot's
// colour map (page 0).
struct DiagramTargets {
  PlotColourScheme* scheme = nullptr;
  kordal::plot::PlotLayout* layout = nullptr;
  kordal::plot::CursorKeyState* cursor_keys = nullptr;  // may be null
  PlotData* plots = nullptr;
};
void ApplyDiagramPage(const FormatPages& pages, const DiagramTargets& targets);

// Every plot's data-list columns from the ticked codes in list order: 150 pixels for the first,
// 75 for every further one.
void ApplyColumns(const std::vector<uint8_t>& ticked_codes, PlotData* plots);

// One channel page into its plot: the formula channel's settings, then the trace, axis side,
// mathematics and classification (diagram) or the cell format (data list). `context` holds the
// display mode the diagram had before this run wrote the diagram page.
void ApplyChannelPage(const FormatPages& pages, uint32_t page, PlotData& plot, const ChannelPageContext& context);

// Which logarithmic flags a run changed, and whether it read an "X_AlignTDC".
struct AxisApplyResult {
  bool x_log_changed = false;
  bool y_log_changed = false;
  bool z_log_changed = false;
  bool align_tdc_read = false;
};
// Every plot's axes from the axis page of their axis number + 1 (pages 1 and 2); an axis
// numbered above 1 takes no page.
AxisApplyResult ApplyAxisPages(const FormatPages& pages, PlotData* plots);

// The first range of the pages with a row the user edited in this run of the dialog whose
// minimum lies above its maximum, in page order: the colour map's ("Minimum Value" and
// "Maximum Value" of the diagram page) and each axis's (its "Minimum" and "Maximum", named
// with the axis: "Y Axis Minimum"); a range neither of whose rows was edited is kept as it was
// given, as a settings grid keeps one (util/gui/grid_ranges.h). Its page, the minimum's
// row and the refusal naming both rows and their values as the grid shows them (util's
// InvertedRangeRefusal). OK and Apply refuse it before anything is written: the records
// would otherwise take the range swapped or upside down.
struct InvertedRange {
  uint32_t page = 0;
  std::string row;
  std::string refusal;
};
std::optional<InvertedRange> FindInvertedRange(const FormatPages& pages, const kordal::util::TranslateText& translate);

// The first channel page whose calculated channel's name ("Custom Channel Name") is empty or
// blanks only: OK and Apply refuse it, the channel's axis and legend would show no name.
std::optional<uint32_t> PageWithEmptyName(const FormatPages& pages);

// What a run calls beside the records it writes: the diagram widget (diagram mode only), the
// window that opened the dialog and the dialog itself.
class FormatRunHost {
 public:
  virtual ~FormatRunHost() = default;
  // The grid's commit of a value still being typed on that page.
  virtual void CommitEditor(uint32_t page) = 0;
  virtual void SuspendUpdates(bool on) = 0;
  // Axis usage, autoscale requests and the colour-key flag from the plot list.
  virtual void ResetViewState() = 0;
  virtual void UpdateDataLengths() = 0;
  virtual void SetProjectModified() = 0;
  virtual void BuildChannel(PlotAxis& axis, PlotData& plot) = 0;
  // The opening window's label (nothing without one) and the dialog's title from the diagram
  // name; `diagram_mode` picks "Diagram Settings [" or "Datalist Settings [".
  virtual void SetHostLabel(const std::string& name) = 0;
  virtual void SetTitle(bool diagram_mode, const std::string& name) = 0;
  // The data list's calculated-channel items evaluated again (data list only).
  virtual void UpdateDataListFunctions() = 0;
};

// One run's inputs. `pages` null: the run changes nothing (the lock is still taken).
struct FormatRun {
  const FormatPages* pages = nullptr;
  PlotData* plots = nullptr;
  bool diagram_mode = false;
  DiagramTargets diagram;                 // diagram mode: the scheme and layout must be set
  std::recursive_mutex* mutex = nullptr;  // the diagram's plot mutex; null takes no lock
  std::vector<uint8_t> ticked_columns;    // data list: the "Columns" list's ticked codes in order
  std::string diagram_name;
};

// The whole run of OK and Apply; the logarithmic-changed flags of `flags` are set by the
// axes this run changed and never cleared.
void RunFormatApply(const FormatRun& run, FormatRunHost& host, AxisApplyResult& flags);

}  // namespace kordal::dialogs
