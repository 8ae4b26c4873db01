#pragma once
// The low-speed logging dialog without its window (dialogs/configure_ls_log_dlg.h is the
// dialog): the log columns made from chosen plots, their deletion and moves on the
// configuration's own LS log channel list, the units shown beside the log rate, and the folder
// of a log file as the registry keeps it.
//
// The list is the DAQStructure's `ls_log_channels`, edited in place: the dialog is opened only
// while the acquisition is offline, so no recording thread reads it meanwhile. A column's
// `selected` mark carries the list's selection across refills; only a move sets the marks.
//
// Plain data and functions; GUI thread. Nothing reports.
#include <cstdint>
#include <string>
#include <vector>

#include "daq/daq_structure.h"

struct PlotData;

namespace kordal::dialogs {

// A log column of a chosen plot and its Y axis: names, kind, channel and type, statistic, icon;
// layout 2 (one current value) for an engine parameter, else 3 (one value per ring slot);
// value type 2 (32-bit float); unmarked. Null for a plot without a Y axis.
LSLogChannel* NewLogColumn(const PlotData& plot);
// Appends a column for every plot of the list, in order, after the list's tail. The columns added.
int AppendLogColumns(DAQStructure& daq, const PlotData* plots);

// The columns in list order.
std::vector<LSLogChannel*> LogColumns(const DAQStructure& daq);

// Copies of the columns in list order, and the list made again from such copies (the columns
// it held are freed): what Cancel puts back of the edits the dialog made in place.
std::vector<LSLogChannel> CopyLogColumns(const DAQStructure& daq);
void RestoreLogColumns(DAQStructure& daq, const std::vector<LSLogChannel>& columns);

// Deletes the columns whose rows (in list order) are selected; the rest keep their order.
void DeleteSelectedColumns(DAQStructure& daq, const std::vector<bool>& selected);
// Marks the columns of the selected rows and moves each marked column one place up (down); a
// marked block that reaches the top (bottom) stays.
void MoveSelectedColumns(DAQStructure& daq, const std::vector<bool>& selected, bool up);

// What the dialog's key hook does with a key: while the list has the focus Ctrl+A selects
// every row, Delete deletes, Alt+Up and Alt+Down move; every other key, the same keys without
// their modifier and every key while the list lacks the focus go on unchanged.
enum class LogListKey { kOther, kA, kDelete, kUp, kDown };
enum class LogListAction { kPass, kSelectAll, kDelete, kMoveUp, kMoveDown };
LogListAction ActionForLogListKey(bool list_focused, LogListKey key, bool ctrl, bool alt);

// The units of a log rate type: "ms", "s", "min", "hr", "cycles"; "" outside 1 to 5.
const char* LogRateUnits(uint32_t rate_type);

// The folder of a file path without a trailing separator; "" for a bare name or "".
std::string FolderOfFile(const std::string& path);

}  // namespace kordal::dialogs
