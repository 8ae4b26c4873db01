/*
 * Turns the table of setting rows into a property grid and, on OK, turns the grid back into stored
 * values. Both directions walk AnalysisSettingRows() and meet through the row's name, which is
 * also the property's name in the grid. Values travel as double whatever the row's kind, and an
 * empty property means that the stored value stays. OK commits the open edit, checks the pairs and
 * only then stores; a reset writes the records first and builds the grid again from them.
 */
#include "dialogs/configure_analysis_dlg.h"

#include <wx/button.h>
#include <wx/choicdlg.h>
#include <wx/intl.h>
#include <wx/propgrid/propgrid.h>
#include <wx/propgrid/advprops.h>
#include <wx/propgrid/props.h>
#include <wx/sizer.h>

#include <optional>
#include <vector>

#include "analysis/analysis_settings.h"
#include "analysis/filedata.h"
#include "util/gui/grid_ranges.h"
#include "util/gui/program_icon.h"
#include "util/gui/program_property_grid.h"
#include "util/gui/window_helpers.h"

using namespace kordal::dialogs;

namespace {

wxString Text(const char* utf8) { return wxString::FromUTF8(utf8); }
wxString Translated(const char* utf8) { return wxGetTranslation(Text(utf8)); }

// Builds a list property whose entries carry the stored codes, so the property's value is the code
// itself and not the position in the list.
wxPGProperty* MakeChoice(const wxString& label, const wxString& name, const std::vector<SettingChoice>& offered,
                         double value) {
  wxArrayString labels;
  wxArrayInt codes;
  for (const SettingChoice& choice : offered) {
    labels.Add(choice.translated ? Translated(choice.label) : Text(choice.label));
    codes.Add(choice.value);
  }
  const bool listed = ChoiceHasCode(offered, value);
  // An unlisted value starts on the first entry's code, so `offered` has to hold at least one
  // entry; that start value is cleared again below.
  auto* property = new wxEnumProperty(label, name, labels, codes, listed ? static_cast<int>(value) : codes[0]);
  // A code from elsewhere has no entry to show; an empty value tells OK to keep it.
  if (!listed) property->SetValueToUnspecified();
  return property;
}

wxPGProperty* MakeProperty(const SettingRow& row, double value, const EngineData& engine) {
  const wxString label = row.translatedLabel ? Translated(row.label) : Text(row.label);
  const wxString name = Text(row.name);
  // The table's double is cast to what the property class takes: 3.0 becomes the long 3 for kInt,
  // and for kFlag everything but 0 is true.
  switch (row.kind) {
    case SettingKind::kCategory: return new wxPropertyCategory(label, name);
    case SettingKind::kFloat: return new wxFloatProperty(label, name, value);
    case SettingKind::kChoice: return MakeChoice(label, name, OfferedChoices(row, engine), value);
    case SettingKind::kInt: return new wxIntProperty(label, name, static_cast<long>(value));
    case SettingKind::kUInt: return new wxUIntProperty(label, name, static_cast<unsigned long>(value));
    case SettingKind::kFlag: return new wxBoolProperty(label, name, value != 0);
  }
  return nullptr;
}

// Spin step and units are set before the early return because a row without limits can still have
// them. The attributes are set through the grid, which is why CreatePropertyGrid appends the
// property first.
void SetLimits(wxPropertyGrid* grid, wxPGProperty* property, const SettingRow& row, uint32_t strokes) {
  if (row.spin) grid->SetPropertyAttribute(property, wxPG_ATTR_SPINCTRL_STEP, 1L);
  if (row.units) grid->SetPropertyAttribute(property, wxPG_ATTR_UNITS, Translated(row.units));
  if (row.limits == SettingLimits::kNone) return;
  const SettingRange range = RowLimits(row, strokes);
  // Whole-number rows get their limits as long and the others as double, to match the property's
  // value: a maximum of 10.0 goes in as 10.
  const bool whole = row.kind == SettingKind::kInt || row.kind == SettingKind::kUInt;
  grid->SetPropertyAttribute(property, wxPG_ATTR_MIN,
                             whole ? wxVariant(static_cast<long>(range.minimum)) : wxVariant(range.minimum));
  grid->SetPropertyAttribute(property, wxPG_ATTR_MAX,
                             whole ? wxVariant(static_cast<long>(range.maximum)) : wxVariant(range.maximum));
}

// The grid's value of a property as the table stores it; empty when the grid holds none.
std::optional<double> GridValue(const wxPGProperty& property, SettingKind kind) {
  const wxVariant value = property.GetValue();
  // Null is what MakeChoice leaves for a code the list lacks, and also what a cleared property
  // holds; the caller then stores nothing.
  if (value.IsNull()) return std::nullopt;
  if (kind == SettingKind::kFlag) return value.GetBool() ? 1.0 : 0.0;
  // Convert reads integer and real variants alike, so an int row holding 4 comes back as 4.0.
  double number = 0;
  if (!value.Convert(&number)) return std::nullopt;
  return number;
}

}  // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(wxConfigureAnalysisDlg, wxDialog)
  EVT_CLOSE(wxConfigureAnalysisDlg::OnClose)
  EVT_BUTTON(wxID_OK, wxConfigureAnalysisDlg::TransferDataFromGrid)
  EVT_BUTTON(kResetSettingsId, wxConfigureAnalysisDlg::OnResetSettings)
  EVT_BUTTON(wxID_CANCEL, wxConfigureAnalysisDlg::OnCancel)
wxEND_EVENT_TABLE()
    // clang-format on

    wxConfigureAnalysisDlg::wxConfigureAnalysisDlg(wxWindow* parent, AnalysisSettings* config, FileData* fileData)
    : wxDialog(parent, wxID_ANY, _("Configure Analysis"), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxRESIZE_BORDER | wxDIALOG_NO_PARENT),
      config_(config),
      fileData_(fileData) {
  // CreateControls makes grid_, which CreatePropertyGrid fills, so the two calls cannot change
  // places.
  CreateControls();
  CreatePropertyGrid();
}

void wxConfigureAnalysisDlg::SetChoiceRunner(ChoiceRunner runner) { choiceRunner_ = std::move(runner); }

void wxConfigureAnalysisDlg::CreateControls() {
  SetTitle(_("Configure Analysis"));
  SetIcons(kordal::gui::ProgramIcons());
  SetWindowSizeFromDisplay(this, 0.5, 0.75, 560, 430);

  // Its "True" and "False" hold for every property grid of the program from now on.
  grid_ = kordal::gui::CreateSettingsGrid(this, kAnalysisGridId, wxSize(530, 350));

  okButton_ = new wxButton(this, wxID_OK, _("OK"));
  okButton_->SetDefault();
  cancelButton_ = new wxButton(this, wxID_CANCEL, _("Cancel"));
  resetButton_ = new wxButton(this, kResetSettingsId, _("Reset Settings"));

  auto* gridRow = new wxBoxSizer(wxHORIZONTAL);
  gridRow->Add(grid_, 1, wxEXPAND);
  auto* buttonRow = new wxBoxSizer(wxHORIZONTAL);
  buttonRow->Add(resetButton_);
  buttonRow->AddStretchSpacer(1);
  buttonRow->Add(okButton_, 0, wxRIGHT, 10);
  buttonRow->Add(cancelButton_);
  auto* outer = new wxBoxSizer(wxVERTICAL);
  outer->Add(gridRow, 1, wxEXPAND | wxALL, 10);
  outer->Add(buttonRow, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
  SetSizer(outer);
  SetFocus();
  PlaceCentred(this, wxBOTH | wxCENTRE_ON_SCREEN);
}

void wxConfigureAnalysisDlg::CreatePropertyGrid() {
  const EngineData& engine = fileData_->engine;
  // Clearing first lets a reset call this again without doubling the rows; the grid owns its
  // properties and deletes them here.
  grid_->Clear();
  for (const SettingRow& row : AnalysisSettingRows()) {
    wxPGProperty* property = grid_->Append(MakeProperty(row, ShownValue(row, *config_, engine), engine));
    if (row.kind != SettingKind::kChoice && row.kind != SettingKind::kFlag)
      SetLimits(grid_, property, row, engine.number_of_strokes);
    if (row.spin) grid_->SetPropertyEditor(property, wxPGEditor_SpinCtrl);
  }
}

void wxConfigureAnalysisDlg::OnClose(wxCloseEvent&) {
  // The opener holds the dialog on its stack and destroys it: a close request only ends the run.
  if (IsModal())
    EndModal(0);
  else
    Hide();
}

void wxConfigureAnalysisDlg::TransferDataFromGrid(wxCommandEvent&) {
  // An edit still open in the grid counts as made; one the grid refuses keeps the dialog open.
  if (!grid_->CommitChangesFromEditor()) return;
  // The pairs are checked before the first store, so a refusal leaves both records as they were
  // before OK was pressed.
  if (kordal::gui::RefuseInvertedGridRange(grid_, kordal::dialogs::AnalysisSettingPairs(), this,
                                           kordal::gui::GridRowNaming::kCategoryAndLabel))
    return;
  for (const SettingRow& row : AnalysisSettingRows()) {
    if (row.kind == SettingKind::kCategory) continue;
    const wxPGProperty* property = grid_->GetPropertyByName(Text(row.name));
    if (!property) continue;
    if (const std::optional<double> value = GridValue(*property, row.kind))
      StoreValue(row, *value, config_, &fileData_->engine);
  }
  EndModal(wxID_OK);
}

void wxConfigureAnalysisDlg::OnResetSettings(wxCommandEvent&) {
  const std::span<const SettingChoice> sets = DefaultSets();
  wxArrayString entries;
  for (const SettingChoice& set : sets) entries.Add(Translated(set.label));
  wxSingleChoiceDialog choice(this, _("Select Configuration Defaults"), _("Reset Settings"), entries,
                              static_cast<void**>(nullptr), wxCHOICEDLG_STYLE, wxDefaultPosition);
  choice.SetSize(wxSize(600, 300));
  PlaceCentred(&choice, wxBOTH);
  choice.SetSelection(0);
  // A runner that has been set takes the place of ShowModal, and its result is read the same way.
  const int result = choiceRunner_ ? choiceRunner_(choice) : choice.ShowModal();
  if (result != wxID_OK) return;
  const int index = choice.GetSelection();
  // A selection outside the list, such as wxNOT_FOUND (-1), falls back to the first set.
  const int32_t code = index >= 0 && static_cast<size_t>(index) < sets.size() ? sets[index].value : sets[0].value;
  ApplyDefaultSet(code, config_, &fileData_->engine);
  // The old properties still show the values from before the reset, and OK would store those over
  // the new ones.
  CreatePropertyGrid();
}

void wxConfigureAnalysisDlg::OnCancel(wxCommandEvent&) { EndModal(wxID_CANCEL); }
