#pragma once
// The commands of the Data and Analysis menus on the main window's list of data sources: which
// source a command id names, the questions asked, and the order in which the data-source
// operations run. Close all, reload all, reload all closed, remove all, recalculate all and the
// per-source close, reload, replace, export, remove and recalculate.
//
// ProjectController's handlers (app/projects/project_controller_sources.cpp) hand their id to RunDataSourceCommand with
// the window behind DataMenuOperations; tests hand in fakes that record each call. The
// operations ask their own questions (save, removal, file dialogs) and report their own
// failures; nothing here fails. GUI thread.
#include <wx/string.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "app/projects/data_source_commands.h"

struct DataSource;

namespace kordal::app {

// Command ids of the two menus; a family of 100 from each *First id.
inline constexpr int kCloseAllFilesId = 120;
inline constexpr int kCloseFileFirst = 121;
inline constexpr int kConfigureDataFirst = 221;
inline constexpr int kRecalculateAllId = 321;
inline constexpr int kRecalculateFirst = 322;
inline constexpr int kReloadAllFilesId = 422;
inline constexpr int kReloadClosedFilesId = 423;
inline constexpr int kReloadFileFirst = 424;
inline constexpr int kReplaceFileFirst = 524;
inline constexpr int kExportAcquisitionId = 624;
inline constexpr int kRemoveAllFilesId = 625;
inline constexpr int kRemoveFileFirst = 626;
inline constexpr int kExportFileFirst = 726;
inline constexpr int kSourceFamilySize = 100;
// Ids bound to a handler that does nothing; no menu offers them.
inline constexpr int kInertFirst = 1156;
inline constexpr int kInertLast = 1185;

// What became of one source's recalculation.
enum class RecalculationOutcome {
  kRecalculated,
  kNotLoaded,        // a closed file: no data to analyse
  kAcquisitionRuns,  // the acquisition's own source while a run uses it
  kNotFinished,      // stopped by the user or by a failure the analysis reported
};

// What the commands ask of the main window. Listed number n: the position among the sources
// that are not the acquisition's own (MainFrame::FindDataSource's n).
class DataMenuOperations {
 public:
  virtual ~DataMenuOperations() = default;
  // The whole list in order, the acquisition's own source included.
  virtual std::vector<DataSource*> Sources() = 0;
  // The acquisition's own source; null without one.
  virtual DataSource* OwnSource() = 0;
  virtual void Close(int32_t n) = 0;
  virtual void Reload(int32_t n) = 0;
  virtual void Replace(int32_t n) = 0;
  // True when the source went; `ask` asks "Are you sure ...?" first.
  virtual bool Remove(int32_t n, bool ask) = 0;
  // Every listed source, each unsaved one after its save question; false at the first Cancel.
  virtual bool RemoveAll() = 0;
  virtual void Export(DataSource* source, int command_id) = 0;
  // The save question of an unsaved source ("Save" writes it to its own file).
  virtual DataSaveAnswer AskSave(DataSource* source) = 0;
  // Frees the source's data file and analysis set; the source stays in the list.
  virtual void ReleaseData(DataSource* source) = 0;
  // Analyses the source under a progress reporter titled `title`.
  virtual RecalculationOutcome Analyse(DataSource* source, const wxString& title) = 0;
  // A message box without a parent window: wxYES or wxNO.
  virtual int Ask(const wxString& message, const wxString& caption, int style) = 0;
  // A message in the program's message window, which does not wait for the user; `icon` is a wxICON_ style.
  virtual void Tell(const wxString& message, int icon) = 0;
  // Suspends (true) or resumes (false) every view.
  virtual void HoldViews(bool hold) = 0;
  virtual void ClearAllDiagrams() = 0;
  virtual void RefreshDiagrams() = 0;
  virtual void SetModified() = 0;
};

// Whether `source` counts as the acquisition's own: the one `own` names or one flagged so.
bool IsAcquisitionSource(const DataSource* source, const DataSource* own);
// The listed sources, in list order.
std::vector<DataSource*> ListedSources(DataMenuOperations& operations);

// What a recalculation tells at its end: a line for each source it was asked to analyse, in order.
wxString RecalculationReport(const std::vector<std::pair<wxString, RecalculationOutcome>>& outcomes);

// Runs command `id` of the two menus (120 to 825; 221 to 320, Configure, is not one of them).
// A recalculation tells its outcome at its end, once the views show the new results.
// An id past the list, or outside those ranges, does nothing.
void RunDataSourceCommand(DataMenuOperations& operations, int id);

}  // namespace kordal::app
