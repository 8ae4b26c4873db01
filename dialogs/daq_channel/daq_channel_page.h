#pragma once
// The Edit DAQ Channel dialog's page for modes 1 (add) and 2 (edit) of an analogue or digital
// DAQ channel: device, channel, input configuration and range, units with slope and offset
// (or the gains and latch levels that replace them), description, channel type, TDC offset
// and cylinder, over dialogs/daq_channel/daq_channel_page_model.h. The two modes differ only in the title.
//
// Loading fills the controls from the record. A change of channel type writes that type's
// default analysis settings into the record at once and proposes its description; nothing
// else is written before OK, which checks the page (the first failure in a box, the dialog
// staying open) and writes it back. The units
// text stands outside the grid and is kept over the units choice's cell whenever that choice is
// hidden. "Properties" opens the Edit Channel dialog (the installed ChannelPropertiesDialog) on
// a one-channel data file built from the page and copies the channel's five analysis settings
// back into the record when it is confirmed.
//
// GUI thread. Boxes go through ShowMessageBox, captioned "KordalRT".
#include <functional>
#include <vector>

#include "dialogs/daq_channel/daq_channel_page_model.h"
#include "dialogs/daq_channel/edit_daq_channel_dlg.h"
#include "dialogs/daq_channel/editor_page_controls.h"

class wxChoice;
class wxStaticText;
class wxTextCtrl;
class wxWindow;
struct ChannelData;
struct FileData;

namespace kordal::dialogs {

// What the Properties button hands the Edit Channel dialog: a data file, the channel to edit
// (not one of the file's own) and the dialog's flags. The dialog returns 5100 when confirmed,
// the channel's analysis settings then holding the edits.
struct ChannelPropertiesRequest {
  wxWindow* parent = nullptr;
  FileData* file = nullptr;
  ChannelData* channel = nullptr;
  bool lock_position = true;       // cylinder and TDC offset shown, not edited
  bool hide_identity = true;       // name, description, units, type, cylinder, TDC hidden
  bool hide_signal_pages = false;  // filtering and digital conversion hidden (digital channels)
};
using ChannelPropertiesDialog = std::function<int(const ChannelPropertiesRequest& request)>;

// Installs the Edit Channel dialog the page opens; null restores the stand-in, which logs "The
// Edit Channel dialog is not part of this build" and answers 5101 (Cancel).
void SetChannelPropertiesDialog(ChannelPropertiesDialog dialog);

}  // namespace kordal::dialogs

class DAQChannelPage : public EditDAQChannelPage {
 public:
  void CreateControls(wxEditDAQChannel& dialog, wxGridBagSizer* grid) override;
  void UpdateGUIControls(wxEditDAQChannel& dialog) override;
  void RefreshDependentChoices(wxEditDAQChannel& dialog) override;
  void Perform(kordal::dialogs::EditorOperation operation, wxEditDAQChannel& dialog) override;
  bool Validate(kordal::dialogs::EditorOperation validator, wxEditDAQChannel& dialog) override;

  // The (channel type, sensor kind) pair of the selected Channel Type item; null for none.
  const kordal::dialogs::ChannelTypeItem* SelectedType() const;

 private:
  void CreateTexts(wxEditDAQChannel& dialog);
  void PlaceLowerRows(wxEditDAQChannel& dialog, wxGridBagSizer* grid);
  void FillAnalogueLists(wxEditDAQChannel& dialog);
  void FillChannelTypes();
  void FillTDCAndCylinder(wxEditDAQChannel& dialog);
  void RefreshChannelTypeControls(wxEditDAQChannel& dialog);
  void ShowUnitsControl();
  void SetUnitLabels(const kordal::dialogs::UnitLabels& labels);
  void ChangeDevice(wxEditDAQChannel& dialog);
  void ChangeChannelType(wxEditDAQChannel& dialog);
  void PressureUnitsChanged();
  void CylinderChanged(wxEditDAQChannel& dialog);
  void UnitsTextChanged(wxEditDAQChannel& dialog);
  void AlignUnitsText(wxEditDAQChannel& dialog);
  void EditChannelProperties(wxEditDAQChannel& dialog);
  kordal::dialogs::DAQChannelPageValues ReadValues(wxEditDAQChannel& dialog) const;

  DAQChannel* record_ = nullptr;
  bool digital_ = false;
  std::vector<kordal::dialogs::ChannelTypeItem> type_items_;
  kordal::dialogs::CalibrationLayout layout_;
  wxGridBagSizer* grid_ = nullptr;
  kordal::dialogs::page::ScalingRows rows_;
  wxTextCtrl* description_text_ = nullptr;
  wxChoice* type_choice_ = nullptr;
  wxStaticText* tdc_label_ = nullptr;
  wxTextCtrl* tdc_text_ = nullptr;
  wxStaticText* degrees_label_ = nullptr;
  wxStaticText* cylinder_label_ = nullptr;
  wxChoice* cylinder_choice_ = nullptr;
};
