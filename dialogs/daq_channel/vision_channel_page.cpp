#include "dialogs/daq_channel/vision_channel_page.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/gbsizer.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cstring>

#include "dialogs/daq_channel/editor_page_controls.h"
#include "dialogs/daq_channel/ls_channel_page_model.h"
#include "util/gui/messages.h"
#include "util/log.h"

namespace {

using namespace kordal::dialogs::page;
using kordal::dialogs::EditorOperation;

constexpr const char* kOwner = "wxEditDAQChannel::DetermineAvailableVisionDevices";

std::string Translate(const char* text) { return kordal::dialogs::WidgetTranslation(text); }

std::string Field(const char* text, std::size_t size) { return std::string(text, strnlen(text, size)); }

void Warn(wxWindow& dialog, const std::string& text) {
  ShowMessageBox(Text(text), "KordalRT", wxOK | wxICON_EXCLAMATION, &dialog);
}

}  // namespace

void VisionChannelPage::CreateControls(wxEditDAQChannel& dialog, wxGridBagSizer* grid) {
  parameter_text_ = NewText(dialog, wxEditDAQChannel::ID_TEXT_1007, -1, 1023);
  auto* browse = new wxButton(&dialog, wxEditDAQChannel::ID_BROWSE, "...", wxDefaultPosition, wxDefaultSize,
                              wxBU_EXACTFIT);
  units_text_ = NewText(dialog, wxEditDAQChannel::ID_TEXT_1009, 110, 0);
  units_text_->Disable();
  rate_choice_ = new wxChoice(&dialog, wxEditDAQChannel::ID_CHOICE_1037);
  segment_choice_ = new wxChoice(&dialog, wxEditDAQChannel::ID_CHOICE_1040, wxDefaultPosition, wxSize(110, -1));
  description_text_ = NewText(dialog, wxEditDAQChannel::ID_TEXT_1005, -1, 0);
  description_text_->Disable();
  auto* parameter_row = new wxBoxSizer(wxHORIZONTAL);
  parameter_row->Add(parameter_text_, 1, wxEXPAND);
  parameter_row->Add(browse, 0, wxLEFT, 5);
  const int e = wxEXPAND;
  grid->Add(Label(dialog, wxID_STATIC, "Device"), wxGBPosition(0, 0), wxGBSpan(1, 2));
  grid->Add(dialog.device_choice(), wxGBPosition(1, 0), wxGBSpan(1, 2), e);
  grid->Add(Label(dialog, wxID_STATIC, "Parameter"), wxGBPosition(2, 0));
  grid->Add(Label(dialog, wxID_STATIC, "Units"), wxGBPosition(2, 1));
  grid->Add(parameter_row, wxGBPosition(3, 0), wxDefaultSpan, e);
  grid->Add(units_text_, wxGBPosition(3, 1), wxDefaultSpan, e);
  grid->Add(Label(dialog, wxID_STATIC, "DAQ Rate"), wxGBPosition(4, 0));
  grid->Add(Label(dialog, wxID_STATIC, "Segment"), wxGBPosition(4, 1));
  grid->Add(rate_choice_, wxGBPosition(5, 0), wxDefaultSpan, e);
  grid->Add(segment_choice_, wxGBPosition(5, 1), wxDefaultSpan, e);
  grid->Add(Label(dialog, wxID_STATIC, "Description"), wxGBPosition(6, 0), wxGBSpan(1, 2));
  grid->Add(description_text_, wxGBPosition(7, 0), wxDefaultSpan, e);
  grid->AddGrowableCol(0, 2);
  grid->AddGrowableCol(1, 1);
}

void VisionChannelPage::UpdateGUIControls(wxEditDAQChannel& dialog) {
  record_ = static_cast<VisionChannel*>(dialog.record());
  if (record_ == nullptr || dialog.daq() == nullptr) return;
  const DAQStructure& daq = *dialog.daq();
  Fill(rate_choice_, kordal::dialogs::VisionRateItems(), kordal::dialogs::VisionRateSelection(record_->rate_code));
  SetText(parameter_text_, Field(record_->data_item, sizeof record_->data_item));
  SetText(description_text_, Field(record_->description, sizeof record_->description));
  SetText(units_text_, Field(record_->units, sizeof record_->units));
  Fill(segment_choice_, kordal::dialogs::SegmentItems(daq.segments_per_cycle, daq.engine.number_of_strokes),
       record_->segment < daq.segments_per_cycle ? static_cast<int>(record_->segment) : -1);
  DetermineAvailableVisionDevices(dialog);
  if (dialog.mode() == kordal::dialogs::kAddVisionChannelMode) {
    if (!devices_.empty()) dialog.device_choice()->SetSelection(0);
  } else {
    SelectDeviceNamed(dialog, Field(record_->device, sizeof record_->device));
    variable_type_ = record_->variable_type;
  }
  dialog.FindWindow(wxEditDAQChannel::ID_PROPERTIES)->Disable();
}

// Rebuilds the Device choice and its list; both keep their entries when VISION cannot be
// reached (the choice then empty).
void VisionChannelPage::DetermineAvailableVisionDevices(wxEditDAQChannel& dialog) {
  dialog.device_choice()->Clear();
  std::optional<std::vector<kordal::dialogs::VisionDeviceEntry>> devices = kordal::dialogs::ListVisionDevices(kOwner);
  if (!devices) return;
  devices_ = std::move(*devices);
  for (const kordal::dialogs::VisionDeviceEntry& device : devices_) dialog.device_choice()->Append(Text(device.label));
}

// The last device of that name (letter case counts); none when no device has it.
void VisionChannelPage::SelectDeviceNamed(wxEditDAQChannel& dialog, const std::string& name) {
  int found = wxNOT_FOUND;
  for (std::size_t i = 0; i < devices_.size() && i < dialog.device_choice()->GetCount(); ++i)
    if (devices_[i].name == name) found = static_cast<int>(i);
  dialog.device_choice()->SetSelection(found);
}

void VisionChannelPage::Perform(EditorOperation operation, wxEditDAQChannel& dialog) {
  if (record_ == nullptr) return;
  if (operation == EditorOperation::kChangeVisionDevice) ChangeDevice(dialog);
  if (operation == EditorOperation::kSelectVisionChannel) SelectVisionChannel(dialog);
}

void VisionChannelPage::ChangeDevice(wxEditDAQChannel& dialog) {
  const int selection = dialog.device_choice()->GetSelection();
  if (selection == wxNOT_FOUND || devices_.empty() || static_cast<std::size_t>(selection) >= devices_.size()) return;
  const std::string name = devices_[static_cast<std::size_t>(selection)].name;
  DetermineAvailableVisionDevices(dialog);
  if (!name.empty()) SelectDeviceNamed(dialog, name);
}

void VisionChannelPage::SelectVisionChannel(wxEditDAQChannel& dialog) {
  ChangeDevice(dialog);
  const int position = dialog.device_choice()->GetSelection();
  if (position == wxNOT_FOUND || static_cast<std::size_t>(position) >= devices_.size()) {
    kordal::log::Entry("wxEditDAQChannel::SelectVisionChannel: Selected device out-of-step with list of devices");
    return;
  }
  const std::optional<kordal::dialogs::VisionItemPick> pick = kordal::dialogs::PickVisionDataItem(
      devices_[static_cast<std::size_t>(position)].strategy_file,
      [&dialog](const std::string& text) { Warn(dialog, text); }, Translate);
  if (!pick) return;
  SetText(parameter_text_, pick->parameter);
  if (!pick->item_found) return;
  variable_type_ = pick->variable_type;
  SetText(description_text_, pick->description);
  SetText(units_text_, pick->units);
}

bool VisionChannelPage::Validate(EditorOperation, wxEditDAQChannel& dialog) {
  if (record_ == nullptr || dialog.daq() == nullptr) return false;
  kordal::dialogs::VisionChannelPageValues values;
  values.rate_selection = rate_choice_->GetSelection();
  values.variable_type = variable_type_;
  values.device_selection = dialog.device_choice()->GetSelection();
  values.devices = devices_;
  values.segment_selection = segment_choice_->GetSelection();
  values.channel_name = Utf8(dialog.channel_name());
  values.parameter = Utf8(parameter_text_->GetValue());
  values.description = Utf8(description_text_->GetValue());
  values.units = Utf8(units_text_->GetValue());
  const std::vector<std::string> messages =
      kordal::dialogs::CheckVisionChannel(values, dialog.daq()->segments_per_cycle, Translate);
  for (const std::string& message : messages) Warn(dialog, message);
  if (!messages.empty()) return false;
  kordal::dialogs::WriteVisionChannel(values, record_);
  return true;
}
