// The main window's outward state: the title with the modified mark, the tool bar's states,
// the status bar's refresh with the acquisition state, the progress of long operations and
// the summary the task-bar icon shows. The texts come from app/status/status_text.h.
#include <wx/clipbrd.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/filename.h>
#include <wx/menu.h>
#include <wx/settings.h>
#include <wx/statusbr.h>

#include <array>
#include <ctime>

#include "app/mdi/child_frame.h"
#include "app/shared/program_state.h"
#include "app/main_frame.h"
#include "app/status/status_menu.h"
#include "app/status/information_field.h"
#include "app/status/status_readouts.h"
#include "app/shared/startup_settings.h"
#include "app/status/status_summary.h"
#include "can/can_drivers.h"
#include "comms/ak_server.h"
#include "diagram/data_source.h"
#include "util/gui/messages.h"
#include "util/gui/resource_bundle.h"
#include "util/version.h"

namespace {

// The margin the status bar leaves between a field's edge and its text (the widget
// library's generic status bar, which GTK uses).
constexpr int kFieldTextMargin = 5;

std::string TranslateText(const char* text) { return wxGetTranslation(wxString::FromUTF8(text)).utf8_string(); }

// The status bar draws the progress bar of a long operation over its fourth field itself:
// drawing from outside a paint would be lost at the status bar's next repaint.
class ProgressStatusBar : public wxStatusBar {
 public:
  ProgressStatusBar(wxWindow* parent, wxWindowID id, long style, const wxString& name)
      : wxStatusBar(parent, id, style, name) {}

  // -1: no progress; otherwise the percentage shown (clamped when drawn).
  void SetProgress(int32_t value) {
    if (value == progress_) return;
    progress_ = value;
    RefreshProgressField();
  }
  void RefreshProgressField() {
    wxRect rect;
    if (GetFieldsCount() > kProgressField && GetFieldRect(kProgressField, rect)) RefreshRect(rect, false);
  }

 protected:
  void DrawField(wxDC& dc, int i, int text_height) override {
    wxStatusBar::DrawField(dc, i, text_height);
    if (i != kProgressField || progress_ == -1) return;
    wxRect field;
    if (!GetFieldRect(i, field)) return;
    const kordal::app::ProgressBar bar =
        kordal::app::LayoutProgressBar(field.x, field.y, field.width, field.height, progress_);
    const wxPen grey(wxColour(188, 188, 188), 1, wxPENSTYLE_SOLID);
    dc.SetPen(grey);
    dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
    dc.DrawRectangle(bar.x, bar.y, bar.width, bar.height);
    dc.SetBrush(wxBrush(wxColour(38, 160, 218)));
    if (bar.fill_width > 0) dc.DrawRectangle(bar.x, bar.y, bar.fill_width, bar.height);
    const wxString label = wxString::FromUTF8(bar.label);
    const wxSize extent = dc.GetTextExtent(label);
    dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT));
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc.DrawText(label, bar.x + (bar.width - extent.GetWidth()) / 2, bar.y + (bar.height - extent.GetHeight()) / 2);
  }

 private:
  static constexpr int kProgressField = 3;
  int32_t progress_ = -1;
};

// 16 x 16: a black circle, filled green when connected, transparent elsewhere.
wxBitmap StatusIconBitmap(bool connected) {
  wxBitmap circle(16, 16, 32);
  circle.UseAlpha();
  {
    wxMemoryDC dc(circle);
    dc.SetBackground(*wxTRANSPARENT_BRUSH);
    dc.Clear();
    dc.SetPen(*wxBLACK_PEN);
    dc.SetBrush(connected ? wxBrush(wxColour(0, 255, 0)) : *wxTRANSPARENT_BRUSH);
    dc.DrawCircle(8, 8, 6);
  }
  return circle;
}

}  // namespace

void MainFrame::SizeStatusFields() {
  wxStatusBar* bar = GetStatusBar();
  if (!bar || bar->GetFieldsCount() != 5) return;
  wxClientDC dc(bar);
  dc.SetFont(bar->GetFont());
  // The bar draws a field's text a margin from either edge of the field inside its border.
  const int padding = 2 * (kFieldTextMargin + bar->GetBorderX()) + 2;
  const std::array<int, 5> widths = kordal::app::StatusFieldWidths(
      dc.GetTextExtent("M").GetWidth(), padding, [&dc](const char* text) { return dc.GetTextExtent(text).GetWidth(); });
  bar->SetStatusWidths(5, widths.data());
}

wxStatusBar* MainFrame::OnCreateStatusBar(int number, long style, wxWindowID id, const wxString& name) {
  auto* bar = new ProgressStatusBar(this, id, style, name);
  bar->SetFieldsCount(number);
  return bar;
}

void MainFrame::UpdateTitle() {
  const std::string version = kordal::app::VersionTitle(GetVersionMajor(), GetVersionMinor(), GetVersionHotfix());
  ProgramState* app = GetProgramState();
  const wxString path = app ? app->projectPath : wxString();
  const bool exists = !path.empty() && wxFileName::FileExists(path);
  SetTitle(wxString::FromUTF8(kordal::app::WindowTitle(path.utf8_string(), modified, exists, version)));
}

bool MainFrame::SetModified() {
  const bool was = modified;
  if (!modified) {
    modified = true;
    UpdateTitle();
  }
  return was;
}

void MainFrame::ClearModified() {
  if (!modified) return;
  modified = false;
  UpdateTitle();
}

uint32_t MainFrame::CountDataSources() const {
  const DataSource* own = daq ? daq->daq_source : nullptr;
  uint32_t count = 0;
  for (const DataSource* s = dataSources; s; s = s->next)
    if (!own || s != own) ++count;
  return count;
}

void MainFrame::UpdateToolbarState() {
  if (!toolBar) return;
  bool diagram_on_clipboard = false;
  if (wxTheClipboard->Open()) {
    diagram_on_clipboard = wxTheClipboard->IsSupported(kordal::app::DiagramClipboardFormat());
    wxTheClipboard->Close();
  }
  toolBar->EnableTool(1225, CountDataSources() > 0);
  toolBar->EnableTool(1203, diagram_on_clipboard);
  toolBar->SetToolNormalBitmap(1220, kordal::gui::BundleFromResources(linkedXAxes ? "ZOOM_LOCKED" : "ZOOM_LOCK"));
  toolBar->ToggleTool(1320, !marqueeZoom);
  toolBar->ToggleTool(1319, marqueeZoom);
  // An active window sets its own diagram tools; an empty desktop has none to offer.
  if (auto* active = dynamic_cast<ChildFrame*>(GetActiveChild()))
    active->UpdateCommandStates(toolBar);
  else
    UpdateToolStates();
}

void MainFrame::SetStatusInfo(int32_t value, const wxString& message, const wxString& title) {
  progressValue = value;
  progressMessage = message;
  progressTitle = title;
  if (value == -1)
    if (wxStatusBar* bar = GetStatusBar()) bar->Refresh();
  UpdateStatusBar();
}

void MainFrame::UpdateStatusBar() {
  wxStatusBar* bar = GetStatusBar();
  if (!daq || !bar) return;
  if (GetElapsedMs() < 100.0) return;

  const kordal::app::StateInput in = kordal::app::ReadStateInput(*daq);
  const uint32_t status = kordal::app::DeriveStatus(in.vendor, in.daq_status, in.remote_state);
  const std::string state = kordal::app::StateText(in, status, TranslateText);
  const bool acquiring = (status == DAQ_STARTING || status == DAQ_RUNNING) && in.sub_state == ACQUIRING;
  const std::string spinner = spinner_.Next(acquiring, in.cycle_counter);
  const kordal::app::WheelTexts readouts = wheelReadout_.Next(kordal::app::ReadWheelInput(*daq, status), TranslateText);
  const std::string& speed = readouts.speed;
  const std::string& wheel = readouts.wheel;
  if (readouts.mismatch_message)
    wxUserMessageBox(_("The measured trigger wheel profile does not match the DAQ configuration"), wxICON_EXCLAMATION);
  if (readouts.fault_message)
    wxUserMessageBox(
        _("The missing tooth profile is not normal.  Check clock edge type (rising/falling) and the number "
          "of missing teeth"),
        wxICON_EXCLAMATION);
  const AppOptions* information_options = GetAppOptions();
  const std::string information =
      informationField_.Next(kordal::app::ReadInformationInput(
                                 *daq, information_options ? information_options->acquisitionInformation.load() : -1,
                                 utcClock_ ? utcClock_() : std::time(nullptr), status, spinner_.Phase(),
                                 refreshedWindowCount, ProgramDataFolder()),
                             TranslateText, kordal::can::ReadCANStatusText);

  AppOptions* options = GetAppOptions();
  if (statusIcon) {
    kordal::app::IconInput icon_in;
    icon_in.vendor = in.vendor;
    icon_in.remote_state = in.remote_state;
    icon_in.ak_state = daq->ak_server_state.load();
    icon_in.ak_control = daq->ak_control.load();
    icon_in.ak_peer = kordal::comms::AKPeerAddress(daq);
    icon_in.ak_peer_port = daq->ak_peer_port.load();
    if (options) {
      icon_in.remote_host = options->RemoteAddress();
      icon_in.remote_port = options->remotePort;
    }
    if (const std::optional<kordal::app::StatusIcon> icon = statusIconWatch_.Next(icon_in, TranslateText)) {
      statusIcon->SetBitmap(StatusIconBitmap(icon->connected));
      statusIcon->SetToolTip(wxString::FromUTF8(icon->tip));
    }
  }

  daq->summary_text = kordal::app::JoinSummaryText(state, speed, wheel, information);

  if (!(options && options->headless)) {
    SetStatusField(1, wxString::FromUTF8(speed));
    SetStatusField(2, wxString::FromUTF8(wheel));
    auto* progress_bar = dynamic_cast<ProgressStatusBar*>(bar);
    const int32_t shown = kordal::app::StatusBarProgress(progressValue, recordingProgress_);
    if (progressValue == -1) {
      SetStatusField(0, wxString::FromUTF8(state + spinner));
      SetStatusField(3, shown == -1 ? wxString::FromUTF8(information) : wxString());
      SetStatusField(4, wxString());
    } else {
      SetStatusField(0, progressMessage);
      SetStatusField(3, wxString());
      SetStatusField(4, progressTitle);
    }
    if (progress_bar) {
      progress_bar->SetProgress(shown);
      if (shown != -1) progress_bar->RefreshProgressField();
    }
  }

  if (in.vendor == VENDOR_REMOTE && status == DAQ_RUNNING) {
    uint32_t cycle = daq->display_cycle.load();
    if (cycle > 0) --cycle;
    if (cycleSlider) cycleSlider->SetValue(static_cast<int>(cycle));
    if (cycleEntry) cycleEntry->ChangeValue(wxString::Format("%u", cycle + 1));
  }
  StartElapsedTimer();
}

wxMenu* MainFrame::BuildStatusMenu() const {
  AppOptions* options = GetAppOptions();
  const int checked = kordal::app::CheckedStatusItem(options ? options->acquisitionInformation.load() : -1);
  auto* menu = new wxMenu;
  menu->AppendCheckItem(kordal::app::kRotateInfoId, _("Rotate Info"));
  menu->AppendSeparator();
  for (const kordal::app::StatusSubmenu& sub : kordal::app::StatusMenuLayout()) {
    auto* submenu = new wxMenu;
    for (const kordal::app::StatusMenuItem& item : sub.items) {
      if (item.id == 0)
        submenu->AppendSeparator();
      else
        submenu->AppendCheckItem(item.id, wxGetTranslation(item.label));
    }
    menu->AppendSubMenu(submenu, wxGetTranslation(sub.label));
  }
  if (daq && daq->monitor_flags.load() != 0) {
    menu->AppendSeparator();
    menu->Append(kordal::app::kResetAlarmsId, _("Reset Alarms"));
  }
  if (checked != 0)
    if (wxMenuItem* item = menu->FindItem(checked)) item->Check(true);
  return menu;
}

void MainFrame::OnStatusBarMenu(wxMouseEvent& event) {
  event.Skip();
  wxStatusBar* bar = GetStatusBar();
  wxRect field;
  if (!bar || bar->GetFieldsCount() <= 3 || !bar->GetFieldRect(3, field)) return;
  if (event.GetX() < field.GetLeft() || event.GetX() > field.GetRight()) return;
  if (event.LeftDClick()) {
    if (AppOptions* options = GetAppOptions())
      options->acquisitionInformation = kordal::app::StepStatusQuantity(options->acquisitionInformation.load());
  } else if (event.RightDown()) {
    std::unique_ptr<wxMenu> menu(BuildStatusMenu());
    const wxPoint at = ScreenToClient(bar->ClientToScreen(event.GetPosition()));
    if (statusMenuShown_)
      statusMenuShown_(menu.get());
    else
      PopupMenu(menu.get(), at);
  }
}

void MainFrame::OnStatusQuantity(wxCommandEvent& event) {
  if (AppOptions* options = GetAppOptions())
    options->acquisitionInformation = kordal::app::QuantityOfCommand(event.GetId());
}
