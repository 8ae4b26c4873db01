#include "dialogs/daq_channel/ls_channel_page.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/gbsizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cstring>
#include <mutex>

#include "dialogs/shared/device_choice_controls.h"
#include "dialogs/daq_channel/editor_page_controls.h"
#include "util/gui/messages.h"
#include "util/gui/window_helpers.h"
#include "util/log.h"

namespace {

using namespace kordal::dialogs::page;
using kordal::dialogs::EditorOperation;
using kordal::dialogs::LSKindLayout;

constexpr int kDescriptionLength = 255;

std::string Translate(const char* text) { return kordal::dialogs::WidgetTranslation(text); }

std::string Field(const char* text, std::size_t size) { return std::string(text, strnlen(text, size)); }

// "%f" as the user reads it: trailing zeros dropped.
std::string Shown(const std::string& number) {
  wxString text = Text(number);
  if (!text.empty()) FormatNumberString(text);
  return Utf8(text);
}

}  // namespace

// ---- Building ---------------------------------------------------------------------------

void LSChannelPage::CreateControls(wxEditDAQChannel& dialog, wxGridBagSizer* grid) {
  grid_ = grid;
  CreateChoices(dialog);
  PlaceRows(dialog, grid);
  const int proportions[] = {1, 1, 2, 2, 1};
  for (int column = 0; column < 5; ++column) grid->AddGrowableCol(column, proportions[column]);
}

void LSChannelPage::CreateChoices(wxEditDAQChannel& dialog) {
  rows_.Create(dialog);
  description_text_ = NewText(dialog, wxEditDAQChannel::ID_TEXT_1005, -1, kDescriptionLength);
  type_choice_ = new wxChoice(&dialog, wxEditDAQChannel::ID_CHOICE_1039);
  segment_choice_ = new wxChoice(&dialog, wxEditDAQChannel::ID_CHOICE_1036, wxDefaultPosition, wxSize(60, -1));
}

void LSChannelPage::PlaceRows(wxEditDAQChannel& dialog, wxGridBagSizer* grid) {
  const int e = wxEXPAND;
  rows_.Place(dialog, dialog.device_choice(), grid);
  grid->Add(Label(dialog, 1017, "Description"), wxGBPosition(6, 0), wxGBSpan(1, 5), e);
  grid->Add(description_text_, wxGBPosition(7, 0), wxGBSpan(1, 5), e);
  grid->Add(Label(dialog, 1024, "Channel Type"), wxGBPosition(8, 0), wxGBSpan(1, 5), e);
  grid->Add(type_choice_, wxGBPosition(9, 0), wxGBSpan(1, 5), e);
  grid->Add(Label(dialog, 1016, "Segment"), wxGBPosition(10, 3), wxGBSpan(1, 2), e);
  grid->Add(segment_choice_, wxGBPosition(11, 3), wxGBSpan(1, 2), e);
}

// ---- Loading ----------------------------------------------------------------------------

void LSChannelPage::UpdateGUIControls(wxEditDAQChannel& dialog) {
  record_ = static_cast<LSChannel*>(dialog.record());
  if (record_ == nullptr || dialog.daq() == nullptr) return;
  const DAQStructure& daq = *dialog.daq();
  segment_choice_->Clear();
  rows_.configuration_choice->Clear();
  type_choice_->Clear();
  for (const LSKindLayout& kind : kordal::dialogs::kLSKinds) type_choice_->Append(wxGetTranslation(kind.name));
  type_choice_->SetSelection(static_cast<int>(kordal::dialogs::LSKindOf(record_->input_kind).kind) - 1);
  dialog.RefreshDeviceChoices(record_->device_serial);
  std::vector<std::string> units;
  for (const kordal::dialogs::CodedEntry& unit : kordal::dialogs::kTemperatureUnits) units.emplace_back(unit.label);
  Fill(rows_.units_choice, units, kordal::dialogs::TemperatureUnitSelection(record_->range));
  SetText(description_text_, Field(record_->description, sizeof record_->description));
  SetText(rows_.units_text, Field(record_->units, sizeof record_->units));
  Fill(segment_choice_, kordal::dialogs::SegmentItems(daq.segments_per_cycle, daq.engine.number_of_strokes),
       static_cast<int>(record_->segment));
  if (record_->input_kind == LS_ANALOGUE) {
    if (record_->range != 0)
      SelectByClientData(rows_.range_choice, static_cast<int32_t>(record_->range));
    else if (rows_.range_choice->GetCount() > 0)
      rows_.range_choice->SetSelection(0);
  }
  UpdateLSControls(dialog);
  if (wxWindow* properties = dialog.FindWindow(wxEditDAQChannel::ID_PROPERTIES)) properties->Disable();
}

uint32_t LSChannelPage::ShownKind() const {
  const int selection = type_choice_ != nullptr ? type_choice_->GetSelection() : wxNOT_FOUND;
  return selection >= 0 && selection < 4 ? kordal::dialogs::kLSKinds[selection].kind : LS_ANALOGUE;
}

kordal::dialogs::DeviceCapabilities LSChannelPage::DeviceFilter(const wxEditDAQChannel&) const {
  const bool terminals = ShownKind() == LS_DIGITAL || ShownKind() == LS_FREQUENCY;
  return {terminals, !terminals, false};
}

// The kind's lists for the current device: from the record on loading and refreshing, from
// their first entries once the user chose another device.
void LSChannelPage::RefreshDependentChoices(wxEditDAQChannel& dialog) {
  if (record_ == nullptr) return;
  const DAQDeviceInfo* device = dialog.current_device();
  const uint32_t kind = ShownKind();
  rows_.channel_choice->Clear();
  if (!changing_device_) {
    const int32_t range = rows_.range_choice->GetSelection() != wxNOT_FOUND && kind == LS_ANALOGUE
                              ? GetSelectedClientData(rows_.range_choice)
                              : static_cast<int32_t>(record_->range);
    ShowLists(kordal::dialogs::LSListsForRecord(*dialog.daq(), device, kind, *record_, range, Translate));
    return;
  }
  // The configuration and range the page shows carry over to the new device's lists.
  int32_t configuration = static_cast<int32_t>(record_->terminal_config);
  if (kind == LS_ANALOGUE && rows_.configuration_choice->GetSelection() != wxNOT_FOUND)
    configuration = kordal::dialogs::StringToTerminalConfig(Selected(rows_.configuration_choice));
  if (kind == LS_THERMOCOUPLE && rows_.configuration_choice->GetSelection() != wxNOT_FOUND)
    configuration = kordal::dialogs::ThermocoupleTypeAt(rows_.configuration_choice->GetSelection());
  const int32_t range =
      kind == LS_ANALOGUE && rows_.range_choice->GetSelection() != wxNOT_FOUND ? GetSelectedClientData(rows_.range_choice) : 0;
  rows_.configuration_choice->Clear();
  if (device == nullptr) return;
  if (kind == LS_ANALOGUE || kind == LS_THERMOCOUPLE)
    kordal::log::Entry(std::string("Updating info with ") + device->product_type + " device");
  const kordal::dialogs::LSDeviceLists lists =
      kordal::dialogs::LSListsForNewDevice(*dialog.daq(), device, kind, *record_, configuration, range, Translate);
  Fill(rows_.channel_choice, lists.channels, lists.channel_selection);
  Fill(rows_.configuration_choice, lists.configurations, lists.configuration_selection);
  if (kind == LS_ANALOGUE) ShowLists(lists);
}

void LSChannelPage::ShowLists(const kordal::dialogs::LSDeviceLists& lists) {
  Fill(rows_.channel_choice, lists.channels, lists.channel_selection);
  Fill(rows_.configuration_choice, lists.configurations, lists.configuration_selection);
  rows_.channel_choice->Enable(lists.enabled);
  rows_.configuration_choice->Enable(lists.enabled);
  if (!lists.filters.empty()) {
    Fill(rows_.range_choice, lists.filters, lists.range_selection);
    return;
  }
  if (!lists.enabled) return;
  rows_.range_choice->Clear();
  for (const kordal::dialogs::RangeItem& item : lists.ranges)
    AppendWithClientData(rows_.range_choice, Text(item.label), item.code);
  if (lists.range_selection >= 0) rows_.range_choice->SetSelection(lists.range_selection);
}

// ---- The kind's controls ----------------------------------------------------------------

void LSChannelPage::UpdateLSControls(wxEditDAQChannel& dialog) {
  const LSKindLayout& kind = kordal::dialogs::LSKindOf(ShownKind());
  rows_.units_choice->Show(kind.temperature_units);
  ShowAll({rows_.units_text, rows_.slope_label, rows_.slope_text, rows_.slope_units, rows_.offset_label, rows_.offset_text, rows_.offset_units},
          !kind.temperature_units);
  if (!kind.temperature_units) {
    const kordal::dialogs::CalibrationTexts texts = kordal::dialogs::LSCalibrationTexts(*record_);
    if (record_->coefficient_count >= 1) SetText(rows_.offset_text, Shown(texts.offset));
    if (record_->coefficient_count >= 2) SetText(rows_.slope_text, Shown(texts.slope));
  }
  ShowAll({rows_.configuration_label, rows_.configuration_choice}, kind.configuration_label != nullptr);
  if (kind.configuration_label != nullptr) rows_.configuration_label->SetLabel(wxGetTranslation(kind.configuration_label));
  ShowAll({rows_.range_label, rows_.range_choice}, kind.range_label != nullptr);
  if (kind.range_label != nullptr) rows_.range_label->SetLabel(wxGetTranslation(kind.range_label));
  if (kind.kind != LS_ANALOGUE) rows_.range_choice->Clear();
  const DAQDeviceInfo* device = dialog.current_device();
  dialog.RefreshDeviceChoices(device != nullptr ? device->serial_number : 0);
  UpdateUnitsLabels(dialog);
}

void LSChannelPage::UpdateUnitsLabels(wxEditDAQChannel& dialog) {
  const kordal::dialogs::UnitLabels labels =
      kordal::dialogs::LSUnitLabels(Utf8(rows_.units_text->GetValue()), ShownKind(), Translate);
  SetLabel(rows_.slope_units, labels.slope_units);
  SetLabel(rows_.offset_units, labels.offset_units);
  PlaceUnitsText(dialog);
}

// The free units text lies exactly over the hidden temperature-unit choice's cell.
void LSChannelPage::PlaceUnitsText(wxEditDAQChannel& dialog) {
  rows_.PlaceUnitsText(dialog, dialog.controls_built(), grid_);
}

void LSChannelPage::Perform(EditorOperation operation, wxEditDAQChannel& dialog) {
  if (record_ == nullptr) return;
  switch (operation) {
    case EditorOperation::kChangeLSDevice:
      changing_device_ = true;
      dialog.TakeShownDevice();
      changing_device_ = false;
      break;
    case EditorOperation::kChangeLSType: UpdateLSControls(dialog); break;
    case EditorOperation::kUnitsTextChanged: UpdateUnitsLabels(dialog); break;
    case EditorOperation::kAlignUnitsText: PlaceUnitsText(dialog); break;
    default: break;
  }
}

// ---- OK ---------------------------------------------------------------------------------

kordal::dialogs::LSChannelPageValues LSChannelPage::ReadValues(wxEditDAQChannel& dialog) const {
  kordal::dialogs::LSChannelPageValues values;
  {
    std::lock_guard lock(dialog.daq()->device_mutex);
    values.device = FillDeviceChoice(dialog.daq(), dialog.device_choice());
  }
  values.kind_selection = type_choice_->GetSelection();
  values.configuration = rows_.configuration_choice->GetSelection();
  values.configuration_text = Selected(rows_.configuration_choice);
  values.range = rows_.range_choice->GetSelection();
  values.range_code = values.range != wxNOT_FOUND && ShownKind() == LS_ANALOGUE ? GetSelectedClientData(rows_.range_choice) : 0;
  values.channel = rows_.channel_choice->GetSelection();
  values.channel_text = Selected(rows_.channel_choice);
  values.segment = segment_choice_->GetSelection();
  values.units_selection = rows_.units_choice->GetSelection();
  values.units_choice_text = Selected(rows_.units_choice);
  values.units_text = Utf8(rows_.units_text->GetValue());
  values.slope_text = Utf8(rows_.slope_text->GetValue());
  values.slope_edited = rows_.slope_text->IsModified();
  values.offset_text = Utf8(rows_.offset_text->GetValue());
  values.offset_edited = rows_.offset_text->IsModified();
  values.name = Utf8(dialog.channel_name());
  values.description = Utf8(description_text_->GetValue());
  return values;
}

bool LSChannelPage::Validate(EditorOperation, wxEditDAQChannel& dialog) {
  if (record_ == nullptr || dialog.daq() == nullptr) return false;
  const kordal::dialogs::LSChannelPageValues values = ReadValues(dialog);
  if (auto failure = kordal::dialogs::FirstLSFailure(values, dialog.daq()->segments_per_cycle, Translate)) {
    ShowMessageBox(Text(*failure), "KordalRT", wxOK | wxICON_EXCLAMATION, &dialog);
    return false;
  }
  if (auto unread = kordal::dialogs::UnreadableLSNumber(values, Translate)) {
    ShowMessageBox(Text(unread->refusal), "KordalRT", wxOK | wxICON_EXCLAMATION, &dialog);
    wxTextCtrl* field = unread->field == kordal::dialogs::LSNumberField::kSlope ? rows_.slope_text : rows_.offset_text;
    field->SetFocus();
    field->SelectAll();
    return false;
  }
  if (kordal::dialogs::WriteLSChannel(values, record_))
    ShowMessageBox(_("This channel is preconfigured with a polynomial calibration.  The slope and offset will "
                     "therefore not be updated"),
                   "KordalRT", wxOK | wxICON_INFORMATION, &dialog);
  return true;
}
