#pragma once
// The data list without its window: what the rows of a data list (or of a panel's list of
// values) show, and the operations of a data-list window on its items.
//
// A data list shows one row per item of a plot list. Its columns come from the items'
// column lists (the first item's order, then codes that later items add). Each time the
// values are updated for a cycle, every row's cells are rewritten and its warnings are
// evaluated on the value it shows: the high warning turns on at or above its set level and
// off at or below its clear level, the low warning on at or below its set level and off at
// or above its clear level; an item without a value for the cycle has both turned off. A
// row takes the high look while the high warning is on, else the low look while the low
// one is on, else the normal look.
//
// Values are read through an item's value pointer with its element type (2 f32, 3 u32,
// 4 i32, 5 f64) and value form, and never beyond the cycles and points the item holds
// (cycle_count, point_count): a cycle or sample outside them shows "-".
//
// DataListView keeps the address of a list head (it follows whatever list the head holds)
// and reports its changes to a sink, the window that shows them. DataListDocument owns the
// items of a data-list window and carries out the window's commands. Neither reports
// anything to the user; dialogs are reached through DataListDialogs. GUI thread only.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "diagram/plot_list.h"

class wxWindow;
class DiagramStyle;
class DiagramDefaults;
struct DAQStructure;

namespace kordal::plot {

class PlotHost;

// Applied looks of a row.
inline constexpr uint32_t kLookNone = 0;
inline constexpr uint32_t kLookHigh = 1;
inline constexpr uint32_t kLookLow = 2;
inline constexpr uint32_t kLookNormal = 3;

inline constexpr int32_t kFontStyleItalic = 93;

// A value read for a cell: absent when the item has none for the cycle or sample asked.
struct CellValue {
  bool present = false;
  double value = 0.0;
  bool whole = false;  // an integer element: shown without decimals
};

// Element `index` behind `data` as a double; element types other than 3, 4 and 5 are f32.
double ReadElement(const void* data, uint32_t element_type, uint64_t index);
// The item's value for a cycle slot: element 0 of a single value, element `cycle` of a
// per-cycle value; a trace or crank-angle value has no single value per cycle, and an item
// whose source holds no cycle (cycle count 0) no value at all, at a cursor neither.
CellValue ReadItemValue(const PlotData& item, uint32_t cycle);
// The item's value at a cursor: the cursor's cycle of a per-cycle value, its sample of
// `cycle` in a trace, its sample of a crank-angle value; absent for a cursor of -1.
CellValue ReadCursorValue(const PlotData& item, uint32_t cycle, int32_t cursor);

// `value` with `decimals` decimals in the process locale; a negative count gives the general
// format, a whole value no decimals, a non-finite value "-".
std::string FormatNumber(double value, int32_t decimals, bool whole);
// "-" for an absent value, else FormatNumber.
std::string FormatCell(const CellValue& value, int32_t decimals);

// Evaluates the item's enabled warnings on the value shown (compared as a 32-bit float);
// an absent value turns both off. Nothing for a null item.
void EvaluateWarnings(PlotData* item, const CellValue& shown);
// The look the item's warning states call for: high, else low, else normal.
uint32_t ChooseLook(const PlotData& item);

struct DataListColumnInfo {
  uint8_t code = kColumnChannel;
  int32_t width = 0;
};

struct DataListRow {
  PlotData* item = nullptr;
  std::vector<std::string> cells;  // one per column
  bool look_changed = false;       // the last update gave the row another look
  bool italic = false;             // the item is not drawn (status not OK)
};

// The window that shows a view.
class DataListViewSink {
 public:
  virtual ~DataListViewSink() = default;
  // Columns and rows were made anew.
  virtual void RowsRebuilt() = 0;
  // Cells and looks of the rows were updated.
  virtual void RowsUpdated() = 0;
};

class DataListView {
 public:
  // `head` (the address of a list head) and `sink` may be null and must outlive the view.
  explicit DataListView(PlotData** head, DataListViewSink* sink = nullptr);

  // Makes the columns and one row per item. Warnings that are disabled, and both warnings of
  // an item that is not drawn, are turned off; each row takes the look its warnings call for.
  void RebuildRows();
  // Rewrites every row's cells for the cycle slot and evaluates the warnings (only where the
  // columns include Value); rows whose look changes are marked. The rows are rebuilt first
  // when the head holds other items than they show. False, and nothing changes, while the
  // display is switched off.
  bool UpdateValues(uint32_t cycle);
  void SetDisplayState(bool on) { display_on_ = on; }
  bool GetDisplayState() const { return display_on_; }
  // Every item's normal look takes the style's legend colour on its plot background, then
  // the rows are rebuilt; while an OK of the Diagram Defaults redraws
  // (DiagramStyleBeforeChange), only a colour it changed, and only on an item that showed the
  // colour before, so that a colour set for the list stays. Nothing for a null style.
  void SetColours(const DiagramStyle* style);

  PlotData** Head() const { return head_; }
  const std::vector<DataListColumnInfo>& Columns() const { return columns_; }
  const std::vector<DataListRow>& Rows() const { return rows_; }
  uint32_t ShownCycle() const { return cycle_; }

  // Column titles; English unless the window installs its translation.
  void SetTitleFunction(std::function<std::string(uint32_t code)> title) { title_ = std::move(title); }
  std::string ColumnTitle(uint32_t code) const;
  // The selected rows (`selected[i]` for row i) with a header line of column titles, as
  // tab-separated lines and as an HTML table whose texts are escaped.
  std::string CopyText(const std::vector<bool>& selected) const;
  std::string CopyHtml(const std::vector<bool>& selected) const;

 private:
  void CollectColumns();
  bool RowsMatchList() const;
  std::string CellText(const PlotData& item, uint8_t code, uint32_t cycle) const;

  PlotData** head_;
  DataListViewSink* sink_;
  bool display_on_ = true;
  uint32_t cycle_ = 0;
  std::vector<DataListColumnInfo> columns_;
  std::vector<DataListRow> rows_;
  std::function<std::string(uint32_t)> title_;
};

// The dialogs a data-list window opens: the channel selection and the formatting dialog.
// The program installs its dialogs; tests fake them.
class DataListDialogs {
 public:
  virtual ~DataListDialogs() = default;
  // New items chosen by the user, as a list the caller takes; null when cancelled.
  virtual PlotData* SelectChannels(wxWindow* parent, DAQStructure* daq) = 0;
  // Formats the items (their selected marks say which rows were selected); true on OK.
  virtual bool FormatItems(wxWindow* host, DAQStructure* daq, PlotData** items) = 0;
};
// The dialogs data-list windows use; null until installed (the commands then do nothing).
void SetDataListDialogs(DataListDialogs* dialogs);
DataListDialogs* GetDataListDialogs();

class DataListDocument {
 public:
  // Keeps a deep copy of `items` (the caller keeps its own; null gives an empty list).
  // `daq` and `host` may be null and must outlive the document.
  DataListDocument(DAQStructure* daq, const PlotData* items, PlotHost* host = nullptr);
  ~DataListDocument();
  DataListDocument(const DataListDocument&) = delete;
  DataListDocument& operator=(const DataListDocument&) = delete;

  PlotData** Items() { return &items_; }
  PlotData* GetItems() const { return items_; }
  DAQStructure* GetDAQ() const { return daq_; }
  // The rows of the window's list control; null while there is none.
  void SetView(DataListView* view) { view_ = view; }
  DataListView* View() const { return view_; }

  // The cycle to show: the newest complete cycle while acquisition starts or runs, else
  // the host's cursor cycle (0 without a host).
  uint32_t ChooseCycle() const;
  // Evaluates the calculated channels for ChooseCycle, updates the rows for it and records
  // how long that took.
  void Refresh();
  double GetLastRedrawTime() const { return redraw_ms_; }
  // Rebuilds every item's data from its source and points its value and statistics at the
  // source's records, then rebuilds the rows.
  void UpdateItems();
  // UpdateItems, then evaluates each item with a calculated channel once for the cycle
  // shown, then rebuilds the rows.
  void UpdateCustomFunctions();
  // Points every item whose source has `old_id` at `source` (drops them for a null
  // source) and rebuilds. `new_id` is carried by the source itself.
  void ReplaceSource(uint32_t old_id, uint32_t new_id, DataSource* source);
  // Appends the list (taken) and rebuilds.
  void AppendItems(PlotData* list);
  // Removes the items of the selected rows; true when any went.
  bool DeleteSelected(const std::vector<bool>& selected);
  // The channel selection through `dialogs`; the chosen items are appended, the rows
  // rebuilt and refreshed, and the project marked modified. False when there are no
  // dialogs or the user chose nothing.
  bool AddItems(DataListDialogs* dialogs, wxWindow* parent);
  // Marks each item selected as its row is, runs the formatting dialog and, on OK,
  // recomputes the items, re-evaluates the calculated ones, rebuilds the rows and marks the
  // project modified. False without dialogs or when the user cancelled.
  bool ShowSettings(const std::vector<bool>& selected, DataListDialogs* dialogs, wxWindow* host);
  // The items' block in data-list mode; false for a null file or a failed write.
  bool Save(FILE* file, int version) const;
  // The default style's colours for every item, as DataListView::SetColours takes them; nothing
  // for null defaults.
  void SetColours(const DiagramDefaults* defaults);

 private:
  void PointAtSources();
  void RebuildRows();
  // Each drawn item with a calculated channel evaluates the cycle once.
  void EvaluateCalculations(uint32_t cycle);

  DAQStructure* daq_;
  PlotHost* host_;
  PlotData* items_ = nullptr;
  DataListView* view_ = nullptr;
  double redraw_ms_ = 0.0;
};

// Points every item's value and statistics at its source's records (GetSourceData,
// GetStatisticsPointers); an item that is not drawn or has no y axis points at nothing.
// `daq` may be null.
void PointItemsAtSources(PlotData* items, DAQStructure* daq);

// The commands of the main window's tool bar and menus that a data-list window enables
// (true) or disables (false), by command id.
std::vector<std::pair<int, bool>> DataListCommandStates();

}  // namespace kordal::plot
