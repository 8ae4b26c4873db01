#pragma once
// The Edit DAQ Channel dialog's page for modes 7 (add) and 8 (edit) of a low-speed input:
// device, channel, the kind's input configuration (thermocouple type, counter) and range
// (digital filter), units with slope and offset or the temperature unit, description, channel
// type and segment, over dialogs/daq_channel/ls_channel_page_model.h. The two modes differ only in the
// title.
//
// Loading fills the controls from the record; nothing is written to it before OK, which checks
// the page (the first failure in a box, the dialog staying open) and writes it back. The free
// units text stands outside the grid and lies over the temperature-unit choice's cell whenever
// that choice is hidden. Properties is disabled: a low-speed input has no analysis settings.
//
// GUI thread. Boxes go through ShowMessageBox, captioned "KordalRT".
#include "dialogs/daq_channel/edit_daq_channel_dlg.h"
#include "dialogs/daq_channel/editor_page_controls.h"
#include "dialogs/daq_channel/ls_channel_page_model.h"

class wxChoice;
class wxStaticText;
class wxTextCtrl;

class LSChannelPage : public EditDAQChannelPage {
 public:
  void CreateControls(wxEditDAQChannel& dialog, wxGridBagSizer* grid) override;
  void UpdateGUIControls(wxEditDAQChannel& dialog) override;
  kordal::dialogs::DeviceCapabilities DeviceFilter(const wxEditDAQChannel& dialog) const override;
  void RefreshDependentChoices(wxEditDAQChannel& dialog) override;
  void Perform(kordal::dialogs::EditorOperation operation, wxEditDAQChannel& dialog) override;
  bool Validate(kordal::dialogs::EditorOperation validator, wxEditDAQChannel& dialog) override;

  // The kind the Channel Type choice shows (LSInputKind; Voltage when none is selected).
  uint32_t ShownKind() const;

 private:
  void CreateChoices(wxEditDAQChannel& dialog);
  void PlaceRows(wxEditDAQChannel& dialog, wxGridBagSizer* grid);
  void UpdateLSControls(wxEditDAQChannel& dialog);
  void ShowLists(const kordal::dialogs::LSDeviceLists& lists);
  void UpdateUnitsLabels(wxEditDAQChannel& dialog);
  void PlaceUnitsText(wxEditDAQChannel& dialog);
  kordal::dialogs::LSChannelPageValues ReadValues(wxEditDAQChannel& dialog) const;

  LSChannel* record_ = nullptr;
  bool changing_device_ = false;  // the user chose a device: its lists start at their first entries
  wxGridBagSizer* grid_ = nullptr;
  kordal::dialogs::page::ScalingRows rows_;
  wxTextCtrl* description_text_ = nullptr;
  wxChoice* type_choice_ = nullptr;
  wxChoice* segment_choice_ = nullptr;
};
