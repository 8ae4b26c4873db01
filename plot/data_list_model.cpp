/*
 * Turns a linked list of plot items into rows of formatted cells, and manages the item list behind
 * a data-list window. Items are first bound to their sources, which stores raw pointers to values
 * and statistics in them; the view then reads through those pointers at each update, so new
 * measurements appear without binding again. Whenever items or sources change, the order is
 * rebuild the plot data, bind, then rebuild the rows. Rows hold pointers to items and must be
 * rebuilt after items are freed. Warning state and the look last shown are kept in the items
 * themselves, so they survive a rebuild of the rows.
 */
#include "plot/data_list_model.h"

#include <chrono>
#include <clocale>
#include <cmath>
#include <cstring>

#include "analysis/abscissa.h"
#include "analysis/filedata.h"
#include "daq/daq_structure.h"
#include "diagram/diagram_defaults.h"
#include "diagram/diagram_style.h"
#include "plot/diagram_defaults_model.h"
#include "diagram/plot_list_file.h"
#include "plot/plot_host.h"
#include "plot/plot_rebuild.h"
#include "realtime/source_data.h"

namespace kordal::plot {

namespace {

constexpr uint32_t kElementF64 = 5;

DataListDialogs* g_dialogs = nullptr;

// Every statistic cell reads a 32-bit float of the source's statistics record.
CellValue StatisticValue(const void* pointer) {
  // A statistic the source does not offer has a null pointer and ends up as "-" in the cell.
  if (!pointer) return {};
  return {true, static_cast<double>(*static_cast<const float*>(pointer)), false};
}

CellValue ElementValue(const PlotData& item, uint64_t index) {
  // Integer elements are marked whole so that they print without decimals: a count of 3 shows as
  // "3" even on an axis with two decimals.
  const bool whole = item.element_type == kElementU32 || item.element_type == kElementI32;
  return {true, ReadElement(item.value, item.element_type, index), whole};
}

// An item of a source that holds no cycle (an emptied acquisition ring) has no value to show,
// though its buffers are there: its plot data count no cycle.
bool ShowsValue(const PlotData& item) {
  return item.value && item.value_form != kValueFormNone && PlotHoldsCycles(item);
}

// The text a user's channel or unit names may hold must not become markup.
std::string EscapeHtml(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c; break;
    }
  }
  return out;
}

// An item without an axis uses its label. An axis without a name uses its channel name. For
// analysis results the channel may be put in front, so channel "CYL1" and name "PMAX" give
// "CYL1.PMAX".
std::string ItemName(const PlotData& item) {
  const PlotAxis* y = item.y_axis;
  if (!y) return item.label;
  const std::string name = y->name.empty() ? std::string(y->channel_name) : y->name;
  if (y->show_channel_name && y->data_source_type == PLOT_ANALYSIS) return std::string(y->channel_name) + "." + name;
  return name;
}

// The default style's colours for the items' normal look: text in the legend colour on the plot
// background. While an OK of the Diagram Defaults redraws, an item takes only a colour that OK
// changed, and only where it shows the colour it took from the defaults before: a colour set for
// the list stays as set.
void TakeDefaultColours(PlotData* items, const DiagramStyle& style) {
  // Null unless a Diagram Defaults OK is being applied; with null, every item takes both colours
  // unconditionally.
  const DiagramStyle* before = DiagramStyleBeforeChange();
  const auto take = [](Colour& shown, const Colour* was, const Colour& now) {
    // Example: the default legend colour changes from black to blue. An item showing black turns
    // blue, one showing red stays red, and if the default had stayed black nothing would be
    // assigned.
    if (was == nullptr || (*was != now && shown == *was)) shown = now;
  };
  const Colour legend = before ? before->GetLegendColour() : Colour{};
  const Colour background = before ? before->GetPlotBackgroundColour() : Colour{};
  for (PlotData* item = items; item; item = item->next) {
    take(item->readout.normal.text, before ? &legend : nullptr, style.GetLegendColour());
    take(item->readout.normal.background, before ? &background : nullptr, style.GetPlotBackgroundColour());
  }
}

}  // namespace

// Does no range check; callers compare the index with the cycle or point count first. Types not
// named here are read as 32-bit float.
double ReadElement(const void* data, uint32_t element_type, uint64_t index) {
  switch (element_type) {
    case kElementU32: return static_cast<const uint32_t*>(data)[index];
    case kElementI32: return static_cast<const int32_t*>(data)[index];
    case kElementF64: return static_cast<const double*>(data)[index];
    default: return static_cast<const float*>(data)[index];
  }
}

// Gives the one number that stands for an item at a cycle. Traces and crank-angle curves have no
// such number, so their value cell shows "-" and their warnings stay off; they are read through
// the cursors instead.
CellValue ReadItemValue(const PlotData& item, uint32_t cycle) {
  if (!ShowsValue(item)) return {};
  switch (item.value_form) {
    case kValueFormSingle: return ElementValue(item, 0);
    case kValueFormPerCycle:
      if (cycle >= item.cycle_count) return {};
      return ElementValue(item, cycle);
    default: return {};
  }
}

// The cursor means different things by form: it picks the cycle for per-cycle values, a point
// within the given cycle for traces, and a point of the single curve for crank-angle data. A
// single value ignores it. A negative cursor gives no value.
CellValue ReadCursorValue(const PlotData& item, uint32_t cycle, int32_t cursor) {
  if (!ShowsValue(item) || cursor < 0) return {};
  const auto at = static_cast<uint32_t>(cursor);
  switch (item.value_form) {
    case kValueFormSingle: return ElementValue(item, 0);
    case kValueFormPerCycle:
      if (at >= item.cycle_count) return {};
      return ElementValue(item, at);
    case kValueFormTrace:
      if (cycle >= item.cycle_count || at >= item.point_count) return {};
      // Traces lie one cycle after another: with 720 points per cycle, cycle 2 and cursor 10 read
      // element 2 * 720 + 10 = 1450. Widening the cycle first keeps the product from wrapping at
      // 32 bits.
      return ElementValue(item, uint64_t{cycle} * item.point_count + at);
    case kValueFormCrankAngle:
      if (at >= item.point_count) return {};
      return ElementValue(item, at);
    default: return {};
  }
}

std::string FormatNumber(double value, int32_t decimals, bool whole) {
  // Infinities and NaN show the same "-" as a missing value.
  if (!std::isfinite(value)) return "-";
  char text[64];
  // Written as the user's locale writes numbers, as every other number on the screen is; the
  // copied cells go to the user's own programs, which read them so too.
  if (whole) {
    std::snprintf(text, sizeof text, "%.0f", value);
  } else if (decimals < 0) {
    // Negative decimals ask for general format with six significant digits, so 0.5 prints as "0.5"
    // and 1234567 as "1.23457e+06".
    std::snprintf(text, sizeof text, "%g", value);
  } else {
    std::snprintf(text, sizeof text, "%.*f", decimals > 30 ? 30 : decimals, value);
  }
  return text;
}

std::string FormatCell(const CellValue& value, int32_t decimals) {
  return value.present ? FormatNumber(value.value, decimals, value.whole) : "-";
}

// Updates the warnings with hysteresis: between the set and clear levels the state stays as it
// was. With a high warning set at 100 and cleared at 90, the values 101, 95, 90 give on, on, off.
// The low warning mirrors this. The state therefore depends on the order of the values shown, not
// on the current one alone.
void EvaluateWarnings(PlotData* item, const CellValue& shown) {
  if (!item) return;
  ReadoutWarning& high = item->readout.high;
  ReadoutWarning& low = item->readout.low;
  // Without a usable number both warnings go off, whether enabled or not, so a "-" cell does not
  // keep a warning colour.
  if (!shown.present || !std::isfinite(shown.value)) {
    high.active = 0;
    low.active = 0;
    return;
  }
  const auto value = static_cast<float>(shown.value);
  if (high.enabled) {
    if (value >= high.set_level) {
      high.active = 1;
    } else if (value <= high.clear_level) {
      high.active = 0;
    }
  }
  if (low.enabled) {
    if (value <= low.set_level) {
      low.active = 1;
    } else if (value >= low.clear_level) {
      low.active = 0;
    }
  }
}

// The high warning wins when both are active.
uint32_t ChooseLook(const PlotData& item) {
  if (item.readout.high.active) return kLookHigh;
  if (item.readout.low.active) return kLookLow;
  return kLookNormal;
}

// ---- DataListView ---------------------------------------------------------------------

DataListView::DataListView(PlotData** head, DataListViewSink* sink) : head_(head), sink_(sink) {}

// Falls back to the untranslated title when no title function was set.
std::string DataListView::ColumnTitle(uint32_t code) const {
  return title_ ? title_(code) : kordal::diagram::DataListColumnName(code);
}

// Forms the union of all items' columns in order of first appearance; the first width seen for a
// code wins. Items with codes 1, 2 and 2, 5 give columns 1, 2, 5.
void DataListView::CollectColumns() {
  columns_.clear();
  if (!head_) return;
  for (const PlotData* item = *head_; item; item = item->next) {
    for (const DataListColumn* column = item->columns; column; column = column->next) {
      bool known = false;
      for (const DataListColumnInfo& info : columns_) known = known || info.code == column->code;
      if (!known) columns_.push_back({column->code, column->width});
    }
  }
}

// Rebuilds everything from the list for the cycle last passed to UpdateValues. Warnings are not
// evaluated against values here: an active one is kept if it is enabled and the item is drawn,
// otherwise it is cleared.
void DataListView::RebuildRows() {
  CollectColumns();
  rows_.clear();
  if (head_) {
    for (PlotData* item = *head_; item; item = item->next) {
      ReadoutStyle& readout = item->readout;
      const bool drawn = item->status == STATUS_OK;
      if (!readout.high.enabled || !drawn) readout.high.active = 0;
      if (!readout.low.enabled || !drawn) readout.low.active = 0;
      readout.applied_look = ChooseLook(*item);
      DataListRow row;
      row.item = item;
      row.italic = !drawn;
      // The sink makes new rows without any look, so each one needs its look applied.
      row.look_changed = true;
      // Each row gets one cell per collected column, in the same order. UpdateValues relies on
      // this when it indexes cells by column.
      for (const DataListColumnInfo& column : columns_) row.cells.push_back(CellText(*item, column.code, cycle_));
      rows_.push_back(std::move(row));
    }
  }
  // The sink is told after the rows are complete, also when there are none, so that it clears what
  // it showed.
  if (sink_) sink_->RowsRebuilt();
}

// Compares addresses and reads only the live list, since a row may point to a freed item. The
// final count catches surplus rows: three rows against two items end with i = 2 and do not match.
bool DataListView::RowsMatchList() const {
  std::size_t i = 0;
  for (const PlotData* item = head_ ? *head_ : nullptr; item; item = item->next, ++i)
    if (i >= rows_.size() || rows_[i].item != item) return false;
  return i == rows_.size();
}

bool DataListView::UpdateValues(uint32_t cycle) {
  if (!display_on_) return false;
  // Stored before the possible rebuild, which fills its cells for this cycle.
  cycle_ = cycle;
  // The head may hold another list since the last rebuild: rows of items that are gone
  // must not be read.
  if (!RowsMatchList()) RebuildRows();
  bool has_value_column = false;
  for (const DataListColumnInfo& column : columns_) has_value_column = has_value_column || column.code == kColumnValue;
  for (DataListRow& row : rows_) {
    PlotData* item = row.item;
    // Warnings follow the value column, so without that column their state is left as it is.
    if (has_value_column) EvaluateWarnings(item, ReadItemValue(*item, cycle));
    for (std::size_t i = 0; i < columns_.size(); ++i) row.cells[i] = CellText(*item, columns_[i].code, cycle);
    const uint32_t look = ChooseLook(*item);
    // Compared before applied_look is overwritten; the sink uses the flag to restyle only the rows
    // whose look differs from the one shown.
    row.look_changed = look != item->readout.applied_look;
    item->readout.applied_look = look;
  }
  if (sink_) sink_->RowsUpdated();
  return true;
}

std::string DataListView::CellText(const PlotData& item, uint8_t code, uint32_t cycle) const {
  const PlotAxis* y = item.y_axis;
  // The axis magnitude serves as the number of decimals; an item without an axis gets one.
  const int32_t decimals = y ? y->magnitude : 1;
  // Statistics over no cycle are none.
  const PlotStatistics s = PlotHoldsCycles(item) ? item.statistics : PlotStatistics{};
  switch (code) {
    case kColumnChannel: return ItemName(item);
    case kColumnValue: return FormatCell(ReadItemValue(item, cycle), decimals);
    case kColumnCursor1: return FormatCell(ReadCursorValue(item, cycle, item.cursor1_sample), decimals);
    case kColumnCursor2: return FormatCell(ReadCursorValue(item, cycle, item.cursor2_sample), decimals);
    case kColumnUnits: return y ? y->units : std::string();
    case kColumnDescription: return y ? y->description : std::string();
    case kColumnMean: return FormatCell(StatisticValue(s.mean), decimals);
    case kColumnMax: return FormatCell(StatisticValue(s.maximum), decimals);
    case kColumnMin: return FormatCell(StatisticValue(s.minimum), decimals);
    // The deviation gets one decimal more than the values, so 2 becomes 3. A negative setting is
    // passed on unchanged, because adding one to -1 would switch from general format to zero
    // decimals.
    case kColumnStdDev: return FormatCell(StatisticValue(s.std_dev), decimals < 0 ? decimals : decimals + 1);
    case kColumnCoV: return FormatCell(StatisticValue(s.cov), 3);
    case kColumnLNV: return FormatCell(StatisticValue(s.lnv), 3);
    case kColumnSkewness: return FormatCell(StatisticValue(s.skewness), 3);
    case kColumnKurtosis: return FormatCell(StatisticValue(s.kurtosis), 3);
    case kColumnRange: return FormatCell(StatisticValue(s.range), decimals);
    case kColumnSum: return FormatCell(StatisticValue(s.sum), decimals);
    case kColumnFilename: return item.data_source ? item.data_source->file_name : std::string();
    default: return std::string();
  }
}

void DataListView::SetColours(const DiagramStyle* style) {
  if (!style) return;
  if (head_) TakeDefaultColours(*head_, *style);
  // A plain update would not show the new colours, because it restyles a row only when its warning
  // look changes; a rebuild restyles them all.
  RebuildRows();
}

// Copies the cells as last computed, without reading the sources again. The heading line is
// written even when no row is selected, and a row beyond the end of the flags counts as not
// selected.
std::string DataListView::CopyText(const std::vector<bool>& selected) const {
  std::string text;
  for (std::size_t i = 0; i < columns_.size(); ++i) text += (i ? "\t" : "") + ColumnTitle(columns_[i].code);
  text += "\n";
  for (std::size_t r = 0; r < rows_.size(); ++r) {
    if (r >= selected.size() || !selected[r]) continue;
    for (std::size_t i = 0; i < rows_[r].cells.size(); ++i) text += (i ? "\t" : "") + rows_[r].cells[i];
    text += "\n";
  }
  return text;
}

std::string DataListView::CopyHtml(const std::vector<bool>& selected) const {
  std::string html = "<table>\n<tr>";
  for (const DataListColumnInfo& column : columns_) html += "<th>" + EscapeHtml(ColumnTitle(column.code)) + "</th>";
  html += "</tr>\n";
  for (std::size_t r = 0; r < rows_.size(); ++r) {
    if (r >= selected.size() || !selected[r]) continue;
    html += "<tr>";
    for (const std::string& cell : rows_[r].cells) html += "<td>" + EscapeHtml(cell) + "</td>";
    html += "</tr>\n";
  }
  html += "</table>\n";
  return html;
}

// ---- Dialogs --------------------------------------------------------------------------

void SetDataListDialogs(DataListDialogs* dialogs) { g_dialogs = dialogs; }
DataListDialogs* GetDataListDialogs() { return g_dialogs; }

// ---- DataListDocument -----------------------------------------------------------------

DataListDocument::DataListDocument(DAQStructure* daq, const PlotData* items, PlotHost* host) : daq_(daq), host_(host) {
  // The document works on its own copy, which its destructor frees; the caller's list is left
  // alone.
  CopyPlotList(items, &items_);
}

DataListDocument::~DataListDocument() { FreePlotList(&items_); }

// While acquisition starts or runs, the display counter is one ahead of the index to show: 5 gives
// cycle 4, and 0 stays 0. Otherwise the host's cursor cycle counts, or 0 without a host.
uint32_t DataListDocument::ChooseCycle() const {
  if (daq_) {
    const uint32_t status = daq_->daq_status.load();
    if (status == DAQ_STARTING || status == DAQ_RUNNING) {
      const uint32_t shown = daq_->display_cycle.load();
      return shown > 0 ? shown - 1 : 0;
    }
  }
  return host_ ? host_->GetCurrentCycle() : 0;
}

// Makes each calculated channel write its results for this cycle into its own record, from which
// the cells read. Items whose status is not OK are passed over.
void DataListDocument::EvaluateCalculations(uint32_t cycle) {
  for (PlotData* item = items_; item; item = item->next)
    if (item->status == STATUS_OK && item->y_axis && item->y_axis->calculation)
      item->y_axis->calculation->Calculate(cycle);
}

void DataListDocument::Refresh() {
  const auto start = std::chrono::steady_clock::now();
  const uint32_t cycle = ChooseCycle();
  // Calculated channels hold only what they last evaluated.
  if (view_ && view_->GetDisplayState()) EvaluateCalculations(cycle);
  if (view_) view_->UpdateValues(cycle);
  // The time covers the calculations as well as the update of the view, in milliseconds.
  redraw_ms_ = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void DataListDocument::PointAtSources() { PointItemsAtSources(items_, daq_); }

void PointItemsAtSources(PlotData* items, DAQStructure* daq) {
  for (PlotData* item = items; item; item = item->next) {
    // Old bindings are dropped first, so an item that cannot be bound below shows "-" instead of
    // reading a buffer that may be gone.
    item->value = nullptr;
    item->value_form = kValueFormNone;
    item->statistics = PlotStatistics{};
    const PlotAxis* y = item->y_axis;
    if (!y || item->status != STATUS_OK) continue;
    if (y->calculation) {
      // A calculated channel writes into a record of its own: over cycles one value per
      // cycle, else the trace of the cycle it evaluated last.
      const ChannelData* record = y->channel_data;
      if (record && record->data && record->samples_per_cycle > 0) {
        item->value = record->data;
        item->element_type = kElementF32;
        // The length of the record is a number of cycles or a number of points depending on the
        // calculation's abscissa, so it goes into a different count for each.
        if (y->calculation->kind == ABSCISSA_CYCLE) {
          item->value_form = kValueFormPerCycle;
          item->cycle_count = record->samples_per_cycle;
        } else {
          item->value_form = kValueFormCrankAngle;
          item->point_count = record->samples_per_cycle;
        }
      }
      continue;
    }
    uint32_t element_type = kElementF32, value_form = kValueFormNone, samples = 0;
    item->value = GetSourceData(y->data_source_type, item->data_source, y->channel, item->statistic, y->analysis_type,
                                daq, &element_type, &value_form, &samples);
    item->element_type = element_type;
    // An item without a value pointer must not keep a readable form.
    item->value_form = item->value ? value_form : kValueFormNone;
    // Only items with statistic -1 get the statistics pointers; for others the statistic columns
    // show "-".
    if (item->statistic == -1) {
      StatisticsPointers pointers;
      GetStatisticsPointers(y->data_source_type, item->data_source, y->channel, y->analysis_type, &pointers);
      // The initialiser is positional, so its order must match the members of PlotStatistics. All
      // pointers have the same use, and a swap would put figures in the wrong columns.
      item->statistics =
          PlotStatistics{pointers.sum, pointers.mean, pointers.minimum,  pointers.maximum,  pointers.std_dev,
                         pointers.lnv, pointers.cov,  pointers.skewness, pointers.kurtosis, pointers.range};
    }
  }
}

void DataListDocument::RebuildRows() {
  if (view_) view_->RebuildRows();
}

void DataListDocument::UpdateItems() {
  RebuildPlotData(&items_);
  PointAtSources();
  RebuildRows();
}

void DataListDocument::UpdateCustomFunctions() {
  RebuildPlotData(&items_);
  // Evaluated before binding and before the rows are built, so that the rebuilt cells already show
  // results of the changed functions. Unlike Refresh, this runs even with the display off.
  EvaluateCalculations(ChooseCycle());
  PointAtSources();
  RebuildRows();
}

void DataListDocument::ReplaceSource(uint32_t old_id, uint32_t /*new_id*/, DataSource* source) {
  for (PlotData* item = items_; item; item = item->next) {
    if (!item->data_source || item->data_source->unique_id != old_id) continue;
    if (source) {
      SetPlotDataSource(item, source);
    } else {
      // The pointer is cleared because the file name cell reads through it, and the source is no
      // longer there to be used.
      item->data_source = nullptr;
      item->status = kPlotStatusDelete;
    }
  }
  UpdateItems();
}

// Takes over the given list: its nodes are linked in, not copied, and are freed with the document.
// Walking the links instead of the nodes makes an empty document no special case.
void DataListDocument::AppendItems(PlotData* list) {
  if (!list) return;
  PlotData** end = &items_;
  while (*end) end = &(*end)->next;
  *end = list;
  UpdateItems();
}

// The row counter follows the original positions. With B selected in A, B, C, row 1 unlinks B and
// the link then holds C, which is checked as row 2; advancing the link after a removal would skip
// C.
bool DataListDocument::DeleteSelected(const std::vector<bool>& selected) {
  bool removed = false;
  std::size_t row = 0;
  for (PlotData** link = &items_; *link; ++row) {
    if (row < selected.size() && selected[row]) {
      PlotData* gone = *link;
      *link = gone->next;
      // Detached from its successors before it is freed, as they stay in the list.
      gone->next = nullptr;
      FreePlot(gone);
      removed = true;
    } else {
      link = &(*link)->next;
    }
  }
  // The view's rows still point to the freed items until this rebuild.
  if (removed) RebuildRows();
  return removed;
}

bool DataListDocument::AddItems(DataListDialogs* dialogs, wxWindow* parent) {
  if (!dialogs) return false;
  PlotData* chosen = dialogs->SelectChannels(parent, daq_);
  if (!chosen) return false;
  // The document now owns the chosen items; Refresh then fills their values for the current cycle.
  AppendItems(chosen);
  Refresh();
  if (host_) host_->SetModified();
  return true;
}

bool DataListDocument::ShowSettings(const std::vector<bool>& selected, DataListDialogs* dialogs, wxWindow* host) {
  if (!dialogs) return false;
  std::size_t row = 0;
  // The dialog learns the selected rows from these marks, which are rewritten for every item so
  // that none remain from an earlier call.
  for (PlotData* item = items_; item; item = item->next, ++row)
    item->selected = row < selected.size() && selected[row] ? 1 : 0;
  // The dialog gets the address of the head, so it can change the list itself. Without an OK the
  // items are not recomputed and the project is not marked modified.
  if (!dialogs->FormatItems(host, daq_, &items_)) return false;
  UpdateItems();
  UpdateCustomFunctions();
  if (host_) host_->SetModified();
  return true;
}

bool DataListDocument::Save(FILE* file, int version) const {
  return file && SavePlotList(items_, file, version, kPlotListModeDataList);
}

void DataListDocument::SetColours(const DiagramDefaults* defaults) {
  if (!defaults) return;
  // With a view, the recolouring goes through it so that the rows are rebuilt too; without one,
  // only the items change.
  if (view_) {
    view_->SetColours(&defaults->style);
    return;
  }
  TakeDefaultColours(items_, defaults->style);
}

// Each pair is a command id and whether it is enabled. An id that is not listed keeps the state it
// has in the tool bar or menu.
std::vector<std::pair<int, bool>> DataListCommandStates() {
  // Copying data, deleting and selecting rows, print, edit (add items) and settings apply
  // to a list; the drawing, axis and cursor commands of diagrams do not.
  return {{1200, true},  {1205, true},  {1206, true},  {113, true},   {1209, true},  {1218, true},
          {1198, false}, {112, false},  {1316, false}, {1317, false}, {1313, false}, {1314, false},
          {1311, false}, {1305, false}, {1308, false}, {1306, false}, {1309, false}, {1307, false}};
}

}  // namespace kordal::plot
