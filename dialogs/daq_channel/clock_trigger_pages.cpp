/*
 * Fills the dialog's Trigger and Clock pages from the DAQStructure, keeps their choices and
 * previews in step with each other, and hands the shown values to a window-free check at OK. On
 * both pages CreateControls comes first, UpdateGUIControls loads the stored settings, Perform
 * answers one user operation at a time, and Validate gathers the controls for ValidateTrigger or
 * ValidateClock. The Type selection drives nearly everything else, so it must be set before
 * terminals, filters or resolutions are filled. Device choice, current device and record belong to
 * the dialog, which both pages share.
 */
#include "dialogs/daq_channel/clock_trigger_pages.h"

#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/gbsizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <mutex>
#include <string>

#include "daq/nidaqmx/ni_naming.h"
#include "dialogs/shared/device_choice_controls.h"
#include "dialogs/daq_channel/device_dependent_choices.h"
#include "dialogs/daq_channel/trigger_preview.h"
#include "util/gui/hint_balloon.h"
#include "util/gui/messages.h"
#include "util/gui/typed_numbers.h"
#include "util/log.h"

namespace {

using namespace kordal::dialogs;

// Both pages give their previews these same ids, as they do for the Channel, Type and Active Edge
// choices, so an id alone does not tell which page is shown.
constexpr int kWheelId = 1042;
constexpr int kPatternId = 1043;
constexpr int kTDCOffsetId = wxEditDAQChannel::ID_TEXT_1009;

std::string Utf8(const wxString& text) { return text.utf8_string(); }
// Translates, so it suits fixed wording. Counter names and terminal labels are appended through
// FromUTF8 instead, because they are later matched against stored names.
wxString Shown(const char* text) { return wxGetTranslation(wxString::FromUTF8(text)); }

// A label over its control in `column` of the two rows from `row`.
void AddLabelled(wxEditDAQChannel& dialog, wxGridBagSizer* grid, int row, int column, const char* label,
                 wxWindow* control) {
  // The caller must leave both rows free: row 4 puts the label in row 4 and the control in row 5,
  // so the next pair starts at row 6.
  grid->Add(new wxStaticText(&dialog, wxID_STATIC, Shown(label)), wxGBPosition(row, column));
  grid->Add(control, wxGBPosition(row + 1, column), wxDefaultSpan, wxEXPAND);
}

// The two previews across both columns from `row`, the wheel taking most of the height.
void AddPreviews(wxGridBagSizer* grid, int row, wxWindow* wheel, wxWindow* pattern) {
  grid->Add(wheel, wxGBPosition(row, 0), wxGBSpan(1, 2), wxEXPAND);
  grid->Add(pattern, wxGBPosition(row + 1, 0), wxGBSpan(1, 2), wxEXPAND);
  // The growth shares are 4 and 1: of 100 extra pixels of height the wheel's row gets 80 and the
  // pattern's row 20.
  grid->AddGrowableRow(row, 4);
  grid->AddGrowableRow(row + 1, 1);
}

// The page's boxes; a typed number refused goes back to `number_field`.
Prompts BoxPrompts(wxEditDAQChannel& dialog, wxWindow* number_field) {
  // The members are filled by position: warning, question, information, refused number,
  // translation. The warning and information callbacks have the same signature, so swapping them
  // would still compile and merely show the wrong icon. The lambdas hold the dialog by reference
  // and must not outlive it.
  return {[&dialog](const std::string& text) {
            ShowMessageBox(Shown(text.c_str()), "KordalRT", wxOK | wxICON_WARNING, &dialog);
          },
          [&dialog](const std::string& text) {
            // Any answer but Yes counts as No.
            return ShowMessageBox(Shown(text.c_str()), "KordalRT", wxYES_NO | wxICON_QUESTION, &dialog) == wxYES;
          },
          [&dialog](const std::string& text) {
            ShowMessageBox(Shown(text.c_str()), "KordalRT", wxOK | wxICON_INFORMATION, &dialog);
          },
          [&dialog, number_field](const std::string& refusal) {
            kordal::gui::RefuseTypedNumber(number_field, refusal, &dialog);
          },
          kordal::gui::TranslatedText};
}

// The order is relied on elsewhere: index 1 means falling wherever the pages compare the selection
// with 1, and Validate passes the bare index on. A stored value other than EDGE_RISING selects
// Falling.
void FillEdges(wxChoice* edge, uint32_t stored) {
  edge->Clear();
  edge->Append(Shown("Rising"));
  edge->Append(Shown("Falling"));
  edge->SetSelection(stored == EDGE_RISING ? 0 : 1);
}

// Refills a terminal choice from the current device's list, naming the channels that use the
// terminals, and selects `select` when it is offered.
void FillTerminalChoice(wxEditDAQChannel& dialog, TerminalList list, const std::string& select, bool include_used,
                        wxChoice* channel) {
  // The mode decides which use of a terminal counts as the dialog's own, and the current device
  // decides which terminals exist, so both must be up to date before this runs.
  const TerminalChoiceList entries = TerminalChoiceEntries(*dialog.daq(), dialog.current_device(), list, select,
                                                           include_used, TerminalUseType(dialog.mode()));
  channel->Clear();
  for (const std::string& label : entries.labels) channel->Append(wxString::FromUTF8(label));
  // After Clear nothing is selected, so a terminal the new list does not offer leaves the choice
  // blank rather than on a neighbouring entry.
  if (entries.selection >= 0) channel->SetSelection(entries.selection);
}

// Whether the combo box shows one of its entries rather than a typed text.
bool ShowsAnEntry(const wxComboBox* box) {
  // The index alone is not enough, since the text can be edited after an entry was picked. With
  // "360 PPR (1.0 deg)" picked and then overtyped with "500", the text no longer equals the entry
  // and counts as typed.
  return box->GetSelection() >= 0 && box->GetValue() == box->GetStringSelection();
}

// The CompactDAQ chassis holding a device, through the NI-DAQmx binding.
std::string ChassisOf(const char* device) {
  // An empty result tells SampleClockDevice that no chassis was found, and it then uses the
  // device's own name.
  char chassis[kNIDeviceNameSize] = {};
  return ni_chassis_name(device, chassis) ? std::string(chassis) : std::string();
}

// The terminal of the shown channel entry; empty when none is selected.
std::string KeptTerminal(const wxChoice* channel) {
  // Must be called before the choice is refilled, because refilling clears the selection. Callers
  // pass it as an argument, which is evaluated before FillTerminalChoice starts.
  return channel->GetSelection() >= 0 ? TerminalOfEntry(Utf8(channel->GetStringSelection())) : std::string();
}

// An interpolated clock is read from digital lines; the other two types list PFI terminals.
// Callers let used terminals be listed for the trigger wheel alone, so the two conditions have to
// change together.
TerminalList ClockTerminals(int clock_index) {
  return clock_index == kTriggerWheelClock ? TerminalList::kDigitalLines : TerminalList::kPfiTerminals;
}

// Unlike the clock's list, this depends on the stored clock as well as on the kind, so the same
// trigger kind can list different terminals under another clock.
TerminalList TriggerTerminals(const DAQStructure& daq, uint32_t kind) {
  return TriggerUsesDigitalLines(daq, kind) ? TerminalList::kDigitalLines : TerminalList::kPfiTerminals;
}

// A template lets one body load both preview controls; a Preview needs just these four setters and
// Enable.
template <typename Preview>
void Show(Preview* preview, const TriggerPreview& values, bool enabled) {
  preview->SetTeeth(values.teeth);
  preview->SetWheelType(static_cast<int>(values.word));
  preview->SetAngle(values.angle);
  preview->SetEdge(values.falling);
  preview->Enable(enabled);
}

}  // namespace

// ---- Trigger page -----------------------------------------------------------------------------

void TriggerPage::CreateControls(wxEditDAQChannel& dialog, wxGridBagSizer* grid) {
  const DAQStructure& daq = *dialog.daq();
  channel_ = new wxChoice(&dialog, wxEditDAQChannel::ID_CHOICE_1037);
  type_ = new wxChoice(&dialog, wxEditDAQChannel::ID_CHOICE_1040);
  // kinds_ runs parallel to the entries of type_: entry i stands for kinds_[i]. SelectedKind
  // relies on this, so neither may be sorted, filtered or extended without the other.
  kinds_ = TriggerKindEntries(InterpolatedClock(daq), daq.trigger_type);
  for (uint32_t kind : kinds_) type_->Append(Shown(TriggerKindLabel(kind)));
  gap_ = new wxChoice(&dialog, wxEditDAQChannel::ID_CHOICE_1038);
  // The position of an entry is its meaning: StoredGapIndex selects by index and WheelWordOf takes
  // the index, so the order must stay as it is.
  for (const char* text :
       {"None", "Extra Double Missing Tooth (Subaru 36-2-2-2)", "Extra Single Missing Tooth (Orbital 24-2-1)"})
    gap_->Append(Shown(text));
  edge_ = new wxChoice(&dialog, wxEditDAQChannel::ID_CHOICE_1039);
  // Every key reaches the offset: OK reads it, and names what it cannot.
  tdc_ = new wxTextCtrl(&dialog, kTDCOffsetId);
  // The numbers given here are starting values; UpdateGUIControls replaces teeth, wheel type and
  // angle with the stored ones through Show.
  wheel_ = new wxTriggerWheel(&dialog, kWheelId, 60, 4, 90.0);
  pattern_ = new wxTriggerPattern(&dialog, kPatternId, 60, 4, 90.0);
  AddLabelled(dialog, grid, 0, 0, "Device", dialog.device_choice());
  AddLabelled(dialog, grid, 0, 1, "Channel", channel_);
  AddLabelled(dialog, grid, 2, 0, "Type", type_);
  AddLabelled(dialog, grid, 2, 1, "Additional Missing Teeth", gap_);
  AddLabelled(dialog, grid, 4, 0, "Active Edge", edge_);
  // The offset and its unit share one cell through a sizer. AddLabelled takes a window, not a
  // sizer, so this label and row are placed by hand in rows 4 and 5.
  auto* tdc_row = new wxBoxSizer(wxHORIZONTAL);
  tdc_row->Add(tdc_, 1, wxEXPAND);
  tdc_row->Add(new wxStaticText(&dialog, wxID_STATIC, Shown("deg BTDC")), 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 10);
  grid->Add(new wxStaticText(&dialog, wxID_STATIC, Shown("TDC Offset")), wxGBPosition(4, 1));
  grid->Add(tdc_row, wxGBPosition(5, 1), wxDefaultSpan, wxEXPAND);
  AddPreviews(grid, 6, wheel_, pattern_);
  grid->AddGrowableCol(0, 1);
  grid->AddGrowableCol(1, 1);
}

// Kind 1 stands in when nothing is selected, so callers get a usable kind without checking for -1.
uint32_t TriggerPage::SelectedKind() const {
  const int selection = type_->GetSelection();
  return selection >= 0 && selection < static_cast<int>(kinds_.size()) ? kinds_[selection] : 1;
}

void TriggerPage::UpdateGUIControls(wxEditDAQChannel& dialog) {
  const DAQStructure& daq = *dialog.daq();
  for (std::size_t i = 0; i < kinds_.size(); ++i) {
    if (kinds_[i] == daq.trigger_type) type_->SetSelection(static_cast<int>(i));
  }
  if (TriggerKindLabel(daq.trigger_type) == nullptr) kordal::log::Entry("Unknown trigger type");
  // A stored kind the list does not offer shows the first entry. This changes the choice and not
  // the record, and it has to come before the terminal list and enabled states are worked out from
  // SelectedKind.
  if (type_->GetSelection() < 0) type_->SetSelection(0);
  gap_->SetSelection(StoredGapIndex(daq));
  FillEdges(edge_, daq.trigger_edge);
  dialog.RefreshDeviceChoices(daq.trigger_device_serial);
  // ChangeValue sends no text event, whereas SetValue would, and loading would then look like the
  // user typing an offset.
  tdc_->ChangeValue(wxString::FromUTF8(TDCOffsetShown(daq.trigger_tdc_offset)));
  // The previews start from the record, not from the controls, so they show the stored trigger
  // even where a choice had to fall back to another entry.
  const TriggerPreview preview{static_cast<int>(daq.encoder_resolution), StoredTriggerWord(daq), daq.trigger_tdc_offset,
                               daq.trigger_edge == EDGE_FALLING};
  Show(wheel_, preview, true);
  Show(pattern_, preview, true);
  EnableForKind(dialog, SelectedKind());
}

// Loading, a new Type and a refreshed device list offer the stored terminal.
void TriggerPage::RefreshDependentChoices(wxEditDAQChannel& dialog) {
  FillTriggerTerminals(dialog, dialog.daq()->trigger_channel);
}

// Terminals already in use are offered for digital lines but left out for PFI terminals. `select`
// is the terminal to keep, either the stored one or the one shown.
void TriggerPage::FillTriggerTerminals(wxEditDAQChannel& dialog, const std::string& select) {
  const TerminalList list = TriggerTerminals(*dialog.daq(), SelectedKind());
  FillTerminalChoice(dialog, list, select, list == TerminalList::kDigitalLines, channel_);
}

// Another device keeps the shown terminal where the new device offers it, from the same list
// that loading and the Type use; a label that names no device changes no list.
void TriggerPage::ChangeDevice(wxEditDAQChannel& dialog) {
  // The lock is held through the refill, not just the lookup, because the new lists are built from
  // the device that SelectShownDevice returns.
  std::lock_guard lock(dialog.daq()->device_mutex);
  if (dialog.SelectShownDevice() == nullptr) return;
  FillTriggerTerminals(dialog, KeptTerminal(channel_));
}

// The resolution matters too: the same kind can enable different controls with another encoder
// resolution. The device choice belongs to the dialog but is switched here along with the page's
// own controls.
void TriggerPage::EnableForKind(wxEditDAQChannel& dialog, uint32_t kind) {
  const TriggerControlStates states = TriggerStatesFor(kind, dialog.daq()->encoder_resolution);
  tdc_->Enable(states.tdc_offset);
  dialog.device_choice()->Enable(states.device);
  edge_->Enable(states.edge);
  gap_->Enable(states.gap);
  channel_->Enable(states.channel);
}

// Wheel and pattern take the same word through differently named setters; going through here keeps
// the two from drifting apart.
void TriggerPage::ShowWord(uint32_t word) {
  wheel_->SetWheelType(static_cast<int>(word));
  pattern_->SetPattern(static_cast<int>(word));
}

// The Type handler: enabled controls, the gap or the own signal's lists, and the previews.
void TriggerPage::ApplyKind(wxEditDAQChannel& dialog) {
  const DAQStructure& daq = *dialog.daq();
  const uint32_t kind = SelectedKind();
  EnableForKind(dialog, kind);
  if (ClassOfTriggerKind(kind) == TriggerKindClass::kOwnSignal) {
    // The terminal the user chose stays where the kind's list offers it.
    const std::string kept = KeptTerminal(channel_);
    // With no terminal selected, the stored one is tried instead, so passing through a kind whose
    // list lacks it does not lose it.
    FillTriggerTerminals(dialog, kept.empty() ? std::string(daq.trigger_channel) : kept);
    if (edge_->GetSelection() < 0) edge_->SetSelection(daq.clock_edge == EDGE_RISING ? 0 : 1);
  }
  const bool crank_wheel = ClassOfTriggerKind(kind) == TriggerKindClass::kCrankWheel;
  // A crank wheel's word combines the kind with the additional gap; for other kinds the kind
  // itself is the word.
  ShowWord(crank_wheel ? WheelWordOf(kind, gap_->GetSelection()) : kind);
  // A crank-wheel trigger is drawn with the clock's edge, whatever the Active Edge choice shows;
  // other kinds follow that choice.
  const bool falling = crank_wheel ? daq.clock_edge == EDGE_FALLING : edge_->GetSelection() == 1;
  wheel_->SetEdge(falling);
  pattern_->SetEdge(falling);
}

void TriggerPage::Perform(EditorOperation operation, wxEditDAQChannel& dialog) {
  switch (operation) {
    case EditorOperation::kTriggerTypeChanged: ApplyKind(dialog); break;
    case EditorOperation::kAdditionalMissingTeethChanged:
      // The word is rebuilt from both choices, since the gap index means nothing without the
      // selected kind.
      ShowWord(WheelWordOf(SelectedKind(), gap_->GetSelection()));
      break;
    case EditorOperation::kActiveEdgeChanged:
      wheel_->SetEdge(edge_->GetSelection() == 1);
      pattern_->SetEdge(edge_->GetSelection() == 1);
      break;
    case EditorOperation::kTDCOffsetChanged:
      // Text that is no offset yet, such as a half-typed number, leaves the previews at the last
      // angle that could be read. OK judges the text itself.
      if (const auto angle = TypedTDCOffset(Utf8(tdc_->GetValue()))) {
        wheel_->SetAngle(*angle);
        pattern_->SetAngle(*angle);
      }
      break;
    case EditorOperation::kChangeClockTriggerDevice: ChangeDevice(dialog); break;
    default: break;
  }
}

// Collects what is shown and decides nothing. The offset goes over as raw text so that a refusal
// can quote it, and tdc_ is the field a refused number returns to.
bool TriggerPage::Validate(EditorOperation, wxEditDAQChannel& dialog) {
  TriggerPageValues values;
  values.kind = SelectedKind();
  const DAQDeviceInfo* device = dialog.current_device();
  values.has_device = device != nullptr;
  // The 0 is a filler; has_device is what tells a missing device from a serial number.
  values.device_serial = device != nullptr ? device->serial_number : 0;
  values.channel = channel_->GetSelection();
  values.channel_text = Utf8(channel_->GetStringSelection());
  values.edge = edge_->GetSelection();
  values.gap_index = gap_->GetSelection();
  values.tdc_text = Utf8(tdc_->GetValue());
  return ValidateTrigger(values, *dialog.daq(), BoxPrompts(dialog, tdc_));
}

// ---- Clock page -------------------------------------------------------------------------------

void ClockPage::CreateControls(wxEditDAQChannel& dialog, wxGridBagSizer* grid) {
  // In wxWidgets the creation order is also the default tab order, so moving these lines changes
  // keyboard navigation though the grid positions below stay the same.
  rpm_ = new wxChoice(&dialog, wxEditDAQChannel::ID_CHOICE_1035);
  channel_ = new wxChoice(&dialog, wxEditDAQChannel::ID_CHOICE_1037);
  cdm_ = new wxChoice(&dialog, wxEditDAQChannel::ID_CHOICE_1034);
  type_ = new wxChoice(&dialog, wxEditDAQChannel::ID_CHOICE_1040);
  filter_ = new wxChoice(&dialog, wxEditDAQChannel::ID_CHOICE_1033);
  edge_ = new wxChoice(&dialog, wxEditDAQChannel::ID_CHOICE_1039);
  speed_ = new wxChoice(&dialog, wxEditDAQChannel::ID_CHOICE_1036);
  // wxTE_PROCESS_ENTER makes the box report the Enter key; without it a typed resolution could not
  // be confirmed that way.
  resolution_ = new wxComboBox(&dialog, wxEditDAQChannel::ID_RESOLUTION, wxEmptyString, wxDefaultPosition,
                               wxDefaultSize, 0, nullptr, wxTE_PROCESS_ENTER);
  wheel_ = new wxTriggerWheel(&dialog, kWheelId, 60, 4, 90.0);
  pattern_ = new wxTriggerPattern(&dialog, kPatternId, 60, 4, 90.0);
  AddLabelled(dialog, grid, 0, 0, "Device", dialog.device_choice());
  AddLabelled(dialog, grid, 0, 1, "RPM Counter", rpm_);
  AddLabelled(dialog, grid, 2, 0, "Channel", channel_);
  AddLabelled(dialog, grid, 2, 1, "CDM Counter", cdm_);
  AddLabelled(dialog, grid, 4, 0, "Type", type_);
  AddLabelled(dialog, grid, 4, 1, "Clock Filter", filter_);
  AddLabelled(dialog, grid, 6, 0, "Active Edge", edge_);
  AddLabelled(dialog, grid, 6, 1, "Speed Calculation", speed_);
  AddLabelled(dialog, grid, 8, 0, "Resolution", resolution_);
  AddPreviews(grid, 10, wheel_, pattern_);
  // Extra width is split two to one in favour of the left column, where the terminal and
  // resolution texts stand.
  grid->AddGrowableCol(0, 2);
  grid->AddGrowableCol(1, 1);
}

// Index 0 is "Disabled", so counter n of the device stands at index n. An index beyond the list
// falls back to 0: with one counter the list has two entries, and a request for index 2 shows
// "Disabled". Without a device "Disabled" is the sole entry.
void ClockPage::FillCounters(const DAQDeviceInfo* device, int rpm, int cdm) {
  for (wxChoice* choice : {rpm_, cdm_}) {
    choice->Clear();
    choice->Append(Shown("Disabled"));
    for (const DAQChannelInfo* counter = device != nullptr ? device->counters : nullptr; counter != nullptr;
         counter = counter->next)
      choice->Append(wxString::FromUTF8(counter->name));
  }
  rpm_->SetSelection(rpm < static_cast<int>(rpm_->GetCount()) ? rpm : 0);
  cdm_->SetSelection(cdm < static_cast<int>(cdm_->GetCount()) ? cdm : 0);
}

void ClockPage::UpdateGUIControls(wxEditDAQChannel& dialog) {
  const DAQStructure& daq = *dialog.daq();
  // Both values are copied before anything else because FillResolution at the end reads them. They
  // are kept apart so that each clock type remembers its own number while the user switches types.
  teeth_ = daq.encoder_resolution;
  rate_ = daq.time_sample_rate;
  type_->Clear();
  for (const std::string& label : ClockTypeLabels()) type_->Append(Shown(label.c_str()));
  // The type is selected ahead of the device refresh, since the terminal and filter lists depend
  // on it.
  type_->SetSelection(StoredClockIndex(daq));
  dialog.RefreshDeviceChoices(daq.clock_device_serial);
  FillEdges(edge_, daq.clock_edge);
  speed_->Append(Shown("High Res (Per Tooth)"));
  speed_->Append(Shown("Low Res (Per Rev)"));
  // The per-revolution entry is selected just for a stored encoder clock with the value 2; a
  // trigger wheel with the same stored value shows "High Res (Per Tooth)".
  speed_->SetSelection(StoredClockIndex(daq) == kEncoderClock && daq.speed_calculation == 2 ? 1 : 0);
  const TriggerPreview preview{static_cast<int>(daq.encoder_resolution), ClockPreviewWord(daq), daq.trigger_tdc_offset,
                               daq.clock_edge == EDGE_FALLING};
  Show(wheel_, preview, true);
  Show(pattern_, preview, true);
  EnableClockControls(type_->GetSelection());
  FillResolution(dialog);
}

// Loading and a refreshed device list: the stored counters, terminal and filter.
void ClockPage::RefreshDependentChoices(wxEditDAQChannel& dialog) {
  const DAQStructure& daq = *dialog.daq();
  const DAQDeviceInfo* device = dialog.current_device();
  // Both counters start at "Disabled" and move to the stored name if the list has it, so a counter
  // from another device does not end up as a wrong selection.
  FillCounters(device, 0, 0);
  // The stored RPM counter counts as in use if the speed calculation is non-zero and the name is
  // not empty; the CDM counter has a flag of its own.
  if (daq.speed_calculation != 0 && daq.rpm_counter[0] != '\0' &&
      rpm_->FindString(wxString::FromUTF8(daq.rpm_counter)) != wxNOT_FOUND)
    rpm_->SetStringSelection(wxString::FromUTF8(daq.rpm_counter));
  if (daq.cdm_counter_enabled == 1 && cdm_->FindString(wxString::FromUTF8(daq.cdm_counter)) != wxNOT_FOUND)
    cdm_->SetStringSelection(wxString::FromUTF8(daq.cdm_counter));
  const int index = type_->GetSelection();
  FillTerminalChoice(dialog, ClockTerminals(index), daq.clock_channel, index == kTriggerWheelClock, channel_);
  FillFilter(dialog, -1);
  EnableClockControls(index);
}

// Another device: RPM its first counter, CDM its second, the filter at its position and the
// shown terminal where the device offers it; a label that names no device changes no list.
void ClockPage::ChangeDevice(wxEditDAQChannel& dialog) {
  // FillCounters walks the device's linked list of counters, so the lock has to stay held until
  // the last list is filled.
  std::lock_guard lock(dialog.daq()->device_mutex);
  const DAQDeviceInfo* device = dialog.SelectShownDevice();
  if (device == nullptr) return;
  const CounterSelections counters = CountersForNewDevice(device->counter_count);
  FillCounters(device, counters.rpm, counters.cdm);
  const int index = type_->GetSelection();
  // The filter's position is read before FillFilter clears the choice. The position is kept, not
  // the text, because the new device's counters have other names.
  FillFilter(dialog, filter_->GetSelection());
  EnableClockControls(index);
  FillTerminalChoice(dialog, ClockTerminals(index), KeptTerminal(channel_), index == kTriggerWheelClock, channel_);
}

void ClockPage::EnableClockControls(int index) {
  // An index of -1, with no type selected, leaves every control as it is.
  if (index < kEncoderClock || index > kInternalClock) return;
  const ClockControlStates states = ClockStatesFor(index);
  edge_->Enable(states.edge);
  channel_->Enable(states.channel);
  rpm_->Enable(states.rpm_counter);
  cdm_->Enable(states.cdm_counter);
  filter_->Enable(states.clock_filter);
  speed_->Enable(states.speed_calculation);
  wheel_->Enable(states.previews);
  pattern_->Enable(states.previews);
}

// The filter entries of the current device and clock type, `position` selected (-1 stored).
void ClockPage::FillFilter(wxEditDAQChannel& dialog, int position) {
  const std::vector<std::string> filters = ClockFilterEntries(dialog.current_device(), type_->GetSelection());
  filter_->Clear();
  for (const std::string& entry : filters) filter_->Append(Shown(entry.c_str()));
  filter_->SetSelection(ClockFilterSelection(*dialog.daq(), filters, position));
}

// A new Type: its controls, the shown terminal where the type's list offers it, the filter
// ("Enabled" for a trigger wheel) and the resolutions of the type.
void ClockPage::ApplyClockIndex(wxEditDAQChannel& dialog) {
  const int index = type_->GetSelection();
  if (index < 0) return;
  EnableClockControls(index);
  FillTerminalChoice(dialog, ClockTerminals(index), KeptTerminal(channel_), index == kTriggerWheelClock, channel_);
  // Index 1 is "Enabled" in a trigger wheel's filter list, so switching to that type turns the
  // filter on; the other types keep the current position.
  FillFilter(dialog, index == kTriggerWheelClock ? 1 : filter_->GetSelection());
  FillResolution(dialog);
}

void ClockPage::FillResolution(wxEditDAQChannel& dialog) {
  const int index = type_->GetSelection();
  const DAQDeviceInfo* device = dialog.current_device();
  // Without a device the limit is 0, which gives the internal clock an empty list. Crank-angle
  // entries do not depend on this limit.
  const uint32_t maximum = device != nullptr ? static_cast<uint32_t>(device->max_ai_rate) : 0;
  const ResolutionList list = ResolutionEntries(index == kInternalClock ? rate_ : teeth_, index, maximum);
  resolution_->Clear();
  for (const std::string& label : list.labels) resolution_->Append(wxString::FromUTF8(label));
  if (list.selection >= 0) resolution_->SetSelection(list.selection);
}

void ClockPage::EnterResolution() {
  ResolutionList list;
  // The list is rebuilt from the box itself, so values appended by earlier entries are found again
  // and not added twice.
  for (unsigned i = 0; i < resolution_->GetCount(); ++i) list.labels.push_back(Utf8(resolution_->GetString(i)));
  list.selection = resolution_->GetSelection();
  const std::size_t before = list.labels.size();
  const std::string typed = Utf8(resolution_->GetValue());
  // The qualified name is needed: inside this member function a plain EnterResolution would find
  // the member and not the free function.
  if (!kordal::dialogs::EnterResolution(typed, ShowsAnEntry(resolution_), list)) {
    const kordal::util::NumberField field = ResolutionField(kEncoderClock, 0, Utf8(Shown("Resolution")));
    // The call above says just yes or no, so the text is read again against the field's limits to
    // obtain the wording for the balloon. Box and list stay untouched.
    const std::string refusal =
        ReadResolution(typed, ShowsAnEntry(resolution_), field, kordal::gui::TranslatedText).refusal;
    kordal::gui::ShowHintBalloon(resolution_, Shown("Hint"), wxString::FromUTF8(refusal));
    return;
  }
  // At most one entry is added, at the end. Typing 500 into a list of ten that lacks it appends
  // "500 PPR (0.72 deg)" and selects index 10.
  if (list.labels.size() > before) resolution_->Append(wxString::FromUTF8(list.labels.back()));
  resolution_->SetSelection(list.selection);
}

void ClockPage::Perform(EditorOperation operation, wxEditDAQChannel& dialog) {
  switch (operation) {
    case EditorOperation::kClockTypeChanged: ApplyClockIndex(dialog); break;
    case EditorOperation::kActiveEdgeChanged:
      wheel_->SetEdge(edge_->GetSelection() == 1);
      pattern_->SetEdge(edge_->GetSelection() == 1);
      break;
    case EditorOperation::kResolutionChosen: {
      // An entry's number ends at its first blank, so "720 PPR (0.5 deg)" gives 720. It is stored
      // for the current type, so switching to another type and back selects 720 again.
      const uint32_t value = ResolutionOf(Utf8(resolution_->GetStringSelection()));
      (type_->GetSelection() == kInternalClock ? rate_ : teeth_) = value;
      wheel_->SetTeeth(static_cast<int>(value));
      pattern_->SetTeeth(static_cast<int>(value));
      break;
    }
    case EditorOperation::kResolutionEntered: EnterResolution(); break;
    case EditorOperation::kChangeClockTriggerDevice: ChangeDevice(dialog); break;
    default: break;
  }
}

bool ClockPage::Validate(EditorOperation, wxEditDAQChannel& dialog) {
  ClockPageValues values;
  values.clock_index = type_->GetSelection();
  values.device = dialog.current_device();
  values.channel = channel_->GetSelection();
  values.channel_text = Utf8(channel_->GetStringSelection());
  values.edge = edge_->GetSelection();
  values.resolution_selected = ShowsAnEntry(resolution_);
  // Entry and typed text are read by different rules, so the flag and the text must come from the
  // same test of the box.
  values.resolution_text =
      Utf8(values.resolution_selected ? resolution_->GetStringSelection() : resolution_->GetValue());
  // The chassis lookup is passed in as a function, which keeps driver calls out of the model. It
  // is made at OK, and the name stays empty without a device.
  if (values.device != nullptr) values.sample_clock_device = SampleClockDevice(*values.device, ChassisOf);
  values.clock_filter = filter_->GetSelection();
  values.clock_filter_text = Utf8(filter_->GetStringSelection());
  values.rpm_counter = rpm_->GetSelection();
  values.rpm_counter_text = Utf8(rpm_->GetStringSelection());
  values.cdm_counter = cdm_->GetSelection();
  values.cdm_counter_text = Utf8(cdm_->GetStringSelection());
  values.speed_calculation = speed_->GetSelection();
  // Any refused number returns the user to the Resolution box, the one typed number on this page.
  return ValidateClock(values, *dialog.daq(), BoxPrompts(dialog, resolution_));
}
