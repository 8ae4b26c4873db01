#pragma once
// The one loader behind every command that brings a data file into the program: it decides the
// file's kind (by the format code, or by the extension for code 0), unpacks a zip archive that
// holds an AVL I-File into a private temporary file, reads the header and the channels through
// that kind's reader, completes the engine geometry and the per-cycle engine speed, and then
// either builds a new DataSource (analysed or offset-corrected, appended when asked) or copies
// the channels into the acquisition's own data source.
//
// Failures never change the list or the acquisition's source: a missing file, a rejected
// I-File or an archive that cannot be unpacked is reported through the context's warning
// (unless quiet) with the reader's or the unpacking's reason below the message, a header that
// cannot be read with the reader's reason alone, and a cancel at any progress step abandons the
// load. A damaged I-File (channels the reader refused, an extension block not read whole, a
// header that places data beyond the file's end) is told per file through the warning - its
// name, how many of its channels could be read, which not and why - and logged at LOG_WARNING:
// with none of its channels read it is refused (unless quiet, with that warning), else loaded
// with the channels that could be read and warned of whatever quiet says. A file of another
// kind whose reader read it but reported at LOG_WARNING what it could not read (a cut TDMS
// file, a .open archive that lacks tracks) is handled the same way with that report as its
// warning. On every way out the temporary file is removed and what the call built is freed.
//
// GUI thread only: it owns the list and, while copying into the acquisition's source, holds the
// display updates and asks the XCP thread to pause (the acquisition must be offline).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "project/offline_analysis.h"

struct DAQStructure;
struct DataSource;
struct EngineData;
struct FileData;

// The data-source format codes the loader reads beside the AVL I-File (kSourceFormatIFile) and
// the Vobix archives (kOpenArchiveKind, kOpenMf4Kind).
inline constexpr int32_t kSourceFormatCSV = 2;
inline constexpr int32_t kSourceFormatMAT = 4;
inline constexpr int32_t kSourceFormatTDMS = 5;

namespace kordal::project {

// A data file that its holder releases and frees (Release_FileData, Free_Buffer).
struct FileDataRelease {
  void operator()(FileData* file) const;
};
using OwnedFileData = std::unique_ptr<FileData, FileDataRelease>;

// Files that state no geometry still get an engine the analysis can work with: a bore below
// the single-precision epsilon becomes 80 mm, a stroke below it the bore, a conrod length below
// it or not above half the stroke 1.6 strokes; then the derived geometry.
void CompleteEngineGeometry(EngineData* engine);

// The format code a path's extension (any case) chooses: "tdms" 5, "csv" 2, "mat" 4, "open" 16,
// "mf4" 17, anything else 1 (AVL I-File).
int32_t FormatOfExtension(const std::string& path);

struct DataFileLoadRequest {
  std::string path;         // UTF-8, kept whole as the source's and the data file's file name
  std::string displayName;  // the new source's name and the progress report's title
  int32_t format = 0;       // a data-source format code; 0: by the extension
  bool intoAcquisition = false;
  bool append = false;  // append a new source to the list
  bool quiet = false;   // no warning for a missing or invalid file
  bool configureOnly = false;
};

struct DataFileLoadContext {
  // The acquisition set-up (analysis.daq, may be null), the progress reporter (analysis.progress,
  // may be null: no progress and no cancel) and the offline analysis of the new source.
  OfflineAnalysisContext analysis;
  DataSource** list = nullptr;    // the main window's list; null: nothing is appended
  bool analyseLoadedData = true;  // the application option "Analyse Loaded Data"
  // A warning box (OK button) with the path as caption; may be empty.
  std::function<void(const std::string& message, const std::string& caption)> warn;
  // The XCP thread's pause (MainFrame::PauseXCPThread): true when it was asked to pause.
  std::function<bool()> pauseXCP;
  // Runs `work` with every view's display updates held (DisplayUpdateGuard); empty runs it as is.
  std::function<void(const std::function<void()>& work)> withDisplayHeld;
  std::function<void()> refreshViews;  // MainFrame::ClearAllDiagrams
  std::function<void()> setModified;   // the project-modified mark, after an append
  // test seam: empty is the user's temporary folder (TMPDIR, else /tmp).
  std::string temporaryFolder;
};

struct DataFileLoadResult {
  // The new source (owned by the list when appended, else by the caller), the acquisition's own
  // source, or null.
  DataSource* source = nullptr;
  bool placed = false;      // it went into the acquisition's source or joined the list
  bool crankAngle = false;  // the file has a crank-angle channel
  uint32_t cycles = 0;      // the file's cycle count
};

DataFileLoadResult LoadDataFile(const DataFileLoadRequest& request, const DataFileLoadContext& context);

}  // namespace kordal::project
