#pragma once
// "Configure Engine": a data source's engine on a property grid beside the engine database,
// from which a stored engine is loaded by name and into which the edited one is saved. The
// content and its rules live in dialogs/engine/engine_grid_model.h; this window moves values between
// the grid and the model and shows the model's boxes.
//
// The opener makes the dialog on its stack with its list of data sources (or none), the source
// to edit (or none: the dialog then offers the open sources other than the acquisition's own)
// and the application's engine database (or none: Save and Delete are disabled), runs ShowModal
// and destroys it. ShowModal answers wxID_OK once OK has written a valid engine into the source's
// data file (geometry and crank-angle volumes recomputed, the source marked unsaved); wxID_CANCEL
// after Cancel or Escape and 0 after a close request, both leaving the source as it was. Save and
// Delete change the database at once, whatever the dialog's result. Import Volume and Export
// Volume (shown when the dialog is bound to one source) exchange the working engine's custom
// volume table with a file (dialogs/engine/custom_volume_file.h), the folder remembered under
// "Pathnames/CustomVolume"; the table reaches the source at OK. GUI thread only.
#include <wx/dialog.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "dialogs/engine/engine_grid_model.h"

class EngineDatabase;
class wxButton;
class wxChoice;
class wxConfigBase;
class wxPGProperty;
class wxPropertyGrid;
class wxPropertyGridEvent;
struct DataSource;

namespace kordal::dialogs {
inline constexpr int kEngineGridId = 1000;
inline constexpr int kEngineSourceChoiceId = 1001;
inline constexpr int kExportVolumeId = 1002;
inline constexpr int kImportVolumeId = 1003;
inline constexpr int kEngineDeleteId = 1004;
inline constexpr int kEngineSaveId = 1005;

// What a volume button asks of a file dialog, and what the user chose.
struct VolumeFileRequest {
  wxString title;
  wxString folder;
  wxString wildcard;
  bool save = true;  // save with an overwrite question; else open an existing file
};
struct VolumeFileChoice {
  wxString path;
  wxString folder;
};
using VolumeFileDialog = std::function<std::optional<VolumeFileChoice>(wxWindow* parent, const VolumeFileRequest&)>;

// test seam: the file dialog of the volume buttons; null restores the widget library's (which
// answers none headless).
void SetVolumeFileDialog(VolumeFileDialog dialog);
// Start-up installs the opener of the settings that remember the folder; without one nothing is
// remembered and the dialog starts in the documents folder's "KordalRT".
void SetVolumeFolderRegistry(std::function<std::shared_ptr<wxConfigBase>()> opener);
}  // namespace kordal::dialogs

class EditEngineDlg : public wxDialog {
 public:
  EditEngineDlg(wxWindow* parent, DataSource* dataSources, DataSource* dataSource, EngineDatabase* engineDatabase);
  ~EditEngineDlg() override;

  wxPropertyGrid* Grid() const { return grid_; }
  wxChoice* SourceChoice() const { return sourceChoice_; }
  const kordal::dialogs::EngineGridModel& Model() const { return model_; }
  DataSource* EditedSource() const { return dataSource_; }
  bool FixedSource() const { return fixedSource_; }

  // Fills the source choice and builds every grid property from the edited source's engine.
  void PopulateGrid();

  // The handlers, public so that tests can send what the grid and the buttons send.
  void OnChangeSource(wxCommandEvent& event);
  void OnChangeGrid(wxPropertyGridEvent& event);
  void OnSelectGrid(wxPropertyGridEvent& event);
  void OnChangingGrid(wxPropertyGridEvent& event);
  void OnSave(wxCommandEvent& event);
  void OnDelete(wxCommandEvent& event);
  void OnOK(wxCommandEvent& event);
  void OnCancel(wxCommandEvent& event);
  // Other names of the same handlers.
  void OnDataSourceChoice(wxCommandEvent& event) { OnChangeSource(event); }
  void OnGridSelected(wxPropertyGridEvent& event) { OnSelectGrid(event); }
  void OnGridChanging(wxPropertyGridEvent& event) { OnChangingGrid(event); }

 private:
  void CreateControls();
  void FillSourceChoice();
  void AppendProperties();
  void AppendPinOffsetRows();
  void ReadGrid();
  void ShowModel();
  void ShowPinOffsetRows();
  void ShowChoiceLists();
  void ShowValues();
  void ShowButtons();
  void ShowMessages(const kordal::dialogs::EngineMessages& messages);

  void OnClose(wxCloseEvent& event);
  void OnLoadCustomVolume(wxCommandEvent& event);
  void OnSaveCustomVolume(wxCommandEvent& event);

  EngineDatabase* engineDatabase_;  // not owned; may be null
  DataSource* dataSources_;         // not owned; may be null
  DataSource* dataSource_ = nullptr;
  uint32_t sourceIndex_ = 0;
  bool fixedSource_ = false;
  kordal::dialogs::EngineGridModel model_;
  wxPGProperty* pinOffsetCategory_ = nullptr;
  wxPGProperty* firingOrderProperty_ = nullptr;
  uint32_t cylinderRows_ = 0;
  uint32_t firingCylinders_ = 0;
  uint32_t nameListVersion_ = 0;
  wxChoice* sourceChoice_ = nullptr;
  wxButton* exportVolumeButton_ = nullptr;
  wxButton* importVolumeButton_ = nullptr;
  wxButton* deleteButton_ = nullptr;
  wxButton* saveButton_ = nullptr;
  wxButton* cancelButton_ = nullptr;
  wxButton* okButton_ = nullptr;
  wxPropertyGrid* grid_ = nullptr;

  wxDECLARE_EVENT_TABLE();
};
