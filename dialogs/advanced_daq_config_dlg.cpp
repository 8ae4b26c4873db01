/*
 * Shows acquisition settings in a property grid and writes them back to the caller's DAQStructure
 * when OK is pressed. AdvancedSettingRows drives both directions: PopulateGrid makes one property
 * per row, and OnOK finds each again by its row name and stores its value. Rate and speed are
 * special, as their values are interpreted through rates_ and speeds_, which must stay in step
 * with the choices on show. Changing the rate rebuilds the speed list at once, before anything is
 * stored.
 */
#include "dialogs/advanced_daq_config_dlg.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/propgrid/propgrid.h>
#include <wx/propgrid/props.h>
#include <wx/sizer.h>

#include <optional>

#include "daq/daq_structure.h"
#include "util/gui/grid_ranges.h"
#include "util/gui/program_icon.h"
#include "util/gui/program_property_grid.h"
#include "util/gui/window_helpers.h"

using namespace kordal::dialogs;

namespace {

wxString Text(const char* utf8) { return wxString::FromUTF8(utf8); }
// The flag comes from the tables, so labels that must read the same in every language bypass the
// catalogue.
wxString Shown(const char* utf8, bool translated) { return translated ? wxGetTranslation(Text(utf8)) : Text(utf8); }

// A listed choice; a stored code the list lacks is shown empty, and OK keeps it.
wxPGProperty* MakeChoice(const wxString& label, const wxString& name, const wxArrayString& labels,
                         const wxArrayInt& codes, long value) {
  const bool listed = codes.Index(static_cast<int>(value)) != wxNOT_FOUND;
  // The property needs some valid code to be constructed with. For codes 0, 1, 2 and a stored 7 it
  // starts on 0 and is then blanked, so the 0 never reaches the settings unless the user picks it.
  auto* property = new wxEnumProperty(label, name, labels, codes, listed ? value : (codes.empty() ? 0 : codes[0]));
  if (!listed) property->SetValueToUnspecified();
  return property;
}

// The codes are the table's own values, so what the grid returns for such a row can be stored as
// it is.
wxPGProperty* MakeTableChoice(const wxString& label, const wxString& name, std::span<const SettingChoice> choices,
                              long value) {
  wxArrayString labels;
  wxArrayInt codes;
  for (const SettingChoice& choice : choices) {
    labels.Add(Shown(choice.label, choice.translated));
    codes.Add(choice.value);
  }
  return MakeChoice(label, name, labels, codes, value);
}

// Here the codes are positions in the rate list, not rates. With rates 720, 360 and 1, choosing
// 360 gives the grid value 1, which StoreRate and OnPropertyChanged look up in the same list.
wxPGProperty* MakeRateChoice(const wxString& label, const wxString& name, const std::vector<uint32_t>& rates,
                             uint32_t strokes, int selection) {
  wxArrayString labels;
  wxArrayInt codes;
  for (size_t i = 0; i < rates.size(); ++i) {
    const double angle = RateAngle(rates[i], strokes);
    labels.Add(rates[i] == 1 ? wxString::Format(_("1 time per cycle (%0.0f deg)"), angle)
                             : wxString::Format(_("%u times per cycle (%0.0f deg)"), rates[i], angle));
    codes.Add(static_cast<int>(i));
  }
  return MakeChoice(label, name, labels, codes, selection);
}

// The label is translated but the name is not, because OnOK and OnPropertyChanged use the name as
// a key that has to be the same in every language.
wxPGProperty* MakeProperty(const AdvancedRow& row, const DAQStructure& daq, const std::vector<uint32_t>& rates) {
  const wxString label = wxGetTranslation(Text(row.label));
  const wxString name = Text(row.name);
  const double value = AdvancedShownValue(row, daq);
  switch (row.kind) {
    case AdvancedKind::kCategory: return new wxPropertyCategory(label, label);
    case AdvancedKind::kFlag: return new wxBoolProperty(label, name, value != 0);
    case AdvancedKind::kUInt: return new wxUIntProperty(label, name, static_cast<unsigned long>(value));
    case AdvancedKind::kInt: return new wxIntProperty(label, name, static_cast<long>(value));
    case AdvancedKind::kFloat: return new wxFloatProperty(label, name, value);
    case AdvancedKind::kChoice: return MakeTableChoice(label, name, row.choices, static_cast<long>(value));
    case AdvancedKind::kRate:
      return MakeRateChoice(label, name, rates, daq.engine.number_of_strokes,
                            RateSelection(rates, daq.segments_per_cycle));
    // Created empty, since its choices depend on the selected rate; PopulateGrid fills it once all
    // rows exist.
    case AdvancedKind::kSpeed: return new wxEnumProperty(label, name, wxArrayString(), wxArrayInt(), 0);
  }
  return nullptr;
}

void SetAttributes(wxPropertyGrid* grid, wxPGProperty* property, const AdvancedRow& row) {
  if (row.units) grid->SetPropertyAttribute(property, wxPG_ATTR_UNITS, Shown(row.units, row.translatedUnits));
  if (kordal::gui::NumberFieldOf(*property)) kordal::gui::SetNumberStorage(property, AdvancedRowStorage(row));
  if (!row.limited) return;
  // Whole-number rows get their limits as long and the others as double, so that the variant type
  // suits the property it is checked against.
  const bool whole = row.kind == AdvancedKind::kInt || row.kind == AdvancedKind::kUInt;
  grid->SetPropertyAttribute(property, wxPG_ATTR_MIN,
                             whole ? wxVariant(static_cast<long>(row.minimum)) : wxVariant(row.minimum));
  grid->SetPropertyAttribute(property, wxPG_ATTR_MAX,
                             whole ? wxVariant(static_cast<long>(row.maximum)) : wxVariant(row.maximum));
}

// The grid's value of a property as a number; empty when the grid holds none.
std::optional<double> GridValue(const wxPGProperty& property) {
  const wxVariant value = property.GetValue();
  // A choice left blank has a null value. Returning nothing for it makes OnOK skip the row, which
  // is how an unlisted stored code survives.
  if (value.IsNull()) return std::nullopt;
  if (value.GetType() == "bool") return value.GetBool() ? 1.0 : 0.0;
  double number = 0;
  if (!value.Convert(&number)) return std::nullopt;
  return number;
}

}  // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(AdvancedDAQConfigDlg, wxDialog)
  EVT_PG_CHANGED(wxID_ANY, AdvancedDAQConfigDlg::OnPropertyChanged)
  EVT_BUTTON(wxID_OK, AdvancedDAQConfigDlg::OnOK)
  EVT_BUTTON(wxID_CANCEL, AdvancedDAQConfigDlg::OnCancel)
  EVT_CLOSE(AdvancedDAQConfigDlg::OnClose)
wxEND_EVENT_TABLE()
    // clang-format on

    AdvancedDAQConfigDlg::AdvancedDAQConfigDlg(wxWindow* parent, DAQStructure* daq)
    : wxDialog(parent, wxID_ANY, _("Advanced Config"), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxRESIZE_BORDER | wxDIALOG_NO_PARENT),
      daq_(daq) {
  // The rates must exist before the grid is populated, because the rate row is built from them.
  // Without a DAQStructure the dialog still opens, with an empty grid.
  if (daq_) rates_ = AcquisitionRates(*daq_);
  CreateControls();
  PopulateGrid();
}

void AdvancedDAQConfigDlg::CreateControls() {
  SetTitle(_("Advanced Config"));
  SetIcons(kordal::gui::ProgramIcons());
  SetWindowSizeFromDisplay(this, 0.5, 0.75, 560, 430);

  // Its "True" and "False" hold for every property grid of the program from now on.
  grid_ = kordal::gui::CreateSettingsGrid(this, kAdvancedGridId, wxSize(530, 365));

  kordal::gui::LayOutSettingsDialog(this, grid_);
}

void AdvancedDAQConfigDlg::PopulateGrid() {
  if (!daq_) return;
  grid_->Clear();
  // Holds the latest category row, so each setting lands under the category that precedes it in
  // the table.
  wxPGProperty* category = nullptr;
  for (const AdvancedRow& row : AdvancedSettingRows()) {
    wxPGProperty* made = MakeProperty(row, *daq_, rates_);
    if (row.kind == AdvancedKind::kCategory) {
      category = grid_->Append(made);
      continue;
    }
    wxPGProperty* property = grid_->AppendIn(category, made);
    SetAttributes(grid_, property, row);
    if (row.kind == AdvancedKind::kSpeed) engineSpeed_ = static_cast<wxEnumProperty*>(property);
  }
  // Relies on the table having a speed row, which set engineSpeed_ in the loop. The choices must
  // be in place before a position among them can be selected.
  FillEngineSpeedChoices(daq_->segments_per_cycle);
  engineSpeed_->SetChoiceSelection(InitialSpeedPosition(speeds_, *daq_));
}

// Replaces speeds_ and the visible choices together, so that positions in one fit the other. The
// caller has to select an entry afterwards.
void AdvancedDAQConfigDlg::FillEngineSpeedChoices(uint32_t segments) {
  speeds_ = BuildEngineSpeedList(*daq_, segments);
  wxPGChoices choices;
  for (const SpeedEntry& entry : speeds_.entries)
    choices.Add(Shown(entry.label.c_str(), entry.translated), entry.value);
  engineSpeed_->SetChoices(choices);
}

// The requested speed need not occur in the rebuilt list, so the position comes from a nearest
// match.
void AdvancedDAQConfigDlg::SelectEngineSpeed(uint32_t rpm) {
  if (!engineSpeed_) return;
  engineSpeed_->SetChoiceSelection(NearestSpeedPosition(speeds_, rpm));
}

void AdvancedDAQConfigDlg::OnPropertyChanged(wxPropertyGridEvent& event) {
  // Only the rate row has another row depending on it; other edits simply wait in the grid until
  // OK.
  if (!daq_ || event.GetPropertyName() != "Acquisition Rate") return;
  const long position = event.GetProperty()->GetValue().GetLong();
  // The value indexes rates_ on the next line, so anything outside the list is ignored and the
  // speed choices stay as they were.
  if (position < 0 || static_cast<size_t>(position) >= rates_.size()) return;
  FillEngineSpeedChoices(rates_[position]);
  // Starts from the speed in the settings, not from one picked in the grid and not yet stored.
  SelectEngineSpeed(daq_->sim_fixed_speed);
  grid_->RefreshProperty(engineSpeed_);
}

// All checks come before the first store, so a refused OK leaves the settings as they were and the
// dialog open.
void AdvancedDAQConfigDlg::OnOK(wxCommandEvent&) {
  if (!daq_) {
    EndModal(wxID_CANCEL);
    return;
  }
  // An edit still open in the grid counts as made; one the grid refuses keeps the dialog open.
  if (!grid_->CommitChangesFromEditor()) return;
  // Looks at rows that belong together as a lower and upper value, which the limits of a single
  // row cannot cover.
  if (kordal::gui::RefuseInvertedGridRange(grid_, kordal::dialogs::AdvancedSettingPairs(), this,
                                           kordal::gui::GridRowNaming::kLabel))
    return;
  for (const AdvancedRow& row : AdvancedSettingRows()) {
    if (row.kind == AdvancedKind::kCategory) continue;
    const wxPGProperty* property = grid_->GetPropertyByName(Text(row.name));
    const std::optional<double> value = property ? GridValue(*property) : std::nullopt;
    // A row without a property or a usable number keeps its stored setting.
    if (!value) continue;
    // Rate and speed go through their lists to be turned into settings; the remaining kinds carry
    // the value itself.
    if (row.kind == AdvancedKind::kRate)
      StoreRate(rates_, static_cast<long>(*value), daq_);
    else if (row.kind == AdvancedKind::kSpeed)
      StoreSpeed(speeds_, static_cast<long>(*value), daq_);
    else
      StoreAdvancedValue(row, *value, daq_);
  }
  EndModal(wxID_OK);
}

// Edits live in the grid until OnOK stores them, so there is nothing to roll back.
void AdvancedDAQConfigDlg::OnCancel(wxCommandEvent&) { EndModal(wxID_CANCEL); }

// EndModal is valid only while the dialog runs modally, so a dialog shown any other way is hidden
// instead.
void AdvancedDAQConfigDlg::OnClose(wxCloseEvent&) {
  // The opener holds the dialog on its stack and destroys it: a close request ends it like Cancel.
  if (IsModal())
    EndModal(wxID_CANCEL);
  else
    Hide();
}
