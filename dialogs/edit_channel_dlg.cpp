#include "dialogs/edit_channel_dlg.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/panel.h>
#include <wx/propgrid/advprops.h>
#include <wx/propgrid/propgrid.h>
#include <wx/propgrid/props.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/splitter.h>
#include <wx/stattext.h>

#include <mutex>
#include <string>

#include "analysis/filedata.h"
#include "daq/daq_structure.h"
#include "diagram/plot_list.h"
#include "plot/axis_ranges.h"
#include "plot/default_plot.h"
#include "plot/plot_window.h"
#include "util/gui/grid_ranges.h"
#include "util/gui/messages.h"
#include "util/gui/name_prompt.h"
#include "util/gui/program_icon.h"
#include "util/gui/program_property_grid.h"
#include "util/gui/window_helpers.h"
#include "util/shown_text.h"

using namespace kordal::dialogs;
using kordal::plot::wxCAPlot;

namespace {

wxString Text(const std::string& utf8) { return wxString::FromUTF8(utf8); }
wxString Translated(const std::string& utf8) { return wxGetTranslation(Text(utf8)); }
// A channel's 8-bit text: UTF-8, or taken byte by byte when it is not.
wxString RecordText(const std::string& text) {
  const wxString utf8 = wxString::FromUTF8(text);
  return utf8.empty() && !text.empty() ? wxString::From8BitData(text.data(), text.size()) : utf8;
}

wxPGChoices RowChoices(const GridRow& row) {
  wxPGChoices choices;
  for (const GridChoice& choice : row.choices) {
    wxString label = row.translateChoices ? Translated(choice.label) : RecordText(choice.label);
    if (!row.choiceFormat.empty()) label = wxString::Format(Translated(row.choiceFormat), choice.value);
    choices.Add(label, choice.value);
  }
  return choices;
}

wxPGProperty* MakeProperty(const GridRow& row) {
  const wxString label = row.translateLabel ? Translated(row.label) : RecordText(row.label);
  const wxString name = Text(row.name);
  switch (row.kind) {
    case GridRowKind::kCategory: return new wxPropertyCategory(label, name);
    case GridRowKind::kText: return new wxStringProperty(label, name);
    case GridRowKind::kFloat: return new wxFloatProperty(label, name);
    case GridRowKind::kInt: return new wxIntProperty(label, name);
    case GridRowKind::kBool: return new wxBoolProperty(label, name);
    case GridRowKind::kChoice: {
      wxPGChoices choices = RowChoices(row);
      return new wxEnumProperty(label, name, choices);
    }
  }
  return nullptr;
}

wxVariant RowValue(const GridRow& row) {
  switch (row.kind) {
    case GridRowKind::kText: return wxVariant(RecordText(row.text));
    case GridRowKind::kFloat: return wxVariant(row.number);
    case GridRowKind::kBool: return wxVariant(row.number != 0);
    default: return wxVariant(static_cast<long>(row.number));
  }
}

bool HasChoice(const GridRow& row) {
  for (const GridChoice& choice : row.choices)
    if (choice.value == row.number) return true;
  return false;
}

}  // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(EditChannelDlg, wxDialog)
  EVT_CLOSE(EditChannelDlg::OnClose)
  EVT_BUTTON(wxID_OK, EditChannelDlg::OnOK)
  EVT_BUTTON(wxID_CANCEL, EditChannelDlg::OnCancel)
  EVT_PG_CHANGED(kChannelGridId, EditChannelDlg::OnChangeGrid)
  EVT_SLIDER(kChannelCycleSliderId, EditChannelDlg::OnCycleSlider)
wxEND_EVENT_TABLE()
    // clang-format on

    EditChannelDlg::EditChannelDlg(wxWindow* parent, FileData* fileData, ChannelData* channel, bool fixedCylinder,
                                   bool hideIdentity, bool hideProcessing, DAQStructure* daq)
    : wxDialog(parent, wxID_ANY, _("Edit Channel"), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxRESIZE_BORDER | wxDIALOG_NO_PARENT),
      channel(channel),
      fileData(fileData),
      fixedCylinder(fixedCylinder),
      hideIdentity(hideIdentity),
      hideProcessing(hideProcessing),
      daq_(daq),
      model_(fileData, channel, {fixedCylinder, hideIdentity, hideProcessing}) {
  CreateControls();
  PopulateGrid();
  if (cycleLabel) cycleLabel->SetLabel(wxString::Format("%d", 1));
  CallAfter(&EditChannelDlg::ResetPreviewAxes);
}

// The diagram reads the preview's copy: it goes before the copy does.
EditChannelDlg::~EditChannelDlg() {
  if (plot) {
    plot->StopRenderer();
    delete plot;
    plot = nullptr;
  }
}

void EditChannelDlg::CreateControls() {
  // A name that fills its field has no terminating zero: the title takes the field's width.
  const std::string name = channel ? FieldText(channel->name, sizeof channel->name) : std::string();
  SetTitle(wxString::Format(_("%s Properties"), RecordText(name)));
  SetIcons(kordal::gui::ProgramIcons());

  splitter_ = new wxSplitterWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSP_LIVE_UPDATE, "splitter");
  previewPane_ = new wxPanel(splitter_, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER);
  gridPane_ = new wxPanel(splitter_, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER);
  UpdatePreview(previewPane_);
  if (plot) {
    auto* previewSizer = new wxBoxSizer(wxHORIZONTAL);
    previewSizer->Add(plot, 1, wxEXPAND | wxRIGHT, 10);
    previewPane_->SetSizer(previewSizer);
  }

  grid = new kordal::gui::ProgramPropertyGrid(gridPane_, kChannelGridId, wxDefaultPosition, wxDefaultSize,
                                              wxPG_SPLITTER_AUTO_CENTER);
  wxPropertyGrid::RegisterAdditionalEditors();
  grid->SetColumnCount(3);
  grid->MakeColumnEditable(2, false);
  grid->SetColumnProportion(0, 40);
  grid->SetColumnProportion(1, 50);
  grid->SetColumnProportion(2, 10);
  // These texts hold for every property grid of the program from now on.
  wxPropertyGrid::SetBoolChoices(_("True"), _("False"));
  auto* gridSizer = new wxBoxSizer(wxHORIZONTAL);
  gridSizer->Add(grid, 1, wxEXPAND);
  gridPane_->SetSizer(gridSizer);

  splitter_->SetMinimumPaneSize(150);
  splitter_->SplitVertically(previewPane_, gridPane_, 350);
  if (plot) {
    SetWindowSizeFromDisplay(this, 0.75, 0.75, 647, 444);
  } else {
    SetWindowSizeFromDisplay(this, 0.5, 0.5, 647, 444);
    splitter_->Unsplit(previewPane_);
  }

  okButton = new wxButton(this, wxID_OK, _("OK"));
  okButton->SetDefault();
  cancelButton = new wxButton(this, wxID_CANCEL, _("Cancel"));
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  if (plot && cycleCount > 1) {
    cycleSlider = new wxSlider(this, kChannelCycleSliderId, 1, 1, cycleCount);
    // Created with five digits, so that the label keeps room for any cycle number.
    cycleLabel = new wxStaticText(this, kChannelCycleLabelId, "99999");
    buttons->Add(cycleSlider, 1, wxEXPAND);
    buttons->Add(cycleLabel, 0, wxALIGN_CENTER_VERTICAL);
  }
  buttons->AddStretchSpacer(1);
  buttons->Add(okButton, 0);
  buttons->Add(cancelButton, 0, wxLEFT, 10);
  auto* main = new wxBoxSizer(wxVERTICAL);
  main->Add(splitter_, 1, wxEXPAND | wxALL, 10);
  main->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
  SetSizer(main);
  SetFocus();
  PlaceCentred(this, wxBOTH);
}

void EditChannelDlg::PopulateGrid() {
  grid->Clear();
  model_.Populate();
  choiceVersions_.assign(model_.Rows().size(), 0);
  for (const GridRow& row : model_.Rows()) AppendProperty(row);
  ShowModel();
}

void EditChannelDlg::AppendProperty(const GridRow& row) {
  wxPGProperty* parent = row.category.empty() ? nullptr : grid->GetPropertyByName(Text(row.category));
  wxPGProperty* property = parent ? grid->AppendIn(parent, MakeProperty(row)) : grid->Append(MakeProperty(row));
  if (row.hasLimits) {
    const bool whole = row.kind == GridRowKind::kInt;
    grid->SetPropertyAttribute(property, wxPG_ATTR_MIN,
                               whole ? wxVariant(static_cast<long>(row.minimum)) : wxVariant(row.minimum));
    grid->SetPropertyAttribute(property, wxPG_ATTR_MAX,
                               whole ? wxVariant(static_cast<long>(row.maximum)) : wxVariant(row.maximum));
  }
  if (row.maxLength) property->SetMaxLength(static_cast<int>(row.maxLength));
  if (row.spin) {
    grid->SetPropertyEditor(property, wxPGEditor_SpinCtrl);
    grid->SetPropertyAttribute(property, wxPG_ATTR_SPINCTRL_STEP, 1L);
  }
  if (row.kind != GridRowKind::kCategory) grid->SetPropertyValue(property, RowValue(row));
}

// Shows what the model holds: choice lists rebuilt since the last time, values, units,
// visibility, the disabled rows and the modified marks.
void EditChannelDlg::ShowModel() {
  const std::vector<GridRow>& rows = model_.Rows();
  for (size_t i = 0; i < rows.size(); ++i) {
    wxPGProperty* property = grid->GetPropertyByName(Text(rows[i].name));
    if (!property) continue;
    if (rows[i].kind == GridRowKind::kChoice && choiceVersions_[i] != rows[i].choicesVersion) {
      choiceVersions_[i] = rows[i].choicesVersion;
      wxPGChoices choices = RowChoices(rows[i]);
      property->SetChoices(choices);
    }
    ShowRow(property, rows[i]);
  }
  grid->Refresh();
}

void EditChannelDlg::ShowRow(wxPGProperty* property, const GridRow& row) {
  if (row.kind != GridRowKind::kCategory) {
    if (row.kind == GridRowKind::kChoice && !HasChoice(row)) {
      if (!property->IsValueUnspecified()) property->SetValueToUnspecified();
    } else {
      const wxVariant wanted = RowValue(row);
      if (property->IsValueUnspecified() || property->GetValue() != wanted) property->SetValue(wanted);
    }
    const wxString units = RecordText(row.units);
    if (property->GetAttribute(wxPG_ATTR_UNITS).GetString() != units)
      grid->SetPropertyAttribute(property, wxPG_ATTR_UNITS, units);
  }
  grid->HideProperty(property, row.hidden, wxPG_DONT_RECURSE);
  grid->EnableProperty(property, !row.disabled);
  if (row.modified) property->SetModifiedStatus(true);
}

void EditChannelDlg::ReadProperty(const wxPGProperty* property) {
  const std::string name = property->GetName().utf8_string();
  const GridRow* row = model_.Find(name);
  if (!row) return;
  const wxVariant value = property->GetValue();
  if (row->kind == GridRowKind::kText) {
    model_.SetTextFromGrid(name, value.GetString().utf8_string());
    return;
  }
  double number = 0;
  if (value.GetType() == "bool")
    model_.SetFromGrid(name, value.GetBool() ? 1 : 0);
  else if (!value.IsNull() && value.Convert(&number))
    model_.SetFromGrid(name, number);
}

void EditChannelDlg::OnChangeGrid(wxPropertyGridEvent& event) {
  const wxPGProperty* property = event.GetProperty();
  if (!property) return;
  ReadProperty(property);
  model_.Changed(property->GetName().utf8_string());
  ShowModel();
  gridChanged = true;
  UpdatePreview(nullptr);
}

void EditChannelDlg::OnOK(wxCommandEvent&) {
  // An edit still open in the grid counts as made.
  grid->CommitChangesFromEditor();
  // An emptied name would leave the channel without one in every list and diagram.
  if (model_.Modified("Channel Name") && kordal::util::IsEmptyName(model_.Text("Channel Name"))) {
    kordal::gui::RefuseEmptyNameRow(grid, "Channel Name", this);
    return;
  }
  if (kordal::gui::RefuseInvertedGridRange(grid, model_.ShownRangePairs(), this,
                                           kordal::gui::GridRowNaming::kCategoryAndLabel))
    return;
  GridMessages messages;
  model_.Ok(channel, &changed, &messages);
  ShowMessages(messages);
  EndModal(wxID_OK);
}

void EditChannelDlg::ShowMessages(const GridMessages& messages) {
  for (const std::string& message : messages)
    ShowMessageBox(Translated(message), "KordalRT", wxOK | wxICON_WARNING, this);
}

// ---- Preview -----------------------------------------------------------------------------

void EditChannelDlg::UpdatePreview(wxPanel* pane) {
  if (!fileData || !channel || !channel->data) return;
  if (!plot)
    BuildPreview(pane);
  else
    RefreshPreview();
}

float EditChannelDlg::DefaultSpeed() const {
  const float speed = daq_ ? daq_->engine_speed.load() : 0.0f;
  // A stopped or unknown speed gives no filter; the fallback stands in for it.
  return speed > 0.0f ? speed : kPreviewDefaultSpeed;
}

void EditChannelDlg::BuildPreview(wxPanel* pane) {
  if (!pane) return;
  const bool copied = previewSource.Build(fileData, channel);
  cycleCount = previewSource.CycleCount();
  previewSource.Process(DefaultSpeed());
  PlotData* plots = nullptr;
  if (copied) {
    plots = CreateDefaultPlot(previewSource.Source(), 1, false, false);
    if (plots) plots->next = CreateDefaultPlot(previewSource.Source(), 0, false, false);
  }
  plot = new wxCAPlot(pane, nullptr, wxDefaultPosition, wxSize(100, 100), daq_, plots);
  // A diagram of a dialog: no editing, no settings, no renaming; its own cycle.
  plot->SetEmbedded(true);
  plot->State().SetFollowHostCycle(false);
  plot->State().SetCycle(0);
  FreePlotList(&plots);
  plot->ApplyDiagramStyle();
  plot->State().RebuildAndRefresh();
  if (!copied) plot->Hide();
  Layout();
}

void EditChannelDlg::RefreshPreview() {
  if (!previewSource.HasCopy()) return;
  GridMessages messages;
  {
    // The renderer never draws a trace that is being rewritten.
    std::lock_guard lock(plot->State().Mutex());
    if (gridChanged) {
      // The copy's differences are not the channel's: they leave `changed` alone.
      bool copyChanged = false;
      model_.ReadProcessingPages(previewSource.Working(), &copyChanged, &messages);
    }
    previewSource.Process(DefaultSpeed());
  }
  plot->MarkDirty();
  plot->Refresh(true);
  ShowMessages(messages);
}

void EditChannelDlg::ResetPreviewAxes() {
  if (!plot) return;
  kordal::plot::ResetAxes(plot->State(), plot->GetLayout(), plot->Client(), true);
  plot->MarkDirty();
}

void EditChannelDlg::OnCycleSlider(wxCommandEvent&) {
  if (!cycleSlider) return;
  const int value = cycleSlider->GetValue();
  const int cycle = value > 0 ? value - 1 : 0;
  if (plot) {
    plot->State().SetCycle(static_cast<uint32_t>(cycle));
    plot->MarkDirty();
  }
  if (cycleLabel) cycleLabel->SetLabel(wxString::Format("%d", cycle + 1));
}

void EditChannelDlg::OnCancel(wxCommandEvent&) { EndModal(wxID_CANCEL); }

void EditChannelDlg::OnClose(wxCloseEvent&) {
  // The opener holds the dialog on its stack and destroys it: a close request only ends the run.
  if (IsModal())
    EndModal(0);
  else
    Hide();
}
