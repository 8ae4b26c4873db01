// The main window's database export (see app/commands/database_export.h).
#include "app/commands/database_export.h"

#include <wx/filename.h>
#include <wx/intl.h>

#include "can/can_database_export.h"
#include "comms/vision_thread.h"
#include "comms/xcp_a2l.h"

namespace kordal::app {

const char* const kCANDatabaseFilters =
    "CANdb Database (*.dbc)|*.dbc|NI-CAN Database (*.ncd)|*.ncd|ASAP2 File (*.a2l)|*.a2l|VISION Strategy "
    "(*.vst)|*.vst";

namespace {

constexpr const char* kFolderKey = "Pathnames/CANDatabase";
constexpr const char* kNameKey = "Filenames/CANDatabase";

wxString DefaultFolder() {
  return wxString::FromUTF8(kordal::daq::DocumentsFolder()) + wxFileName::GetPathSeparator() + "KordalRT";
}

}  // namespace

int CANDatabaseFilterFor(const wxString& name) {
  const wxString ending = name.Right(4).Lower();
  if (ending == ".ncd") return kFilterNiCan;
  if (ending == ".a2l") return kFilterA2L;
  if (ending == ".vst") return kFilterVst;
  return kFilterDbc;
}

CANDatabaseWriters ProgramCANDatabaseWriters() {
  CANDatabaseWriters writers;
  writers.dbc = [](DAQStructure* daq, const std::string& path) { return kordal::can::can_write_dbc(daq, path); };
  writers.nican = [](DAQStructure* daq, const std::string& path) {
    return kordal::can::can_write_nican_xml(daq, path);
  };
  writers.a2l = [](DAQStructure* daq, const std::string& path) {
    return kordal::comms::WriteA2LFile(daq, &daq->xcp, path);
  };
  writers.vst = [](DAQStructure* daq, const std::string& path) { kordal::comms::CreateVSTFile(daq, path); };
  return writers;
}

void ExportCANDatabase(DAQStructure* daq, wxConfigBase& registry, const CANDatabaseExportUi& ui,
                       const CANDatabaseWriters& writers) {
  if (!daq || (!daq->can_output_messages && daq->xcp_transport == 0)) return;
  FileDialogRequest request;
  request.title = _("Export Database");
  request.folder = registry.Read(kFolderKey, DefaultFolder());
  request.name = registry.Read(kNameKey, "KordalRT.dbc");
  request.wildcard = kCANDatabaseFilters;
  request.save = true;
  request.filter = CANDatabaseFilterFor(request.name);
  const std::optional<FileChoice> choice = ui.choose(request);
  if (!choice) return;
  registry.Write(kFolderKey, choice->folder);
  registry.Write(kNameKey, wxFileName(choice->path).GetFullName());
  registry.Flush();
  const std::string path = choice->path.utf8_string();
  bool written = true;
  switch (choice->filter) {
    case kFilterNiCan: written = writers.nican(daq, path); break;
    case kFilterA2L: written = writers.a2l(daq, path); break;
    case kFilterVst: writers.vst(daq, path); break;
    default: written = writers.dbc(daq, path);
  }
  if (!written) ui.box(wxString::Format(_("Could not open '%s' for output"), choice->path));
}

}  // namespace kordal::app
