#include "dialogs/daq_channel/daq_channel_page.h"

#include <wx/choice.h>
#include <wx/gbsizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <utility>

#include "analysis/analysis_settings.h"
#include "analysis/filedata.h"
#include "daq/setup_rules.h"
#include "diagram/data_source.h"
#include "dialogs/daq_channel/channel_type_defaults.h"
#include "dialogs/shared/device_choice_controls.h"
#include "dialogs/daq_channel/editor_page_controls.h"
#include "util/gui/messages.h"
#include "util/gui/window_helpers.h"
#include "util/log.h"

namespace {

using namespace kordal::dialogs::page;
using kordal::dialogs::EditorOperation;
using kordal::dialogs::UnitsControl;

constexpr int kDescriptionLength = 255;
constexpr int kDialogOk = wxID_OK;

const int kCentred = wxALIGN_CENTER_VERTICAL;

int StandInPropertiesDialog(const kordal::dialogs::ChannelPropertiesRequest&) {
  logmessage(LOG_NOTICE, "The Edit Channel dialog is not part of this build\n");
  return wxID_CANCEL;
}

kordal::dialogs::ChannelPropertiesDialog& InstalledPropertiesDialog() {
  static kordal::dialogs::ChannelPropertiesDialog dialog = StandInPropertiesDialog;
  return dialog;
}

std::string Field(const char* text, std::size_t size) { return std::string(text, strnlen(text, size)); }

std::string Translate(const char* text) { return kordal::dialogs::WidgetTranslation(text); }

}  // namespace

namespace kordal::dialogs {

void SetChannelPropertiesDialog(ChannelPropertiesDialog dialog) {
  InstalledPropertiesDialog() = dialog ? std::move(dialog) : ChannelPropertiesDialog(StandInPropertiesDialog);
}

}  // namespace kordal::dialogs

// ---- Building ---------------------------------------------------------------------------

void DAQChannelPage::CreateControls(wxEditDAQChannel& dialog, wxGridBagSizer* grid) {
  grid_ = grid;
  rows_.Create(dialog);
  CreateTexts(dialog);
  rows_.Place(dialog, dialog.device_choice(), grid);
  PlaceLowerRows(dialog, grid);
  for (int column = 0; column < 5; ++column) grid->AddGrowableCol(column, column == 2 || column == 3 ? 2 : 1);
}

void DAQChannelPage::CreateTexts(wxEditDAQChannel& dialog) {
  description_text_ = NewText(dialog, wxEditDAQChannel::ID_TEXT_1005, -1, kDescriptionLength);
  type_choice_ =
      new wxChoice(&dialog, wxEditDAQChannel::ID_CHOICE_1039, wxDefaultPosition, wxDefaultSize, 0, nullptr, wxCB_SORT);
  tdc_label_ = Label(dialog, 1018, "TDC Offset");
  tdc_text_ = NewText(dialog, wxEditDAQChannel::ID_TEXT_1007, 60, 0);
  degrees_label_ = Label(dialog, 1014, "degrees");
  cylinder_label_ = Label(dialog, 1016, "Cylinder");
  cylinder_choice_ = new wxChoice(&dialog, wxEditDAQChannel::ID_CHOICE_1036);
}

void DAQChannelPage::PlaceLowerRows(wxEditDAQChannel& dialog, wxGridBagSizer* grid) {
  const int e = wxEXPAND;
  grid->Add(Label(dialog, 1017, "Description"), wxGBPosition(6, 0), wxGBSpan(1, 5), e);
  grid->Add(description_text_, wxGBPosition(7, 0), wxGBSpan(1, 5), e);
  grid->Add(Label(dialog, 1024, "Channel Type"), wxGBPosition(8, 0), wxGBSpan(1, 5), e);
  grid->Add(type_choice_, wxGBPosition(9, 0), wxGBSpan(1, 5), e);
  grid->Add(tdc_label_, wxGBPosition(10, 0), wxGBSpan(1, 4), e);
  grid->Add(cylinder_label_, wxGBPosition(10, 4), wxGBSpan(1, 1), e);
  grid->Add(tdc_text_, wxGBPosition(11, 0), wxGBSpan(1, 1), e);
  grid->Add(degrees_label_, wxGBPosition(11, 1), wxGBSpan(1, 1), e | kCentred);
  grid->Add(cylinder_choice_, wxGBPosition(11, 4), wxGBSpan(1, 1), e);
}

// ---- Loading ----------------------------------------------------------------------------

void DAQChannelPage::UpdateGUIControls(wxEditDAQChannel& dialog) {
  record_ = static_cast<DAQChannel*>(dialog.record());
  if (record_ == nullptr || dialog.daq() == nullptr) return;
  digital_ = !kordal::daq::IsAnalogueChannel(*record_);
  // A digital line has no input configuration and no range; their cells keep their space.
  ShowAll({rows_.configuration_label, rows_.configuration_choice, rows_.range_label, rows_.range_choice}, !digital_);
  rows_.channel_choice->Clear();
  rows_.configuration_choice->Clear();
  dialog.RefreshDeviceChoices(record_->device_serial);
  FillChannelTypes();
  SetText(description_text_, Field(record_->description, sizeof record_->description));
  FillTDCAndCylinder(dialog);
  if (record_->range > 0)
    SelectByClientData(rows_.range_choice, record_->range);
  else if (rows_.range_choice->GetCount() > 0)
    rows_.range_choice->SetSelection(0);
  RefreshChannelTypeControls(dialog);
}

void DAQChannelPage::RefreshDependentChoices(wxEditDAQChannel& dialog) {
  if (record_ == nullptr) return;
  const DAQDeviceInfo* device = dialog.current_device();
  if (digital_) {
    // The digital input lines, which the trigger-source list holds with attribute 0.
    rows_.channel_choice->Clear();
    if (device != nullptr) FillDeviceChannelChoice(device->trigger_sources, record_->physical_channel, rows_.channel_choice);
    return;
  }
  FillAnalogueLists(dialog);
}

// The channel, configuration and range the device offers, keeping what the choices show.
void DAQChannelPage::FillAnalogueLists(wxEditDAQChannel& dialog) {
  const int shown_channel = rows_.channel_choice->GetSelection();
  const uint32_t channel =
      shown_channel != wxNOT_FOUND ? static_cast<uint32_t>(shown_channel) : record_->channel_number;
  const int32_t configuration = rows_.configuration_choice->GetSelection() != wxNOT_FOUND
                                    ? kordal::dialogs::StringToTerminalConfig(Selected(rows_.configuration_choice))
                                    : record_->terminal_config;
  const int32_t range =
      rows_.range_choice->GetSelection() != wxNOT_FOUND ? GetSelectedClientData(rows_.range_choice) : record_->range;
  kordal::dialogs::AnalogueInputRequest request{channel, configuration, range, kordal::dialogs::kVoltageInput,
                                               kordal::dialogs::UsedChannelNumbers(*dialog.daq(), record_)};
  const kordal::dialogs::AnalogueInputLists lists =
      kordal::dialogs::AnalogueInputChoices(dialog.current_device(), request, Translate);
  Fill(rows_.channel_choice, lists.channels, lists.channel_selection);
  Fill(rows_.configuration_choice, lists.configurations, lists.configuration_selection);
  rows_.channel_choice->Enable(lists.enabled);
  rows_.configuration_choice->Enable(lists.configuration_enabled);
  if (dialog.current_device() == nullptr) return;  // the range choice stays as it was
  rows_.range_choice->Clear();
  for (const kordal::dialogs::RangeItem& item : lists.ranges)
    AppendWithClientData(rows_.range_choice, Text(item.label), item.code);
  if (lists.range_selection >= 0) rows_.range_choice->SetSelection(lists.range_selection);
}

void DAQChannelPage::FillChannelTypes() {
  type_items_ = kordal::dialogs::ChannelTypeItems(digital_, Translate);
  type_choice_->Clear();
  // The choice sorts its items: only the client data ties an item to its pair.
  for (std::size_t i = 0; i < type_items_.size(); ++i)
    AppendWithClientData(type_choice_, Text(type_items_[i].label), static_cast<int32_t>(i));
  const int found = kordal::dialogs::FindChannelTypeItem(type_items_, record_->type, record_->gain_type);
  if (found >= 0) SelectByClientData(type_choice_, found);
}

void DAQChannelPage::FillTDCAndCylinder(wxEditDAQChannel& dialog) {
  const DAQStructure& daq = *dialog.daq();
  SetText(tdc_text_, kordal::dialogs::TDCOffsetText(record_->tdc_offset));
  // With a firing order the offsets follow it.
  tdc_text_->Enable(!kordal::dialogs::HasFiringOrder(daq));
  const uint32_t cylinders = daq.engine.number_of_cylinders;
  Fill(cylinder_choice_, kordal::dialogs::CylinderItems(cylinders),
       kordal::dialogs::CylinderSelection(record_->cylinder, cylinders));
}

const kordal::dialogs::ChannelTypeItem* DAQChannelPage::SelectedType() const {
  if (type_choice_ == nullptr || type_choice_->GetSelection() == wxNOT_FOUND) return nullptr;
  const int32_t index = GetSelectedClientData(type_choice_);
  if (index < 0 || static_cast<std::size_t>(index) >= type_items_.size()) return nullptr;
  return &type_items_[static_cast<std::size_t>(index)];
}

// ---- Rows of the channel type -----------------------------------------------------------

void DAQChannelPage::RefreshChannelTypeControls(wxEditDAQChannel& dialog) {
  const kordal::dialogs::ChannelTypeItem* type = SelectedType();
  layout_ = kordal::dialogs::LayoutCalibration(*record_, type != nullptr ? type->type : 0,
                                               type != nullptr ? type->sensor_kind : GAIN_SLOPE_OFFSET, Translate);
  ShowUnitsControl();
  rows_.slope_label->SetLabel(Text(layout_.slope_label));
  rows_.offset_label->SetLabel(Text(layout_.offset_label));
  SetLabel(rows_.slope_units, layout_.slope_units);
  SetLabel(rows_.offset_units, layout_.offset_units);
  SetText(rows_.slope_text, layout_.slope_text);
  SetText(rows_.offset_text, layout_.offset_text);
  ShowAll({rows_.slope_label, rows_.slope_text, rows_.slope_units, rows_.offset_label, rows_.offset_text, rows_.offset_units}, layout_.scaling_rows);
  ShowAll({tdc_label_, tdc_text_, degrees_label_, cylinder_label_, cylinder_choice_}, layout_.position_rows);
  if (layout_.select_range != 0) SelectByClientData(rows_.range_choice, layout_.select_range);
  dialog.Layout();
  AlignUnitsText(dialog);
}

void DAQChannelPage::ShowUnitsControl() {
  const bool pressure = layout_.units == UnitsControl::kPressureChoice;
  if (pressure) {
    Fill(rows_.units_choice, {std::begin(kordal::dialogs::kPressureUnits), std::end(kordal::dialogs::kPressureUnits)},
         layout_.units_selection);
  } else {
    SetText(rows_.units_text, layout_.units_text);
    rows_.units_text->Enable(layout_.units == UnitsControl::kFreeText);
  }
  rows_.units_choice->Show(pressure);
  rows_.units_text->Show(!pressure);
}

void DAQChannelPage::SetUnitLabels(const kordal::dialogs::UnitLabels& labels) {
  SetLabel(rows_.slope_units, labels.slope_units);
  SetLabel(rows_.offset_units, labels.offset_units);
}

// ---- While editing ----------------------------------------------------------------------

void DAQChannelPage::Perform(EditorOperation operation, wxEditDAQChannel& dialog) {
  if (record_ == nullptr) return;
  switch (operation) {
    case EditorOperation::kChangeDevice: ChangeDevice(dialog); break;
    case EditorOperation::kChannelTypeChanged: ChangeChannelType(dialog); break;
    case EditorOperation::kPressureUnitsChanged: PressureUnitsChanged(); break;
    case EditorOperation::kCylinderChanged: CylinderChanged(dialog); break;
    case EditorOperation::kUnitsTextChanged: UnitsTextChanged(dialog); break;
    case EditorOperation::kAlignUnitsText: AlignUnitsText(dialog); break;
    case EditorOperation::kEditChannelProperties: EditChannelProperties(dialog); break;
    default: break;
  }
}

void DAQChannelPage::ChangeDevice(wxEditDAQChannel& dialog) {
  if (const DAQDeviceInfo* device = dialog.TakeShownDevice())
    kordal::log::Entry(std::string("Updating info with ") + device->product_type + " device");
}

void DAQChannelPage::PressureUnitsChanged() {
  const kordal::dialogs::ChannelTypeItem* type = SelectedType();
  if (type == nullptr) return;
  if (auto labels =
          kordal::dialogs::PressureUnitLabels(type->sensor_kind, rows_.units_choice->GetSelection(), layout_, Translate))
    SetUnitLabels(*labels);
}

// The type's defaults go into the record at once (Cancel leaves them in the caller's working
// copy, which it discards); they go in before the rows are filled, so that the latch levels
// shown are the ones stored.
void DAQChannelPage::ChangeChannelType(wxEditDAQChannel& dialog) {
  const kordal::dialogs::ChannelTypeItem* type = SelectedType();
  const uint32_t code = type != nullptr ? type->type : 0;
  kordal::dialogs::ApplyChannelTypeDefaults(code, *dialog.daq(), record_);
  RefreshChannelTypeControls(dialog);
  const uint32_t cylinder =
      kordal::dialogs::DefaultsCylinder(cylinder_choice_->GetSelection(), dialog.daq()->engine.number_of_cylinders);
  SetText(description_text_, kordal::dialogs::ChannelTypeDescription(code, cylinder, Translate));
}

void DAQChannelPage::CylinderChanged(wxEditDAQChannel& dialog) {
  const DAQStructure& daq = *dialog.daq();
  if (!kordal::dialogs::HasFiringOrder(daq) || cylinder_choice_->GetSelection() == wxNOT_FOUND) return;
  const uint32_t cylinder = static_cast<uint32_t>(cylinder_choice_->GetSelection()) + 1;
  SetText(tdc_text_, kordal::dialogs::TDCOffsetText(firing_order_offset(static_cast<int32_t>(daq.engine.firing_order),
                                                                        cylinder, daq.engine.number_of_strokes)));
  const kordal::dialogs::ChannelTypeItem* type = SelectedType();
  SetText(description_text_,
          kordal::dialogs::CylinderDescription(type != nullptr ? type->type : 0, cylinder, Translate));
}

void DAQChannelPage::UnitsTextChanged(wxEditDAQChannel& dialog) {
  if (layout_.units == UnitsControl::kFreeText && layout_.scaling_rows)
    SetUnitLabels(kordal::dialogs::UnitLabelsFor(Utf8(rows_.units_text->GetValue()), digital_, Translate));
  AlignUnitsText(dialog);
}

// The units text lies exactly over the hidden units choice's cell.
void DAQChannelPage::AlignUnitsText(wxEditDAQChannel& dialog) {
  rows_.PlaceUnitsText(dialog, dialog.controls_built(), grid_);
}

// ---- Properties -------------------------------------------------------------------------

namespace {

// A one-channel data file of the page's channel; released with its channel by the deleter.
struct TemporaryFile {
  FileData* file = nullptr;
  TemporaryFile() {
    file = Create_FileData();
    if (file == nullptr) return;
    file->channels = static_cast<ChannelData*>(std::calloc(1, sizeof(ChannelData)));
    if (file->channels == nullptr) return;
    file->number_of_channels = 1;
    Initialise_Channel(file->channels);
  }
  ~TemporaryFile() {
    if (file == nullptr) return;
    Release_FileData(file);
    Free_Buffer(&file);
  }
  ChannelData* channel() const { return file != nullptr ? file->channels : nullptr; }
};

void CopySettings(const DAQChannel& from, ChannelData* to) {
  Copy_Offset_Config(&from.offset_config, &to->offset_config);
  Copy_SOC_Config(&from.soc_config, &to->soc_config);
  Copy_Filter_Config(&from.filter, &to->filter);
  Copy_Digital_Config(&from.digital, &to->digital);
  Copy_Cam_Config(&from.cam_config, &to->camshaft);
}

void CopySettingsBack(const ChannelData& from, DAQChannel* to) {
  Copy_Offset_Config(&from.offset_config, &to->offset_config);
  Copy_SOC_Config(&from.soc_config, &to->soc_config);
  Copy_Filter_Config(&from.filter, &to->filter);
  Copy_Digital_Config(&from.digital, &to->digital);
  Copy_Cam_Config(&from.camshaft, &to->cam_config);
}

}  // namespace

void DAQChannelPage::EditChannelProperties(wxEditDAQChannel& dialog) {
  TemporaryFile temporary;
  ChannelData* channel = temporary.channel();
  if (channel == nullptr) {
    kordal::log::ReportAllocationFailure(LOG_ERROR);
    return;
  }
  const kordal::dialogs::DAQChannelPageValues values = ReadValues(dialog);
  Copy_Bounded_Text(channel->name, sizeof channel->name, values.name.c_str());
  Copy_Bounded_Text(channel->description, sizeof channel->description, values.description.c_str());
  Copy_Bounded_Text(channel->units, sizeof channel->units,
                    (rows_.units_text->IsShown() ? values.units_text : Selected(rows_.units_choice)).c_str());
  channel->type =
      values.type != nullptr ? values.type->type : static_cast<uint32_t>(std::max(type_choice_->GetSelection(), 0));
  channel->cylinder = static_cast<uint32_t>(values.cylinder + 1);
  const DAQStructure& daq = *dialog.daq();
  if (channel->cylinder >= 1 && channel->cylinder <= 16 && kordal::dialogs::HasFiringOrder(daq))
    channel->tdc_offset = firing_order_offset(static_cast<int32_t>(daq.engine.firing_order), channel->cylinder,
                                              daq.engine.number_of_strokes);
  CopySettings(*record_, channel);
  channel->abscissa.type = record_->abscissa.type;
  FileData* live = daq.daq_source != nullptr && daq.daq_source->file != nullptr ? daq.daq_source->file : temporary.file;
  const kordal::dialogs::ChannelPropertiesRequest request{&dialog, live, channel, true, true, digital_};
  if (InstalledPropertiesDialog()(request) == kDialogOk) CopySettingsBack(*channel, record_);
}

// ---- OK ---------------------------------------------------------------------------------

kordal::dialogs::DAQChannelPageValues DAQChannelPage::ReadValues(wxEditDAQChannel& dialog) const {
  kordal::dialogs::DAQChannelPageValues values;
  if (dialog.daq() != nullptr) {
    std::lock_guard lock(dialog.daq()->device_mutex);
    values.device = FillDeviceChoice(dialog.daq(), dialog.device_choice());
  }
  values.configuration = rows_.configuration_choice->GetSelection();
  values.configuration_text = Selected(rows_.configuration_choice);
  values.range = rows_.range_choice->GetSelection();
  values.range_code = values.range != wxNOT_FOUND ? GetSelectedClientData(rows_.range_choice) : 0;
  values.channel = rows_.channel_choice->GetSelection();
  values.channel_text = Selected(rows_.channel_choice);
  values.type = SelectedType();
  values.cylinder = cylinder_choice_->GetSelection();
  values.name = Utf8(dialog.channel_name());
  values.description = Utf8(description_text_->GetValue());
  values.units_position = rows_.units_choice->IsShown() ? rows_.units_choice->GetSelection() : -1;
  values.units_text = Utf8(rows_.units_text->GetValue());
  values.units_edited = rows_.units_text->IsModified();
  values.slope_text = Utf8(rows_.slope_text->GetValue());
  values.slope_edited = rows_.slope_text->IsModified();
  values.offset_text = Utf8(rows_.offset_text->GetValue());
  values.offset_edited = rows_.offset_text->IsModified();
  values.slope_label = layout_.slope_label;
  values.offset_label = layout_.offset_label;
  values.tdc_text = Utf8(tdc_text_->GetValue());
  values.tdc_edited = tdc_text_->IsModified();
  return values;
}

bool DAQChannelPage::Validate(EditorOperation, wxEditDAQChannel& dialog) {
  if (record_ == nullptr || dialog.daq() == nullptr) return false;
  const kordal::dialogs::DAQChannelPageValues values = ReadValues(dialog);
  if (auto failure = kordal::dialogs::FirstFailure(values, digital_, Translate)) {
    ShowMessageBox(Text(*failure), "KordalRT", wxOK | wxICON_EXCLAMATION, &dialog);
    return false;
  }
  const uint32_t strokes = dialog.daq()->engine.number_of_strokes;
  if (auto refusal = kordal::dialogs::UnreadableNumber(values, strokes, Translate, dialog.daq()->minimum_resolution)) {
    ShowMessageBox(Text(*refusal), "KordalRT", wxOK | wxICON_EXCLAMATION, &dialog);
    return false;
  }
  const kordal::dialogs::WriteNotices notices = kordal::dialogs::WriteDAQChannel(values, *dialog.daq(), record_);
  // An offset between two of the acquisition's samples is refused above; one within a thousandth
  // of a sample of it is moved onto it, and said so.
  if (notices.tdc_modified) {
    const std::string stored = kordal::util::NumberFieldText(
        record_->tdc_offset, kordal::dialogs::ChannelTDCOffsetField(std::string(), strokes));
    ShowMessageBox(wxString::Format(_("TDC Offset: \"%s\" is stored as %s, the acquisition's sample at or below it."),
                                    Text(values.tdc_text), Text(stored)),
                   "KordalRT", wxOK | wxICON_INFORMATION, &dialog);
  }
  if (notices.high_sensitivity)
    ShowMessageBox(_("The configured pressure measurement sensitivity exceeds 100 bar/volt.  This may lead to "
                     "excessive sensitivity to aquisition system noise."),
                   "KordalRT", wxOK | wxICON_EXCLAMATION, &dialog);
  return true;
}
