#pragma once
// The offline analysis of one data source: what turns a loaded data file into analysed data.
//
// AnalyseDataSource configures the source's analysis set from the acquisition's settings (a
// copy of the acquisition's analysis settings as every channel's template, its engine's volume
// method, its requested analyses and statistics units), builds the abscissa lookups and
// filters the channels, then hands over to DoAnalysis unless told to stop after configuring.
// DoAnalysis analyses the channels in two passes, every channel that is not a cylinder
// pressure first and the cylinder pressures after them (they read the others' results), and
// then the statistics across the cylinders. A channel the load could not read is neither
// configured, filtered nor analysed, and no progress message names it.
//
// The source's analysis state tells where it stands: 1 loaded (also while configuring or
// analysing), 2 configured, 3 analysed. AnalyseDataSource works on 1 or 3, DoAnalysis on 2;
// an abort asked at the progress reporter leaves the source in 1, and a later call starts over.
//
// Threads: both are called on the GUI thread, which owns the list and the source. With more
// than one processor DoAnalysis starts one worker per channel of the current pass, all at
// once, and waits for them, polling their status words every 10 ms while it keeps the
// progress current; the workers only touch their own channel's data and results, and report
// through logmessage, whose boxes reach the GUI thread through the message helpers (the GUI
// thread answers them without the user while it waits). A worker the system refuses to start
// has its channel analysed on the GUI thread instead. With one processor every channel runs on
// the GUI thread, in the same order.
//
// Failures: a failed allocation is fatal (reported, the process ends). A channel whose
// abscissa lookups cannot be built is logged and still configured; one whose analysis cannot
// be configured keeps no analyses.
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

struct ChannelAnalysisTask;
struct DAQStructure;
struct DataSource;

namespace kordal::project {

// Where the analysis shows its progress: the main window's status bar.
class AnalysisProgressSink {
 public:
  virtual ~AnalysisProgressSink() = default;
  // Shows `percent` and `message` (an empty message keeps the last); false once the user has
  // asked to abort, and from then on.
  virtual bool Update(int percent, const std::string& message) = 0;
};

struct OfflineAnalysisContext {
  DAQStructure* daq = nullptr;               // null: the analysis defaults and nothing more
  AnalysisProgressSink* progress = nullptr;  // null: no progress, no abort
  // The application's progress indicator (range 100; 0 hides it); may be empty.
  std::function<void(int percent)> applicationProgress;
  // Translates a progress text or format; empty: the texts as written.
  std::function<std::string(const char* text)> translate;
  // test seam: 0 is the machine's processor count (std::thread::hardware_concurrency).
  uint32_t processors = 0;
  // test seam: empty is Analyse_Channel.
  std::function<int(ChannelAnalysisTask* task)> analyseChannel;
  // test seam: empty starts the program's worker thread (kordal::util::StartThread); throws
  // std::system_error when the system refuses a thread.
  std::function<std::thread(std::function<void()> body)> startWorker;
  // test seam: empty sleeps 10 ms, the pace at which the workers' status words are polled.
  std::function<void()> pollPause;
  // test seam: empty is a steady clock in milliseconds, for the elapsed-time log line.
  std::function<int64_t()> milliseconds;
};

// The progress helpers the loaders share: a text through the context's translation, a format's
// "%s" filled with a name from outside (which is never itself a format), and one progress step
// (true to go on: always without a reporter).
std::string TranslatedText(const OfflineAnalysisContext& context, const char* text);
std::string WithName(std::string format, const char* name);
bool ReportProgress(const OfflineAnalysisContext& context, int percent, const std::string& message);

// Configures `source` (state 1 or 3) and, unless `configure_only`, analyses it. Nothing for a
// null source, one without a data file, or one in another state.
void AnalyseDataSource(DataSource* source, const OfflineAnalysisContext& context, bool configure_only);

// Analyses every channel of a configured source (state 2), then the cycle statistics across
// the cylinders, and logs "Timer,<display name>,<ms>". Nothing for a null source, one without
// a data file or channels, or one in another state.
void DoAnalysis(DataSource* source, const OfflineAnalysisContext& context);

}  // namespace kordal::project
