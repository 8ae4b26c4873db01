#pragma once
// A new acquisition set-up from a hardware template or a .daq file, without the windows that
// ask for it: the template list the chooser offers, the entry it opens on, the folder the
// import starts in, and the replacement of the whole configuration by the choice.
//
// The asking goes through a HardwareTemplateUi (the widget library's chooser and file dialog
// in the program, dialogs/configure_daq/configure_daq_dlg.h; a script in tests). A cancelled chooser or file
// dialog changes nothing. A .daq file is tried on a scratch configuration first: a file the
// reader refuses is reported and leaves the configuration as it was (applying the import
// template releases the configuration before it loads the file, so a refused file would
// otherwise leave a blank set-up in place of the user's).
//
// GUI thread, while the acquisition is offline (inside the Configure DAQ dialog or during the
// acquisition's initialisation at start-up). The steps take the DAQStructure's mutexes they
// need themselves.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "daq/daq_structure.h"
#include "dialogs/shared/daq_setup_environment.h"

namespace kordal::dialogs {

// The settings the import folder comes from.
inline constexpr const char* kDAQConfigFolderKey = "Pathnames/DAQConfig";
inline constexpr const char* kConfigFileKey = "Config";

struct HardwareTemplateEntry {
  std::string label;  // as shown
  int32_t id;         // what ResetDAQConfig builds
};
// The chooser's list in display order: "Blank Configuration", "Import DAQ Configuration", the
// ten simulated engines and the six development presets; the labels of the first twelve
// translated. The presets' ids do not follow their order (the analogue 60-2 preset is 15, the
// digital 36-1 preset 14): a position is mapped to its id through this list only.
std::vector<HardwareTemplateEntry> HardwareTemplateList(const Translate& translate);
// "Import DAQ Configuration" with NI-DAQmx bound, else the entry after it.
std::size_t InitialTemplatePosition(const DAQStructure& daq);

// The folder the import's file dialog opens in: "Pathnames/DAQConfig"; without it the folder
// of the configuration file "Config" names (the setting itself when it names a folder);
// without that the user's data folder of the program.
std::string ImportFolder(const DAQSetupEnvironment& environment);

// The windows that ask.
class HardwareTemplateUi {
 public:
  virtual ~HardwareTemplateUi() = default;
  // The position of the chosen entry, opened on `initial`; none for Cancel.
  virtual std::optional<std::size_t> ChooseTemplate(const std::vector<std::string>& labels, std::size_t initial) = 0;
  // An existing .daq file, the dialog opened in `folder` on "config.daq"; none for Cancel.
  virtual std::optional<std::string> ChooseImportFile(const std::string& folder) = 0;
  // Tells the user that the file could not be imported.
  virtual void ReportRefusedImport(const std::string& path) = 0;
};

struct TemplateChoice {
  int32_t id = 0;
  std::string path;  // of the .daq file to import; empty for the other templates
};

// Asks for a template and, for the import, a file (whose folder is then stored as
// "Pathnames/DAQConfig"). None when either dialog was cancelled or the chooser's answer is not
// an entry of the list; nothing is changed then.
std::optional<TemplateChoice> ChooseHardwareTemplate(const DAQStructure& daq, HardwareTemplateUi& ui,
                                                     const DAQSetupEnvironment& environment);

// Replaces the configuration by the choice: the configuration, its device list and virtual
// engine are released, the NI devices discovered again, the template built (ResetDAQConfig),
// the backup devices of an imported set-up added when none of them is present (as at
// start-up), the channels bound to the serial numbers of the devices found, the CAN signals
// checked and
// the virtual engine loaded again from the environment's recording (an empty one, with the
// configuration's strokes and the live file's crank resolution, when it does not load).
// False, with nothing changed, without a DAQStructure or its acquisition source (the template
// cannot be built without one), and for an import of a file LoadDAQConfig refuses (reported
// through `ui`).
bool ApplyTemplateChoice(DAQStructure* daq, const TemplateChoice& choice, const DAQSetupEnvironment& environment,
                         HardwareTemplateUi& ui);

}  // namespace kordal::dialogs
