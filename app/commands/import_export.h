#pragma once
// The Import and Export chooser (command 114): its eleven jobs in their order, the registry
// value that remembers the last one, and the hand-over of a chosen index to its job. MainCommands
// shows the chooser and implements the jobs (app/commands/main_commands_imports.cpp); tests hand in fakes
// that record each call. GUI thread.
#include <wx/arrstr.h>

#include <cstdint>

namespace kordal::app {

inline constexpr int kImportExportId = 114;
inline constexpr int kExportAllFormatsId = 726;
inline constexpr const char* kImportExportKey = "ImportExport";
inline constexpr const char* kScriptFolderKey = "Pathnames/Script";
inline constexpr const char* kImportDataFolderKey = "Pathnames/ImportData";

// The jobs' labels in the chooser's order, as they stand (not translated).
wxArrayString ImportExportLabels();

// What the jobs do, one operation each.
class ImportExportJobs {
 public:
  virtual ~ImportExportJobs() = default;
  // ExportDataSource on the acquisition's source with the export's command id (114 or 726).
  virtual void ExportAcquisition(int command_id) = 0;
  virtual void ImportCAS() = 0;
  virtual void ImportRawCSVFiles() = 0;
  virtual void ImportCSVWizard(int mode) = 0;
  virtual void ProcessScript() = 0;
  virtual void ImportTDMS() = 0;
  virtual void ImportOpenData() = 0;
  // A warning box captioned "KordalRT".
  virtual void Warn(const wxString& text) = 0;
};

// Runs the job at `index`; an index outside the list warns "Unexpected Import Export
// Selection" and runs nothing.
void RunImportExportJob(int index, ImportExportJobs& jobs);

// The data-file format the .open import's filter asks for: 16 (Vobix .open) for the first
// filter, 17 (.mf4) for any other, whatever the file's extension.
int32_t OpenDataFormat(int filter);

}  // namespace kordal::app
