#include "dialogs/daq_channel/editor_page_controls.h"

namespace kordal::dialogs::page {

namespace {
constexpr int kUnitsLength = 9;
constexpr int kCalibrationLength = 20;
// The ids the channel editor's event table dispatches (dialogs/daq_channel/edit_daq_channel_dlg.h).
enum : int {
  kUnitsText = 1004,
  kOffsetText = 1008,
  kSlopeText = 1009,
  kRangeChoice = 1035,
  kConfigurationChoice = 1037,
  kUnitsChoice = 1038,
  kChannelChoice = 1040,
};
}  // namespace

void ScalingRows::Create(wxWindow& dialog) {
  units_choice = new wxChoice(&dialog, kUnitsChoice, wxDefaultPosition, wxSize(65, -1));
  units_text = NewText(dialog, kUnitsText, 65, kUnitsLength);
  channel_choice = new wxChoice(&dialog, kChannelChoice);
  slope_label = Label(dialog, 1023, "Slope");
  slope_text = NewText(dialog, kSlopeText, 60, kCalibrationLength);
  slope_units = Label(dialog, 1020, "unit/V");
  configuration_label = Label(dialog, 1013, "Input Configuration");
  configuration_choice = new wxChoice(&dialog, kConfigurationChoice);
  range_label = Label(dialog, 1015, "Range");
  range_choice = new wxChoice(&dialog, kRangeChoice);
  offset_label = Label(dialog, 1022, "Offset");
  offset_text = NewText(dialog, kOffsetText, 60, kCalibrationLength);
  offset_units = Label(dialog, 1019, "V");
}

void ScalingRows::Place(wxWindow& dialog, wxWindow* device_choice, wxGridBagSizer* grid) {
  const int e = wxEXPAND;
  const int er = wxEXPAND | wxRESERVE_SPACE_EVEN_IF_HIDDEN;
  const int centred = wxEXPAND | wxALIGN_CENTER_VERTICAL;
  grid->Add(Label(dialog, 1026, "Device"), wxGBPosition(0, 0), wxGBSpan(1, 3));
  grid->Add(Label(dialog, 1021, "Units"), wxGBPosition(0, 3), wxGBSpan(1, 2));
  grid->Add(device_choice, wxGBPosition(1, 0), wxGBSpan(1, 3), e);
  grid->Add(units_choice, wxGBPosition(1, 3), wxGBSpan(1, 2), er);
  grid->Add(Label(dialog, 1025, "Channel"), wxGBPosition(2, 0), wxGBSpan(1, 3), e);
  grid->Add(slope_label, wxGBPosition(2, 3), wxGBSpan(1, 2), er);
  grid->Add(channel_choice, wxGBPosition(3, 0), wxGBSpan(1, 3), e);
  grid->Add(slope_text, wxGBPosition(3, 3), wxGBSpan(1, 1), er);
  grid->Add(slope_units, wxGBPosition(3, 4), wxGBSpan(1, 1), centred);
  grid->Add(configuration_label, wxGBPosition(4, 0), wxGBSpan(1, 2), er);
  grid->Add(range_label, wxGBPosition(4, 2), wxGBSpan(1, 1), er);
  grid->Add(offset_label, wxGBPosition(4, 3), wxGBSpan(1, 2), er);
  grid->Add(configuration_choice, wxGBPosition(5, 0), wxGBSpan(1, 2), er);
  grid->Add(range_choice, wxGBPosition(5, 2), wxGBSpan(1, 1), er);
  grid->Add(offset_text, wxGBPosition(5, 3), wxGBSpan(1, 1), er);
  grid->Add(offset_units, wxGBPosition(5, 4), wxGBSpan(1, 1), centred);
}

void ScalingRows::PlaceUnitsText(wxWindow& dialog, bool built, wxGridBagSizer* grid) {
  if (!built || units_choice == nullptr || units_text == nullptr || units_choice->IsShown()) return;
  dialog.Layout();
  if (wxSizerItem* cell = grid->FindItem(units_choice)) units_text->SetSize(cell->GetRect());
}

}  // namespace kordal::dialogs::page
