#pragma once
// The DAQ vendor switch without the window: the Hardware Type commands (ids 1186 to 1195, the
// requested vendor code being id - 1185) choose where acquired cycles come from -- National
// Instruments hardware (7), the simulated engine (8) or a remote acquisition unit (9).
//
// Switching to the remote unit downloads its configuration, which replaces the one in use, after
// asking whether to save the local one first (kSaveBeforeDownloadQuestion, its buttons saying
// "Save and Download", "Download Without Saving" and "Cancel"; Cancel, Escape and the close
// leave the vendor and the configuration as they were); switching away from it reloads the local DAQ configuration file; simulated channels
// pin the vendor to Simulated; National Instruments without its driver library quietly gives
// Simulated. Nothing is rebuilt: the live structures follow the vendor at the next run start.
//
// MainCommands (app/commands/main_commands_config.cpp) implements VendorSwitchHost; tests install a fake. GUI
// thread; the worker threads see the vendor code and the request words. A switch asked for
// while acquisition is not offline, or without a DAQStructure, does nothing and shows nothing.
#include <cstdint>
#include <string>

#include "app/shared/box_codes.h"
#include "daq/daq_structure.h"

namespace kordal::app {

// The command block of the Hardware Type submenu.
inline constexpr int kCommandHardwareTypeFirst = 1186;
inline constexpr int kCommandHardwareTypeLast = 1195;
inline constexpr int kHardwareTypeBase = 1185;  // vendor code = id - base

// What the switch needs of the main window.
class VendorSwitchHost {
 public:
  virtual ~VendorSwitchHost() = default;
  virtual DAQStructure* Daq() = 0;
  // The XCP pause and the remote download (app/run/run_control.h).
  virtual bool PauseXCPThread() = 0;
  virtual void GetRemoteConfig() = 0;
  // Loads the virtual engine of the simulated back-end.
  virtual void Load_Virtual_Engine() = 0;
  // A modal box captioned "KordalRT" in a style of app/shared/box_codes.h (or config_commands.h);
  // the answer (kAnswerYes, kAnswerNo, ...).
  virtual int ShowMessage(const std::string& text, int style) = 0;
  // The same box with buttons that say what each answer does.
  virtual int AskQuestion(const std::string& text, int style, const AnswerLabels& labels) = 0;
  // The application's DAQ configuration file.
  virtual std::string DAQConfigPath() = 0;
  // The application options' remote-configuration flag (nothing without options).
  virtual void SetRemoteOption(bool remote) = 0;
};

// True when a channel of the DAQ channel list belongs to the simulated device.
bool HasSimulatedChannels(const DAQStructure& daq);

// Switches to vendor `requested` (see above). Codes without a back-end (other than 7, 8 and
// 9) change nothing. A failed save before the remote download is reported and the user is
// asked whether to go on (kSaveFailedQuestion); No leaves the vendor and the configuration as
// they were and resumes the XCP slave. A failed reload of the local configuration shows
// kReloadFailedMessage and the switch goes on with what the failed load left (untouched).
void SwitchVendor(VendorSwitchHost& host, uint32_t requested);

// The handler of the command block: SwitchVendor(id - kHardwareTypeBase) for an id of the
// block; false (nothing done) for another id.
bool RunHardwareTypeCommand(VendorSwitchHost& host, int id);

inline constexpr const char* kSaveBeforeDownloadQuestion =
    "Do you want to save the current DAQ configuration before downloading remote configuration?";
inline constexpr AnswerLabels kSaveBeforeDownloadAnswers{"Save and Download", "Download Without Saving", "Cancel"};
inline constexpr int kSaveBeforeDownloadStyle = kBoxYesNo | kBoxCancel | 0x400;  // ... | wxICON_QUESTION
inline constexpr const char* kSimulatedChannelsMessage =
    "It is not possible to change the DAQ Vendor type to anything other than 'Simulated' when there are simulated DAQ "
    "channels";
inline constexpr const char* kReloadFailedMessage = "Failed to reload previous DAQ configuration";
inline constexpr const char* kSaveFailedQuestion =
    "The current DAQ configuration could not be saved.\n"
    "Do you want to download the remote configuration anyway?";

}  // namespace kordal::app
