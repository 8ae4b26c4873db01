#pragma once
// "Edit Channel": one channel of a data file on a property grid (identity, offset correction,
// start of combustion, filtering, digital conversion, camshaft and the channel's parameters).
// The rows and their rules live in dialogs/channel_grid_model.h; this window builds one grid
// property per row, passes what the user enters to the model and shows what it then holds.
//
// When the channel holds data and belongs to the file, a preview diagram beside the grid shows
// one cycle of the channel as stored and with the grid's offset correction and filter applied
// (dialogs/channel_preview.h), with a slider over the cycles; the preview works on a private
// copy and never touches the channel.
//
// The opener makes the dialog on its stack with the channel's data file (or none), the channel
// (required) and the acquisition set-up (or none: the preview's filters then fall back on 1000
// rpm), runs ShowModal and destroys it. ShowModal answers wxID_OK once OK has stored every
// edited property into the channel (`changed` then tells whether any value did change),
// wxID_CANCEL after Cancel or Escape and 0 after a close request; neither of the last two
// writes to the channel. The channel and the file are never freed by the dialog. The grid's
// warnings go through ShowMessageBox, captioned "KordalRT". GUI thread only.
#include <wx/dialog.h>

#include <cstdint>
#include <vector>

#include "dialogs/channel_grid_model.h"
#include "dialogs/channel_preview.h"

class wxButton;
class wxPanel;
class wxPGProperty;
class wxPropertyGrid;
class wxPropertyGridEvent;
class wxSlider;
class wxSplitterWindow;
class wxStaticText;
struct ChannelData;
struct DAQStructure;
struct FileData;

namespace kordal::plot {
class wxCAPlot;
}

namespace kordal::dialogs {
inline constexpr int kChannelCycleLabelId = 1000;
inline constexpr int kChannelCycleSliderId = 1001;
inline constexpr int kChannelGridId = 1003;
}  // namespace kordal::dialogs

class EditChannelDlg : public wxDialog {
 public:
  EditChannelDlg(wxWindow* parent, FileData* fileData, ChannelData* channel, bool fixedCylinder, bool hideIdentity,
                 bool hideProcessing, DAQStructure* daq = nullptr);
  ~EditChannelDlg() override;

  // Set when OK has stored a value into the channel; read by the opener after OK.
  bool changed = false;

  wxPropertyGrid* Grid() const { return grid; }
  const kordal::dialogs::ChannelGridModel& Model() const { return model_; }
  kordal::plot::wxCAPlot* Plot() const { return plot; }
  wxSlider* CycleSlider() const { return cycleSlider; }
  wxStaticText* CycleLabel() const { return cycleLabel; }
  kordal::dialogs::ChannelPreview& Preview() { return previewSource; }
  int32_t CycleCount() const { return cycleCount; }

  // Builds the preview diagram in `pane` on the first call; later calls (pane null) apply the
  // grid to the preview's copy when it changed and process and redraw it again.
  void UpdatePreview(wxPanel* pane);

  // Builds every grid property from the channel and runs the page updates.
  void PopulateGrid();

  // The handlers, public so that tests can send what the grid and the buttons send.
  void OnChangeGrid(wxPropertyGridEvent& event);
  void OnOK(wxCommandEvent& event);
  void OnCancel(wxCommandEvent& event);
  void OnClose(wxCloseEvent& event);
  void OnCycleSlider(wxCommandEvent& event);

 private:
  void CreateControls();
  void AppendProperty(const kordal::dialogs::GridRow& row);
  void ShowModel();
  void ShowRow(wxPGProperty* property, const kordal::dialogs::GridRow& row);
  void ReadProperty(const wxPGProperty* property);
  void BuildPreview(wxPanel* pane);
  void RefreshPreview();
  void ResetPreviewAxes();
  float DefaultSpeed() const;
  void ShowMessages(const kordal::dialogs::GridMessages& messages);

  ChannelData* channel;
  FileData* fileData;
  bool fixedCylinder;
  bool hideIdentity;
  bool hideProcessing;
  DAQStructure* daq_;
  kordal::dialogs::ChannelGridModel model_;
  kordal::dialogs::ChannelPreview previewSource;
  kordal::plot::wxCAPlot* plot = nullptr;
  bool gridChanged = false;
  int32_t cycleCount = -1;
  wxStaticText* cycleLabel = nullptr;
  wxSlider* cycleSlider = nullptr;
  std::vector<uint32_t> choiceVersions_;  // the model's choice versions the grid shows, by row
  wxSplitterWindow* splitter_ = nullptr;
  wxPanel* previewPane_ = nullptr;
  wxPanel* gridPane_ = nullptr;
  wxButton* okButton = nullptr;
  wxButton* cancelButton = nullptr;
  wxPropertyGrid* grid = nullptr;

  wxDECLARE_EVENT_TABLE();
};
