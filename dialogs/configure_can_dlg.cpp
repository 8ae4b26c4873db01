/*
 * Edits the CAN output messages on one page and the channels, bus speeds and identifiers on
 * another, and hands everything to ApplyCANDialog on OK. Message edits act on working_, a copy of
 * the acquisition's list, and each is followed by FillMessageList, because the rows of the list
 * control are matched to the messages by position. Channel and speed picks go into choices_ as
 * they are made, and ShowGroup writes the outcome back to the grid. Identifiers and flags stay in
 * the grid until OK reads them. A device event rebuilds the hardware and the channel lists while
 * the dialog is open.
 */
#include "dialogs/configure_can_dlg.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/propgrid/propgrid.h>
#include <wx/propgrid/props.h>
#include <wx/radiobut.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <array>
#include <cstdio>

#include "can/can_drivers.h"
#include "daq/daq_structure.h"
#include "dialogs/shared/can_output_editor.h"
#include "dialogs/configure_can_model.h"
#include "dialogs/daq_channel/edit_daq_channel_dlg.h"
#include "dialogs/select_channels/select_channels_dlg.h"
#include "diagram/plot_list.h"
#include "realtime/source_data.h"
#include "util/gui/device_watch.h"
#include "util/gui/messages.h"
#include "util/gui/program_icon.h"
#include "util/gui/program_property_grid.h"
#include "util/gui/window_helpers.h"
#include "util/utilities.h"

using namespace kordal::dialogs;

namespace {

// The grid names of one group's two list properties. They are lookup keys and not labels, so they
// stay untranslated and have to differ between groups, while the visible labels repeat.
struct GroupNames {
  const char* channel;
  const char* speed;
};
// Indexed by CANGroup, so the entries have to stand in the order of that enum; GroupOf turns a
// position here straight back into a group.
constexpr std::array<GroupNames, kCANGroupCount> kGroups = {{{"Input CAN Channel", "Input Bus Speed"},
                                                             {"Output CAN Channel", "Output Bus Speed"},
                                                             {"XCP CAN Channel", "XCP Bus Speed"}}};
// The headings are translated when the columns are made. Headings and widths pair up by position,
// and FillMessageList writes the same six columns, so a new column has to be added in all three
// places.
constexpr const char* kColumns[] = {"Message", "Channel", "Start", "Length", "Format", "Source"};
constexpr int kColumnWidths[] = {60, 180, 60, 60, 100, 200};
constexpr int kMinimumWidth = 610;
constexpr int kMinimumHeight = 480;
// The Select Channels dialog as the CAN output editor opens it: a data list over cycles of the
// acquisition alone.
constexpr int kSelectMode = 1;
constexpr int kSelectAllowedModes = 1;
constexpr int kSelectAbscissa = 2;

wxString Text(const std::string& utf8) { return wxString::FromUTF8(utf8); }

// Adds an identifier shown in hexadecimal with a 0x prefix: a value of 255 appears as 0xFF. The
// limits make the grid hold a typed number between 0 and the largest standard identifier.
wxPGProperty* IdentifierProperty(wxPropertyGrid* grid, wxPGProperty* category, const wxString& label,
                                 const char* name, uint32_t value) {
  wxPGProperty* property = grid->AppendIn(category, new wxUIntProperty(label, name, value));
  grid->SetPropertyAttribute(property, wxPG_UINT_BASE, wxPG_BASE_HEX);
  grid->SetPropertyAttribute(property, wxPG_UINT_PREFIX, wxPG_PREFIX_0x);
  grid->SetPropertyAttribute(property, wxPG_ATTR_MIN, wxVariant(0L));
  grid->SetPropertyAttribute(property, wxPG_ATTR_MAX, wxVariant(static_cast<long>(kLargestStandardIdentifier)));
  return property;
}

// The value of an identifier property; `stored` when the grid holds none a standard identifier.
uint32_t IdentifierValue(const wxPropertyGrid* grid, const char* name, uint32_t stored) {
  const wxPGProperty* property = grid->GetPropertyByName(name);
  if (property == nullptr || property->GetValue().IsNull()) return stored;
  const wxVariant value = property->GetValue();
  // The grid may hold an unsigned value as a long or as a 64-bit variant, and each needs its own
  // getter. A negative long becomes a huge number in the cast, -1 turning into 2^64 - 1, before
  // the range test sees it.
  const uint64_t number = value.GetType() == "ulonglong" ? value.GetULongLong().GetValue()
                                                         : static_cast<uint64_t>(value.GetLong());
  return IsStandardCANIdentifier(number) ? static_cast<uint32_t>(number) : stored;
}

bool BoolValue(const wxPropertyGrid* grid, const char* name) {
  const wxPGProperty* property = grid->GetPropertyByName(name);
  // A missing or empty property reads as false, unlike an identifier, which falls back to its
  // stored value.
  return property != nullptr && !property->GetValue().IsNull() && property->GetValue().GetBool();
}

// The group whose channel (or, with `speed`, bus-speed) property has this name.
std::optional<CANGroup> GroupOf(const wxString& name, bool speed) {
  for (int g = 0; g < kCANGroupCount; ++g)
    if (name == (speed ? kGroups[g].speed : kGroups[g].channel)) return static_cast<CANGroup>(g);
  // Other properties, such as "XCP Enabled", belong to no group and end here; OnPropertyChanged
  // then does nothing for them.
  return std::nullopt;
}

}  // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(wxConfigureCANDlg, wxDialog)
  EVT_BUTTON(wxConfigureCANDlg::ID_ADD, wxConfigureCANDlg::OnAdd)
  EVT_BUTTON(wxConfigureCANDlg::ID_DELETE, wxConfigureCANDlg::OnDelete)
  EVT_BUTTON(wxID_OK, wxConfigureCANDlg::OnOK)
  EVT_BUTTON(wxID_CANCEL, wxConfigureCANDlg::OnCancel)
  EVT_BUTTON(wxConfigureCANDlg::ID_LOWER, wxConfigureCANDlg::OnLower)
  EVT_BUTTON(wxConfigureCANDlg::ID_RAISE, wxConfigureCANDlg::OnRaise)
  EVT_BUTTON(wxConfigureCANDlg::ID_EDIT, wxConfigureCANDlg::OnEdit)
  EVT_LIST_ITEM_ACTIVATED(wxConfigureCANDlg::ID_MESSAGE_LIST, wxConfigureCANDlg::OnItemActivated)
  EVT_CLOSE(wxConfigureCANDlg::OnClose)
  EVT_PG_CHANGED(wxID_ANY, wxConfigureCANDlg::OnPropertyChanged)
  EVT_CHAR_HOOK(wxConfigureCANDlg::OnCharHook)
wxEND_EVENT_TABLE()
// clang-format on

wxConfigureCANDlg::wxConfigureCANDlg(wxWindow* parent, DAQStructure* daq)
    : wxDialog(parent, wxID_ANY, _("Configure CANbus"), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxRESIZE_BORDER),
      daq_(daq),
      parent_(parent),
      choices_(daq) {
  // The hardware is built before the channel lists are filled further down, the order that
  // OnDeviceEvent keeps too.
  BuildCANHardware(daq_);
  // From here on the message edits change this copy, so Cancel can simply drop it. Without a
  // DAQStructure the list starts out empty.
  if (daq_ != nullptr) can_copy_message_list(daq_->can_output_messages, &working_);
  NameCANMessages(working_);
  CreateControls();
  // The fill calls need the list and the grid that CreateControls makes. The channel lists come
  // before the configured choice, because ShowGroup can select a position only if the list has an
  // entry for it.
  FillMessageList();
  UpdateCANChannelChoices();
  UpdateBusSpeedChoices();
  const bool is_signed = daq_ != nullptr && CANDialogValuesOf(*daq_).signed_format;
  (is_signed ? signed_ : float_)->SetValue(true);
  kordal::device::Subscription* subscription = nullptr;
  RegisterForDeviceEvents(&subscription, this);
  // device_notification_ keeps the subscription for the life of the dialog, and the watch made
  // next works on the same pointer.
  device_notification_.reset(subscription);
  device_watch_ = std::make_unique<kordal::gui::DeviceEventWatch>(
      subscription, [this](const kordal::device::DeviceEvent& event) { OnDeviceEvent(event); });
}

wxConfigureCANDlg::~wxConfigureCANDlg() {
  device_watch_.reset();  // it reads the subscription
  // Releases what working_ still holds, however the dialog was ended.
  can_free_message_list(&working_);
}

void wxConfigureCANDlg::CreateControls() {
  SetIcons(kordal::gui::ProgramIcons());
  SetWindowSizeFromDisplay(this, 0.5, 0.5, kMinimumWidth, kMinimumHeight);
  // The notebook is the parent window of both pages, so it has to exist before they are created.
  notebook_ = new wxNotebook(this, ID_NOTEBOOK, wxDefaultPosition, wxSize(580, 400), wxNB_TOP);
  notebook_->SetBackgroundColour(GetBackgroundColour());
  notebook_->AddPage(CreateOutputPage(), _("CANbus Output"));
  notebook_->AddPage(CreateConfigurationPage(), _("Configuration"));
  auto* ok = new wxButton(this, wxID_OK, _("OK"));
  ok->SetDefault();
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->Add(ok, 0, wxRIGHT, 10);
  buttons->Add(new wxButton(this, wxID_CANCEL, _("Cancel")));
  auto* outer = new wxBoxSizer(wxVERTICAL);
  outer->Add(notebook_, 1, wxEXPAND | wxALL, 10);
  outer->Add(buttons, 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM, 10);
  SetSizer(outer);
  SetFocus();
  PlaceCentred(this);
}

wxWindow* wxConfigureCANDlg::CreateOutputPage() {
  auto* page = new wxPanel(notebook_, ID_OUTPUT_PAGE);
  list_ = new wxListCtrl(page, ID_MESSAGE_LIST, wxDefaultPosition, wxDefaultSize, wxLC_REPORT);
  for (std::size_t c = 0; c < std::size(kColumns); ++c)
    list_->AppendColumn(wxGetTranslation(kColumns[c]), wxLIST_FORMAT_LEFT, kColumnWidths[c]);
  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(new wxButton(page, ID_ADD, _("Add")), 0, wxEXPAND);
  // delete_, lower_ and raise_ are kept because FillMessageList enables and disables them. Add and
  // Edit stay enabled; Edit does nothing when no row is selected.
  column->Add(delete_ = new wxButton(page, ID_DELETE, _("Delete")), 0, wxEXPAND | wxTOP, 5);
  column->Add(new wxButton(page, ID_EDIT, _("Edit")), 0, wxEXPAND | wxTOP, 5);
  column->AddStretchSpacer();
  column->Add(new wxStaticText(page, 1006, _("Message No.")), 0, wxALIGN_CENTRE_HORIZONTAL);
  auto* moves = new wxBoxSizer(wxHORIZONTAL);
  moves->Add(lower_ = new wxButton(page, ID_LOWER, "-", wxDefaultPosition, wxSize(27, -1), wxBU_EXACTFIT));
  moves->AddStretchSpacer();
  moves->Add(raise_ = new wxButton(page, ID_RAISE, "+", wxDefaultPosition, wxSize(27, -1), wxBU_EXACTFIT));
  column->Add(moves, 0, wxEXPAND | wxTOP, 5);
  column->AddStretchSpacer();
  column->Add(new wxStaticText(page, 1004, _("Default Msg")), 0, wxALIGN_CENTRE_HORIZONTAL);
  // wxRB_GROUP starts a new group and the Float button joins it by being created next, so
  // selecting one clears the other. A radio button created between the two would join the group as
  // well.
  column->Add(signed_ = new wxRadioButton(page, wxID_ANY, _("Signed"), wxDefaultPosition, wxDefaultSize, wxRB_GROUP),
              0, wxTOP, 5);
  column->Add(float_ = new wxRadioButton(page, wxID_ANY, _("Float")), 0, wxTOP, 5);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(list_, 1, wxEXPAND);
  row->Add(column, 0, wxEXPAND | wxLEFT, 5);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(new wxStaticText(page, 1017, _("CANbus Output Messages")), 0, wxLEFT | wxRIGHT | wxTOP, 5);
  sizer->Add(row, 1, wxEXPAND | wxALL, 5);
  page->SetSizer(sizer);
  return page;
}

wxWindow* wxConfigureCANDlg::CreateConfigurationPage() {
  auto* page = new wxPanel(notebook_, ID_CONFIGURATION_PAGE);
  grid_ = kordal::gui::CreateSettingsGrid(page, ID_GRID, wxDefaultSize);
  PopulateGrid();
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(grid_, 1, wxEXPAND | wxALL, 5);
  page->SetSizer(sizer);
  return page;
}

// Creates the properties with their identifiers and flags filled in, but with empty channel and
// speed lists. The constructor fills those afterwards through UpdateCANChannelChoices and
// UpdateBusSpeedChoices.
void wxConfigureCANDlg::PopulateGrid() {
  const CANDialogValues values = daq_ != nullptr ? CANDialogValuesOf(*daq_) : CANDialogValues{};
  const auto choice = [](const wxString& label, const char* name) {
    return new wxEnumProperty(label, name, wxArrayString(), wxArrayInt(), 0);
  };
  wxPGProperty* input = grid_->Append(new wxPropertyCategory("CAN Input", "CAN Input"));
  grid_->AppendIn(input, choice(_("CAN Channel"), kGroups[kCANInputGroup].channel));
  grid_->AppendIn(input, choice(_("Bus Speed"), kGroups[kCANInputGroup].speed));
  wxPGProperty* ak = grid_->AppendIn(input, new wxPropertyCategory(_("Remote Control (CAN AK)"), "Remote Control (CAN AK)"));
  IdentifierProperty(grid_, ak, _("CAN ID"), "AK CAN ID", values.ak_can_id);
  grid_->AppendIn(ak, new wxBoolProperty(_("Enabled"), "CAN AK Enabled", values.ak_enabled));
  wxPGProperty* output = grid_->Append(new wxPropertyCategory("CAN Output", "CAN Output"));
  grid_->AppendIn(output, choice(_("CAN Channel"), kGroups[kCANOutputGroup].channel));
  grid_->AppendIn(output, choice(_("Bus Speed"), kGroups[kCANOutputGroup].speed));
  wxPGProperty* xcp = grid_->Append(new wxPropertyCategory("XCP", "XCP"));
  grid_->AppendIn(xcp, choice(_("CAN Channel"), kGroups[kXCPGroup].channel));
  grid_->AppendIn(xcp, choice(_("Bus Speed"), kGroups[kXCPGroup].speed));
  IdentifierProperty(grid_, xcp, _("Broadcast ID"), "XCP Broadcast ID", values.xcp_broadcast_id);
  IdentifierProperty(grid_, xcp, _("Master ID"), "XCP Master ID", values.xcp_master_id);
  IdentifierProperty(grid_, xcp, _("Slave ID"), "XCP Slave ID", values.xcp_slave_id);
  grid_->AppendIn(xcp, new wxBoolProperty(_("Enabled"), "XCP Enabled", values.xcp_enabled));
  // The speed lists have no entries yet, so the properties start without a value until ShowGroup
  // has one to set.
  for (const GroupNames& group : kGroups) grid_->GetPropertyByName(group.speed)->SetValueToUnspecified();
}

void wxConfigureCANDlg::UpdateCANChannelChoices() {
  wxPGChoices labels;
  int position = 0;
  // Each entry's value is its position, so the third label carries 2. OnPropertyChanged passes
  // that number on to ChooseChannel, which means the labels must be added in the order choices_
  // gives them.
  for (const std::string& label : choices_.ChannelLabels()) labels.Add(Text(label), position++);
  for (const GroupNames& group : kGroups)
    if (wxPGProperty* property = grid_->GetPropertyByName(group.channel)) property->SetChoices(labels);
  // The new lists replace the old entries, so each group's selection is set again from choices_.
  for (int g = 0; g < kCANGroupCount; ++g) ShowGroup(static_cast<CANGroup>(g));
}

void wxConfigureCANDlg::UpdateBusSpeedChoices() {
  choices_.ShowConfigured();
  for (int g = 0; g < kCANGroupCount; ++g) ShowGroup(static_cast<CANGroup>(g));
}

// Copies one group's view from choices_ to its two grid properties. It changes only the grid, so
// it can be called again whenever choices_ or the lists have changed.
void wxConfigureCANDlg::ShowGroup(CANGroup group) {
  const CANGroupView& view = choices_.view(group);
  if (auto* channel = static_cast<wxEnumProperty*>(grid_->GetPropertyByName(kGroups[group].channel))) {
    // Positions count from 0: with two labels, position 2 has no entry and the property is shown
    // empty instead.
    if (view.position && *view.position < channel->GetChoices().GetCount())
      channel->SetChoiceSelection(static_cast<int>(*view.position));
    else
      channel->SetValueToUnspecified();
  }
  auto* speed = static_cast<wxEnumProperty*>(grid_->GetPropertyByName(kGroups[group].speed));
  // Without speed choices the speed property keeps the list and value it had.
  if (speed == nullptr || !view.has_speed_choices) return;
  wxPGChoices codes;
  for (const BusSpeedChoice& choice : BusSpeedChoices(view.fd)) codes.Add(choice.label, static_cast<int>(choice.code));
  // The offered speeds depend on view.fd, so the list is replaced before the value is set; the
  // value is a code and has to be found among the new entries.
  speed->SetChoices(codes);
  if (view.speed) speed->SetValue(wxVariant(static_cast<long>(*view.speed)));
  grid_->RefreshProperty(speed);
}

// Runs for edits the user makes in the grid; the values ShowGroup sets from code do not come back
// through this event.
void wxConfigureCANDlg::OnPropertyChanged(wxPropertyGridEvent& event) {
  const wxVariant value = event.GetProperty()->GetValue();
  // An emptied property has no number to pass on, so choices_ keeps its last pick.
  if (value.IsNull()) return;
  if (const std::optional<CANGroup> group = GroupOf(event.GetPropertyName(), false)) {
    choices_.ChooseChannel(*group, static_cast<std::size_t>(value.GetLong()));
    ShowGroup(*group);
  } else if (const std::optional<CANGroup> speed_group = GroupOf(event.GetPropertyName(), true)) {
    choices_.ChooseSpeed(*speed_group, static_cast<uint32_t>(value.GetLong()));
    // A speed pick redraws all the groups and not just its own, so whatever ChooseSpeed changed in
    // the others shows as well.
    for (int g = 0; g < kCANGroupCount; ++g) ShowGroup(static_cast<CANGroup>(g));
  }
}

// Rebuilds the whole list from working_. Row i of the control is then entry i of
// CANMessageRows(working_), which SelectedRows and EditSignal depend on, so this has to follow
// each change to working_.
void wxConfigureCANDlg::FillMessageList() {
  list_->DeleteAllItems();
  long index = 0;
  for (const CANMessageRow& row : CANMessageRows(working_)) {
    // InsertItem creates the row with its first column; the other five can be set only once the
    // row exists.
    list_->InsertItem(index, Text(row.columns[0]));
    for (int c = 1; c < 6; ++c) list_->SetItem(index, c, Text(row.columns[c]));
    if (row.unknown_source) {
      // GetFont returns a copy, so the italic style reaches this row alone and not the list's own
      // font.
      wxFont italic = list_->GetFont();
      italic.SetStyle(wxFONTSTYLE_ITALIC);
      list_->SetItemFont(index, italic);
      list_->SetItemTextColour(index, *wxLIGHT_GREY);
    }
    // DeleteAllItems dropped the control's selection, so it is put back from the flag each row
    // carries.
    if (row.selected) list_->SetItemState(index, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    ++index;
  }
  FitListColumns(list_, kColumnWidths);
  // The buttons depend on there being messages at all, not on a row being selected.
  const bool any = working_ != nullptr;
  delete_->Enable(any);
  lower_->Enable(any);
  raise_->Enable(any);
}

// Gives one flag per list row, in display order. With three rows and the second selected the
// result is {false, true, false}.
std::vector<bool> wxConfigureCANDlg::SelectedRows() const {
  std::vector<bool> selected(static_cast<std::size_t>(list_->GetItemCount()), false);
  for (long i = 0; i < list_->GetItemCount(); ++i)
    selected[static_cast<std::size_t>(i)] = list_->GetItemState(i, wxLIST_STATE_SELECTED) != 0;
  return selected;
}

void wxConfigureCANDlg::DeleteSelected() {
  // The selection is read from the control before the refill, which rebuilds the rows it refers
  // to. The list's address is passed because deleting can remove the head.
  DeleteCANRows(&working_, SelectedRows());
  FillMessageList();
}

void wxConfigureCANDlg::LowerIds() {
  // -1 moves the identifiers of the selected rows down one step; RaiseIds passes +1 for the other
  // direction.
  MoveCANIdentifiers(&working_, SelectedRows(), -1);
  FillMessageList();
}

void wxConfigureCANDlg::RaiseIds() {
  MoveCANIdentifiers(&working_, SelectedRows(), +1);
  FillMessageList();
}

// Lets the user pick channels and adds them to working_ as output signals in the form the radio
// buttons show. It does not refresh the list; OnAdd does that after it returns.
void wxConfigureCANDlg::SelectChannels() {
  if (daq_ == nullptr) return;
  const CANSignalForm form = signed_->GetValue() ? CANSignalForm::kSixteenBit : CANSignalForm::kFloat;
  std::array<const char*, kStatisticNames> names{};
  // These pointers refer to the names inside the DAQStructure and are not copies, so nothing here
  // frees them.
  for (uint32_t n = 0; n < kStatisticNames; ++n) names[n] = daq_->stats_names[n];
  PlotData* plots = nullptr;
  int result = wxID_CANCEL;
  {
    // The inner block destroys the dialog before its result is used; the picked channels outlive
    // it in `plots`.
    SelectChannelsDlg dialog(parent_, daq_->daq_source, &plots, names.data(), kSelectMode, kSelectAllowedModes,
                             kSelectAbscissa, true);
    result = dialog.ShowModal();
  }
  if (result == wxID_OK && plots != nullptr) {
    AddCANSignals(&working_, CANSignalSourcesOf(plots), form, *daq_);
    ResolveCANOutputSignals(daq_);
  }
  // Reached after OK and Cancel alike, so a plot list filled before a Cancel is released too. The
  // signals are taken from it above, before it goes.
  FreePlotList(&plots);
}

void wxConfigureCANDlg::EditSignal() {
  const std::vector<bool> selected = SelectedRows();
  const std::vector<CANMessageRow> rows = CANMessageRows(working_);
  const CANMessageRow* chosen = nullptr;
  // The loop runs on to the end, so the last selected row wins: with rows 1 and 3 selected, row 3
  // is edited. `chosen` points into `rows`, which therefore has to live until the edit is written
  // back.
  for (std::size_t i = 0; i < rows.size() && i < selected.size(); ++i)
    if (selected[i]) chosen = &rows[i];
  if (chosen == nullptr) return;
  // The editor works on a temporary channel record filled from the message and its signal. Only OK
  // copies it back into working_; after Cancel the record is dropped.
  CANInputChannel record{};
  ToEditedChannel(*chosen->message, *chosen->signal, &record);
  wxEditDAQChannel editor(this, daq_, kEditCANSignalMode, &record);
  if (editor.ShowModal() == wxID_OK) FromEditedChannel(record, chosen->message, chosen->signal);
  FillMessageList();
}

void wxConfigureCANDlg::OnAdd(wxCommandEvent&) {
  SelectChannels();
  FillMessageList();
}
void wxConfigureCANDlg::OnDelete(wxCommandEvent&) { DeleteSelected(); }
void wxConfigureCANDlg::OnLower(wxCommandEvent&) { LowerIds(); }
void wxConfigureCANDlg::OnRaise(wxCommandEvent&) { RaiseIds(); }
void wxConfigureCANDlg::OnEdit(wxCommandEvent&) { EditSignal(); }
void wxConfigureCANDlg::OnItemActivated(wxListEvent&) { EditSignal(); }

// The hook sees a key before the focused control does. Keys meant for other controls are skipped
// onward, so Delete inside a grid editor erases text there and not messages.
void wxConfigureCANDlg::OnCharHook(wxKeyEvent& event) {
  if (FindFocus() != list_) {
    event.Skip();
    return;
  }
  const int key = event.GetKeyCode();
  if (event.ControlDown() && (key == 'A' || key == 'a')) {
    for (long i = 0; i < list_->GetItemCount(); ++i) list_->SetItemState(i, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  } else if (key == WXK_DELETE) {
    DeleteSelected();
  } else {
    // Without Skip the list would lose its remaining keys, such as the arrows, and the dialog its
    // Escape and Enter.
    event.Skip();
  }
}

void wxConfigureCANDlg::OnOK(wxCommandEvent&) {
  // Without a DAQStructure there is nowhere to store the values, so OK ends the dialog the way
  // Cancel does.
  if (daq_ == nullptr) {
    EndModal(wxID_CANCEL);
    return;
  }
  // An edit still open in the grid counts as made; one the grid refuses keeps the dialog open.
  if (!grid_->CommitChangesFromEditor()) return;
  // Starts from the stored values, which serve as the fallback for an identifier the grid cannot
  // supply. Channels and speeds are not read here: choices_ already has them from
  // OnPropertyChanged.
  CANDialogValues values = CANDialogValuesOf(*daq_);
  values.ak_can_id = IdentifierValue(grid_, "AK CAN ID", values.ak_can_id);
  values.ak_enabled = BoolValue(grid_, "CAN AK Enabled");
  values.xcp_broadcast_id = IdentifierValue(grid_, "XCP Broadcast ID", values.xcp_broadcast_id);
  values.xcp_master_id = IdentifierValue(grid_, "XCP Master ID", values.xcp_master_id);
  values.xcp_slave_id = IdentifierValue(grid_, "XCP Slave ID", values.xcp_slave_id);
  values.xcp_enabled = BoolValue(grid_, "XCP Enabled");
  values.signed_format = signed_->GetValue();
  // A true result only brings up the warning; the dialog still ends with wxID_OK.
  if (ApplyCANDialog(daq_, &working_, choices_, values))
    ShowMessageBox(wxGetTranslation(kCANFDWarning), "KordalRT", wxOK | wxICON_EXCLAMATION);
  EndModal(wxID_OK);
}

void wxConfigureCANDlg::OnCancel(wxCommandEvent&) { EndModal(wxID_CANCEL); }

// 0 equals neither wxID_OK nor wxID_CANCEL, so the opener can tell a close request from both
// buttons.
void wxConfigureCANDlg::OnClose(wxCloseEvent&) { EndModal(0); }

void wxConfigureCANDlg::OnDeviceEvent(const kordal::device::DeviceEvent& event) {
  if (!IsCANHardwareNotice(event) || daq_ == nullptr) return;
  // The labels are read after the rebuild so that they match the hardware now present.
  // UpdateCANChannelChoices also shows each group again, while the messages in working_ are left
  // alone.
  BuildCANHardware(daq_);
  UpdateCANChannelChoices();
}
