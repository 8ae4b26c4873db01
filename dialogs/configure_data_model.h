#pragma once
// The Configure Data dialog without a window: which data sources it offers, the rows and
// cells of its channel list, the states of its buttons, the deletion of channels, the change
// of a time channel's resolution and the writing of an AVL I-File's embedded parameter file.
//
// Everything works at once on the data source's FileData, on the GUI thread, while no
// analysis runs on it (the main window's data files; never the acquisition's own source).
// Texts are the English ones; the dialog passes labels through the translation catalogues.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "util/number_fields.h"

struct AnalysisCollection;
struct ChannelData;
struct DataSource;
struct FileData;

namespace kordal::dialogs {

// The format code of an AVL I-File, the format Save writes.
inline constexpr int32_t kIFileFormat = 1;

// The data sources the dialog offers: every entry of the list that is not the acquisition's
// own, in list order. A position counts these entries only.
std::vector<DataSource*> ListedDataSources(DataSource* head);
// The listed entry at `position`; null beyond the listed entries (or for a negative one).
DataSource* ListedDataSource(DataSource* head, int32_t position);

// Icons of the list's rows (indexes into the dialog's image list of twenty).
inline constexpr int kTimeIcon = 0;
inline constexpr int kParameterIcon = 1;
inline constexpr int kCrankAngleIcon = 2;
inline constexpr int kCycleIcon = 3;
inline constexpr int kOtherAbscissaIcon = 6;
inline constexpr int kFrequencyIcon = 11;
inline constexpr int kVisionScalarIcon = 13;
inline constexpr int kVisionStateIcon = 14;
inline constexpr int kVisionVirtualIcon = 15;
inline constexpr int kUtcIcon = 18;
inline constexpr int kHistogramIcon = 19;
inline constexpr int kConfigureDataIcons = 20;

// The icon of a channel row: the VISION types (20, 21, 30) by type, every other channel by
// its abscissa type.
int ChannelRowIcon(const ChannelData& channel);

// One row of the channel list: its eight cells, icon, the channel it stands for (null for a
// file parameter) and whether it is drawn in light grey (a name beginning with "~").
struct ConfigureDataRow {
  std::array<std::string, 8> cells;
  int icon = 0;
  ChannelData* channel = nullptr;
  bool grey = false;
};

// A double value with two decimals and the locale's thousands separators ("12,345.68").
using NumberFormatter = std::function<std::string(double)>;
// The English form of it.
std::string EnglishThousands(double value);

// The rows of a data file: each loaded channel (numbered by its index + 1), then each file
// parameter (numbered on from the channel count + 1). Empty for a null file or one without
// a channel array.
std::vector<ConfigureDataRow> ChannelListRows(FileData* file, const NumberFormatter& number);

// The Abscissa cell and the cells 5 and 6 of a channel row, as the list shows them.
std::string AbscissaCell(const FileData& file, const ChannelData& channel);
std::string CylinderCell(const ChannelData& channel);
std::string FormatCell(const ChannelData& channel);
// The display name of a channel type; "Unknown" outside the channel-type table.
std::string ChannelTypeCell(uint32_t type);

struct ConfigureDataButtons {
  bool edit = false, remove = false, abscissa = false, engine = false, saveXPA = false, save = false,
       saveAs = false;
};
// Whether the source has data to show: a FileData with a channel array.
bool HasChannelData(const DataSource* source);
// The buttons after a fill: all off without data.
ConfigureDataButtons FilledButtons(const DataSource* source);
// The buttons after a row is selected: a channel row enables Edit and Delete and, for a
// crank-angle or time abscissa, Abscissa; a parameter row disables all three.
void SelectRow(ConfigureDataButtons* buttons, const ConfigureDataRow& row);

// Deletes the selected channels and every other channel not in use, scanning from the first
// channel again after each removal; a removal that fails leaves that channel and the scan
// goes on. File parameters stay. Returns the channels removed.
uint32_t DeleteChannels(FileData* file, AnalysisCollection* collection, const std::vector<ChannelData*>& selected);

// The question of a time resolution R (ms) against the file's base step and the channel's
// current resolution (ms): whether R is a whole number of base steps, and if not, the
// candidate base (a power of ten, 1 down to 1e-9 ms) and whether the user is asked.
struct TimeResolutionPlan {
  bool whole = true;
  double candidate = 0.0;
  bool ask = false;
};
TimeResolutionPlan PlanTimeResolution(double base, double current, double requested);

// What the dialog adds to an entered resolution (2^-52, the double's machine epsilon), so that
// 0.3 ms at a base of 0.01 ms gives 30 steps, not 29.
inline constexpr double kEnteredResolutionEpsilon = 2.220446049250313e-16;

enum class RebaseAnswer { kYes, kNo, kCancel };
enum class TimeChange {
  kChanged,    // resampled (or the resampling refused its channel); the source marked unsaved
  kCancelled,  // Cancel in the re-basing question: nothing changed
  kRefused,    // no channel, no data, or a resolution below one base step: nothing changed
};
// Resamples a time channel of `source` to `requested` ms (the entry's value plus the
// machine epsilon), asking `ask` whether to re-base the data file's time resolution when the
// value is no whole number of base steps and a finer power of ten would hold both. A channel
// the resampling refuses is kRefused and leaves the source's saved state as it was (a re-basing
// already agreed to stays, and marks the source changed).
TimeChange ChangeTimeResolution(DataSource* source, ChannelData* channel, double requested,
                                const std::function<RebaseAnswer()>& ask);
// The most base steps a time channel's sample takes, and the finest base a re-basing chooses
// (in ms).
inline constexpr double kMostTimeSteps = 4294967295.0;
inline constexpr double kFinestTimeBase = 1e-9;
// The field of a resolution typed for a channel of a file of `time_step` ms, named `label`:
// from the finest base a re-basing can choose to the most steps of the file's own.
kordal::util::NumberField TimeResolutionField(const std::string& label, double time_step);

// The file name Save XPA offers: the base name of the name stored with the embedded
// parameter file (a stored path never chooses the folder).
std::string ParameterFileOfferedName(const FileData& file);
// Whether the file holds an embedded parameter file.
bool HasParameterFile(const FileData* file);
// Writes the embedded block byte for byte through a temporary file that is renamed over
// `path`; false (nothing at `path` changed) when the file holds none or the write fails.
bool WriteParameterFile(const FileData& file, const std::string& path);

}  // namespace kordal::dialogs
