#pragma once
// The Edit DAQ Channel dialog's page for modes 3 (add) and 4 (edit) of an ATI VISION channel:
// the VISION devices with an active strategy, the data item (parameter) with "..." to pick one
// in VISION's own dialog, its units and description as VISION reports them, DAQ rate and
// segment, over dialogs/daq_channel/vision_channel_page_model.h. VISION is reached through the automation
// facade (platform/automation); where no VISION server answers the device list stays empty.
//
// Nothing is written to the record before OK, which checks the page (every failing check in
// its own box, the dialog staying open) and writes it back. Properties is disabled.
//
// GUI thread. Boxes go through ShowMessageBox, captioned "KordalRT".
#include <vector>

#include "dialogs/daq_channel/edit_daq_channel_dlg.h"
#include "dialogs/daq_channel/vision_channel_page_model.h"

class wxTextCtrl;

class VisionChannelPage : public EditDAQChannelPage {
 public:
  void CreateControls(wxEditDAQChannel& dialog, wxGridBagSizer* grid) override;
  void UpdateGUIControls(wxEditDAQChannel& dialog) override;
  void Perform(kordal::dialogs::EditorOperation operation, wxEditDAQChannel& dialog) override;
  bool Validate(kordal::dialogs::EditorOperation validator, wxEditDAQChannel& dialog) override;

  uint32_t variable_type() const { return variable_type_; }

 private:
  void DetermineAvailableVisionDevices(wxEditDAQChannel& dialog);
  void SelectDeviceNamed(wxEditDAQChannel& dialog, const std::string& name);
  void ChangeDevice(wxEditDAQChannel& dialog);
  void SelectVisionChannel(wxEditDAQChannel& dialog);

  VisionChannel* record_ = nullptr;
  uint32_t variable_type_ = 20;
  std::vector<kordal::dialogs::VisionDeviceEntry> devices_;  // in step with the Device choice
  wxTextCtrl* parameter_text_ = nullptr;
  wxTextCtrl* units_text_ = nullptr;
  wxChoice* rate_choice_ = nullptr;
  wxChoice* segment_choice_ = nullptr;
  wxTextCtrl* description_text_ = nullptr;
};
