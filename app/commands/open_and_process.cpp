#include "app/commands/open_and_process.h"

#include <wx/intl.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "analysis/analysis_collection.h"
#include "analysis/analysis_types.h"
#include "analysis/filedata.h"
#include "daq/batch_templates.h"
#include "diagram/data_source.h"
#include "diagram/plot_list.h"
#include "realtime/source_data.h"

namespace kordal::app {

namespace {

constexpr const char* kLoadFailed = "Failed to load one or more files";
constexpr int32_t kFormatIFile = 1;
constexpr int32_t kFormatCSV = 2;
constexpr int32_t kFormatMAT = 4;
constexpr int32_t kMeanSelector = 2;

std::string Translated(const char* text) { return wxGetTranslation(wxString::FromUTF8(text)).utf8_string(); }

std::string FullName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

enum class BatchMode { kWrite, kResample, kTable };

struct BatchPlan {
  BatchMode mode = BatchMode::kWrite;
  uint32_t mask = kResultsMask;
  const PlotData* items = nullptr;
};

// The built-in templates win over a user template of the same name.
BatchPlan PlanOf(const std::string& name, const BatchTemplateSet& templates) {
  if (name == Translated("Cycle Results & Stats")) return {BatchMode::kWrite, kResultsMask, nullptr};
  if (name == Translated("Cycle Stats")) return {BatchMode::kWrite, kResultsStatsMask, nullptr};
  if (name == Translated("Resample Timebase")) return {BatchMode::kResample, kResampleMask, nullptr};
  const PlotData* items = FindUserTemplate(templates, name);
  if (items == nullptr) return {};
  return {BatchMode::kTable, kResultsMask, items};
}

std::string TableHeader(const PlotData* items) {
  std::string names, units;
  for (const PlotData* item = items; item != nullptr; item = item->next) {
    names += "\t" + (item->y_axis ? item->y_axis->name : std::string());
    units += "\t" + (item->y_axis ? item->y_axis->units : std::string());
  }
  return names + "\n" + units + "\n";
}

std::string TableRow(const PlotData* items, const DataSource& source, const std::string& path) {
  std::string row = FullName(path);
  char value[64];
  for (const PlotData* item = items; item != nullptr; item = item->next) {
    std::snprintf(value, sizeof value, "\t%f", static_cast<double>(BatchItemValue(*item, source)));
    row += value;
  }
  return row + "\n";
}

void TrimEnd(std::string* text) {
  while (!text->empty() && std::strchr(" \t\r\n\v\f", text->back()) != nullptr) text->pop_back();
}

float ValueAt(const void* data, uint32_t element_type, uint32_t value_form) {
  if (data == nullptr || value_form == kValueFormNone) return 0.0f;
  switch (element_type) {
    case kElementF32: return *static_cast<const float*>(data);
    case kElementU32: return static_cast<float>(*static_cast<const uint32_t*>(data));
    case kElementI32: return static_cast<float>(*static_cast<const int32_t*>(data));
    case 5: return static_cast<float>(*static_cast<const double*>(data));
    default: return 0.0f;
  }
}

float ParameterValue(const PlotAxis& axis, const DataSource& source) {
  char channel[64];
  char parameter[64];
  std::snprintf(channel, sizeof channel, "%s", axis.channel_name);
  std::snprintf(parameter, sizeof parameter, "%s", axis.analysis_name);
  uint32_t number = 0;
  if (!DetermineParameterType(axis.name.c_str(), channel, parameter, &number, false)) return 0.0f;
  const AnalysisConfig* config =
      source.analysis != nullptr && source.analysis->number_of_configs > 0 ? source.analysis->configs : nullptr;
  uint32_t element_type = 0;
  const void* data = GetFileEngineParameter(number, source.file, config, &element_type);
  return ValueAt(data, element_type, kValueFormSingle);
}

// Resample mode for one loaded source; false when it failed (the input stays as it was).
bool ResampleAndRewrite(OpenAndProcessHost& host, DataSource* source, const std::string& path, bool* aborted) {
  // Only an I-File is rewritten in its own format: the other writers would replace the input
  // with another format's file, or with nothing.
  if (source->format != kFormatIFile) return false;
  if (!host.Resample(source, aborted)) return false;
  // Without its backup the input would be rewritten with no way back to the original samples.
  if (!host.BackUp(path)) {
    host.Message(wxString::Format(wxGetTranslation("Could not make a backup copy of '%s': it is not resampled"),
                                  wxString::FromUTF8(path))
                     .utf8_string(),
                 true);
    return false;
  }
  source->output_mask = kResampleMask;
  host.Save(source, path, source->format);
  return true;
}

void FinishTable(OpenAndProcessHost& host, std::string table) {
  TrimEnd(&table);
  if (host.SetClipboardText(table))
    host.Message(Translated("Batch results successfully added to clipboard"), false);
  else
    host.Message(Translated("Batch results could not be added to clipboard"), true);
}

}  // namespace

int32_t OpenFilterFormat(int filter_index) {
  switch (filter_index) {
    case 1: return kFormatIFile;
    case 2: return 16;
    case 3: return 5;
    default: return 0;
  }
}

void OpenDataFiles(OpenAndProcessHost& host, const std::vector<std::string>& paths, int filter_index) {
  bool failed = false;
  for (const std::string& path : paths)
    if (host.Load(path, FullName(path), OpenFilterFormat(filter_index), true) == nullptr) failed = true;
  if (!paths.empty() && failed) host.Message(Translated(kLoadFailed), true);
  host.AfterOpen();
}

int32_t BatchWriterFormat(int choice) {
  if (choice == kBatchAvlIFile) return kFormatIFile;
  if (choice == kBatchMatlab) return kFormatMAT;
  return kFormatCSV;
}

std::string BatchOutputName(const std::string& path, int choice) {
  const std::filesystem::path input(path);
  std::string extension = input.extension().string();
  if (!extension.empty()) extension.erase(0, 1);
  const int32_t format = BatchWriterFormat(choice);
  const char* suffix = format == kFormatIFile ? ".dat" : format == kFormatMAT ? ".mat" : ".csv";
  const std::string name = input.stem().string() + "_" + extension + suffix;
  return input.has_parent_path() ? input.parent_path().string() + "/" + name : name;
}

const PlotData* FindUserTemplate(const BatchTemplateSet& templates, const std::string& name) {
  const PlotData* found = nullptr;
  bool named = false;
  for (const BatchTemplate* t = templates.templates; t != nullptr; t = t->next)
    if (t->name == name) {
      found = t->plots;
      named = true;
    }
  return named ? found : nullptr;
}

float BatchItemValue(const PlotData& item, const DataSource& source) {
  if (item.y_axis == nullptr || source.file == nullptr) return 0.0f;
  const PlotAxis& axis = *item.y_axis;
  const int32_t selector = item.statistic < 0 ? kMeanSelector : item.statistic;
  if (axis.data_source_type == PLOT_PARAMETER)
    return std::strcmp(axis.channel_name, "PAR") == 0 ? ParameterValue(axis, source) : 0.0f;
  if (axis.data_source_type != PLOT_DATA && axis.data_source_type != PLOT_ANALYSIS) return 0.0f;
  uint32_t channel = 0;
  if (Find_Channel_By_Name(source.file, axis.channel_name, 0, &channel) != 1) return 0.0f;
  uint32_t type = 0;
  if (axis.data_source_type == PLOT_ANALYSIS) {
    type = Find_Analysis_Type(axis.analysis_name);
    if (type == kAnalysisTypeNotFound) return 0.0f;
  }
  uint32_t element_type = 0, value_form = 0, samples = 0;
  const void* data = GetSourceData(axis.data_source_type, &source, channel, selector, type, nullptr, &element_type,
                                   &value_form, &samples);
  return ValueAt(data, element_type, value_form);
}

void RunBatch(OpenAndProcessHost& host, const BatchRun& run, const BatchTemplateSet& templates) {
  const BatchPlan plan = PlanOf(run.template_name, templates);
  std::string table = plan.mode == BatchMode::kTable ? TableHeader(plan.items) : std::string();
  bool failed = false;
  for (const std::string& path : run.paths) {
    DataSource* source = host.Load(path, FullName(path), 0, false);
    if (source == nullptr) {
      failed = true;
      continue;
    }
    bool aborted = false;
    if (plan.mode == BatchMode::kResample) {
      if (!ResampleAndRewrite(host, source, path, &aborted)) failed = true;
    } else if (plan.mode == BatchMode::kTable) {
      table += TableRow(plan.items, *source, path);
    } else {
      source->output_mask = plan.mask;
      host.Save(source, BatchOutputName(path, run.output_choice), BatchWriterFormat(run.output_choice));
    }
    host.Free(source);
    if (aborted) {
      failed = true;
      break;
    }
  }
  if (run.paths.empty()) return;
  if (plan.mode == BatchMode::kTable) FinishTable(host, table);
  if (failed) host.Message(Translated(kLoadFailed), true);
}

}  // namespace kordal::app
