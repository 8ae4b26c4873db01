#pragma once
// The Edit DAQ Channel dialog's trigger page (mode 6) and clock page (mode 5) over
// dialogs/daq_channel/trigger_page_model.h and dialogs/daq_channel/clock_page_model.h, each with the crank wheel and
// signal previews (dialogs/daq_channel/trigger_preview.h) that follow every change. Loading fills the
// controls from the DAQStructure; nothing is written to it before an OK that passes the page's
// check, whose failures and questions show in boxes captioned "KordalRT" (a No keeps the
// dialog open). GUI thread.
#include <cstdint>
#include <string>
#include <vector>

#include "dialogs/daq_channel/clock_page_model.h"
#include "dialogs/daq_channel/edit_daq_channel_dlg.h"
#include "dialogs/daq_channel/trigger_page_model.h"

class wxChoice;
class wxComboBox;
class wxTextCtrl;
class wxTriggerPattern;
class wxTriggerWheel;

class TriggerPage : public EditDAQChannelPage {
 public:
  void CreateControls(wxEditDAQChannel& dialog, wxGridBagSizer* grid) override;
  void UpdateGUIControls(wxEditDAQChannel& dialog) override;
  void RefreshDependentChoices(wxEditDAQChannel& dialog) override;
  void Perform(kordal::dialogs::EditorOperation operation, wxEditDAQChannel& dialog) override;
  bool Validate(kordal::dialogs::EditorOperation validator, wxEditDAQChannel& dialog) override;

  // The kind the Type choice shows (1 for none).
  uint32_t SelectedKind() const;

 private:
  void ApplyKind(wxEditDAQChannel& dialog);
  void FillTriggerTerminals(wxEditDAQChannel& dialog, const std::string& select);
  void ChangeDevice(wxEditDAQChannel& dialog);
  void EnableForKind(wxEditDAQChannel& dialog, uint32_t kind);
  void ShowWord(uint32_t word);

  std::vector<uint32_t> kinds_;
  wxChoice* channel_ = nullptr;
  wxChoice* type_ = nullptr;
  wxChoice* gap_ = nullptr;
  wxChoice* edge_ = nullptr;
  wxTextCtrl* tdc_ = nullptr;
  wxTriggerWheel* wheel_ = nullptr;
  wxTriggerPattern* pattern_ = nullptr;
};

class ClockPage : public EditDAQChannelPage {
 public:
  void CreateControls(wxEditDAQChannel& dialog, wxGridBagSizer* grid) override;
  void UpdateGUIControls(wxEditDAQChannel& dialog) override;
  void RefreshDependentChoices(wxEditDAQChannel& dialog) override;
  void Perform(kordal::dialogs::EditorOperation operation, wxEditDAQChannel& dialog) override;
  bool Validate(kordal::dialogs::EditorOperation validator, wxEditDAQChannel& dialog) override;

 private:
  void ApplyClockIndex(wxEditDAQChannel& dialog);
  void ChangeDevice(wxEditDAQChannel& dialog);
  void EnableClockControls(int index);
  void FillFilter(wxEditDAQChannel& dialog, int position);
  void FillResolution(wxEditDAQChannel& dialog);
  void EnterResolution();
  void FillCounters(const DAQDeviceInfo* device, int rpm, int cdm);

  uint32_t teeth_ = 0;  // the kept value of the crank-angle types
  uint32_t rate_ = 0;   // and of the time-based type
  wxChoice* rpm_ = nullptr;
  wxChoice* channel_ = nullptr;
  wxChoice* cdm_ = nullptr;
  wxChoice* type_ = nullptr;
  wxChoice* filter_ = nullptr;
  wxChoice* edge_ = nullptr;
  wxChoice* speed_ = nullptr;
  wxComboBox* resolution_ = nullptr;
  wxTriggerWheel* wheel_ = nullptr;
  wxTriggerPattern* pattern_ = nullptr;
};
