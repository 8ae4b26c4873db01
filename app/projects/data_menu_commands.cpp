#include "app/projects/data_menu_commands.h"

#include <wx/defs.h>
#include <wx/intl.h>

#include "app/shared/command_blocks.h"
#include "diagram/data_source.h"

namespace kordal::app {

namespace {

// The views stay suspended while the guard lives; Release resumes them early.
class ViewHold {
 public:
  explicit ViewHold(DataMenuOperations& operations) : operations_(operations) { operations_.HoldViews(true); }
  ~ViewHold() { Release(); }
  ViewHold(const ViewHold&) = delete;
  ViewHold& operator=(const ViewHold&) = delete;
  void Release() {
    if (held_) operations_.HoldViews(false);
    held_ = false;
  }

 private:
  DataMenuOperations& operations_;
  bool held_ = true;
};

std::optional<int32_t> ListedNumber(int id, int first, DataMenuOperations& operations) {
  const std::optional<size_t> n = BlockIndex(id, first, ListedSources(operations).size());
  if (!n || *n >= static_cast<size_t>(kSourceFamilySize)) return std::nullopt;
  return static_cast<int32_t>(*n);
}

void CloseAllFiles(DataMenuOperations& operations) {
  ViewHold hold(operations);
  for (DataSource* source : ListedSources(operations)) {
    // A Cancel, or a save that failed, keeps this file and the ones behind it with their data.
    if (!source->saved && operations.AskSave(source) == DataSaveAnswer::kCancel) {
      operations.ClearAllDiagrams();
      operations.SetModified();
      return;
    }
    operations.ReleaseData(source);
    source->saved = 1;
  }
  operations.ClearAllDiagrams();
  hold.Release();
  operations.RefreshDiagrams();
  operations.SetModified();
}

void ReloadAllFiles(DataMenuOperations& operations, bool closed_only) {
  const std::vector<DataSource*> listed = ListedSources(operations);
  for (size_t n = 0; n < listed.size(); ++n) {
    // The list as it is now: a reload changes the record it names, not the list's order.
    const std::vector<DataSource*> now = ListedSources(operations);
    if (closed_only && (n >= now.size() || now[n]->file)) continue;
    operations.Reload(static_cast<int32_t>(n));
  }
}

void RemoveFiles(DataMenuOperations& operations, int id) {
  if (id == kRemoveAllFilesId) {
    if (operations.Ask(_("Are you sure you want to close all files and remove channels from all pages and diagrams?"),
                       "KordalRT", wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION) != wxYES)
      return;
    operations.RemoveAll();
    return;
  }
  if (const auto n = ListedNumber(id, kRemoveFileFirst, operations)) operations.Remove(*n, true);
}

void ExportData(DataMenuOperations& operations, int id) {
  DataSource* source = nullptr;
  if (id == kExportAcquisitionId) {
    source = operations.OwnSource();
  } else if (const auto n = ListedNumber(id, kExportFileFirst, operations)) {
    source = ListedSources(operations)[static_cast<size_t>(*n)];
  }
  if (source) operations.Export(source, id);
}

// Why a source's analysis was not recalculated; empty when it was.
wxString NotRecalculatedReason(RecalculationOutcome outcome) {
  switch (outcome) {
    case RecalculationOutcome::kNotLoaded: return _("its file is closed");
    case RecalculationOutcome::kAcquisitionRuns: return _("the acquisition is online");
    case RecalculationOutcome::kNotFinished: return _("it stopped before the end");
    case RecalculationOutcome::kRecalculated: break;
  }
  return wxString();
}

int RecalculationIcon(const std::vector<std::pair<wxString, RecalculationOutcome>>& outcomes) {
  for (const auto& [name, outcome] : outcomes)
    if (outcome != RecalculationOutcome::kRecalculated) return wxICON_WARNING;
  return wxICON_INFORMATION;
}

void Recalculate(DataMenuOperations& operations, int id) {
  const bool all = id == kRecalculateAllId;
  if (all && operations.Ask(_("Are you sure you want to recalculate all analysis?"), "KordalRT",
                            wxYES_NO | wxYES_DEFAULT | wxICON_QUESTION) != wxYES)
    return;
  const std::vector<DataSource*> sources = operations.Sources();
  const std::optional<size_t> target = BlockIndex(id, kRecalculateFirst, kSourceFamilySize);
  if (!all && !target) return;
  ViewHold hold(operations);
  std::vector<std::pair<wxString, RecalculationOutcome>> outcomes;
  for (size_t position = 0; position < sources.size(); ++position) {
    DataSource* source = sources[position];
    const wxString name = wxString::FromUTF8(source->display_name);
    if (all) {
      outcomes.emplace_back(name, operations.Analyse(source, name));
    } else if (position == *target) {
      const wxString question = wxString::Format(_("Are you sure you want to recalculate analysis for %s?"), name);
      if (operations.Ask(question, "KordalRT", wxYES_NO | wxYES_DEFAULT | wxICON_QUESTION) == wxYES)
        outcomes.emplace_back(name, operations.Analyse(source, name));
    }
  }
  operations.ClearAllDiagrams();
  hold.Release();
  operations.RefreshDiagrams();
  if (!outcomes.empty()) operations.Tell(RecalculationReport(outcomes), RecalculationIcon(outcomes));
}

// The per-source commands whose operation looks the source up itself.
void RunListedOperation(DataMenuOperations& operations, int id) {
  struct Family {
    int first;
    void (DataMenuOperations::*run)(int32_t);
  };
  const Family families[] = {{kCloseFileFirst, &DataMenuOperations::Close},
                             {kReloadFileFirst, &DataMenuOperations::Reload},
                             {kReplaceFileFirst, &DataMenuOperations::Replace}};
  for (const Family& family : families)
    if (id >= family.first && id < family.first + kSourceFamilySize) {
      if (const auto n = ListedNumber(id, family.first, operations)) (operations.*family.run)(*n);
      return;
    }
}

}  // namespace

bool IsAcquisitionSource(const DataSource* source, const DataSource* own) {
  return source == own || source->acquisition != 0;
}

std::vector<DataSource*> ListedSources(DataMenuOperations& operations) {
  const DataSource* own = operations.OwnSource();
  std::vector<DataSource*> listed;
  for (DataSource* source : operations.Sources())
    if (!IsAcquisitionSource(source, own)) listed.push_back(source);
  return listed;
}

wxString RecalculationReport(const std::vector<std::pair<wxString, RecalculationOutcome>>& outcomes) {
  wxString report;
  for (const auto& [name, outcome] : outcomes) {
    if (!report.empty()) report += "\n";
    const wxString reason = NotRecalculatedReason(outcome);
    report += reason.empty() ? wxString::Format(_("The analysis of %s was recalculated."), name)
                             : wxString::Format(_("The analysis of %s was not recalculated: %s."), name, reason);
  }
  return report;
}

void RunDataSourceCommand(DataMenuOperations& operations, int id) {
  if (id == kCloseAllFilesId) return CloseAllFiles(operations);
  if (id == kReloadAllFilesId || id == kReloadClosedFilesId)
    return ReloadAllFiles(operations, id == kReloadClosedFilesId);
  if (id >= kRecalculateAllId && id < kRecalculateFirst + kSourceFamilySize) return Recalculate(operations, id);
  if (id == kRemoveAllFilesId || (id >= kRemoveFileFirst && id < kRemoveFileFirst + kSourceFamilySize))
    return RemoveFiles(operations, id);
  if (id == kExportAcquisitionId || (id >= kExportFileFirst && id < kExportFileFirst + kSourceFamilySize))
    return ExportData(operations, id);
  RunListedOperation(operations, id);
}

}  // namespace kordal::app
