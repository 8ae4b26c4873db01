#include "dialogs/ls_log_model.h"

#include <cstring>

#include "daq/channel_records.h"
#include "daq/records.h"
#include "diagram/plot_list.h"
#include "util/gui/file_list.h"

namespace kordal::dialogs {

namespace {

constexpr uint32_t kCurrentValue = 2;
constexpr uint32_t kValuePerSlot = 3;
constexpr uint32_t kFloatValue = 2;

// Rebuilds the list in the order of `order` (indices of the columns as they were).
void Relink(DAQStructure& daq, const std::vector<LSLogChannel*>& columns, const std::vector<int>& order) {
  LSLogChannel** tail = &daq.ls_log_channels;
  for (int index : order) {
    *tail = columns[static_cast<std::size_t>(index)];
    tail = &(*tail)->next;
  }
  *tail = nullptr;
}

}  // namespace

LSLogChannel* NewLogColumn(const PlotData& plot) {
  const PlotAxis* axis = plot.y_axis;
  if (axis == nullptr) return nullptr;
  LSLogChannel* column = kordal::daq::NewRecord<LSLogChannel>();
  if (column == nullptr) return nullptr;
  column->name = axis->name;
  column->units = axis->units;
  column->description = axis->description;
  column->source_kind = axis->data_source_type;
  column->source_channel_index = axis->channel;
  std::memcpy(column->source_channel_name, axis->channel_name, sizeof column->source_channel_name);
  column->type_index = axis->analysis_type;
  std::memcpy(column->type_name, axis->analysis_name, sizeof column->type_name);
  column->statistic = plot.statistic;
  column->value_form = axis->data_source_type == PLOT_PARAMETER ? kCurrentValue : kValuePerSlot;
  column->data_type = kFloatValue;
  column->icon = axis->icon;
  column->selected = 0;
  return column;
}

int AppendLogColumns(DAQStructure& daq, const PlotData* plots) {
  LSLogChannel** tail = &daq.ls_log_channels;
  while (*tail != nullptr) tail = &(*tail)->next;
  int added = 0;
  for (const PlotData* plot = plots; plot != nullptr; plot = plot->next) {
    LSLogChannel* column = NewLogColumn(*plot);
    if (column == nullptr) continue;
    *tail = column;
    tail = &column->next;
    ++added;
  }
  return added;
}

std::vector<LSLogChannel*> LogColumns(const DAQStructure& daq) {
  std::vector<LSLogChannel*> columns;
  for (LSLogChannel* column = daq.ls_log_channels; column != nullptr; column = column->next) columns.push_back(column);
  return columns;
}

std::vector<LSLogChannel> CopyLogColumns(const DAQStructure& daq) {
  std::vector<LSLogChannel> copies;
  for (const LSLogChannel* column : LogColumns(daq)) copies.push_back(*column);
  return copies;
}

void RestoreLogColumns(DAQStructure& daq, const std::vector<LSLogChannel>& columns) {
  while (LSLogChannel* column = daq.ls_log_channels) {
    daq.ls_log_channels = column->next;
    delete column;
  }
  LSLogChannel** tail = &daq.ls_log_channels;
  for (const LSLogChannel& copy : columns) {
    *tail = new LSLogChannel(copy);
    (*tail)->next = nullptr;
    tail = &(*tail)->next;
  }
}

void DeleteSelectedColumns(DAQStructure& daq, const std::vector<bool>& selected) {
  LSLogChannel** link = &daq.ls_log_channels;
  for (std::size_t row = 0; *link != nullptr; ++row) {
    LSLogChannel* column = *link;
    if (row < selected.size() && selected[row]) {
      *link = column->next;
      delete column;
    } else {
      link = &column->next;
    }
  }
}

void MoveSelectedColumns(DAQStructure& daq, const std::vector<bool>& selected, bool up) {
  const std::vector<LSLogChannel*> columns = LogColumns(daq);
  std::vector<bool> marks(columns.size(), false);
  for (std::size_t i = 0; i < columns.size(); ++i) {
    marks[i] = i < selected.size() && selected[i];
    columns[i]->selected = marks[i] ? 1 : 0;
  }
  Relink(daq, columns, up ? kordal::gui::MoveSelectedUp(marks) : kordal::gui::MoveSelectedDown(marks));
}

LogListAction ActionForLogListKey(bool list_focused, LogListKey key, bool ctrl, bool alt) {
  if (!list_focused) return LogListAction::kPass;
  switch (key) {
    case LogListKey::kA: return ctrl ? LogListAction::kSelectAll : LogListAction::kPass;
    case LogListKey::kDelete: return LogListAction::kDelete;
    case LogListKey::kUp: return alt ? LogListAction::kMoveUp : LogListAction::kPass;
    case LogListKey::kDown: return alt ? LogListAction::kMoveDown : LogListAction::kPass;
    case LogListKey::kOther: break;
  }
  return LogListAction::kPass;
}

const char* LogRateUnits(uint32_t rate_type) {
  switch (rate_type) {
    case 1: return "ms";
    case 2: return "s";
    case 3: return "min";
    case 4: return "hr";
    case 5: return "cycles";
    default: return "";
  }
}

std::string FolderOfFile(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  if (slash == std::string::npos) return {};
  return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

}  // namespace kordal::dialogs
