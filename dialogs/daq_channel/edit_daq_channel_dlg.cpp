#include "dialogs/daq_channel/edit_daq_channel_dlg.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/gbsizer.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textdlg.h>

#include <mutex>
#include <utility>

#include "daq/device_backup.h"
#include "daq/device_change.h"
#include "daq/nidaqmx/ni_discovery.h"
#include "dialogs/shared/alarm_settings_model.h"
#include "dialogs/daq_channel/can_signal_page.h"
#include "dialogs/daq_channel/clock_trigger_pages.h"
#include "dialogs/shared/ni_device_changes.h"
#include "dialogs/daq_channel/daq_channel_page.h"
#include "dialogs/shared/device_choice_controls.h"
#include "dialogs/daq_channel/ls_channel_page.h"
#include "dialogs/daq_channel/vision_channel_page.h"
#include "util/gui/device_watch.h"
#include "util/gui/messages.h"
#include "util/gui/name_prompt.h"
#include "util/gui/program_icon.h"
#include "util/gui/window_helpers.h"
#include "util/log.h"
#include "util/thread_start.h"
#include "util/utilities.h"

wxDEFINE_EVENT(wxEVT_DAQINFO_REFRESHED, wxThreadEvent);

namespace {

using kordal::dialogs::EditorControl;
using kordal::dialogs::EditorOperation;

// A title bar and a resizable border, without a system menu or a close box.
constexpr long kDialogStyle = wxCAPTION | wxRESIZE_BORDER | wxDIALOG_NO_PARENT;

kordal::dialogs::DeviceRefreshSeam installed_seam;

void ForcedDiscovery(DAQStructure* daq) { NIDAQmx_GetInfo(daq, &daq->devices, true); }

// Re-reads the NI device list off the GUI thread and tells the dialog when it is done, unless
// the dialog asked it to stop (the dialog is then being destroyed and joins it).
class DAQInfoRefreshThread : public wxThread {
 public:
  DAQInfoRefreshThread(wxEditDAQChannel* dialog, DAQStructure* daq, std::function<void(DAQStructure*)> reread)
      : wxThread(wxTHREAD_JOINABLE), dialog_(dialog), daq_(daq), reread_(std::move(reread)) {}

 protected:
  ExitCode Entry() override {
    kordal::util::RunThreadStartHook();
    if (daq_ != nullptr) reread_(daq_);
    if (TestDestroy()) return 0;
    wxQueueEvent(dialog_, new wxThreadEvent(wxEVT_DAQINFO_REFRESHED));
    return 0;
  }

 private:
  wxEditDAQChannel* dialog_;
  DAQStructure* daq_;
  std::function<void(DAQStructure*)> reread_;
};

EditorControl ChoiceControl(int id) {
  switch (id) {
    case wxEditDAQChannel::ID_DEVICE: return EditorControl::kChoice1041;
    case wxEditDAQChannel::ID_CHOICE_1040: return EditorControl::kChoice1040;
    case wxEditDAQChannel::ID_CHOICE_1039: return EditorControl::kChoice1039;
    case wxEditDAQChannel::ID_CHOICE_1038: return EditorControl::kChoice1038;
    case wxEditDAQChannel::ID_CHOICE_1037: return EditorControl::kChoice1037;
    case wxEditDAQChannel::ID_CHOICE_1036: return EditorControl::kChoice1036;
    case wxEditDAQChannel::ID_CHOICE_1035: return EditorControl::kChoice1035;
    case wxEditDAQChannel::ID_CHOICE_1034: return EditorControl::kChoice1034;
    default: return EditorControl::kChoice1033;
  }
}

EditorControl TextControl(int id) {
  switch (id) {
    case wxEditDAQChannel::ID_TEXT_1009: return EditorControl::kText1009;
    case wxEditDAQChannel::ID_TEXT_1008: return EditorControl::kText1008;
    case wxEditDAQChannel::ID_TEXT_1007: return EditorControl::kText1007;
    case wxEditDAQChannel::ID_TEXT_1006: return EditorControl::kText1006;
    case wxEditDAQChannel::ID_TEXT_1005: return EditorControl::kText1005;
    case wxEditDAQChannel::ID_TEXT_1004: return EditorControl::kText1004;
    default: return EditorControl::kText1003;
  }
}

EditorControl ButtonControl(int id) {
  if (id == wxEditDAQChannel::ID_BROWSE) return EditorControl::kBrowse;
  if (id == wxEditDAQChannel::ID_PROPERTIES) return EditorControl::kProperties;
  return EditorControl::kMultiplexButton;
}

// The control of a bound command event.
EditorControl ControlOf(const wxCommandEvent& event) {
  const wxEventType type = event.GetEventType();
  if (type == wxEVT_CHOICE) return ChoiceControl(event.GetId());
  if (type == wxEVT_TEXT) return TextControl(event.GetId());
  if (type == wxEVT_COMBOBOX) return EditorControl::kResolutionSelected;
  return ButtonControl(event.GetId());
}

// The serial number of the device the record, the clock or the trigger uses.
uint32_t StoredDeviceSerial(const wxEditDAQChannel& dialog) {
  void* record = dialog.record();
  switch (dialog.mode()) {
    case kordal::dialogs::kAddDAQChannelMode:
    case kordal::dialogs::kEditDAQChannelMode:
      return record != nullptr ? static_cast<DAQChannel*>(record)->device_serial : 0;
    case kordal::dialogs::kAddLSChannelMode:
    case kordal::dialogs::kEditLSChannelMode:
      return record != nullptr ? static_cast<LSChannel*>(record)->device_serial : 0;
    case kordal::dialogs::kEditClockMode: return dialog.daq() != nullptr ? dialog.daq()->clock_device_serial : 0;
    case kordal::dialogs::kEditTriggerMode: return dialog.daq() != nullptr ? dialog.daq()->trigger_device_serial : 0;
    default: return 0;
  }
}

// The VISION and CAN modes' choice 1041 holds VISION devices or CAN messages, no NI devices.
std::unique_ptr<EditDAQChannelPage> MakeEditorPage(int mode) {
  if (mode == kordal::dialogs::kAddDAQChannelMode || mode == kordal::dialogs::kEditDAQChannelMode)
    return std::make_unique<DAQChannelPage>();
  if (mode == kordal::dialogs::kEditClockMode) return std::make_unique<ClockPage>();
  if (mode == kordal::dialogs::kEditTriggerMode) return std::make_unique<TriggerPage>();
  if (mode == kordal::dialogs::kAddLSChannelMode || mode == kordal::dialogs::kEditLSChannelMode)
    return std::make_unique<LSChannelPage>();
  if (mode == kordal::dialogs::kAddVisionChannelMode || mode == kordal::dialogs::kEditVisionChannelMode)
    return std::make_unique<VisionChannelPage>();
  if (mode == kordal::dialogs::kAddCANSignalMode || mode == kordal::dialogs::kEditCANSignalMode)
    return std::make_unique<CANSignalPage>();
  return nullptr;
}

bool ListsNIDevices(int mode) {
  return kordal::dialogs::HasPage(mode) && mode != kordal::dialogs::kAddVisionChannelMode &&
         mode != kordal::dialogs::kEditVisionChannelMode && mode != kordal::dialogs::kAddCANSignalMode &&
         mode != kordal::dialogs::kEditCANSignalMode;
}

}  // namespace

namespace kordal::dialogs {

void SetDeviceRefreshSeam(DeviceRefreshSeam seam) { installed_seam = std::move(seam); }

std::string WidgetTranslation(const char* text) { return wxGetTranslation(wxString::FromUTF8(text)).utf8_string(); }

}  // namespace kordal::dialogs

// ---- The frame's own page ---------------------------------------------------------------

void EditDAQChannelPage::CreateControls(wxEditDAQChannel& dialog, wxGridBagSizer* grid) {
  if (grid == nullptr || dialog.device_choice() == nullptr) return;
  grid->Add(new wxStaticText(&dialog, wxID_STATIC, _("Device")), wxGBPosition(0, 0), wxDefaultSpan,
            wxALIGN_CENTER_VERTICAL);
  grid->Add(dialog.device_choice(), wxGBPosition(0, 1), wxDefaultSpan, wxEXPAND);
  grid->AddGrowableCol(1);
}

void EditDAQChannelPage::UpdateGUIControls(wxEditDAQChannel& dialog) {
  dialog.RefreshDeviceChoices(StoredDeviceSerial(dialog));
}

kordal::dialogs::DeviceCapabilities EditDAQChannelPage::DeviceFilter(const wxEditDAQChannel& dialog) const {
  using namespace kordal::dialogs;
  const void* record = dialog.record();
  switch (dialog.mode()) {
    case kAddDAQChannelMode:
    case kEditDAQChannelMode: {
      const bool digital =
          record != nullptr && !kordal::daq::IsAnalogueChannel(*static_cast<const DAQChannel*>(record));
      return {digital, !digital, false};
    }
    case kAddLSChannelMode:
    case kEditLSChannelMode: {
      const uint32_t kind = record != nullptr ? static_cast<const LSChannel*>(record)->input_kind : LS_ANALOGUE;
      const bool terminals = kind == LS_DIGITAL || kind == LS_FREQUENCY;
      return {terminals, !terminals, false};
    }
    case kEditClockMode:
    case kEditTriggerMode: return {true, false, true};
    default: return {};
  }
}

bool EditDAQChannelPage::Validate(kordal::dialogs::EditorOperation, wxEditDAQChannel& dialog) {
  kordal::dialogs::WriteRecordName(dialog.mode(), dialog.record(), dialog.channel_name().utf8_string());
  return true;
}

// ---- The dialog -------------------------------------------------------------------------

// clang-format off
wxBEGIN_EVENT_TABLE(wxEditDAQChannel, wxDialog)
  EVT_CLOSE(wxEditDAQChannel::OnClose)
  EVT_BUTTON(wxEditDAQChannel::ID_OK, wxEditDAQChannel::OnOK)
  EVT_BUTTON(wxID_CANCEL, wxEditDAQChannel::OnCancel)
  EVT_BUTTON(wxEditDAQChannel::ID_RENAME, wxEditDAQChannel::OnRename)
  EVT_BUTTON(wxEditDAQChannel::ID_BROWSE, wxEditDAQChannel::OnControl)
  EVT_BUTTON(wxEditDAQChannel::ID_PROPERTIES, wxEditDAQChannel::OnControl)
  EVT_BUTTON(wxEditDAQChannel::ID_MULTIPLEX_BUTTON, wxEditDAQChannel::OnControl)
  EVT_CHOICE(wxEditDAQChannel::ID_DEVICE, wxEditDAQChannel::OnControl)
  EVT_CHOICE(wxEditDAQChannel::ID_CHOICE_1040, wxEditDAQChannel::OnControl)
  EVT_CHOICE(wxEditDAQChannel::ID_CHOICE_1039, wxEditDAQChannel::OnControl)
  EVT_CHOICE(wxEditDAQChannel::ID_CHOICE_1038, wxEditDAQChannel::OnControl)
  EVT_CHOICE(wxEditDAQChannel::ID_CHOICE_1037, wxEditDAQChannel::OnControl)
  EVT_CHOICE(wxEditDAQChannel::ID_CHOICE_1036, wxEditDAQChannel::OnControl)
  EVT_CHOICE(wxEditDAQChannel::ID_CHOICE_1035, wxEditDAQChannel::OnControl)
  EVT_CHOICE(wxEditDAQChannel::ID_CHOICE_1034, wxEditDAQChannel::OnControl)
  EVT_CHOICE(wxEditDAQChannel::ID_CHOICE_1033, wxEditDAQChannel::OnControl)
  EVT_TEXT(wxEditDAQChannel::ID_TEXT_1009, wxEditDAQChannel::OnControl)
  EVT_TEXT(wxEditDAQChannel::ID_TEXT_1008, wxEditDAQChannel::OnControl)
  EVT_TEXT(wxEditDAQChannel::ID_TEXT_1007, wxEditDAQChannel::OnControl)
  EVT_TEXT(wxEditDAQChannel::ID_TEXT_1006, wxEditDAQChannel::OnControl)
  EVT_TEXT(wxEditDAQChannel::ID_TEXT_1005, wxEditDAQChannel::OnControl)
  EVT_TEXT(wxEditDAQChannel::ID_TEXT_1004, wxEditDAQChannel::OnControl)
  EVT_TEXT(wxEditDAQChannel::ID_TEXT_1003, wxEditDAQChannel::OnControl)
  EVT_COMBOBOX(wxEditDAQChannel::ID_RESOLUTION, wxEditDAQChannel::OnControl)
  EVT_TEXT_ENTER(wxEditDAQChannel::ID_RESOLUTION, wxEditDAQChannel::OnResolutionEnter)
  EVT_SIZE(wxEditDAQChannel::OnSize)
  wx__DECLARE_EVT1(wxEVT_DAQINFO_REFRESHED, wxID_ANY, wxThreadEventHandler(wxEditDAQChannel::OnDeviceRefreshDone))
wxEND_EVENT_TABLE()
    // clang-format on

    wxEditDAQChannel::wxEditDAQChannel(wxWindow* parent, DAQStructure* daq, int mode, void* record)
    : wxEditDAQChannel(parent, daq, mode, record, MakeEditorPage(mode)) {}

wxEditDAQChannel::wxEditDAQChannel(wxWindow* parent, DAQStructure* daq, int mode, void* record,
                                   std::unique_ptr<EditDAQChannelPage> page)
    : wxDialog(parent, wxID_ANY, _("Edit DAQ Channel"), wxDefaultPosition, wxDefaultSize, kDialogStyle),
      daq_(daq),
      mode_(mode),
      record_(kordal::dialogs::IsChannelMode(mode) ? record : nullptr),
      page_(page ? std::move(page) : std::make_unique<EditDAQChannelPage>()) {
  Construct();
}

wxEditDAQChannel::~wxEditDAQChannel() {
  device_watch_.reset();
  device_notification_.reset();
  StopDeviceRefresh();
}

void wxEditDAQChannel::Construct() {
  channel_name_ = wxString::FromUTF8(kordal::dialogs::RecordName(mode_, record_));
  CreateControls();
  if (kordal::dialogs::HasPage(mode_)) {
    page_->UpdateGUIControls(*this);
    page_->Perform(EditorOperation::kAlignUnitsText, *this);
  }
  kordal::device::Subscription* subscription = nullptr;
  RegisterForDeviceEvents(&subscription, this);
  device_notification_.reset(subscription);
  device_watch_ = std::make_unique<kordal::gui::DeviceEventWatch>(
      subscription, [this](const kordal::device::DeviceEvent& event) { OnDeviceEvent(event); });
}

void wxEditDAQChannel::CreateControls() {
  SetIcons(kordal::gui::ProgramIcons());
  const kordal::dialogs::EditorMinimumSize minimum = kordal::dialogs::MinimumSizeOf(mode_);
  SetWindowSizeFromDisplay(this, 0.333, 0.6, minimum.width, minimum.height);
  auto* top = new wxBoxSizer(wxVERTICAL);
  if (kordal::dialogs::HasPage(mode_)) {
    device_choice_ = new wxChoice(this, ID_DEVICE);
    grid_ = new wxGridBagSizer(5, 5);
    grid_->SetFlexibleDirection(wxBOTH);
    page_->CreateControls(*this, grid_);
    top->Add(grid_, 1, wxEXPAND | wxALL, 10);
    top->Add(CreateButtonRow(), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetTitleForMode();
  }
  SetSizer(top, true);
  Layout();
  controls_built_ = true;
  SetFocus();
  PlaceCentred(this);
}

// Rename and Properties (channel pages only), a stretch, OK (the default) and Cancel.
wxSizer* wxEditDAQChannel::CreateButtonRow() {
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  if (kordal::dialogs::IsChannelMode(mode_)) {
    row->Add(new wxButton(this, ID_RENAME, _("Rename")), 0, wxRIGHT, 5);
    auto* properties = new wxButton(this, ID_PROPERTIES, _("Properties"));
    // Only the DAQ channels have analysis properties.
    properties->Enable(mode_ == kordal::dialogs::kAddDAQChannelMode || mode_ == kordal::dialogs::kEditDAQChannelMode);
    row->Add(properties, 0);
  }
  row->AddStretchSpacer(1);
  auto* ok = new wxButton(this, ID_OK, _("OK"));
  ok->SetDefault();
  row->Add(ok, 0, wxRIGHT, 5);
  row->Add(new wxButton(this, wxID_CANCEL, _("Cancel")), 0);
  return row;
}

void wxEditDAQChannel::SetTitleForMode() {
  SetTitle(wxString::FromUTF8(kordal::dialogs::EditorTitle(mode_, channel_name_.utf8_string(), kordal::dialogs::WidgetTranslation)));
}

void wxEditDAQChannel::RefreshDeviceChoices(uint32_t serial) {
  if (!ListsNIDevices(mode_) || device_choice_ == nullptr) return;
  if (daq_ == nullptr) {
    device_choice_->Clear();
    current_device_ = nullptr;
    return;
  }
  std::lock_guard lock(daq_->device_mutex);
  device_choice_->Clear();
  UpdateDeviceSerials(daq_);
  const kordal::dialogs::DeviceCapabilities wanted = page_->DeviceFilter(*this);
  current_device_ = FillDeviceChoiceFiltered(daq_, wanted.pfi_terminals, wanted.analogue_inputs, wanted.digital_lines,
                                             serial, device_choice_);
  page_->RefreshDependentChoices(*this);
}

DAQDeviceInfo* wxEditDAQChannel::TakeShownDevice() {
  if (daq_ == nullptr) return nullptr;
  std::lock_guard lock(daq_->device_mutex);
  SelectShownDevice();
  page_->RefreshDependentChoices(*this);
  return current_device_;
}

DAQDeviceInfo* wxEditDAQChannel::SelectShownDevice() {
  if (daq_ == nullptr) return nullptr;
  std::lock_guard lock(daq_->device_mutex);
  current_device_ = FillDeviceChoice(daq_, device_choice_);
  return current_device_;
}

// ---- Commands ---------------------------------------------------------------------------

void wxEditDAQChannel::OnOK(wxCommandEvent&) {
  const EditorOperation validator = kordal::dialogs::OperationFor(EditorControl::kOK, mode_);
  if (validator != EditorOperation::kNone && !page_->Validate(validator, *this)) return;
  EndDialog(wxID_OK);
}

void wxEditDAQChannel::OnCancel(wxCommandEvent&) { EndDialog(wxID_CANCEL); }

// The opener holds the dialog on its stack and destroys it: a close request only ends the
// modal run, as Cancel does.
void wxEditDAQChannel::OnClose(wxCloseEvent&) { EndDialog(wxID_CANCEL); }

void wxEditDAQChannel::OnRename(wxCommandEvent&) {
  if (!kordal::dialogs::IsChannelMode(mode_)) return;
  wxString name = channel_name_;
  if (!AskNewName(&name)) return;
  channel_name_ = name;
  SetTitleForMode();
}

// Asks until the user gives a name no other channel has, or cancels (false). The name is
// checked as OK stores it, in ASCII, so that two typed names cannot become one stored name.
bool wxEditDAQChannel::AskNewName(wxString* name) {
  const std::string own_name = kordal::dialogs::RecordName(mode_, record_);
  for (;;) {
    const wxTextValidator identifier = IdentifierValidator();
    const std::optional<wxString> entered =
        kordal::gui::AskName(this, {_("Channel Name"), wxString::Format(_("Rename Channel: \"%s\""), channel_name_),
                                    *name, kordal::dialogs::kChannelNameLength, &identifier});
    if (!entered) return false;
    *name = *entered;
    const std::string stored = kordal::dialogs::AsciiName(name->utf8_string(), kordal::dialogs::kChannelNameLength + 1);
    const bool available =
        daq_ != nullptr ? kordal::dialogs::ChannelNameAvailable(*daq_, own_name, stored) : !stored.empty();
    if (available) return true;
    ShowMessageBox(_("Channel names must be unique"), "KordalRT", wxOK | wxICON_EXCLAMATION, this);
  }
}

// ---- Control events ---------------------------------------------------------------------

void wxEditDAQChannel::Dispatch(EditorControl control, wxEvent& event) {
  const EditorOperation operation = kordal::dialogs::OperationFor(control, mode_);
  if (operation == EditorOperation::kNone) {
    // Enter outside the clock's resolution box goes on to the dialog.
    if (control == EditorControl::kResolutionEnter) event.Skip();
    return;
  }
  page_->Perform(operation, *this);
}

void wxEditDAQChannel::OnControl(wxCommandEvent& event) { Dispatch(ControlOf(event), event); }

void wxEditDAQChannel::OnResolutionEnter(wxCommandEvent& event) { Dispatch(EditorControl::kResolutionEnter, event); }

void wxEditDAQChannel::OnSize(wxSizeEvent& event) {
  if (controls_built_ && kordal::dialogs::OperationFor(EditorControl::kSize, mode_) != EditorOperation::kNone)
    page_->Perform(EditorOperation::kAlignUnitsText, *this);
  event.Skip();
}

// ---- Device refresh ---------------------------------------------------------------------

void wxEditDAQChannel::OnDeviceEvent(const kordal::device::DeviceEvent& event) {
  if (!kordal::daq::NationalInstrumentsChange(event)) return;
  StartDeviceRefresh();
}

void wxEditDAQChannel::StartDeviceRefresh() {
  if (daq_ == nullptr || refresh_thread_ != nullptr) return;
  std::function<void(DAQStructure*)> reread =
      installed_seam.reread ? installed_seam.reread : std::function<void(DAQStructure*)>(ForcedDiscovery);
  auto* thread = new DAQInfoRefreshThread(this, daq_, std::move(reread));
  // Run creates the system thread; a thread object that never ran is simply deleted.
  if (installed_seam.refuse_thread_start || thread->Run() != wxTHREAD_NO_ERROR) {
    delete thread;
    kordal::log::Entry("Unable to start NI-DAQmx device refresh");
    return;
  }
  refresh_thread_ = thread;
  // The device list is about to be rebuilt: nothing may point into it until the refresh ends.
  current_device_ = nullptr;
  Disable();
}

void wxEditDAQChannel::StopDeviceRefresh() {
  if (refresh_thread_ == nullptr) return;
  WorkerWait waiting;
  // Delete asks the thread to stop and joins one that still runs; Wait joins one that had
  // already ended (joining happens once either way).
  refresh_thread_->Delete(nullptr, wxTHREAD_WAIT_BLOCK);
  refresh_thread_->Wait(wxTHREAD_WAIT_BLOCK);
  delete refresh_thread_;
  refresh_thread_ = nullptr;
}

void wxEditDAQChannel::OnDeviceRefreshDone(wxThreadEvent&) {
  if (refresh_thread_ != nullptr) {
    WorkerWait waiting;
    refresh_thread_->Wait(wxTHREAD_WAIT_BLOCK);
    delete refresh_thread_;
    refresh_thread_ = nullptr;
  }
  uint32_t serial = 0;
  if (daq_ != nullptr) {
    std::lock_guard lock(daq_->device_mutex);
    current_device_ = FillDeviceChoice(daq_, device_choice_);
    if (current_device_ != nullptr) serial = current_device_->serial_number;
  }
  RefreshDeviceChoices(serial);
  Enable();
}
