// The main window's diagram report: what it reads of the windows and the stored printer set-up.
#include <wx/cmndata.h>
#include <wx/config.h>
#include <wx/paper.h>

#include "app/mdi/child_windows.h"
#include "app/projects/project_controller.h"
#include "app/mdi/child_frame.h"
#include "app/commands/diagram_report.h"
#include "app/shared/program_state.h"
#include "app/commands/main_commands.h"
#include "app/mdi/mdi.h"
#include "app/shared/startup_settings.h"
#include "plot/plot_window.h"

namespace kordal::app {

namespace {

long ReadInteger(wxConfigBase* registry, const wxString& key, long fallback) {
  long value = 0;
  wxString text;
  return registry && registry->Read(key, &text) && text.ToLong(&value) ? value : fallback;
}

// The paper table's entry; a paper id the table does not know takes A4, the default paper.
const wxPrintPaperType* PaperOf(long paper_id) {
  if (!wxThePrintPaperDatabase) return nullptr;
  const wxPrintPaperType* paper = wxThePrintPaperDatabase->FindPaperType(static_cast<wxPaperSize>(paper_id));
  return paper ? paper : wxThePrintPaperDatabase->FindPaperType(wxPAPER_A4);
}

kordal::app::ReportWindow ReportWindowOf(kordal::app::MdiChildFrame* child) {
  kordal::app::ReportWindow window;
  window.name = child->GetName().utf8_string();
  window.title = child->GetTitle().utf8_string();
  auto* frame = dynamic_cast<ChildFrame*>(child);
  if (!frame) return window;
  if (kordal::plot::wxCAPlot* plot = frame->GetViewKind() == kordal::app::kViewDiagram ? frame->GetPlot() : nullptr) {
    window.view = kordal::app::ReportWindow::View::kDiagram;
    window.save_picture = [plot](const std::string& path) { return plot->SaveFigurePicture(wxString::FromUTF8(path)); };
    wxString description;
    plot->GetPlotDescription(description);
    window.description = description.utf8_string();
  } else if (frame->GetViewKind() == kordal::app::kViewDataList && frame->GetDataList()) {
    window.view = kordal::app::ReportWindow::View::kDataList;
  }
  return window;
}

}  // namespace

void MainCommands::BuildReport() {
  kordal::app::ReportSource source;
  const std::shared_ptr<wxConfigBase> registry = kordal::app::OpenRegistry();
  source.paper_id = ReadInteger(registry.get(), "PrinterSetup/PaperId", 3);
  source.orientation = ReadInteger(registry.get(), "PrinterSetup/Orientation", 2);
  if (const wxPrintPaperType* paper = PaperOf(source.paper_id)) {
    source.paper_width = paper->GetSizeDeviceUnits().x;
    source.paper_height = paper->GetSizeDeviceUnits().y;
  }
  source.counted_windows = windows_.CountPlotWindows(windows_.GetCurrentTab(), false);
  for (kordal::app::MdiChildFrame* child : window_.GetChildFrames()) source.windows.push_back(ReportWindowOf(child));
  const ProgramState* app = GetProgramState();
  const std::string documents = app ? app->folders.documents : kordal::app::SystemFolders().documents;
  source.logo_path = documents + "/KordalRT/report_logo.png";
  source.new_picture_file = kordal::app::NewPrivateTempFile;
  kordal::app::BuildReport(source);
}

void MainCommands::OnBuildReport(wxCommandEvent&) { BuildReport(); }

}  // namespace kordal::app
