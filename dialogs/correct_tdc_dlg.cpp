/*
 * Shows a modal dialog that previews a crank-angle shift on two diagrams and writes it into the
 * source when OK is pressed. The handlers pass each choice to model_ and then call UpdatePlots,
 * which asks the model for new plot lists and hands them to both diagrams. A new source also
 * refills the channel list before the redraw, because the model then offers other channels. A
 * typed correction reaches the preview only when the model accepts it. The source's own samples
 * are changed in one place, the Apply call in OnOK.
 */
#include "dialogs/correct_tdc_dlg.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <mutex>
#include <optional>
#include <string>

#include "daq/daq_structure.h"
#include "plot/axis_ranges.h"
#include "plot/plot_style.h"
#include "plot/plot_window.h"
#include "util/gui/enum_choice.h"
#include "util/gui/program_icon.h"
#include "util/gui/typed_numbers.h"
#include "util/gui/window_helpers.h"

using kordal::plot::wxCAPlot;

namespace kordal::dialogs {

// Plot 0 is the stored trace and plot 1 the modified one, in the order of the model's lists. Each
// style is read first and written back with only line_style replaced, so its other attributes stay
// as the diagram set them. A plot whose style cannot be read keeps its styles. UpdatePlots calls
// this with the state's mutex held.
void SetCorrectTDCLineStyles(kordal::plot::PlotState& state) {
  for (int plot = 0; plot < 2; ++plot) kordal::plot::SetPlotPolytropicLines(state, plot, true, true);
  TraceStyle style;
  if (kordal::plot::GetPlotLineStyle(state, 0, &style)) {
    style.line_style = kStoredPolytropicLineStyle;
    kordal::plot::SetPlotPolytropicLineStyle(state, 0, style);
  }
  // One style value serves twice here: the trace takes it first, then its polytropic lines take it
  // with another line_style, so both share the remaining attributes.
  if (kordal::plot::GetPlotLineStyle(state, 1, &style)) {
    style.line_style = kModifiedLineStyle;
    kordal::plot::SetPlotLineStyle(state, 1, style);
    style.line_style = kModifiedPolytropicLineStyle;
    kordal::plot::SetPlotPolytropicLineStyle(state, 1, style);
  }
}

}  // namespace kordal::dialogs

using namespace kordal::dialogs;

namespace {

wxString Utf8(const std::string& text) { return wxString::FromUTF8(text); }

// Gives the diagram `plots` (copied; null empties it) with its axes fitted to the data.
void ShowPlots(wxCAPlot* plot, const PlotData* plots) {
  plot->State().SetPlotList(plots, false);
  // Axes can be fitted only to data; with a null list the diagram is just emptied and marked for
  // redrawing.
  if (plots) kordal::plot::ResetAxes(plot->State(), plot->GetLayout(), plot->Client(), true);
  plot->MarkDirty();
}

}  // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(CorrectTDC, wxDialog)
  EVT_CHOICE(kTDCChannelChoiceId, CorrectTDC::OnChannelChoice)
  EVT_CHOICE(kTDCSourceChoiceId, CorrectTDC::OnDataSourceChoice)
  EVT_BUTTON(wxID_OK, CorrectTDC::OnOK)
  EVT_BUTTON(wxID_CANCEL, CorrectTDC::OnCancel)
  EVT_TEXT(kTDCCorrectionId, CorrectTDC::OnCorrectionText)
  EVT_SIZE(CorrectTDC::OnSize)
  EVT_CLOSE(CorrectTDC::OnClose)
wxEND_EVENT_TABLE()
    // clang-format on

    CorrectTDC::CorrectTDC(wxWindow* parent, DataSource* dataSources, DAQStructure* daq)
    : wxDialog(parent, wxID_ANY, _("Correct TDC"), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxRESIZE_BORDER | wxDIALOG_NO_PARENT),
      model_(dataSources, daq),
      clock_([] { return std::chrono::steady_clock::now(); }),
      daq_(daq) {
  // A diagram of a dialog: no editing, no settings, no renaming.
  crankPlot_ = new wxCAPlot(this, nullptr, wxDefaultPosition, wxSize(100, 100), daq_, nullptr);
  crankPlot_->SetEmbedded(true);
  volumePlot_ = new wxCAPlot(this, nullptr, wxDefaultPosition, wxSize(100, 100), daq_, nullptr);
  volumePlot_->SetEmbedded(true);
  // Stamped before the first painting, so that GetMsSinceRefresh counts from construction until
  // RefreshPlots runs.
  lastRefresh_ = clock_();
  // CreateControls puts both diagrams into a sizer, so they have to exist by now. The model
  // selected source 0 in its own constructor; the two fill calls show that choice, and UpdatePlots
  // then draws it.
  CreateControls();
  FillDataSourceChoice();
  FillChannelChoice();
  UpdatePlots();
}

// The diagrams read the preview copy, which the model frees after them.
CorrectTDC::~CorrectTDC() {
  // wxWidgets would delete these children in the base class destructor, which runs after members
  // such as model_ are gone. Deleting them here keeps the preview samples alive for as long as a
  // diagram can read them.
  for (wxCAPlot** plot : {&crankPlot_, &volumePlot_}) {
    if (!*plot) continue;
    (*plot)->StopRenderer();
    // A wxWindow takes itself off its parent's child list when deleted, so the base class does not
    // delete it a second time. The loop runs over the addresses of the members so that the members
    // themselves become null.
    delete *plot;
    *plot = nullptr;
  }
}

// The stamp is taken again because a time point of the old clock cannot be compared with one of
// the new clock.
void CorrectTDC::SetClock(Clock clock) {
  clock_ = std::move(clock);
  lastRefresh_ = clock_();
}

// The result keeps fractions: 1500 microseconds give 1.5.
double CorrectTDC::GetMsSinceRefresh() const {
  return std::chrono::duration<double, std::milli>(clock_() - lastRefresh_).count();
}

void CorrectTDC::RefreshPlots() {
  for (wxCAPlot* plot : {crankPlot_, volumePlot_})
    if (plot) plot->Refresh(true);
  lastRefresh_ = clock_();
}

void CorrectTDC::CreateControls() {
  SetTitle(_("Correct TDC"));
  SetIcons(kordal::gui::ProgramIcons());
  SetWindowSizeFromDisplay(this, 0.75, 0.75, 500, 350);

  sourceChoice_ = new wxChoice(this, kTDCSourceChoiceId);
  channelChoice_ = new wxEnumChoice(this, kTDCChannelChoiceId);
  // The starting text stays until UpdatePlots builds a first preview and writes the channel's
  // offset over it.
  offsetReadout_ = new wxTextCtrl(this, kTDCOffsetId, "999", wxDefaultPosition, wxSize(75, -1), wxTE_READONLY);
  offsetReadout_->Disable();
  correctionEntry_ = new wxTextCtrl(this, kTDCCorrectionId, wxEmptyString, wxDefaultPosition, wxSize(75, -1));
  // The first text comes without a change event: the correction starts at 0 anyway.
  correctionEntry_->ChangeValue(Utf8(model_.CorrectionText()));
  okButton_ = new wxButton(this, wxID_OK, _("OK"));
  okButton_->SetDefault();
  cancelButton_ = new wxButton(this, wxID_CANCEL, _("Cancel"));

  auto* diagrams = new wxBoxSizer(wxHORIZONTAL);
  diagrams->Add(crankPlot_, 1, wxEXPAND | wxRIGHT, 10);
  diagrams->Add(volumePlot_, 1, wxEXPAND);

  // The grid fills row by row, so each row needs exactly seven items. The first has Channel,
  // Offset, a spacer, Correction and three more spacers; the second has the two fields with their
  // units, the channel choice and the two buttons. An item added to one row alone would push the
  // following ones out of their columns.
  auto* controls = new wxFlexGridSizer(2, 7, 5, 10);
  controls->Add(new wxStaticText(this, 1006, _("Channel")));
  controls->Add(new wxStaticText(this, 1007, _("Offset")));
  controls->AddSpacer(0);
  controls->Add(new wxStaticText(this, 1008, _("Correction")));
  for (int i = 0; i < 3; ++i) controls->AddSpacer(0);
  controls->Add(channelChoice_, 1, wxEXPAND);
  controls->Add(offsetReadout_, 0, wxEXPAND);
  controls->Add(new wxStaticText(this, 1009, _("deg")), 0, wxALIGN_CENTER_VERTICAL);
  controls->Add(correctionEntry_, 0, wxEXPAND);
  controls->Add(new wxStaticText(this, 1010, _("deg")), 0, wxALIGN_CENTER_VERTICAL);
  controls->Add(okButton_);
  controls->Add(cancelButton_);
  // Column 0 takes all the spare width: a growable column of proportion 0 gets no share while
  // another has a proportion above 0.
  controls->AddGrowableCol(0, 1);
  controls->AddGrowableCol(1, 0);
  controls->AddGrowableCol(3, 0);

  auto* main = new wxBoxSizer(wxVERTICAL);
  main->Add(sourceChoice_, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);
  main->Add(diagrams, 1, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);
  main->Add(controls, 0, wxEXPAND | wxALL, 10);
  SetSizer(main);
  Layout();
  SetFocus();
  PlaceCentred(this, wxBOTH);
}

// Names are appended in list order, so an entry's position is the index that SelectSource counts
// to.
void CorrectTDC::FillDataSourceChoice() {
  sourceChoice_->Clear();
  for (const std::string& name : model_.SourceNames()) sourceChoice_->Append(Utf8(name));
  // With no sources the model still reports index 0, which an empty choice does not have.
  if (model_.SelectedIndex() >= 0 && static_cast<unsigned>(model_.SelectedIndex()) < sourceChoice_->GetCount())
    sourceChoice_->SetSelection(model_.SelectedIndex());
}

// Entries carry the channel's index in the file, since the offered channels are a subset: if
// channels 2 and 5 are offered, entries 0 and 1 hold the values 2 and 5.
void CorrectTDC::FillChannelChoice() {
  channelChoice_->Clear();
  for (const TDCChannel& channel : model_.Channels())
    channelChoice_->AppendValue(Utf8(channel.name), static_cast<int>(channel.index));
  // Without offered channels the model's current index may still be that of an earlier source, so
  // it is not shown.
  if (!model_.Channels().empty()) channelChoice_->SetSelectedValue(static_cast<int>(model_.CurrentChannel()));
}

void CorrectTDC::UpdatePlots() {
  // The diagrams are emptied before BuildPreview, which overwrites or frees the copy that their
  // present plots read.
  ShowPlots(crankPlot_, nullptr);
  ShowPlots(volumePlot_, nullptr);
  TDCPreviewPlots plots = model_.BuildPreview(_("%s Modified").utf8_string());
  if (!plots.crankAngle) return;
  ShowPlots(crankPlot_, plots.crankAngle.get());
  ShowPlots(volumePlot_, plots.volume.get());
  for (wxCAPlot* plot : {crankPlot_, volumePlot_}) {
    plot->ApplyDiagramStyle();
    {
      // The mutex is held for the style changes alone and released at the end of the block, before
      // MarkDirty.
      std::lock_guard lock(plot->State().Mutex());
      SetCorrectTDCLineStyles(plot->State());
    }
    plot->MarkDirty();
  }
  offsetReadout_->ChangeValue(Utf8(model_.OffsetText()));
  Layout();
  Refresh();
}

void CorrectTDC::OnChannelChoice(wxCommandEvent&) {
  const int channel = channelChoice_->GetSelectedValue();
  // Tested before the cast: -1 as uint32_t would become channel 4294967295.
  if (channel < 0) return;
  model_.SelectChannel(static_cast<uint32_t>(channel));
  UpdatePlots();
}

// SelectSource has to run first, as it rebuilds the channel list and picks the current channel
// that the next two calls show. The typed correction is kept for the new source.
void CorrectTDC::OnDataSourceChoice(wxCommandEvent&) {
  const int index = sourceChoice_->GetSelection();
  if (index == wxNOT_FOUND) return;
  model_.SelectSource(index);
  FillChannelChoice();
  UpdatePlots();
}

// The field is read again because OnCorrectionText drops a refused text and leaves the previous
// number in the model. Without this, OK would apply that older number under a text that says
// something else.
void CorrectTDC::OnOK(wxCommandEvent&) {
  // A correction that does not read, or lies beyond a cycle, keeps the dialog open on it, the
  // data untouched.
  const kordal::util::NumberReading reading = model_.ReadCorrection(
      correctionEntry_->GetValue().utf8_string(), _("Correction").utf8_string(), kordal::gui::TranslatedText);
  if (!reading.value) {
    kordal::gui::RefuseTypedNumber(correctionEntry_, reading.refusal, this);
    return;
  }
  model_.Apply();
  EndModal(wxID_OK);
}

void CorrectTDC::OnCancel(wxCommandEvent&) { EndModal(wxID_CANCEL); }

// Runs at each change of the text, so typing 12 previews 1 and then 12. The label is empty and the
// translator null because the refusal's wording is thrown away here.
void CorrectTDC::OnCorrectionText(wxCommandEvent&) {
  // A text on its way to a number ("-", or nothing), or one the field refuses, keeps the last
  // preview; OK names it.
  if (!model_.ReadCorrection(correctionEntry_->GetValue().utf8_string(), std::string(), nullptr).value) return;
  UpdatePlots();
}

void CorrectTDC::OnSize(wxSizeEvent& event) {
  for (wxCAPlot* plot : {crankPlot_, volumePlot_})
    if (plot) plot->MarkDirty();
  Refresh();
  // Skipping passes the event on to wxWidgets, whose own handler lays out the sizer for the new
  // size.
  event.Skip();
}

void CorrectTDC::OnClose(wxCloseEvent&) {
  // The main window deletes the dialog after the run: a close request only ends it.
  if (IsModal())
    EndModal(0);
  else
    Hide();
}
