#include "app/startup/task_bar_icon.h"

#include <wx/app.h>
#include <wx/bmpbndl.h>
#include <wx/menu.h>

#include "app/commands/about_dialog.h"
#include "app/startup/kordal_rt.h"
#include "app/main_frame.h"
#include "util/gui/program_icon.h"
#include "daq/daq_structure.h"

namespace {

constexpr int kRefreshTimerId = wxID_HIGHEST + 1;
constexpr int kRefreshIntervalMs = 1000;

bool HeadlessOption() {
  const AppOptions* options = GetAppOptions();
  return options && options->headless;
}

}  // namespace

namespace kordal::app {

std::string TaskBarToolTip(bool has_main_window, const DAQStructure* daq) {
  std::string tip = "KordalRT";
  if (has_main_window) tip += daq ? "\n" + daq->summary_text : std::string("\nClosing Down");
  return tip;
}

}  // namespace kordal::app

// clang-format off
wxBEGIN_EVENT_TABLE(TheTaskBarIcon, wxTaskBarIcon)
  EVT_MENU(kTaskBarAboutId, TheTaskBarIcon::OnAbout)
  EVT_MENU(kTaskBarExitId, TheTaskBarIcon::OnExit)
  EVT_MENU(kTaskBarHeadlessId, TheTaskBarIcon::OnHeadless)
  EVT_UPDATE_UI(kTaskBarHeadlessId, TheTaskBarIcon::OnUpdateHeadless)
  EVT_TASKBAR_LEFT_DCLICK(TheTaskBarIcon::OnLeftDoubleClick)
  EVT_TASKBAR_MOVE(TheTaskBarIcon::OnMouseMove)
  EVT_TIMER(kRefreshTimerId, TheTaskBarIcon::OnRefreshTimer)
wxEND_EVENT_TABLE()
    // clang-format on

    TheTaskBarIcon::TheTaskBarIcon(MainFrame* frame)
    : mainFrame(frame), refreshTimer_(this, kRefreshTimerId) {
  if (mainFrame) mainFrame->Bind(wxEVT_DESTROY, &TheTaskBarIcon::OnMainFrameDestroyed, this);
}

TheTaskBarIcon::~TheTaskBarIcon() {
  refreshTimer_.Stop();
  if (mainFrame) mainFrame->Unbind(wxEVT_DESTROY, &TheTaskBarIcon::OnMainFrameDestroyed, this);
}

wxMenu* TheTaskBarIcon::CreatePopupMenu() {
  auto* menu = new wxMenu;
  menu->Append(kTaskBarAboutId, _("&About"));
  menu->AppendCheckItem(kTaskBarHeadlessId, _("&Headless"));
  menu->AppendSeparator();
  menu->Append(kTaskBarExitId, _("E&xit"));
  return menu;
}

bool TheTaskBarIcon::IsUsable() const { return IsOk() && wxTaskBarIcon::IsAvailable(); }

bool TheTaskBarIcon::SetProgramIcon(const std::string& tool_tip) {
  const bool ok = SetIcon(wxBitmapBundle::FromIconBundle(kordal::gui::ProgramIcons()), wxString::FromUTF8(tool_tip));
  if (ok) {
    shownToolTip_ = tool_tip;
    iconSet_ = true;
    if (!refreshTimer_.IsRunning()) refreshTimer_.Start(kRefreshIntervalMs);
  }
  return ok;
}

bool TheTaskBarIcon::RefreshToolTip() { return SetProgramIcon(CurrentToolTip()); }

std::string TheTaskBarIcon::CurrentToolTip() const {
  return kordal::app::TaskBarToolTip(mainFrame != nullptr, mainFrame ? mainFrame->GetDAQ() : nullptr);
}

void TheTaskBarIcon::OnAbout(wxCommandEvent&) {
  if (!mainFrame) return;
  about box(mainFrame, mainFrame->GetDAQ());
  box.ShowModal();
}

void TheTaskBarIcon::OnExit(wxCommandEvent&) {
  // The forced close runs the main window's whole close handling, which stops a running
  // acquisition before anything is released.
  if (mainFrame)
    mainFrame->Close(true);
  else if (wxTheApp)
    wxTheApp->ExitMainLoop();
}

void TheTaskBarIcon::OnHeadless(wxCommandEvent&) {
  if (mainFrame) mainFrame->SetInterfaceHidden(!HeadlessOption());
}

void TheTaskBarIcon::OnUpdateHeadless(wxUpdateUIEvent& event) { event.Check(HeadlessOption()); }

void TheTaskBarIcon::OnLeftDoubleClick(wxTaskBarIconEvent&) {
  // While headless the window comes back only through the headless switch.
  if (mainFrame && !HeadlessOption()) mainFrame->Show(true);
}

void TheTaskBarIcon::OnMouseMove(wxTaskBarIconEvent&) { RefreshToolTip(); }

void TheTaskBarIcon::OnMainFrameDestroyed(wxWindowDestroyEvent& event) {
  // Destroy events of the window's children pass through here on their way up.
  if (event.GetEventObject() == mainFrame) mainFrame = nullptr;
  event.Skip();
}

void TheTaskBarIcon::OnRefreshTimer(wxTimerEvent&) {
  if (!iconSet_) return;
  if (CurrentToolTip() != shownToolTip_) RefreshToolTip();
}
