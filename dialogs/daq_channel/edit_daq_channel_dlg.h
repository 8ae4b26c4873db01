#pragma once
// The "Edit DAQ Channel" dialog: one channel record, or the clock or the trigger, edited in one
// of ten modes (dialogs/daq_channel/edit_daq_channel_model.h). This window is the frame every mode shares:
// the title and size of the mode, the page's grid and the button row, the OK, Cancel, Rename
// and close commands, the dispatch of every control event to the page's operation, the device
// choice, and the refresh of the NI device list when an NI USB device arrives or is removed.
//
// A page (EditDAQChannelPage) builds the mode's controls, loads them, runs the operations the
// dispatch names and validates on OK. Modes 1 and 2 get the analogue and digital channel page
// (dialogs/daq_channel/daq_channel_page.h), 3 and 4 the ATI VISION page (dialogs/daq_channel/vision_channel_page.h),
// 5 and 6 the clock and trigger pages, 7 and 8 the low-speed page and 9 and 10 the CAN signal
// page (dialogs/daq_channel/can_signal_page.h).
//
// Device refresh: the dialog subscribes to device notifications (util/utilities.h over
// platform/devices) and watches them on the GUI thread. An arrival or removal of a National
// Instruments USB device starts one joinable thread that re-reads the NI device list (forced,
// under `device_mutex`); meanwhile the dialog is disabled and holds no current device. The
// thread's wxThreadEvent re-enables it and refills the device choice for the label it still
// shows. A change during a refresh starts nothing more. The destructor stops and joins a thread
// that still runs; its event is then never delivered.
//
// GUI thread. The opener keeps the dialog on its stack for one ShowModal, which returns 5100
// after an OK that passed the page's validation (the record or the configuration then holds
// the edits) and 5101 after Cancel, Escape or a close request; the record is untouched then.
#include <wx/dialog.h>
#include <wx/thread.h>

#include <functional>
#include <memory>
#include <string>

#include "daq/daq_structure.h"
#include "dialogs/shared/device_choices.h"
#include "dialogs/daq_channel/edit_daq_channel_model.h"

class wxButton;
class wxChoice;
class wxGridBagSizer;
class wxThreadEvent;

namespace kordal::device {
class Subscription;
struct DeviceEvent;
}  // namespace kordal::device
namespace kordal::gui {
class DeviceEventWatch;
}

class wxEditDAQChannel;

// The refresh thread's completion event.
wxDECLARE_EVENT(wxEVT_DAQINFO_REFRESHED, wxThreadEvent);

// One mode's page of controls. The defaults are the frame's own page: a "Device" choice in the
// grid, loaded from the record's device; validation writes the channel name into the record
// and passes.
class EditDAQChannelPage {
 public:
  virtual ~EditDAQChannelPage() = default;
  // Creates the page's controls into `grid`; the frame adds the button row below it (Rename
  // and Properties on the channel pages, OK and Cancel on every page).
  virtual void CreateControls(wxEditDAQChannel& dialog, wxGridBagSizer* grid);
  // Loads the record, or the configuration's clock or trigger, into the controls.
  virtual void UpdateGUIControls(wxEditDAQChannel& dialog);
  // The devices the device choice lists in the modes that list NI devices.
  virtual kordal::dialogs::DeviceCapabilities DeviceFilter(const wxEditDAQChannel& dialog) const;
  // Rebuilds what depends on the current device, with `device_mutex` held.
  virtual void RefreshDependentChoices(wxEditDAQChannel&) {}
  // Runs an operation of the dispatch table (never a validator).
  virtual void Perform(kordal::dialogs::EditorOperation, wxEditDAQChannel&) {}
  // Runs the mode's validator: true writes the controls into the record (or the
  // configuration) and lets the dialog end with OK; false keeps it open.
  virtual bool Validate(kordal::dialogs::EditorOperation validator, wxEditDAQChannel& dialog);
};

class wxEditDAQChannel : public wxDialog {
 public:
  enum ControlId {
    ID_RESOLUTION = 1000,
    ID_TEXT_1003 = 1003,
    ID_TEXT_1004 = 1004,
    ID_TEXT_1005 = 1005,
    ID_TEXT_1006 = 1006,
    ID_TEXT_1007 = 1007,
    ID_TEXT_1008 = 1008,
    ID_TEXT_1009 = 1009,
    ID_MULTIPLEX_BUTTON = 1027,
    ID_PROPERTIES = 1028,
    ID_BROWSE = 1029,
    ID_RENAME = 1030,
    ID_OK = 1032,
    ID_CHOICE_1033 = 1033,
    ID_CHOICE_1034 = 1034,
    ID_CHOICE_1035 = 1035,
    ID_CHOICE_1036 = 1036,
    ID_CHOICE_1037 = 1037,
    ID_CHOICE_1038 = 1038,
    ID_CHOICE_1039 = 1039,
    ID_CHOICE_1040 = 1040,
    ID_DEVICE = 1041,
  };

  // `record` is the mode's channel record (null for the clock and the trigger); the caller
  // owns it and the DAQStructure. The first form builds the mode's page (the frame's own where
  // a mode has none yet); the second takes the page (null: the frame's own).
  wxEditDAQChannel(wxWindow* parent, DAQStructure* daq, int mode, void* record);
  wxEditDAQChannel(wxWindow* parent, DAQStructure* daq, int mode, void* record,
                   std::unique_ptr<EditDAQChannelPage> page);
  ~wxEditDAQChannel() override;

  int mode() const { return mode_; }
  DAQStructure* daq() const { return daq_; }
  void* record() const { return record_; }
  const wxString& channel_name() const { return channel_name_; }
  // The device the device choice shows; null while the device list is rebuilt.
  DAQDeviceInfo* current_device() const { return current_device_; }
  wxChoice* device_choice() const { return device_choice_; }
  bool controls_built() const { return controls_built_; }
  bool refreshing() const { return refresh_thread_ != nullptr; }

  // Rebuilds the device choice for `serial` (modes that list NI devices; nothing in the VISION
  // and CAN modes), with `device_mutex` held: the channels' device serials are matched to the
  // list first; the listed device with that serial becomes the current device, then the page
  // refreshes what depends on it.
  void RefreshDeviceChoices(uint32_t serial);
  // The device the device choice shows becomes the current device (null when none is shown),
  // then the page refreshes what depends on it; both with `device_mutex` held. The device.
  DAQDeviceInfo* TakeShownDevice();
  // The same without the page's refresh: only the current device changes. The device.
  DAQDeviceInfo* SelectShownDevice();

  // The device notification, as the event loop hands it over.
  void OnDeviceEvent(const kordal::device::DeviceEvent& event);

 private:
  void Construct();
  void CreateControls();
  wxSizer* CreateButtonRow();
  void SetTitleForMode();
  bool AskNewName(wxString* name);
  void StartDeviceRefresh();
  void StopDeviceRefresh();

  void Dispatch(kordal::dialogs::EditorControl control, wxEvent& event);
  void OnOK(wxCommandEvent& event);
  void OnCancel(wxCommandEvent& event);
  void OnRename(wxCommandEvent& event);
  void OnClose(wxCloseEvent& event);
  void OnControl(wxCommandEvent& event);
  void OnResolutionEnter(wxCommandEvent& event);
  void OnSize(wxSizeEvent& event);
  void OnDeviceRefreshDone(wxThreadEvent& event);

  DAQStructure* daq_;
  int mode_;
  void* record_;
  std::unique_ptr<EditDAQChannelPage> page_;
  wxString channel_name_;
  DAQDeviceInfo* current_device_ = nullptr;
  wxChoice* device_choice_ = nullptr;
  wxGridBagSizer* grid_ = nullptr;
  bool controls_built_ = false;
  std::unique_ptr<kordal::device::Subscription> device_notification_;
  std::unique_ptr<kordal::gui::DeviceEventWatch> device_watch_;
  wxThread* refresh_thread_ = nullptr;

  wxDECLARE_EVENT_TABLE();
};

namespace kordal::dialogs {

// A shown text through the widget library's translation catalogue (UTF-8 in and out).
std::string WidgetTranslation(const char* text);

// Test seam: how the refresh thread re-reads the device list and whether its thread may start.
struct DeviceRefreshSeam {
  std::function<void(DAQStructure* daq)> reread;  // empty: NIDAQmx_GetInfo, forced
  bool refuse_thread_start = false;
};
// Test seam: replaces the refresh's re-reading and thread start; the default (an empty seam)
// is NIDAQmx_GetInfo on a thread that starts whenever the system allows it.
void SetDeviceRefreshSeam(DeviceRefreshSeam seam);

}  // namespace kordal::dialogs
