#include "dialogs/tdc_determination_dlg.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <optional>
#include <string>

#include "daq/daq_structure.h"
#include "diagram/data_source.h"
#include "plot/axis_ranges.h"
#include "plot/default_plot.h"
#include "plot/plot_window.h"
#include "util/gui/enum_choice.h"
#include "util/gui/messages.h"
#include "util/gui/program_icon.h"
#include "util/gui/typed_numbers.h"
#include "util/gui/window_helpers.h"
#include "util/utilities.h"

using kordal::plot::wxCAPlot;
using namespace kordal::dialogs;

namespace {

const char kLossAngleLabel[] = wxTRANSLATE("TLA");
const char kErrorLabel[] = wxTRANSLATE("TDC Error");

// "%0.3f" without its trailing zeros ("0.700" -> "0.7").
wxString ShortNumber(const char* format, double value) {
  std::string text = wxString::Format(format, value).utf8_string();
  FormatNumberString(text);
  return wxString::FromUTF8(text);
}

// What an entry shows for no angle, "0.0" or "0,0".
wxString ZeroText() { return ShortNumber("%0.1f", 0.0); }

// An angle typed into one of the dialog's entries, from `minimum` to `maximum` degrees, as the
// float it is stored in; none after the box that refuses it (an angle outside the turn was once
// wrapped into it without a word).
std::optional<double> EntryAngle(wxTextCtrl* entry, const char* label, double minimum, double maximum,
                                 wxWindow* dialog) {
  const kordal::util::NumberField field{wxGetTranslation(label).utf8_string(), kordal::util::NumberForm::kDecimal,
                                        minimum, maximum, kordal::util::NumberStorage::kFloat};
  return kordal::gui::ReadTextField(entry, field, dialog);
}

// The loss angle lies in the turn; the error corrects the trigger offset either way.
constexpr double kTurn = 360.0;

}  // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(TDCDeterminationDlg, wxDialog)
  EVT_CHOICE(kTDCChannelId, TDCDeterminationDlg::OnSelectChannel)
  EVT_BUTTON(kTDCStartId, TDCDeterminationDlg::OnStart)
  EVT_BUTTON(kTDCStopId, TDCDeterminationDlg::OnStop)
  EVT_BUTTON(wxID_OK, TDCDeterminationDlg::OnApply)
  EVT_BUTTON(wxID_CANCEL, TDCDeterminationDlg::OnCancel)
  EVT_CLOSE(TDCDeterminationDlg::OnClose)
wxEND_EVENT_TABLE()
// clang-format on

TDCDeterminationDlg::TDCDeterminationDlg(wxWindow* parent, DAQStructure* daq)
    : wxDialog(parent, wxID_ANY, _("TDC Determination"), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxRESIZE_BORDER | wxDIALOG_NO_PARENT),
      daq_(daq),
      clock_([] { return get_microseconds64(); }) {
  // Until "Start" reads the TLA entry, T is the set-up's loss angle the entry shows.
  expectedTLA_ = daq_ ? daq_->tdc_loss_angle : 0.0;
  StampRefreshTime();
  CreateControls();
  FillChannelChoice();
}

TDCDeterminationDlg::~TDCDeterminationDlg() {
  if (!plot_) return;
  plot_->StopRenderer();
  delete plot_;
  plot_ = nullptr;
}

void TDCDeterminationDlg::SetClock(Clock clock) {
  clock_ = std::move(clock);
  StampRefreshTime();
}

double TDCDeterminationDlg::GetMsSinceRefresh() const { return static_cast<double>(clock_() - lastRefresh_) / 1000.0; }

void TDCDeterminationDlg::StampRefreshTime() { lastRefresh_ = clock_(); }

void TDCDeterminationDlg::CreateControls() {
  SetTitle(_("TDC Determination"));
  SetIcons(kordal::gui::ProgramIcons());
  SetWindowSizeFromDisplay(this, 0.75, 0.75, 600, 420);

  start_ = new wxButton(this, kTDCStartId, _("Start"));
  stop_ = new wxButton(this, kTDCStopId, _("Stop"));
  stop_->Disable();
  ok_ = new wxButton(this, wxID_OK, _("OK"));
  ok_->SetDefault();
  cancel_ = new wxButton(this, wxID_CANCEL, _("Cancel"));
  channelChoice_ = new wxEnumChoice(this, kTDCChannelId);
  status_ = new wxStaticText(this, kTDCStatusId, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                             wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE);
  // Wide enough for a line of the counts, which the button column would otherwise wrap.
  status_->SetMinSize(wxSize(status_->GetTextExtent("Std Dev: 00.00/00.00").GetWidth(), -1));
  refusal_ = new wxStaticText(this, kTDCRefusalId, wxEmptyString);
  auto* left = new wxBoxSizer(wxVERTICAL);
  wxSizer* entries = CreateEntryGrid();
  wxSizer* trigger = CreateTriggerBox();
  UpdateChannel();
  left->Add(plot_, 1, wxEXPAND);
  left->Add(entries, 0, wxEXPAND | wxTOP, 10);
  left->Add(trigger, 0, wxEXPAND | wxTOP, 10);
  left->Add(refusal_, 0, wxEXPAND | wxTOP, 10);

  auto* main = new wxBoxSizer(wxHORIZONTAL);
  main->Add(left, 1, wxEXPAND | wxLEFT | wxTOP | wxBOTTOM, 10);
  main->Add(CreateButtonColumn(), 0, wxEXPAND | wxALL, 10);
  // The window keeps the size taken from the display: the sizer does not fit it.
  SetSizer(main);
  Layout();
  SetFocus();
  PlaceCentred(this, wxBOTH);
}

wxSizer* TDCDeterminationDlg::CreateEntryGrid() {
  channelOffset_ = new wxTextCtrl(this, kTDCChannelOffsetId, "0", wxDefaultPosition, wxSize(75, -1), wxTE_READONLY);
  lossAngle_ = new wxTextCtrl(this, kTDCLossAngleId, ShortNumber("%f", 0.7), wxDefaultPosition, wxSize(75, -1));
  auto* grid = new wxFlexGridSizer(2, 5, 5, 10);
  grid->Add(new wxStaticText(this, 1013, _("Channel")));
  grid->Add(new wxStaticText(this, 1012, _("Offset")));
  grid->AddSpacer(0);
  grid->Add(new wxStaticText(this, 1010, wxGetTranslation(kLossAngleLabel)));
  grid->AddSpacer(0);
  grid->Add(channelChoice_, 1, wxEXPAND);
  grid->Add(channelOffset_, 0, wxEXPAND);
  grid->Add(new wxStaticText(this, 1007, _("deg")), 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(lossAngle_, 0, wxEXPAND);
  grid->Add(new wxStaticText(this, 1005, _("deg")), 0, wxALIGN_CENTER_VERTICAL);
  grid->AddGrowableCol(0, 1);
  grid->AddGrowableCol(1, 0);
  grid->AddGrowableCol(3, 0);
  return grid;
}

wxSizer* TDCDeterminationDlg::CreateTriggerBox() {
  auto* box = new wxStaticBoxSizer(wxVERTICAL, this, _("Trigger"));
  wxStaticBox* parent = box->GetStaticBox();
  triggerOffset_ =
      new wxTextCtrl(parent, kTDCTriggerOffsetId, wxEmptyString, wxDefaultPosition, wxSize(75, -1), wxTE_READONLY);
  error_ = new wxTextCtrl(parent, kTDCErrorId, ZeroText(), wxDefaultPosition, wxSize(75, -1));
  auto* grid = new wxFlexGridSizer(2, 4, 5, 10);
  grid->Add(new wxStaticText(parent, 1008, _("TDC Offset")));
  grid->AddSpacer(0);
  grid->Add(new wxStaticText(parent, 1006, wxGetTranslation(kErrorLabel)));
  grid->AddSpacer(0);
  grid->Add(triggerOffset_);
  grid->Add(new wxStaticText(parent, 1011, _("deg BTDC")), 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(error_);
  grid->Add(new wxStaticText(parent, 1009, _("deg")), 0, wxALIGN_CENTER_VERTICAL);
  box->Add(grid, 0, wxALL, 10);
  return box;
}

wxSizer* TDCDeterminationDlg::CreateButtonColumn() {
  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(start_);
  column->Add(stop_, 0, wxTOP, 5);
  column->Add(status_, 1, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);
  column->AddStretchSpacer();
  column->Add(ok_);
  column->Add(cancel_, 0, wxTOP, 5);
  return column;
}

void TDCDeterminationDlg::FillChannelChoice() {
  channelChoice_->Clear();
  if (!daq_) return;
  for (const TDCChannelEntry& entry : PressureChannelEntries(*daq_))
    channelChoice_->AppendValue(wxString::FromUTF8(entry.name), static_cast<int>(entry.liveIndex));
  channelChoice_->SetSelectedValue(static_cast<int>(channel_));
}

void TDCDeterminationDlg::ShowPlot() {
  PlotData* plots = CreateDefaultPlot(daq_ ? daq_->daq_source : nullptr, channel_, false, false);
  if (!plot_) {
    plot_ = new wxCAPlot(this, nullptr, wxDefaultPosition, wxSize(390, 220), daq_, plots);
    // A diagram of a dialog: no mouse tools, no editing, no settings.
    plot_->EnableMouse(false);
    plot_->SetEmbedded(true);
    // The diagram's copy of the list has no calculated abscissa until it is built again.
    plot_->State().RebuildAndRefresh();
  } else {
    plot_->State().SetPlotList(plots, false);
  }
  // The default plot's pressure range (-10 to 10) would leave a cylinder's trace off the
  // diagram: its axes are fitted to the data the channel holds now.
  if (plots) kordal::plot::ResetAxes(plot_->State(), plot_->GetLayout(), plot_->Client(), true);
  FreePlotList(&plots);
  plot_->ApplyDiagramStyle();
  plot_->MarkDirty();
}

void TDCDeterminationDlg::UpdateChannel() {
  ShowPlot();
  if (!daq_) {
    for (wxTextCtrl* entry : {channelOffset_, triggerOffset_, lossAngle_}) entry->ChangeValue(ZeroText());
  } else {
    const FileData* file = daq_->daq_source ? daq_->daq_source->file : nullptr;
    const bool has_channel = file && file->channels && channel_ < file->number_of_channels;
    channelOffset_->ChangeValue(has_channel ? ShortNumber("%0.3f", file->channels[channel_].tdc_offset) : ZeroText());
    triggerOffset_->ChangeValue(ShortNumber("%0.3f", daq_->trigger_tdc_offset));
    lossAngle_->ChangeValue(ShortNumber("%0.3f", daq_->tdc_loss_angle));
  }
  Layout();
}

void TDCDeterminationDlg::SetMeasuring(bool measuring) {
  measuring_ = measuring;
  start_->Enable(!measuring);
  stop_->Enable(measuring);
  lossAngle_->Enable(!measuring);
  channelChoice_->Enable(!measuring);
}

void TDCDeterminationDlg::RefreshPlot() {
  if (plot_) plot_->Refresh(true);
  TDCResultsView view;
  if (measuring_ && daq_ && LiveTDCResults(daq_, channel_, &view)) {
    const TDCPassResult pass = measurement_.Pass(view, AnalysedCount(*daq_, channel_),
                                                 PassSettings(*daq_, static_cast<float>(expectedTLA_)));
    if (pass.ran) {
      if (pass.done) {
        SetMeasuring(false);
        error_->ChangeValue(wxString::Format("%0.3f", static_cast<double>(pass.error)));
      }
      status_->SetLabel(wxString::FromUTF8(pass.status.data()));
      ShowRefusal(wxString::FromUTF8(TDCRefusalText(
          pass, daq_->tdc_max_symmetry, [](const char* text) { return wxGetTranslation(text).utf8_string(); })));
    }
  } else {
    status_->SetLabel(wxEmptyString);
    ShowRefusal(wxEmptyString);
  }
  StampRefreshTime();
}

// Wrapped to the left column, under the trigger's entries, so that the whole reason shows.
void TDCDeterminationDlg::ShowRefusal(const wxString& text) {
  if (refusalShown_ == text) return;
  refusalShown_ = text;
  refusal_->SetLabel(text);
  refusal_->Wrap(std::max(plot_ ? plot_->GetSize().GetWidth() : 0, 200));
  Layout();
}

int TDCDeterminationDlg::Message(const char* text) {
  const wxString translated = wxGetTranslation(text);
  const int style = wxOK | wxICON_INFORMATION;
  if (messageBox_) return messageBox_(translated, style);
  return ShowMessageBox(translated, "KordalRT", style, this);
}

void TDCDeterminationDlg::OnSelectChannel(wxCommandEvent&) {
  const int channel = channelChoice_->GetSelectedValue();
  if (channel < 0) return;
  channel_ = static_cast<uint32_t>(channel);
  UpdateChannel();
}

void TDCDeterminationDlg::OnStart(wxCommandEvent&) {
  // A channel outside the live analysis has no analyses on: it gets the same refusal.
  if (!TDCAnalysesOn(daq_, channel_)) {
    Message(kTDCAnalysesOffMessage);
    return;
  }
  const std::optional<double> entered = EntryAngle(lossAngle_, kLossAngleLabel, 0, kTurn, this);
  if (!entered) return;
  SetMeasuring(true);
  expectedTLA_ = WrapDegrees(*entered);
  lossAngle_->ChangeValue(ShortNumber("%f", expectedTLA_));
  error_->ChangeValue(wxEmptyString);
}

void TDCDeterminationDlg::OnStop(wxCommandEvent&) {
  SetMeasuring(false);
  status_->SetLabel(wxEmptyString);
  ShowRefusal(wxEmptyString);
}

void TDCDeterminationDlg::OnApply(wxCommandEvent&) {
  // Both entries are read before either is stored: a refusal keeps the dialog open on its
  // entry with nothing changed. An empty error (a measurement started, none shown) corrects
  // nothing.
  const std::optional<double> loss_angle = EntryAngle(lossAngle_, kLossAngleLabel, 0, kTurn, this);
  if (!loss_angle) return;
  std::optional<double> error = 0.0;
  if (!error_->GetValue().Strip(wxString::both).empty()) error = EntryAngle(error_, kErrorLabel, -kTurn, kTurn, this);
  if (!error) return;
  if (daq_) {
    expectedTLA_ = WrapDegrees(*loss_angle);
    daq_->tdc_loss_angle = static_cast<float>(expectedTLA_);
  }
  if (daq_ && *error != 0.0) {
    daq_->trigger_tdc_offset = CorrectedTriggerOffset(daq_->trigger_tdc_offset, static_cast<float>(*error));
    Message(kTDCOffsetAppliedMessage);
  }
  EndModal(wxID_OK);
}

void TDCDeterminationDlg::OnCancel(wxCommandEvent&) { EndModal(wxID_CANCEL); }

void TDCDeterminationDlg::OnClose(wxCloseEvent&) {
  // The main window destroys the dialog after its modal loop: a close request only ends it.
  if (IsModal())
    EndModal(0);
  else
    Hide();
}
