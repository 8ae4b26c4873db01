#pragma once
// ExportDialogHook: the export file dialog's four content check boxes ("Raw Data", "Cycle
// Analysis", "Crank Angle Analysis", "Statistics") under the file-type list. Each time the user
// picks another file type the boxes take that type's defaults (ExportOptionsForType) and the
// proposed name the extension of the type's format (ExportFileNameForFormat); a new selection
// within one type leaves both alone. An export without the boxes still has its name follow the
// type.
//
// The program's file dialog (app/projects/project_commands.cpp, ChooseFile) attaches one hook per run of
// an export dialog that asks for options and reads Options() after an OK. GUI thread. The
// toolkit owns the boxes and destroys them with the dialog, so the hook copies their state as
// the dialog closes with OK; before that Options() reads them live.
#include <wx/filedlg.h>
#include <wx/filedlgcustomize.h>

#include <optional>
#include <utility>
#include <vector>

#include "app/projects/project_commands.h"

namespace kordal::app {

// What a file-type change does to the dialog: the boxes' new state and the new file name.
struct ExportTypeChange {
  ExportOptions options;
  wxString name;
};
// The change for the dialog now on type `filter` with file name `name` (no folder), when the
// boxes were last set for `last_filter`; none when the type is the same. `formats` gives each
// type's format code (a type beyond them keeps the name).
std::optional<ExportTypeChange> ExportTypeChangeFor(int last_filter, int filter, const wxString& name,
                                                    const std::vector<int32_t>& formats = ExportDataFormats());

class ExportDialogHook : public wxFileDialogCustomizeHook {
 public:
  // The index no file type has, so that the first update always applies.
  static constexpr int kNoFilter = -1000;

  // `formats`: the format code of each of the dialog's types; `boxes`: whether the four
  // check boxes are added.
  explicit ExportDialogHook(wxFileDialog& dialog, std::vector<int32_t> formats = ExportDataFormats(),
                            bool boxes = true)
      : dialog_(dialog), formats_(std::move(formats)), boxes_(boxes) {}

  void AddCustomControls(wxFileDialogCustomize& customizer) override;
  void UpdateCustomControls() override;
  void TransferDataFromCustomControls() override;

  // The boxes as they stand (or stood when the dialog closed with OK); the first type's
  // defaults before the boxes exist.
  ExportOptions Options() const;
  int LastFilter() const { return lastFilter_; }

 private:
  void SetBoxes(const ExportOptions& options);

  wxFileDialog& dialog_;
  std::vector<int32_t> formats_;
  bool boxes_;
  wxFileDialogCheckBox* rawData_ = nullptr;
  wxFileDialogCheckBox* cycleAnalysis_ = nullptr;
  wxFileDialogCheckBox* crankAngleAnalysis_ = nullptr;
  wxFileDialogCheckBox* statistics_ = nullptr;
  bool statisticsEnabled_ = false;
  std::optional<ExportOptions> transferred_;
  int lastFilter_ = kNoFilter;
};

}  // namespace kordal::app
