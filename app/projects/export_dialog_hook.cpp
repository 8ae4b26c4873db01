#include "app/projects/export_dialog_hook.h"

#include <wx/filename.h>
#include <wx/intl.h>

#include "platform/dialogs/file_type_changes.h"

namespace kordal::app {

std::optional<ExportTypeChange> ExportTypeChangeFor(int last_filter, int filter, const wxString& name,
                                                    const std::vector<int32_t>& formats) {
  if (filter == last_filter) return std::nullopt;
  const bool known = filter >= 0 && filter < static_cast<int>(formats.size());
  const wxString renamed = known ? ExportFileNameForFormat(name, formats[static_cast<std::size_t>(filter)]) : name;
  return ExportTypeChange{ExportOptionsForType(filter), renamed};
}

void ExportDialogHook::AddCustomControls(wxFileDialogCustomize& customizer) {
  // The toolkit updates the boxes for a new selection only; a new type must update them too.
  kordal::platform::NotifyFileTypeChanges(dialog_.GetHandle(), [this] { UpdateCustomControls(); });
  if (!boxes_) return;
  rawData_ = customizer.AddCheckBox(_("Raw Data"));
  cycleAnalysis_ = customizer.AddCheckBox(_("Cycle Analysis"));
  crankAngleAnalysis_ = customizer.AddCheckBox(_("Crank Angle Analysis"));
  statistics_ = customizer.AddCheckBox(_("Statistics"));
}

void ExportDialogHook::UpdateCustomControls() {
  int filter = dialog_.GetCurrentlySelectedFilterIndex();
  // GTK's chooser tells of the type only once the user changes it; until then it is the one
  // the dialog was opened on.
  if (filter == wxNOT_FOUND) filter = dialog_.GetFilterIndex();
  wxString name = wxFileName(dialog_.GetPath()).GetFullName();
  if (name.empty()) name = dialog_.GetFilename();
  const std::optional<ExportTypeChange> change = ExportTypeChangeFor(lastFilter_, filter, name, formats_);
  if (!change) return;
  SetBoxes(change->options);
  if (change->name != name) dialog_.SetFilename(change->name);
  lastFilter_ = filter;
}

void ExportDialogHook::TransferDataFromCustomControls() { transferred_ = Options(); }

ExportOptions ExportDialogHook::Options() const {
  if (transferred_) return *transferred_;
  if (!rawData_) return ExportOptionsForType(0);
  return {rawData_->GetValue(), cycleAnalysis_->GetValue(), crankAngleAnalysis_->GetValue(), statistics_->GetValue(),
          statisticsEnabled_};
}

void ExportDialogHook::SetBoxes(const ExportOptions& options) {
  if (!rawData_) return;
  rawData_->SetValue(options.rawData);
  cycleAnalysis_->SetValue(options.cycleAnalysis);
  crankAngleAnalysis_->SetValue(options.crankAngleAnalysis);
  statistics_->SetValue(options.statistics);
  statistics_->Enable(options.statisticsEnabled);
  statisticsEnabled_ = options.statisticsEnabled;
}

}  // namespace kordal::app
