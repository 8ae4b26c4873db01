#pragma once
// Opening several data files at once, and batch processing: the two modes of the main
// window's DoOpenAndProcess. Open mode loads every chosen file as a new data source of the
// list; batch mode loads each input file as a free-standing source, processes it by the chosen
// template (a built-in one writes it out, "Resample Timebase" rewrites it resampled, a user
// template adds one row of its items to a table that goes to the clipboard) and frees it.
//
// The loader, the writers, the resampling, the clipboard and the boxes are the host's (the
// main window in the program, a fake in the tests); every box goes through the host's
// headless-aware message box. GUI thread; files are processed one after another.
#include <wx/string.h>

#include <cstdint>
#include <string>
#include <vector>

struct BatchTemplateSet;
struct DataSource;
struct PlotData;

namespace kordal::app {

inline constexpr uint32_t kResultsMask = 0x20;       // "RESULTS"
inline constexpr uint32_t kResultsStatsMask = 0x200;  // "RESULTS_STATS"
inline constexpr uint32_t kResampleMask = 0x89;       // "CA_RAW", "TIME", "RESULTS_RAW"
inline constexpr double kResampleStep = 0.01998;

class OpenAndProcessHost {
 public:
  virtual ~OpenAndProcessHost() = default;
  // The loader: a new source, in the list when `listed`, or null (it reported why).
  virtual DataSource* Load(const std::string& path, const std::string& display_name, int32_t format, bool listed) = 0;
  // Frees a source that is not in the list (its analysis, data file and record).
  virtual void Free(DataSource* source) = 0;
  // The writer of `format` with the source's output mask; reports its own failures.
  virtual bool Save(DataSource* source, const std::string& path, int32_t format) = 0;
  // Resamples every channel of the source to kResampleStep; false when it failed or was
  // skipped. `*aborted` says whether the user asked to end the batch.
  virtual bool Resample(DataSource* source, bool* aborted) = 0;
  // Copies the file to its first free backup name before it is overwritten; false when no
  // copy was made (the file must then not be overwritten).
  virtual bool BackUp(const std::string& path) = 0;
  // Puts the text on the clipboard; false when the clipboard could not be opened or set.
  virtual bool SetClipboardText(const std::string& text) = 0;
  // A box captioned "KordalRT" with an OK button (`warning`: a warning icon, else information).
  virtual void Message(const std::string& text, bool warning) = 0;
  // After open mode: the cycle range and the tool bar.
  virtual void AfterOpen() = 0;
};

// The load format of the open dialog's filter: 0 by extension, 1 AVL I-File, 16 ".open",
// 5 NI TDMS.
int32_t OpenFilterFormat(int filter_index);

// Open mode over the chosen paths: each loaded into the list; one "Failed to load one or more
// files" when any failed.
void OpenDataFiles(OpenAndProcessHost& host, const std::vector<std::string>& paths, int filter_index);

// The writer's format of the batch dialog's output choice (1 "Clipboard HTML", 2 "CSV",
// 3 "MS Excel", 4 "AVL IFile", 5 "MATLAB"): 1 for 4, 4 for 5, otherwise 2 (CSV).
int32_t BatchWriterFormat(int choice);
// The output beside its input: "<folder>/<name>_<extension>.<csv|dat|mat>" by the choice.
std::string BatchOutputName(const std::string& path, int choice);

// The user template of that name (the last one in the list); null when there is none.
const PlotData* FindUserTemplate(const BatchTemplateSet& templates, const std::string& name);

// The value of one template item in a loaded file, as a float (0 where nothing is found).
float BatchItemValue(const PlotData& item, const DataSource& source);

struct BatchRun {
  std::vector<std::string> paths;
  std::string template_name;  // as the dialog showed it (translated)
  int output_choice = -1;
};

// Batch mode; `templates` holds the user's templates.
void RunBatch(OpenAndProcessHost& host, const BatchRun& run, const BatchTemplateSet& templates);

}  // namespace kordal::app
