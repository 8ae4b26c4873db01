#pragma once
// The Configure DAQ dialog's "Export", without its window: the set-up written as a .daq file in
// the current version or in the version an earlier quarterly release reads.
//
// The save dialog offers 59 file types: index 0 the current version, indices 1 to 58 the
// releases 12.3 to 26.6, one a quarter. Their labels carry leading tabs (eleven for 12.3, ten
// for the others), which the file dialog shows as they are. The file dialog is asked through
// DAQExportUi (the widget library's in the program, dialogs/configure_daq/configure_daq_dlg.h; a script in
// tests). It opens where the import does (dialogs/configure_daq/hardware_template_choice.h ImportFolder), and
// the folder of every export is stored as "Pathnames/DAQConfig"; Cancel stores nothing.
//
// GUI thread, while the acquisition is offline.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "daq/daq_structure.h"
#include "dialogs/shared/daq_setup_environment.h"

namespace kordal::dialogs {

inline constexpr std::size_t kDAQExportTypeCount = 59;

// The file types' labels, in the dialog's order (see above).
std::vector<std::string> DAQExportTypeLabels();
// The same as a file dialog's wildcard: "label|*.daq" for each, joined by "|".
std::string DAQExportWildcard();
// The release of a type index ("12.3" for 1 ... "26.6" for 58); "" for index 0 and beyond.
std::string DAQExportRelease(int index);
// The .daq version written for a type index: the release's version, 295 (the current one) for
// index 0 and any index outside 0 to 58.
uint32_t DAQExportVersion(int index);

struct DAQExportChoice {
  std::string path;
  int type_index = 0;
};

class DAQExportUi {
 public:
  virtual ~DAQExportUi() = default;
  // The save dialog "Export DAQ Configuration" in `folder` on "config.daq" with `wildcard`,
  // asking before it overwrites; the chosen path and type, none for Cancel.
  virtual std::optional<DAQExportChoice> ChooseExportFile(const std::string& folder, const std::string& wildcard) = 0;
  // Tells the user that the file could not be written.
  virtual void ReportFailedExport(const std::string& path) = 0;
};

// Asks for the file, stores its folder and writes the configuration in the chosen type's
// version. True when the file was written; false for Cancel (nothing stored), without a
// DAQStructure, or when the write failed (reported through `ui`; the folder stays stored).
bool ExportDAQConfiguration(DAQStructure* daq, const DAQSetupEnvironment& environment, DAQExportUi& ui);

}  // namespace kordal::dialogs
