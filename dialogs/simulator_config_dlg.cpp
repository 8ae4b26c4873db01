#include "dialogs/simulator_config_dlg.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/propgrid/propgrid.h>
#include <wx/propgrid/props.h>
#include <wx/sizer.h>

#include "daq/daq_structure.h"
#include "util/gui/program_icon.h"
#include "util/gui/program_property_grid.h"
#include "util/gui/window_helpers.h"

using namespace kordal::dialogs;

namespace {

wxString Text(const char* utf8) { return wxString::FromUTF8(utf8); }
wxString Translated(const char* utf8) { return wxGetTranslation(Text(utf8)); }

// The trigger and edge lists are translated; the patterns, strokes and signals stand as written.
wxPGChoices Choices(std::span<const SimulatorChoice> list, bool translated) {
  wxPGChoices choices;
  for (const SimulatorChoice& choice : list)
    choices.Add(translated ? Translated(choice.text) : Text(choice.text), choice.code);
  return choices;
}

bool TranslatedList(std::span<const SimulatorChoice> list) {
  return list.data() == SimulatorTriggerChoices().data() || list.data() == SimulatorEdgeChoices().data();
}

// A stored code the list lacks shows empty; OK then keeps the code.
wxPGProperty* ChoiceProperty(const wxString& label, const wxString& name, std::span<const SimulatorChoice> list,
                             int32_t value) {
  wxPGChoices choices = Choices(list, TranslatedList(list));
  const bool listed = choices.Index(value) != wxNOT_FOUND;
  auto* property = new wxEnumProperty(label, name, choices, listed ? value : choices.GetValue(0));
  if (!listed) property->SetValueToUnspecified();
  return property;
}

void SetLimits(wxPropertyGrid* grid, wxPGProperty* property, const SimulatorRow& row) {
  if (row.units != nullptr) {
    const bool translated = std::string(row.units) != "\xC2\xB5s";
    grid->SetPropertyAttribute(property, wxPG_ATTR_UNITS, translated ? Translated(row.units) : Text(row.units));
  }
  if (!row.limited) return;
  const bool whole = row.kind == SimulatorRowKind::kInt;
  grid->SetPropertyAttribute(property, wxPG_ATTR_MIN,
                             whole ? wxVariant(static_cast<long>(row.minimum)) : wxVariant(row.minimum));
  grid->SetPropertyAttribute(property, wxPG_ATTR_MAX,
                             whole ? wxVariant(static_cast<long>(row.maximum)) : wxVariant(row.maximum));
}

// The value a row of the "Engine Simulator" heading starts with.
wxVariant StartValue(const SimulatorSettings& s, const std::string& name) {
  if (name == "Simulator Device") return wxVariant(wxString::FromUTF8(s.device));
  if (name == "Simulator Trigger") return wxVariant(static_cast<long>(s.trigger));
  if (name == "Simulator Speed") return wxVariant(s.speed);
  if (name == "Simulator Encoder Type") return wxVariant(static_cast<long>(s.pattern));
  if (name == "Encoder Resolution") return wxVariant(s.resolution);
  if (name == "Missing Teeth") return wxVariant(s.missing_teeth);
  if (name == "Trigger Offset") return wxVariant(s.trigger_offset);
  if (name == "Simulator Number Of Strokes") return wxVariant(static_cast<long>(s.strokes));
  if (name == "Force All Stats Calculations") return wxVariant(s.force_all_stats);
  if (name == "Force TDC Out-of-sync") return wxVariant(s.force_tdc_out_of_sync);
  if (name == "Simulator Tooth Ratio") return wxVariant(s.tooth_ratio);
  if (name == "Simulator Tooth Edge") return wxVariant(static_cast<long>(s.tooth_edge));
  return wxVariant(s.tooth_noise);  // "Simulator Tooth Noise"
}

wxPGProperty* MakeProperty(const SimulatorRow& row, const wxVariant& value) {
  const wxString label = Translated(row.label);
  const wxString name = Text(row.name);
  switch (row.kind) {
    case SimulatorRowKind::kText: {
      auto* property = new wxStringProperty(label, name, value.GetString());
      property->SetMaxLength(static_cast<int>(kSimulatorDeviceCharacters));
      return property;
    }
    case SimulatorRowKind::kChoice:
      return ChoiceProperty(label, name, row.choices, static_cast<int32_t>(value.GetLong()));
    case SimulatorRowKind::kInt: return new wxIntProperty(label, name, value.GetLong());
    case SimulatorRowKind::kFloat: return new wxFloatProperty(label, name, value.GetDouble());
    case SimulatorRowKind::kFlag: return new wxBoolProperty(label, name, value.GetBool());
  }
  return nullptr;
}

// The grid's value of a row; `fallback` when the row is missing or holds none (a stored code
// its list lacks).
long LongOf(const wxPropertyGrid& grid, const std::string& name, long fallback) {
  const wxPGProperty* property = grid.GetPropertyByName(Text(name.c_str()));
  if (property == nullptr || property->IsValueUnspecified()) return fallback;
  return property->GetValue().GetLong();
}
double DoubleOf(const wxPropertyGrid& grid, const std::string& name, double fallback) {
  const wxPGProperty* property = grid.GetPropertyByName(Text(name.c_str()));
  if (property == nullptr || property->IsValueUnspecified()) return fallback;
  return property->GetValue().GetDouble();
}
bool FlagOf(const wxPropertyGrid& grid, const std::string& name, bool fallback) {
  const wxPGProperty* property = grid.GetPropertyByName(Text(name.c_str()));
  if (property == nullptr || property->IsValueUnspecified()) return fallback;
  return property->GetValue().GetBool();
}

std::string OutputHeading(int output, const std::string& device) {
  return SimulatorOutputHeading(output, device, Translated("Analogue").utf8_string(),
                                Translated("Digital").utf8_string());
}

}  // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(SimulatorConfig, wxDialog)
  EVT_PG_CHANGED(wxID_ANY, SimulatorConfig::OnPropertyChanged)
  EVT_BUTTON(wxID_OK, SimulatorConfig::OnOK)
  EVT_BUTTON(wxID_CANCEL, SimulatorConfig::OnCancel)
  EVT_CLOSE(SimulatorConfig::OnClose)
wxEND_EVENT_TABLE()
    // clang-format on

    SimulatorConfig::SimulatorConfig(wxWindow* parent, DAQStructure* daq)
    : wxDialog(parent, wxID_ANY, _("Configure Simulation"), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxRESIZE_BORDER | wxDIALOG_NO_PARENT),
      daq_(daq) {
  CreateControls();
  CreatePropertyGrid();
}

void SimulatorConfig::CreateControls() {
  SetTitle(_("Configure Simulation"));
  SetIcons(kordal::gui::ProgramIcons());
  SetWindowSizeFromDisplay(this, 0.5, 0.5, 560, 430);
  grid_ = kordal::gui::CreateSettingsGrid(this, kSimulatorGridId, wxSize(530, 365));

  kordal::gui::LayOutSettingsDialog(this, grid_);
}

void SimulatorConfig::CreatePropertyGrid() {
  if (daq_ == nullptr) return;
  grid_->Clear();
  const SimulatorSettings settings = ReadSimulatorSettings(*daq_);
  const wxString heading = Translated("Engine Simulator");
  wxPGProperty* category = grid_->Append(new wxPropertyCategory(heading, heading));
  for (const SimulatorRow& row : SimulatorRows()) {
    wxPGProperty* property = grid_->AppendIn(category, MakeProperty(row, StartValue(settings, row.name)));
    SetLimits(grid_, property, row);
  }
  for (int output = 1; output <= kSimulatorOutputs; ++output)
    AppendOutput(output, settings.outputs[output - 1], settings.device);
}

void SimulatorConfig::AppendOutput(int output, const SimulatorOutput& values, const std::string& device) {
  const wxString heading = wxString::FromUTF8(OutputHeading(output, device));
  wxPGProperty* category = grid_->Append(new wxPropertyCategory(heading, heading));
  headings_[output - 1] = category;
  const bool analogue = output <= kSimulatorAnalogueOutputs;
  const auto name = [output](const char* what) { return Text(SimulatorOutputRowName(output, what).c_str()); };
  grid_->AppendIn(
      category,
      ChoiceProperty(_("Type"), name("Channel Type"),
                     analogue ? SimulatorAnalogueSignalChoices() : SimulatorDigitalSignalChoices(), values.type));
  wxPGProperty* tdc =
      grid_->AppendIn(category, new wxFloatProperty(_("TDC Offset"), name("TDC Offset"), values.tdc_offset));
  grid_->SetPropertyAttribute(tdc, wxPG_ATTR_UNITS, _("deg"));
  // Within the cycle, as the outputs' phases are set; beyond a float's range it once stored infinity.
  grid_->SetPropertyAttribute(tdc, wxPG_ATTR_MIN, 0.0);
  grid_->SetPropertyAttribute(tdc, wxPG_ATTR_MAX, kSimulatorCycle);
  if (!analogue) return;
  grid_->AppendIn(category, new wxFloatProperty(_("Gain"), name("Gain"), values.gain));
  grid_->AppendIn(category, new wxFloatProperty(_("Offset"), name("Offset"), values.offset));
}

SimulatorSettings SimulatorConfig::GridSettings() const {
  SimulatorSettings s = daq_ != nullptr ? ReadSimulatorSettings(*daq_) : SimulatorSettings{};
  if (const wxPGProperty* device = grid_->GetPropertyByName("Simulator Device"))
    s.device = device->GetValueAsString().utf8_string();
  s.trigger = static_cast<int32_t>(LongOf(*grid_, "Simulator Trigger", s.trigger));
  s.speed = DoubleOf(*grid_, "Simulator Speed", s.speed);
  s.pattern = static_cast<int32_t>(LongOf(*grid_, "Simulator Encoder Type", s.pattern));
  s.resolution = LongOf(*grid_, "Encoder Resolution", s.resolution);
  s.missing_teeth = LongOf(*grid_, "Missing Teeth", s.missing_teeth);
  s.trigger_offset = DoubleOf(*grid_, "Trigger Offset", s.trigger_offset);
  s.strokes = static_cast<int32_t>(LongOf(*grid_, "Simulator Number Of Strokes", s.strokes));
  s.force_all_stats = FlagOf(*grid_, "Force All Stats Calculations", s.force_all_stats);
  s.force_tdc_out_of_sync = FlagOf(*grid_, "Force TDC Out-of-sync", s.force_tdc_out_of_sync);
  s.tooth_ratio = DoubleOf(*grid_, "Simulator Tooth Ratio", s.tooth_ratio);
  s.tooth_edge = static_cast<int32_t>(LongOf(*grid_, "Simulator Tooth Edge", s.tooth_edge));
  s.tooth_noise = LongOf(*grid_, "Simulator Tooth Noise", s.tooth_noise);
  for (int output = 1; output <= kSimulatorOutputs; ++output) {
    SimulatorOutput& o = s.outputs[output - 1];
    o.type = static_cast<int32_t>(LongOf(*grid_, SimulatorOutputRowName(output, "Channel Type"), o.type));
    o.tdc_offset = DoubleOf(*grid_, SimulatorOutputRowName(output, "TDC Offset"), o.tdc_offset);
    if (output > kSimulatorAnalogueOutputs) continue;
    o.gain = DoubleOf(*grid_, SimulatorOutputRowName(output, "Gain"), o.gain);
    o.offset = DoubleOf(*grid_, SimulatorOutputRowName(output, "Offset"), o.offset);
  }
  return s;
}

void SimulatorConfig::FillPattern(int32_t pattern) {
  const std::optional<PatternFill> fill = PatternFillOf(pattern);
  if (!fill) return;
  // SetValue raises no change event, so these fill-ins start no follow-up of their own.
  if (wxPGProperty* resolution = grid_->GetPropertyByName("Encoder Resolution"))
    resolution->SetValue(fill->resolution, nullptr, wxPG_SETVAL_REFRESH_EDITOR);
  if (wxPGProperty* missing = grid_->GetPropertyByName("Missing Teeth"))
    missing->SetValue(fill->missing_teeth, nullptr, wxPG_SETVAL_REFRESH_EDITOR);
  if (fill->trigger_offset)
    if (wxPGProperty* offset = grid_->GetPropertyByName("Trigger Offset"))
      offset->SetValue(*fill->trigger_offset, nullptr, wxPG_SETVAL_REFRESH_EDITOR);
  grid_->Refresh();
}

void SimulatorConfig::RelabelOutputs(const std::string& device) {
  for (int output = 1; output <= kSimulatorOutputs; ++output)
    if (headings_[output - 1] != nullptr)
      headings_[output - 1]->SetLabel(wxString::FromUTF8(OutputHeading(output, device)));
  grid_->RefreshGrid();
}

void SimulatorConfig::OnPropertyChanged(wxPropertyGridEvent& event) {
  const wxString name = event.GetPropertyName();
  if (name == "Simulator Encoder Type" && event.GetProperty() != nullptr)
    FillPattern(static_cast<int32_t>(event.GetProperty()->GetValue().GetLong()));
  else if (name == "Simulator Device" && event.GetProperty() != nullptr)
    RelabelOutputs(event.GetProperty()->GetValueAsString().utf8_string());
}

void SimulatorConfig::OnOK(wxCommandEvent&) {
  if (daq_ == nullptr) {
    EndModal(wxID_CANCEL);
    return;
  }
  // An edit still open in the grid counts as made; one the grid refuses keeps the dialog open.
  if (!grid_->CommitChangesFromEditor()) return;
  StoreSimulatorSettings(GridSettings(), daq_);
  EndModal(wxID_OK);
}

void SimulatorConfig::OnCancel(wxCommandEvent&) { EndModal(wxID_CANCEL); }

void SimulatorConfig::OnClose(wxCloseEvent&) {
  // The opener holds the dialog on its stack and destroys it: a close request ends it like Cancel.
  if (IsModal())
    EndModal(wxID_CANCEL);
  else
    Hide();
}
