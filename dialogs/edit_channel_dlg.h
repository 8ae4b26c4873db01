#pragma once
// "Edit Channel": one channel of a data file on a property grid (identity, offset correction,
// start of combustion, filtering, digital conversion, camshaft and the channel's parameters).
// The rows and their rules live in dialogs/channel_grid_model.h; this window builds one grid
// property per row, passes what the user enters to the model and shows what it then holds.
//
// The opener makes the dialog on its stack with the channel's data file (or none) and the
// channel (required), runs ShowModal and destroys it. ShowModal answers wxID_CANCEL after
// Cancel or Escape and 0 after a close request; neither writes to the channel. The channel and
// the file are never freed by the dialog. GUI thread only.
#include <wx/dialog.h>

#include "dialogs/channel_grid_model.h"

class wxButton;
class wxPanel;
class wxPGProperty;
class wxPropertyGrid;
class wxPropertyGridEvent;
class wxSlider;
class wxSplitterWindow;
class wxStaticText;
struct ChannelData;
struct FileData;

namespace kordal::dialogs {
inline constexpr int kChannelCycleLabelId = 1000;
inline constexpr int kChannelCycleSliderId = 1001;
inline constexpr int kChannelGridId = 1003;
}  // namespace kordal::dialogs

class EditChannelDlg : public wxDialog {
 public:
  EditChannelDlg(wxWindow* parent, FileData* fileData, ChannelData* channel, bool fixedCylinder, bool hideIdentity,
                 bool hideProcessing);
  ~EditChannelDlg() override;

  // Set when OK has stored a value into the channel; read by the opener after OK.
  bool changed = false;

  wxPropertyGrid* Grid() const { return grid; }
  const kordal::dialogs::ChannelGridModel& Model() const { return model_; }

  // Builds every grid property from the channel and runs the page updates.
  void PopulateGrid();

  // The handlers, public so that tests can send what the grid and the buttons send.
  void OnChangeGrid(wxPropertyGridEvent& event);
  void OnOK(wxCommandEvent& event);
  void OnCancel(wxCommandEvent& event);
  void OnClose(wxCloseEvent& event);

 private:
  void CreateControls();
  void AppendProperty(const kordal::dialogs::GridRow& row);
  void ShowModel();
  void ShowRow(wxPGProperty* property, const kordal::dialogs::GridRow& row);
  void ReadProperty(const wxPGProperty* property);

  ChannelData* channel;
  FileData* fileData;
  bool fixedCylinder;
  bool hideIdentity;
  bool hideProcessing;
  kordal::dialogs::ChannelGridModel model_;
  std::vector<uint32_t> choiceVersions_;  // the model's choice versions the grid shows, by row
  wxSplitterWindow* splitter_ = nullptr;
  wxPanel* previewPane_ = nullptr;
  wxPanel* gridPane_ = nullptr;
  wxButton* okButton = nullptr;
  wxButton* cancelButton = nullptr;
  wxPropertyGrid* grid = nullptr;

  wxDECLARE_EVENT_TABLE();
};
