#include "dialogs/daq_channel/can_signal_page.h"

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/config.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/gbsizer.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cstring>
#include <mutex>
#include <utility>

#include "dialogs/daq_channel/editor_page_controls.h"
#include "dialogs/daq_channel/ls_channel_page_model.h"
#include "util/gui/messages.h"

namespace {

using namespace kordal::dialogs::page;
using kordal::dialogs::EditorOperation;

constexpr const char* kFolderKey = "Pathnames/CANdb";
constexpr const char* kFileKey = "Filenames/CANdb";

std::string Translate(const char* text) { return kordal::dialogs::WidgetTranslation(text); }

std::string Field(const char* text, std::size_t size) { return std::string(text, strnlen(text, size)); }

std::optional<wxString> ShowCANdbFileDialog(wxWindow* parent, const wxString& folder) {
  if (kordal::gui::IsHeadless()) return std::nullopt;
  wxFileDialog dialog(parent, _("Open CAN Database"), folder, wxEmptyString, _("CANdb Database (*.dbc)|*.dbc"),
                      wxFD_OPEN | wxFD_FILE_MUST_EXIST);
  if (dialog.ShowModal() != wxID_OK) return std::nullopt;
  return dialog.GetPath();
}

struct CANdbServices {
  std::mutex mutex;
  kordal::dialogs::CANdbFileDialog dialog = ShowCANdbFileDialog;
  std::function<std::shared_ptr<wxConfigBase>()> registry;
};

CANdbServices& Services() {
  static CANdbServices services;
  return services;
}

std::shared_ptr<wxConfigBase> OpenRegistry() {
  std::lock_guard lock(Services().mutex);
  return Services().registry ? Services().registry() : nullptr;
}

wxString ReadSetting(const char* key) {
  wxString value;
  if (const std::shared_ptr<wxConfigBase> registry = OpenRegistry()) registry->Read(key, &value);
  return value;
}

void WriteSetting(const char* key, const wxString& value) {
  if (const std::shared_ptr<wxConfigBase> registry = OpenRegistry()) {
    registry->Write(key, value);
    registry->Flush();
  }
}

wxString StartFolder() {
  const wxString folder = ReadSetting(kFolderKey);
  if (!folder.empty()) return folder;
  return wxString::FromUTF8(kordal::daq::DocumentsFolder()) + wxFileName::GetPathSeparator() + "KordalRT";
}

std::vector<std::string> Entries(const wxChoice* choice) {
  std::vector<std::string> entries;
  for (unsigned i = 0; i < choice->GetCount(); ++i) entries.push_back(Utf8(choice->GetString(i)));
  return entries;
}

void Warn(wxWindow& dialog, const std::string& text) {
  ShowMessageBox(Text(text), "KordalRT", wxOK | wxICON_EXCLAMATION, &dialog);
}

}  // namespace

namespace kordal::dialogs {

void SetCANdbFileDialog(CANdbFileDialog dialog) {
  std::lock_guard lock(Services().mutex);
  Services().dialog = dialog ? std::move(dialog) : CANdbFileDialog(ShowCANdbFileDialog);
}

void SetCANdbRegistry(std::function<std::shared_ptr<wxConfigBase>()> opener) {
  std::lock_guard lock(Services().mutex);
  Services().registry = std::move(opener);
}

}  // namespace kordal::dialogs

// ---- Building ---------------------------------------------------------------------------

void CANSignalPage::CreateControls(wxEditDAQChannel& dialog, wxGridBagSizer* grid) {
  const wxString stored = ReadSetting(kFileKey);
  if (!stored.empty()) database_.Open(Utf8(stored));
  CreateTexts(dialog);
  PlaceRows(dialog, grid);
  const int proportions[] = {1, 1, 2, 2, 1, 1};
  for (int column = 0; column < 6; ++column) grid->AddGrowableCol(column, proportions[column]);
}

void CANSignalPage::CreateTexts(wxEditDAQChannel& dialog) {
  file_text_ = NewText(dialog, 1002, -1, 0);
  signal_choice_ = new wxChoice(&dialog, wxEditDAQChannel::ID_CHOICE_1040, wxDefaultPosition, wxSize(150, -1));
  dialog.device_choice()->SetMinSize(wxSize(150, -1));
  identifier_text_ = NewText(dialog, wxEditDAQChannel::ID_TEXT_1006, 60, 0);
  width_choice_ = new wxChoice(&dialog, wxEditDAQChannel::ID_CHOICE_1039, wxDefaultPosition, wxSize(60, -1));
  type_choice_ = new wxChoice(&dialog, wxEditDAQChannel::ID_CHOICE_1037, wxDefaultPosition, wxSize(105, -1));
  units_text_ = NewText(dialog, wxEditDAQChannel::ID_TEXT_1004, 65, 9);
  start_text_ = NewText(dialog, wxEditDAQChannel::ID_TEXT_1007, 60, 0);
  length_text_ = NewText(dialog, wxEditDAQChannel::ID_TEXT_1003, 60, 0);
  multiplex_box_ = new wxComboBox(&dialog, wxEditDAQChannel::ID_RESOLUTION, wxEmptyString, wxDefaultPosition,
                                  wxSize(70, -1));
  slope_text_ = NewText(dialog, wxEditDAQChannel::ID_TEXT_1009, 60, 0);
  slope_units_ = new wxStaticText(&dialog, 1020, _("unit/V"));
  format_choice_ = new wxChoice(&dialog, wxEditDAQChannel::ID_CHOICE_1038, wxDefaultPosition, wxSize(100, -1));
  segment_choice_ = new wxChoice(&dialog, wxEditDAQChannel::ID_CHOICE_1036, wxDefaultPosition, wxSize(100, -1));
  offset_text_ = NewText(dialog, wxEditDAQChannel::ID_TEXT_1008, 60, 0);
  offset_units_ = new wxStaticText(&dialog, 1019, _("V"));
  description_text_ = NewText(dialog, wxEditDAQChannel::ID_TEXT_1005, -1, 255);
  range_label_ = new wxStaticText(&dialog, 1010, wxEmptyString);
}

// A text or choice with a "..." button on its right.
static wxSizer* WithBrowseButton(wxEditDAQChannel& dialog, wxWindow* control, int button_id) {
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(control, 1, wxEXPAND);
  row->Add(new wxButton(&dialog, button_id, "...", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT), 0, wxLEFT, 5);
  return row;
}

void CANSignalPage::PlaceRows(wxEditDAQChannel& dialog, wxGridBagSizer* grid) {
  const int e = wxEXPAND;
  auto at = [grid](wxObject* item, int row, int column, int span, int flags) {
    if (auto* window = dynamic_cast<wxWindow*>(item))
      grid->Add(window, wxGBPosition(row, column), wxGBSpan(1, span), flags);
    else
      grid->Add(static_cast<wxSizer*>(item), wxGBPosition(row, column), wxGBSpan(1, span), flags);
  };
  at(Label(dialog, 1026, "CANdb Filename"), 0, 0, 6, 0);
  at(WithBrowseButton(dialog, file_text_, wxEditDAQChannel::ID_BROWSE), 1, 0, 6, e);
  at(Label(dialog, 1025, "Message"), 2, 0, 3, 0);
  at(Label(dialog, 1025, "Signal"), 2, 3, 3, 0);
  at(dialog.device_choice(), 3, 0, 3, e);
  at(signal_choice_, 3, 3, 3, e);
  at(Label(dialog, 1025, "Message ID"), 4, 0, 2, 0);
  at(Label(dialog, 1025, "Type"), 4, 2, 2, 0);
  at(Label(dialog, 1025, "Units"), 4, 4, 2, 0);
  at(identifier_text_, 5, 0, 1, e);
  at(width_choice_, 5, 1, 1, e);
  at(type_choice_, 5, 2, 2, e);
  at(units_text_, 5, 4, 2, e);
  at(Label(dialog, 1017, "Start Bit"), 6, 0, 1, 0);
  at(Label(dialog, 1014, "Length"), 6, 1, 1, 0);
  at(Label(dialog, 1011, "Multiplex Mode"), 6, 2, 2, 0);
  at(Label(dialog, 1018, "Slope"), 6, 4, 2, 0);
  at(start_text_, 7, 0, 1, e);
  at(length_text_, 7, 1, 1, e);
  at(WithBrowseButton(dialog, multiplex_box_, wxEditDAQChannel::ID_MULTIPLEX_BUTTON), 7, 2, 2, e);
  at(slope_text_, 7, 4, 1, e);
  at(slope_units_, 7, 5, 1, wxALIGN_CENTER_VERTICAL);
  at(Label(dialog, 1016, "Format"), 8, 0, 2, 0);
  at(Label(dialog, 1012, "Segment"), 8, 2, 2, 0);
  at(Label(dialog, 1015, "Offset"), 8, 4, 2, 0);
  at(format_choice_, 9, 0, 2, e);
  at(segment_choice_, 9, 2, 2, e);
  at(offset_text_, 9, 4, 1, e);
  at(offset_units_, 9, 5, 1, wxALIGN_CENTER_VERTICAL);
  at(Label(dialog, 1013, "Description"), 10, 0, 6, 0);
  at(description_text_, 11, 0, 6, e);
  at(range_label_, 12, 0, 6, e);
}

// ---- Loading ----------------------------------------------------------------------------

void CANSignalPage::UpdateGUIControls(wxEditDAQChannel& dialog) {
  record_ = static_cast<CANInputChannel*>(dialog.record());
  if (record_ == nullptr || dialog.daq() == nullptr) return;
  const DAQStructure& daq = *dialog.daq();
  SetText(file_text_, database_.GetFileName());
  FillMessages(dialog);
  width_choice_->Clear();
  for (const char* width : kordal::dialogs::kCANIdentifierWidths) width_choice_->Append(wxGetTranslation(width));
  SelectStoredSignal(dialog);
  Fill(segment_choice_, kordal::dialogs::SegmentItems(daq.segments_per_cycle, daq.engine.number_of_strokes),
       record_->segment < daq.segments_per_cycle ? static_cast<int>(record_->segment) : -1);
  type_choice_->Clear();
  for (const char* type : kordal::dialogs::kCANValueTypes) type_choice_->Append(wxGetTranslation(type));
  type_choice_->SetSelection(kordal::dialogs::CANValueTypeSelection(record_->data_type));
  Fill(format_choice_, {kordal::dialogs::kCANByteOrders[0], kordal::dialogs::kCANByteOrders[1]},
       record_->signal.byte_order == 1 ? 0 : 1);
  dialog.FindWindow(wxEditDAQChannel::ID_PROPERTIES)->Disable();
  ShowIdentifier(record_->message.identifier);
  SetText(units_text_, Field(record_->units, sizeof record_->units));
  SetText(start_text_, std::to_string(record_->signal.start_bit));
  SetText(length_text_, std::to_string(record_->signal.length));
  SetText(slope_text_, kordal::dialogs::CANScalingText(record_->factor));
  SetText(offset_text_, kordal::dialogs::CANScalingText(record_->offset));
  SetText(description_text_, Field(record_->description, sizeof record_->description));
  ShowMultiplex(record_->signal.multiplex_value);
  UpdateUnitsLabels();
  UpdateRange(dialog);
}

void CANSignalPage::FillMessages(wxEditDAQChannel& dialog) {
  Fill(dialog.device_choice(), database_.GetMessageList(), -1);
  signal_choice_->Clear();
}

void CANSignalPage::FillSignals(wxEditDAQChannel&, const std::string& label) {
  signal_choice_->Clear();
  const DBCMessage message = database_.FindMessage(label);
  if (message != nullptr) Fill(signal_choice_, database_.GetSignalNames(message), -1);
}

// The stored message and signal are selected when the database lists them, in any case.
void CANSignalPage::SelectStoredSignal(wxEditDAQChannel& dialog) {
  wxChoice* messages = dialog.device_choice();
  const std::string label = kordal::dialogs::CANMessageLabel(Field(record_->message.name, sizeof record_->message.name),
                                                             record_->message.identifier);
  const int message = kordal::dialogs::FindIgnoringCase(Entries(messages), label);
  if (message < 0) return;
  messages->SetSelection(message);
  FillSignals(dialog, Utf8(messages->GetString(message)));
  signal_choice_->SetSelection(
      kordal::dialogs::FindIgnoringCase(Entries(signal_choice_), Field(record_->signal.name, sizeof record_->signal.name)));
}

void CANSignalPage::ShowIdentifier(uint32_t id) {
  const bool extended = kordal::dialogs::IsExtendedIdentifier(id);
  width_choice_->SetSelection(extended ? 1 : 0);
  SetText(identifier_text_, kordal::dialogs::CANIdentifierDigits(id));
}

void CANSignalPage::ShowMultiplex(int32_t multiplex_value) {
  const kordal::dialogs::MultiplexEntries entries = kordal::dialogs::MultiplexEntriesOf(multiplex_value);
  multiplex_box_->Clear();
  for (const std::string& item : entries.items) multiplex_box_->Append(Text(item));
  multiplex_box_->SetSelection(entries.selection);
}

// ---- Operations -------------------------------------------------------------------------

void CANSignalPage::Perform(EditorOperation operation, wxEditDAQChannel& dialog) {
  if (record_ == nullptr) return;
  switch (operation) {
    case EditorOperation::kChangeCANMessage: ChangeMessage(dialog); break;
    case EditorOperation::kChangeCANSignal: ChangeSignal(dialog); break;
    case EditorOperation::kCANScalingChanged: UpdateRange(dialog); break;
    case EditorOperation::kUnitsTextChanged: UpdateUnitsLabels(); break;
    case EditorOperation::kSelectCANdbFile: OpenDatabase(dialog); break;
    default: break;
  }
}

void CANSignalPage::ChangeMessage(wxEditDAQChannel& dialog) { FillSignals(dialog, Selected(dialog.device_choice())); }

void CANSignalPage::ChangeSignal(wxEditDAQChannel& dialog) {
  const DBCMessage message = database_.FindMessage(Selected(dialog.device_choice()));
  CANSignal signal{};
  if (!database_.GetSignalInfo(database_.FindSignal(message, Selected(signal_choice_)), &signal)) return;
  ShowIdentifier(database_.GetMessageId(message));
  type_choice_->SetSelection(kordal::dialogs::CANValueTypeSelection(signal.data_type));
  SetText(units_text_, Field(signal.unit, sizeof signal.unit));
  SetText(start_text_, std::to_string(signal.start_bit));
  SetText(length_text_, std::to_string(signal.length));
  // "%.9g" as on opening: a factor written "%f" would lose its digits below 1e-6 at OK.
  SetText(slope_text_, kordal::dialogs::CANScalingText(signal.factor));
  SetText(offset_text_, kordal::dialogs::CANScalingText(signal.offset));
  SetText(description_text_, Field(signal.comment, sizeof signal.comment));
  format_choice_->SetSelection(signal.byte_order == 1 ? 0 : 1);
  ShowMultiplex(signal.multiplex_value);
  UpdateUnitsLabels();
  UpdateRange(dialog);
  CANSignal multiplexer{};
  if (signal.multiplex_value >= 0 && database_.GetMultiplexer(message, &multiplexer)) multiplexer_ = multiplexer;
}

void CANSignalPage::OpenDatabase(wxEditDAQChannel& dialog) {
  kordal::dialogs::CANdbFileDialog show;
  {
    std::lock_guard lock(Services().mutex);
    show = Services().dialog;
  }
  const std::optional<wxString> path = show(&dialog, StartFolder());
  if (!path) return;
  WriteSetting(kFolderKey, wxFileName(*path).GetPath());
  const std::string previous = database_.GetFileName();
  if (!database_.Open(Utf8(*path))) {
    // The lists still name the previous database's messages: open it again so they resolve.
    if (!previous.empty()) database_.Open(previous);
    Warn(dialog, Utf8(wxString::Format(_("Unable to open CAN database \"%s\""), *path)));
    return;
  }
  FillMessages(dialog);
  SetText(file_text_, Utf8(*path));
  WriteSetting(kFileKey, *path);
}

void CANSignalPage::UpdateRange(wxEditDAQChannel& dialog) {
  range_label_->SetLabel(Text(kordal::dialogs::CANRangeText(type_choice_->GetSelection(), Utf8(slope_text_->GetValue()),
                                                            Utf8(offset_text_->GetValue()),
                                                            Utf8(length_text_->GetValue()))));
  dialog.Layout();
}

void CANSignalPage::UpdateUnitsLabels() {
  const std::string units = Utf8(units_text_->GetValue());
  SetLabel(slope_units_, units + Utf8(_("/bit")));
  SetLabel(offset_units_, units);
}

// ---- OK ---------------------------------------------------------------------------------

kordal::dialogs::CANSignalPageValues CANSignalPage::ReadValues(wxEditDAQChannel& dialog) const {
  kordal::dialogs::CANSignalPageValues values;
  values.motorola = format_choice_->GetSelection() == 0;
  values.start_bit = Utf8(start_text_->GetValue());
  values.length = Utf8(length_text_->GetValue());
  values.extended = width_choice_->GetSelection() == 1;
  values.identifier = Utf8(identifier_text_->GetValue());
  values.type_selection = type_choice_->GetSelection();
  values.segment_selection = segment_choice_->GetSelection();
  values.multiplex_selection = multiplex_box_->GetSelection();
  values.multiplex_text = Utf8(multiplex_box_->GetValue());
  values.channel_name = Utf8(dialog.channel_name());
  values.description = Utf8(description_text_->GetValue());
  values.units = Utf8(units_text_->GetValue());
  values.slope = Utf8(slope_text_->GetValue());
  values.offset = Utf8(offset_text_->GetValue());
  values.message_entry = Selected(dialog.device_choice());
  values.signal_entry = Selected(signal_choice_);
  values.multiplexer = multiplexer_;
  return values;
}

wxTextCtrl* CANSignalPage::NumberText(kordal::dialogs::CANSignalField field) const {
  using kordal::dialogs::CANSignalField;
  switch (field) {
    case CANSignalField::kIdentifier: return identifier_text_;
    case CANSignalField::kStartBit: return start_text_;
    case CANSignalField::kLength: return length_text_;
    case CANSignalField::kSlope: return slope_text_;
    case CANSignalField::kOffset: return offset_text_;
    default: return nullptr;
  }
}

bool CANSignalPage::Validate(EditorOperation, wxEditDAQChannel& dialog) {
  if (record_ == nullptr || dialog.daq() == nullptr) return false;
  const kordal::dialogs::CANSignalPageValues values = ReadValues(dialog);
  const kordal::dialogs::CANSignalCheck check =
      kordal::dialogs::CheckCANSignal(values, dialog.daq()->segments_per_cycle, Translate);
  for (const std::string& message : check.messages) Warn(dialog, message);
  if (wxTextCtrl* field = NumberText(check.refused)) {
    field->SetFocus();
    field->SelectAll();
  } else if (check.refused == kordal::dialogs::CANSignalField::kMultiplex) {
    multiplex_box_->SetFocus();
    multiplex_box_->SelectAll();
  }
  if (!check.valid) return false;
  kordal::dialogs::WriteCANSignal(values, check, record_);
  return true;
}
