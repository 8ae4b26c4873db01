// The status bar: its refresh with the acquisition state, the progress of long operations,
// the information menu, the cycle controls and the summary the task-bar icon shows. The texts
// come from app/status/status_text.h.
#include "app/status/status_panel.h"

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/menu.h>
#include <wx/settings.h>
#include <wx/statusbr.h>

#include <algorithm>
#include <array>
#include <ctime>

#include "app/shared/program_state.h"
#include "app/status/cycle_controls.h"
#include "app/status/information_field.h"
#include "app/status/status_menu.h"
#include "app/status/status_readouts.h"
#include "app/status/status_summary.h"
#include "can/can_drivers.h"
#include "comms/ak_server.h"
#include "daq/daq_structure.h"
#include "platform/dialogs/slider_knob.h"
#include "util/gui/messages.h"
#include "util/gui/window_helpers.h"
#include "util/utilities.h"

namespace kordal::app {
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
    const ProgressBar bar = LayoutProgressBar(field.x, field.y, field.width, field.height, progress_);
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

constexpr int kStatusIconId = 1396;
constexpr int kCycleSliderId = 1397;
constexpr int kCycleEntryId = 1398;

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

StatusPanel::StatusPanel(wxFrame& window, DAQStructure* const& daq, StatusPanelHost& host)
    : window_(window), daq(daq), host_(host), elapsedMark(get_microseconds64()) {}

void StatusPanel::SizeStatusFields() {
  wxStatusBar* bar = window_.GetStatusBar();
  if (!bar || bar->GetFieldsCount() != 5) return;
  wxClientDC dc(bar);
  dc.SetFont(bar->GetFont());
  // The bar draws a field's text a margin from either edge of the field inside its border.
  const int padding = 2 * (kFieldTextMargin + bar->GetBorderX()) + 2;
  const std::array<int, 5> widths = StatusFieldWidths(
      dc.GetTextExtent("M").GetWidth(), padding, [&dc](const char* text) { return dc.GetTextExtent(text).GetWidth(); });
  bar->SetStatusWidths(5, widths.data());
}

wxStatusBar* StatusPanel::MakeStatusBar(wxFrame& window, int number, long style, wxWindowID id, const wxString& name) {
  auto* bar = new ProgressStatusBar(&window, id, style, name);
  bar->SetFieldsCount(number);
  return bar;
}

void StatusPanel::SetStatusInfo(int32_t value, const wxString& message, const wxString& title) {
  progressValue = value;
  progressMessage = message;
  progressTitle = title;
  wxStatusBar* bar = window_.GetStatusBar();
  if (value == -1 && bar) bar->Refresh();
  UpdateStatusBar();
  // The operations that report run on the GUI thread and leave the toolkit no time to paint: their progress is
  // painted now, or it would show only once they are over.
  if (value != -1 && bar) bar->Update();
}

void StatusPanel::UpdateStatusBar() {
  wxStatusBar* bar = window_.GetStatusBar();
  if (!daq || !bar) return;
  if (GetElapsedMs() < 100.0) return;

  const StateInput in = ReadStateInput(*daq);
  const uint32_t status = DeriveStatus(in.vendor, in.daq_status, in.remote_state);
  const std::string state = StateText(in, status, TranslateText);
  const bool acquiring = (status == DAQ_STARTING || status == DAQ_RUNNING) && in.sub_state == ACQUIRING;
  const std::string spinner = spinner_.Next(acquiring, in.cycle_counter);
  const WheelTexts readouts = wheelReadout_.Next(ReadWheelInput(*daq, status), TranslateText);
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
  const std::string information = informationField_.Next(
      ReadInformationInput(*daq, information_options ? information_options->acquisitionInformation.load() : -1,
                           UtcNow(), status, spinner_.Phase(), host_.RefreshedWindowCount(), ProgramDataFolder()),
      TranslateText, kordal::can::ReadCANStatusText);

  ShowStatusIcon(in);

  AppOptions* options = GetAppOptions();
  daq->summary_text = JoinSummaryText(state, speed, wheel, information);

  if (!(options && options->headless)) {
    SetStatusField(1, wxString::FromUTF8(speed));
    SetStatusField(2, wxString::FromUTF8(wheel));
    auto* progress_bar = dynamic_cast<ProgressStatusBar*>(bar);
    const int32_t shown = StatusBarProgress(progressValue, recordingProgress, in);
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
    ShowCycle(cycle);
  }
  StartElapsedTimer();
}

wxMenu* StatusPanel::BuildStatusMenu() const {
  AppOptions* options = GetAppOptions();
  const int checked = CheckedStatusItem(options ? options->acquisitionInformation.load() : -1);
  auto* menu = new wxMenu;
  menu->AppendCheckItem(kRotateInfoId, _("Rotate Info"));
  menu->AppendSeparator();
  for (const StatusSubmenu& sub : StatusMenuLayout()) {
    auto* submenu = new wxMenu;
    for (const StatusMenuItem& item : sub.items) {
      if (item.id == 0)
        submenu->AppendSeparator();
      else
        submenu->AppendCheckItem(item.id, wxGetTranslation(item.label));
    }
    menu->AppendSubMenu(submenu, wxGetTranslation(sub.label));
  }
  if (daq && daq->monitor_flags.load() != 0) {
    menu->AppendSeparator();
    menu->Append(kResetAlarmsId, _("Reset Alarms"));
  }
  if (checked != 0)
    if (wxMenuItem* item = menu->FindItem(checked)) item->Check(true);
  return menu;
}

void StatusPanel::OnStatusBarMenu(wxMouseEvent& event) {
  event.Skip();
  wxStatusBar* bar = window_.GetStatusBar();
  wxRect field;
  if (!bar || bar->GetFieldsCount() <= 3 || !bar->GetFieldRect(3, field)) return;
  if (event.GetX() < field.GetLeft() || event.GetX() > field.GetRight()) return;
  if (event.LeftDClick()) {
    if (AppOptions* options = GetAppOptions())
      options->acquisitionInformation = StepStatusQuantity(options->acquisitionInformation.load());
  } else if (event.RightDown()) {
    std::unique_ptr<wxMenu> menu(BuildStatusMenu());
    const wxPoint at = window_.ScreenToClient(bar->ClientToScreen(event.GetPosition()));
    if (statusMenuShown_)
      statusMenuShown_(menu.get());
    else
      window_.PopupMenu(menu.get(), at);
  }
}

void StatusPanel::OnStatusQuantity(wxCommandEvent& event) {
  if (AppOptions* options = GetAppOptions()) options->acquisitionInformation = QuantityOfCommand(event.GetId());
}

void StatusPanel::ShowStatusIcon(const StateInput& in) {
  if (!statusIcon) return;
  const AppOptions* options = GetAppOptions();
  IconInput icon_in;
  icon_in.vendor = in.vendor;
  icon_in.remote_state = in.remote_state;
  icon_in.ak_state = daq->ak_server_state.load();
  icon_in.ak_control = daq->ak_control.load();
  icon_in.ak_unbound_port = daq->ak_unbound_port.load();
  icon_in.ak_peer = kordal::comms::AKPeerAddress(daq);
  icon_in.ak_peer_port = daq->ak_peer_port.load();
  if (options) {
    icon_in.remote_host = options->RemoteAddress();
    icon_in.remote_port = options->remotePort;
  }
  if (const std::optional<StatusIcon> icon = statusIconWatch_.Next(icon_in, TranslateText)) {
    statusIcon->SetBitmap(StatusIconBitmap(icon->connected));
    statusIcon->SetToolTip(wxString::FromUTF8(icon->tip));
  }
}

void StatusPanel::CreateCycleControls() {
  wxStatusBar* bar = window_.GetStatusBar();
  if (!bar) {
    cycleSlider = nullptr;
    cycleLabel = nullptr;
    cycleEntry = nullptr;
    statusIcon = nullptr;
    return;
  }
  wxClientDC dc(bar);
  dc.SetFont(bar->GetFont());
  const int m = dc.GetTextExtent("M").GetWidth();
  bar->SetFieldsCount(5);
  SizeStatusFields();

  statusIcon = new wxStaticBitmap(bar, kStatusIconId, StatusIconBitmap(false), wxDefaultPosition, wxSize(16, 16));
  // Every key reaches the entry: Return reads it, and names what it cannot.
  cycleEntry = new wxTextCtrl(bar, kCycleEntryId, "1", wxDefaultPosition, wxSize(5 * m, -1), wxTE_PROCESS_ENTER);
  cycleEntry->Bind(wxEVT_KILL_FOCUS, &StatusPanel::OnEntryLeft, this);
  cycleEntry->Bind(wxEVT_KEY_DOWN, &StatusPanel::OnEntryKey, this);
  cycleSlider = new wxSlider(bar, kCycleSliderId, 0, 0, 10, wxDefaultPosition, wxSize(27 * m, -1), wxSL_HORIZONTAL);
  cycleLabel = new wxStaticText(bar, wxID_ANY, _("Cycle "), wxDefaultPosition, wxSize(4 * m, -1),
                                wxALIGN_RIGHT | wxST_NO_AUTORESIZE);

  // The size handler gives the slider the bar's height less a pixel each side; the toolkit
  // draws no slider in less than its natural height, so the bar grows to hold it.
  bar->SetMinHeight(std::max(cycleSlider->GetBestSize().GetHeight(), cycleEntry->GetBestSize().GetHeight()) + 2);

  // Provisional places from the right end leftwards; the size handler owns the final layout.
  const wxRect field = bar->GetRect();
  int x = field.GetWidth();
  for (wxWindow* control : {static_cast<wxWindow*>(statusIcon), static_cast<wxWindow*>(cycleEntry),
                            static_cast<wxWindow*>(cycleSlider), static_cast<wxWindow*>(cycleLabel)}) {
    x -= control->GetSize().GetWidth() + 2;
    control->Move(x, 2);
  }
  bar->Bind(wxEVT_LEFT_DCLICK, &StatusPanel::OnStatusBarMenu, this);
  bar->Bind(wxEVT_RIGHT_DOWN, &StatusPanel::OnStatusBarMenu, this);
  bar->Refresh();
  bar->Layout();
  host_.SetCurrentCycle(0);
}

void StatusPanel::SetStatusField(int field, const wxString& text) {
  if (wxStatusBar* bar = window_.GetStatusBar(); bar && field < bar->GetFieldsCount()) bar->SetStatusText(text, field);
}

void StatusPanel::StartElapsedTimer() { elapsedMark = get_microseconds64(); }

double StatusPanel::GetElapsedMs() const { return static_cast<double>(get_microseconds64() - elapsedMark) / 1000.0; }

void StatusPanel::PlaceCycleControls(const wxSize& size) {
  wxStatusBar* bar = window_.GetStatusBar();
  if (!bar) return;
  wxClientDC dc(bar);
  dc.SetFont(bar->GetFont());
  const wxSize m = dc.GetTextExtent("M");
  const CycleControlPlaces places = kordal::app::PlaceCycleControls(
      size, m.GetWidth(), m.GetHeight(),
      {statusIcon != nullptr, cycleEntry != nullptr, cycleSlider != nullptr, cycleLabel != nullptr});
  if (statusIcon) statusIcon->Move(*places.icon);
  if (cycleEntry) cycleEntry->SetSize(*places.entry);
  if (cycleSlider) cycleSlider->SetSize(*places.slider);
  if (cycleLabel) cycleLabel->Move(*places.label);
}

void StatusPanel::ShowCycle(uint32_t cycle) {
  shownCycle_ = cycle;
  // The knob is placed anew only when it moves: each tick of a run shows a cycle.
  if (cycleSlider && cycleSlider->GetValue() != static_cast<int>(cycle)) {
    cycleSlider->SetValue(static_cast<int>(cycle));
    kordal::platform::PlaceSliderKnob(cycleSlider->GetHandle());
  }
  ShowCycleAgain();
}

void StatusPanel::ShowCycleAgain() {
  if (cycleEntry) cycleEntry->ChangeValue(wxString::Format("%u", shownCycle_ + 1));
}

bool StatusPanel::EntryTyped() const {
  return cycleEntry && cycleEntry->GetValue() != wxString::Format("%u", shownCycle_ + 1);
}

void StatusPanel::OnEntryLeft(wxFocusEvent& event) {
  event.Skip();
  if (!cycleEntry) return;
  // A selection the focus left behind would stay lit in the field.
  cycleEntry->SetInsertionPointEnd();
  // A text typed and left is read as Return reads it, once the focus has moved: a box shown
  // while the focus change is still being handled would not take the keyboard. One reading
  // at a time; the box it shows finds the field showing the cycle shown again.
  if (!EntryTyped() || leftReadingDue_) return;
  leftReadingDue_ = true;
  cycleEntry->CallAfter([this] {
    leftReadingDue_ = false;
    if (EntryTyped()) host_.ReadLeftCycle();
  });
}

void StatusPanel::OnEntryKey(wxKeyEvent& event) {
  event.Skip();
  if (event.GetKeyCode() == WXK_ESCAPE) ShowCycleAgain();
}

void StatusPanel::SetCycleRange(int last) {
  if (!cycleSlider) return;
  cycleSlider->SetRange(0, last);
  kordal::platform::PlaceSliderKnob(cycleSlider->GetHandle());
}

uint32_t StatusPanel::SliderPosition() const {
  return cycleSlider ? static_cast<uint32_t>(std::max(0, cycleSlider->GetValue())) : 0;
}

wxString StatusPanel::EntryText() const { return cycleEntry ? cycleEntry->GetValue() : wxString(); }

void StatusPanel::FocusEntry() {
  if (!cycleEntry) return;
  cycleEntry->SetFocus();
  cycleEntry->SelectAll();
}

}  // namespace kordal::app
