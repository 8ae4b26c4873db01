/*
 * Turns a data file's channels and parameters into list rows and button states, and makes the
 * list's edits on the same FileData. ChannelListRows builds each row from the cell functions;
 * FilledButtons gives the states after a fill, and SelectRow then adjusts three of them for the
 * chosen row. Rows point into the channel array, so they must be filled again after DeleteChannels
 * has removed something. ChangeTimeResolution lets PlanTimeResolution decide whether to ask about
 * a finer base, then resamples through a temporary abscissa and clears the source's saved flag.
 */
#include "dialogs/configure_data_model.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "analysis/abscissa.h"
#include "analysis/channel_copy.h"
#include "analysis/filedata.h"
#include "diagram/data_source.h"
#include "util/file_helpers.h"
#include "util/log.h"

namespace kordal::dialogs {

namespace {

constexpr uint32_t kVisionScalarType = 20;
constexpr uint32_t kVisionStateType = 21;
constexpr uint32_t kVisionVirtualType = 30;
// Highest type ChannelTypeCell looks up in the channel-type table; anything above it reads
// "Unknown" without a lookup.
constexpr uint32_t kLastChannelType = 35;

// The arguments must match the format exactly, because the template hides the format from the
// compiler's check. Text beyond 255 characters is cut.
template <typename... Args>
std::string Format(const char* format, Args... args) {
  char text[256];
  std::snprintf(text, sizeof text, format, args...);
  return text;
}

// For the fixed-size character arrays of the file structures: reading stops at the array's size,
// so a name that fills its array without a terminating zero is still read within bounds.
std::string Bounded(const char* text, size_t size) { return std::string(text, strnlen(text, size)); }

bool Greyed(const char* name) { return name[0] == '~'; }

// Distance of x from its whole part, truncated toward zero as a 32-bit integer.
double FromWhole(double x) { return std::fabs(x - static_cast<double>(static_cast<int32_t>(x))); }

// The number is the array index + 1, not the row's position, so the list shows gaps where channels
// are not loaded. The cells are copies, but row.channel points into file.channels.
ConfigureDataRow ChannelRow(const FileData& file, uint32_t index) {
  ChannelData& c = file.channels[index];
  ConfigureDataRow row;
  row.icon = ChannelRowIcon(c);
  row.channel = &c;
  row.grey = Greyed(c.name);
  row.cells = {Format("%u", index + 1),
               Bounded(c.name, sizeof c.name),
               Bounded(c.description, sizeof c.description),
               ChannelTypeCell(c.type),
               Bounded(c.units, sizeof c.units),
               CylinderCell(c),
               FormatCell(c),
               AbscissaCell(file, c)};
  return row;
}

ConfigureDataRow ParameterRow(const Parameter& p, uint32_t number, const NumberFormatter& number_text) {
  ConfigureDataRow row;
  row.icon = kParameterIcon;
  row.grey = Greyed(p.name);
  // All three conditions guard the dereference below, which shows the first value of the
  // parameter. A double parameter without a value keeps its "Double" format cell and leaves the
  // value cell empty.
  const bool has_double = p.value_type == VALUE_DOUBLE && p.value != nullptr && p.count > 0;
  row.cells = {Format("%u", number),
               Bounded(p.name, sizeof p.name),
               Bounded(p.description, sizeof p.description),
               "Parameter",
               Bounded(p.units, sizeof p.units),
               has_double ? number_text(*static_cast<const double*>(p.value)) : std::string(),
               p.value_type == VALUE_DOUBLE ? "Double" : "",
               ""};
  return row;
}

// "[ 0.5, 1 ] deg" of the blocks' resolutions in degrees, or "0.5 deg" for one block.
std::string CrankAngleCell(const FileData& file, const Abscissa& a) {
  // A block's resolution counts samples, so 5 at 10 samples per degree gives 0.5 deg. AbscissaCell
  // has already ruled out a samples_per_degree of zero.
  auto degrees = [&](uint32_t block) {
    return static_cast<double>(static_cast<float>(a.resolution[block]) / file.samples_per_degree);
  };
  if (a.number_of_blocks == 1) return Format("%g deg", degrees(0));
  std::string cell = Format("[ %g", degrees(0));
  for (uint32_t b = 1; b < a.number_of_blocks; ++b) cell += Format(", %g", degrees(b));
  return cell + " ] deg";
}

// Such a channel holds a single number, so CylinderCell shows that value in place of the cylinder.
bool SingleSampleCycle(const ChannelData& c) {
  const Abscissa& a = c.abscissa;
  return a.axis_data_type == VALUE_NONE && a.type == ABSCISSA_CYCLE && a.number_of_blocks > 0 && a.samples &&
         a.samples[0] == 1;
}

}  // namespace

std::vector<DataSource*> ListedDataSources(DataSource* head) {
  std::vector<DataSource*> listed;
  for (DataSource* s = head; s; s = s->next)
    if (!s->acquisition) listed.push_back(s);
  return listed;
}

DataSource* ListedDataSource(DataSource* head, int32_t position) {
  if (position < 0) return nullptr;
  // The position is counted down only on entries that are not the acquisition's, since && skips
  // the decrement for the others. With the list A, acquisition, B, position 1 gives B.
  for (DataSource* s = head; s; s = s->next)
    if (!s->acquisition && position-- == 0) return s;
  return nullptr;
}

int ChannelRowIcon(const ChannelData& channel) {
  // The VISION types are settled first; their abscissa type has no influence on the icon.
  switch (channel.type) {
    case kVisionScalarType: return kVisionScalarIcon;
    case kVisionStateType: return kVisionStateIcon;
    case kVisionVirtualType: return kVisionVirtualIcon;
    default: break;
  }
  switch (channel.abscissa.type) {
    case ABSCISSA_TIME: return kTimeIcon;
    case ABSCISSA_CRANKANGLE: return kCrankAngleIcon;
    case ABSCISSA_CYCLE: return kCycleIcon;
    case ABSCISSA_HERTZ:
    case ABSCISSA_FREQUENCY: return kFrequencyIcon;
    case ABSCISSA_ASYNC_UTC: return kUtcIcon;
    case ABSCISSA_HISTOGRAM: return kHistogramIcon;
    default: return kOtherAbscissaIcon;
  }
}

std::string EnglishThousands(double value) {
  // The sign is left off until the end so that no comma can land next to it. For 12345.678 the
  // digits are "12345.68" with the point at 5; a comma goes in at 2, giving "12,345.68", and the
  // loop stops. Working from right to left keeps the positions still to come valid.
  std::string digits = Format("%.2f", std::fabs(value));
  const size_t point = digits.find('.');
  for (size_t i = point; i > 3; i -= 3) digits.insert(i - 3, ",");
  return value < 0 ? "-" + digits : digits;
}

std::vector<ConfigureDataRow> ChannelListRows(FileData* file, const NumberFormatter& number) {
  std::vector<ConfigureDataRow> rows;
  if (!file || !file->channels) return rows;
  for (uint32_t i = 0; i < file->number_of_channels; ++i)
    if (file->channels[i].loaded == 1) rows.push_back(ChannelRow(*file, i));
  // Numbering continues from the full channel count, loaded or not: with 10 channels, 8 of them
  // loaded, the first parameter is number 11.
  uint32_t position = file->number_of_channels + 1;
  for (const Parameter* p = file->parameters; p; p = p->next) rows.push_back(ParameterRow(*p, position++, number));
  return rows;
}

std::string AbscissaCell(const FileData& file, const ChannelData& channel) {
  const Abscissa& a = channel.abscissa;
  // The cases below read samples[0] and resolution[0], so both arrays and at least one block are
  // needed.
  if (a.number_of_blocks == 0 || !a.samples || !a.resolution) return "";
  // An axis with stored float or double values is described by its type and length. Only
  // VALUE_NONE goes on to the abscissa type, where the axis follows from the resolution.
  switch (a.axis_data_type) {
    case VALUE_FLOAT: return Format("Float [%u]", a.samples[0]);
    case VALUE_DOUBLE: return Format("Double [%u]", a.samples[0]);
    case VALUE_NONE: break;
    default: return "";
  }
  switch (a.type) {
    case ABSCISSA_CRANKANGLE: return file.samples_per_degree > 0 ? CrankAngleCell(file, a) : "";
    case ABSCISSA_CYCLE: return a.samples[0] == 1 ? "1 cycle" : Format("%u cycles", a.samples[0]);
    // A resolution of 10 in a file with a time resolution of 0.01 ms reads "0.1 ms (10 x 0.01
    // ms)".
    case ABSCISSA_TIME:
      return Format("%g ms (%u x %g ms)", a.resolution[0] * file.time_resolution, a.resolution[0],
                    file.time_resolution);
    default: return "";
  }
}

std::string CylinderCell(const ChannelData& channel) {
  if (!SingleSampleCycle(channel)) return Format("Cyl %u", channel.cylinder);
  // A cycle cell without a float buffer has no value to show.
  return channel.data ? Format("%g", static_cast<double>(channel.data[0])) : "";
}

std::string FormatCell(const ChannelData& channel) {
  // The double buffer is looked at first, so a channel holding both buffers reads "Double".
  if (channel.double_data) return "Double";
  return channel.data ? "Float" : "Empty";
}

std::string ChannelTypeCell(uint32_t type) {
  const ChannelTypeDefinition* definition = type <= kLastChannelType ? Get_Channel_Type_Definition(type) : nullptr;
  return definition ? Bounded(definition->description, sizeof definition->description) : "Unknown";
}

bool HasChannelData(const DataSource* source) { return source && source->file && source->file->channels; }

ConfigureDataButtons FilledButtons(const DataSource* source) {
  ConfigureDataButtons b;
  if (!HasChannelData(source)) return b;
  // Edit and Delete come on with the fill, before any row is selected; Abscissa stays off until
  // SelectRow has a channel to judge. Save needs a source whose saved flag is 0.
  b.edit = b.remove = b.engine = b.saveAs = true;
  b.saveXPA = HasParameterFile(source->file);
  b.save = source->saved == 0;
  return b;
}

void SelectRow(ConfigureDataButtons* buttons, const ConfigureDataRow& row) {
  const ChannelData* c = row.channel;
  // The engine, Save, Save As and Save XPA states are left as FilledButtons set them, since they
  // depend on the file and not on the row.
  buttons->edit = buttons->remove = c != nullptr;
  // Both branches of the Abscissa button are reachable: crank angle shows, time changes.
  buttons->abscissa = c && (c->abscissa.type == ABSCISSA_CRANKANGLE || c->abscissa.type == ABSCISSA_TIME);
}

uint32_t DeleteChannels(FileData* file, AnalysisCollection* collection, const std::vector<ChannelData*>& selected) {
  if (!file || !file->channels) return 0;
  // Clearing loaded is the mark for removal. All marks must be set before the first
  // Remove_Channel, because the selected pointers refer to the array that it rebuilds.
  for (ChannelData* c : selected)
    if (c) c->loaded = 0;
  uint32_t removed = 0;
  uint32_t i = 0;
  while (i < file->number_of_channels) {
    if (file->channels[i].loaded) {
      ++i;
      continue;
    }
    logmessage(LOG_NOTICE, "Deleting channel %s", file->channels[i].name);
    if (Remove_Channel(file, collection, i)) {
      ++removed;
      i = 0;  // the channel array has been rebuilt
    } else {
      // Stepping past a channel that could not be removed keeps the loop finite. After a later
      // success the scan starts again at 0 and tries that channel once more.
      ++i;
    }
  }
  return removed;
}

TimeResolutionPlan PlanTimeResolution(double base, double current, double requested) {
  TimeResolutionPlan plan;
  // FromWhole truncates, so a quotient a hair below a whole number, such as 29.9999999, counts as
  // almost 1 away and not as whole. The epsilon added to the entry keeps values like 0.3 / 0.01
  // off that side.
  plan.whole = !(FromWhole(requested / base) > 1e-9);
  if (plan.whole) return plan;
  int i = 0;
  // Looks for the coarsest power of ten that holds both resolutions. With base 0.01, current 0.1
  // and requested 0.025 the scales 1, 10 and 100 fail on 0.025; 1000 gives 25 and 100, so i is 3
  // and the candidate 0.001 ms. When nothing fits, i ends at 9 and the candidate is 1e-9.
  for (double scale = 1.0; i <= 8; ++i, scale *= 10.0)
    if (FromWhole(requested * scale) < 1e-6 && FromWhole(current * scale) < 1e-6) break;
  plan.candidate = 1.0 / std::pow(10.0, i);
  // A candidate equal to the present base would change nothing, so there is nothing to ask.
  plan.ask = plan.candidate != base;
  return plan;
}

namespace {

// A copy of the channel's abscissa as a time abscissa of `steps` base steps.
bool TimeTarget(const ChannelData& channel, uint32_t steps, Abscissa* target) {
  // The target is initialised before the copy so that it can be freed if the copy fails. The
  // caller has to free it only after true.
  Initialise_Abscissa(target);
  if (!Copy_Abscissa(&channel.abscissa, target) || target->number_of_blocks == 0 || !target->resolution) {
    Free_Abscissa(target);
    return false;
  }
  target->type = ABSCISSA_TIME;
  target->resolution[0] = steps;
  return true;
}

}  // namespace

TimeChange ChangeTimeResolution(DataSource* source, ChannelData* channel, double requested,
                                const std::function<RebaseAnswer()>& ask) {
  FileData* file = source ? source->file : nullptr;
  if (!channel || !file || channel->abscissa.number_of_blocks == 0 || !channel->abscissa.resolution)
    return TimeChange::kRefused;
  const double base = file->time_resolution;
  // The abscissa stores its resolution in base steps; the plan compares milliseconds.
  const double current = channel->abscissa.resolution[0] * base;
  const TimeResolutionPlan plan = PlanTimeResolution(base, current, requested);
  if (plan.ask) {
    const RebaseAnswer answer = ask();
    if (answer == RebaseAnswer::kCancel) return TimeChange::kCancelled;
    // A re-basing that the file's time channels cannot follow converts as after No.
    if (answer == RebaseAnswer::kYes && Set_Time_Resolution(file, plan.candidate)) source->saved = 0;
  }
  // The time resolution is read again because an agreed re-basing may have changed it. Continuing
  // the 0.025 ms example, Yes gives 25 steps of 0.001 ms, while No gives 2.5 steps of 0.01 ms,
  // which the cast below cuts to 2, or 0.02 ms.
  const double steps = requested / file->time_resolution;
  // Below one base step no sample count can be formed: the channel stays as it is.
  if (!(steps >= 1.0) || steps > kMostTimeSteps) return TimeChange::kRefused;
  const int32_t index = Get_Channel_Index(file, channel);
  Abscissa target;
  if (index < 0 || !TimeTarget(*channel, static_cast<uint32_t>(steps), &target)) return TimeChange::kRefused;
  const bool resampled = Resample_Channel(file, static_cast<uint32_t>(index), &target, 0);
  // Freed before the result is tested, so both outcomes release it.
  Free_Abscissa(&target);
  if (!resampled) return TimeChange::kRefused;
  source->saved = 0;
  return TimeChange::kChanged;
}

kordal::util::NumberField TimeResolutionField(const std::string& label, double time_step) {
  // The upper limit grows with the file's step: at 0.01 ms it is 42949672.95 ms.
  return {label, kordal::util::NumberForm::kDecimal, kFinestTimeBase, time_step * kMostTimeSteps,
          kordal::util::NumberStorage::kDouble};
}

bool HasParameterFile(const FileData* file) {
  return file && file->parameter_file && file->parameter_file_size > 0;
}

std::string ParameterFileOfferedName(const FileData& file) {
  const std::string stored = Bounded(file.parameter_file_name, sizeof file.parameter_file_name);
  // Both separators count, whichever system stored the path: "C:\data\engine.par" offers
  // "engine.par". A name without a separator is offered whole.
  const size_t slash = stored.find_last_of("/\\");
  return slash == std::string::npos ? stored : stored.substr(slash + 1);
}

bool WriteParameterFile(const FileData& file, const std::string& path) {
  if (!HasParameterFile(&file)) return false;
  return SaveThroughTemporaryFile(path, 0644, true, [&](FILE* out) {
    // A short write returns false, which makes the whole save fail instead of leaving a truncated
    // file at the path.
    return std::fwrite(file.parameter_file, 1, file.parameter_file_size, out) == file.parameter_file_size;
  });
}

}  // namespace kordal::dialogs
