#pragma once
// The main window's "Export Database": the CAN output messages as a DBC file or an NI-CAN
// database (can/can_database_export.h), the XCP slave as an A2L file (comms/xcp_a2l.h) or
// VISION strategy (comms/vision_thread.h), in the format of the save dialog's filter. The
// folder and file name of the last export are kept in the registry ("Pathnames/CANDatabase",
// "Filenames/CANDatabase"; the documents folder's "KordalRT" and "KordalRT.dbc" at first) and
// written as soon as the user confirmed, so they hold even when writing fails. A file that
// cannot be written is reported in a box, "Could not open '%s' for output". GUI thread;
// acquisition may be running.
#include <wx/config.h>
#include <wx/string.h>

#include <functional>
#include <optional>

#include "app/projects/project_commands.h"
#include "daq/daq_structure.h"

namespace kordal::app {

// The save dialog's filters, indices 0 to 3: DBC, NI-CAN, A2L, VISION strategy.
extern const char* const kCANDatabaseFilters;
enum CANDatabaseFilter : int { kFilterDbc = 0, kFilterNiCan = 1, kFilterA2L = 2, kFilterVst = 3 };

// The filter a file name preselects by its last four characters, in lower case: ".dbc",
// ".ncd", ".a2l", ".vst"; the DBC filter for any other name.
int CANDatabaseFilterFor(const wxString& name);

// The writers of the four formats, each given the full path; a false answer means the file
// could not be written. The VISION strategy reports its own failures.
struct CANDatabaseWriters {
  std::function<bool(DAQStructure*, const std::string&)> dbc;
  std::function<bool(DAQStructure*, const std::string&)> nican;
  std::function<bool(DAQStructure*, const std::string&)> a2l;
  std::function<void(DAQStructure*, const std::string&)> vst;
};
CANDatabaseWriters ProgramCANDatabaseWriters();

struct CANDatabaseExportUi {
  std::function<std::optional<FileChoice>(const FileDialogRequest&)> choose;  // the save dialog
  std::function<void(const wxString& text)> box;                             // an error box
};

// Export Database over `daq`: no dialog unless there is a CAN output message or XCP is
// enabled; after OK the registry values, then the writer of the chosen filter.
void ExportCANDatabase(DAQStructure* daq, wxConfigBase& registry, const CANDatabaseExportUi& ui,
                       const CANDatabaseWriters& writers = ProgramCANDatabaseWriters());

}  // namespace kordal::app
