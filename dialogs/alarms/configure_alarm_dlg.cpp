#include "dialogs/alarms/configure_alarm_dlg.h"

#include <wx/button.h>
#include <wx/imaglist.h>
#include <wx/intl.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/utils.h>
#include <wx/wupdlock.h>

#include <mutex>

#include "daq/records.h"
#include "diagram/data_source.h"
#include "dialogs/alarms/alarm_config.h"
#include "dialogs/alarms/configure_alarm_model.h"
#include "dialogs/alarms/edit_trigger_dlg.h"
#include "util/gui/channel_icons.h"
#include "util/gui/hint_balloon.h"
#include "util/gui/messages.h"
#include "util/gui/program_icon.h"
#include "util/gui/window_helpers.h"

namespace {

enum {
  ID_ADD_TRIGGER = wxID_HIGHEST + 1,
  ID_EDIT_TRIGGER,
  ID_DELETE_TRIGGER,
  ID_ADD_ALARM,
  ID_DELETE_ALARM,
  ID_TRIGGER_LIST,
};

constexpr int kMinimumWidth = 610;
constexpr int kMinimumHeight = 480;
constexpr int kListIcons = 20;

wxString FromUtf8(const std::string& text) { return wxString::FromUTF8(text.c_str()); }

// Frees a collected alarm list when it goes out of scope.
struct CollectedAlarms {
  AlarmDefinition* head = nullptr;
  ~CollectedAlarms() { FreeAlarmList(&head); }
};

}  // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(wxConfigureAlarm, wxDialog)
  EVT_BUTTON(ID_ADD_TRIGGER, wxConfigureAlarm::OnAddTrigger)
  EVT_BUTTON(ID_EDIT_TRIGGER, wxConfigureAlarm::OnEditTriggers)
  EVT_LIST_ITEM_ACTIVATED(ID_TRIGGER_LIST, wxConfigureAlarm::OnRowActivated)
  EVT_BUTTON(ID_DELETE_TRIGGER, wxConfigureAlarm::OnDeleteTriggers)
  EVT_BUTTON(ID_ADD_ALARM, wxConfigureAlarm::OnAddAlarm)
  EVT_BUTTON(ID_DELETE_ALARM, wxConfigureAlarm::OnDeleteAlarm)
  EVT_BUTTON(wxID_OK, wxConfigureAlarm::OnOK)
  EVT_BUTTON(wxID_CANCEL, wxConfigureAlarm::OnCancel)
  EVT_CHAR_HOOK(wxConfigureAlarm::OnCharHook)
  EVT_CLOSE(wxConfigureAlarm::OnClose)
wxEND_EVENT_TABLE()
    // clang-format on

    wxConfigureAlarm::wxConfigureAlarm(wxWindow* parent, DAQStructure* daq)
    : wxDialog(parent, wxID_ANY, _("Configure Alarms"), wxDefaultPosition, wxSize(kMinimumWidth, kMinimumHeight),
               wxCAPTION | wxRESIZE_BORDER),
      daq_(daq) {
  if (daq_ != nullptr) {
    std::lock_guard<std::recursive_mutex> lock(daq_->config_mutex);
    CopyTriggerList(daq_->triggers, &triggers_);
  }
  icons_ = kordal::gui::NewChannelListIcons(kListIcons);
  SetIcons(kordal::gui::ProgramIcons());
  CreateControls();
  FillControls();
  SetWindowSizeFromDisplay(this, 0.5, 0.75, kMinimumWidth, kMinimumHeight);
  SetMinSize(wxSize(kMinimumWidth, kMinimumHeight));
  SetFocus();
  PlaceCentred(this);
  CallAfter(&wxConfigureAlarm::ShowAddAlarmHint);
}

wxConfigureAlarm::~wxConfigureAlarm() {
  if (daq_ != nullptr) {
    std::lock_guard<std::recursive_mutex> lock(daq_->config_mutex);
    FreeTriggerList(&triggers_);
  } else {
    FreeTriggerList(&triggers_);
  }
  for (AlarmTrigger* added : added_) FreeTriggerList(&added);
  delete icons_;
}

void wxConfigureAlarm::CreateControls() {
  auto* top = new wxBoxSizer(wxVERTICAL);
  notebook = new wxNotebook(this, wxID_ANY, wxPoint(5, 5), wxDefaultSize, wxNB_TOP | wxNB_NOPAGETHEME);
  notebook->SetBackgroundColour(GetBackgroundColour());
  notebook->AddPage(CreateTriggerPage(), _("Triggers"));
  top->Add(notebook, 1, wxEXPAND | wxALL, 10);

  auto* bottom = new wxBoxSizer(wxHORIZONTAL);
  add_alarm_button = new wxButton(this, ID_ADD_ALARM, _("Add Alarm"));
  bottom->Add(add_alarm_button, 0, wxRIGHT, 10);
  bottom->Add(new wxButton(this, ID_DELETE_ALARM, _("Delete Alarm")), 0);
  bottom->AddStretchSpacer();
  auto* ok = new wxButton(this, wxID_OK, _("OK"));
  ok->SetDefault();
  bottom->Add(ok, 0, wxRIGHT, 10);
  bottom->Add(new wxButton(this, wxID_CANCEL, _("Cancel")), 0);
  top->Add(bottom, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
  SetSizer(top);
}

wxWindow* wxConfigureAlarm::CreateTriggerPage() {
  auto* page = new wxPanel(notebook, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER);
  trigger_list = new wxListCtrl(page, ID_TRIGGER_LIST, wxDefaultPosition, wxDefaultSize, wxLC_REPORT);
  trigger_list->SetImageList(icons_, wxIMAGE_LIST_SMALL);
  trigger_list->AppendColumn(_("Channel"), wxLIST_FORMAT_LEFT, 120);
  trigger_list->AppendColumn(_("Test"), wxLIST_FORMAT_CENTRE, 35);
  trigger_list->AppendColumn(_("Value"), wxLIST_FORMAT_LEFT, 250);
  trigger_list->AppendColumn(_("Alarm"), wxLIST_FORMAT_LEFT, 50);
  auto* buttons = new wxBoxSizer(wxVERTICAL);
  buttons->Add(new wxButton(page, ID_ADD_TRIGGER, _("Add")), 0, wxBOTTOM, 5);
  buttons->Add(new wxButton(page, ID_EDIT_TRIGGER, _("Edit")), 0, wxBOTTOM, 5);
  buttons->Add(new wxButton(page, ID_DELETE_TRIGGER, _("Delete")), 0);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(trigger_list, 1, wxEXPAND | wxALL, 5);
  row->Add(buttons, 0, wxRIGHT | wxTOP | wxBOTTOM, 5);
  page->SetSizer(row);
  return page;
}

FileData* wxConfigureAlarm::LiveFile() const {
  return daq_ != nullptr && daq_->daq_source != nullptr ? daq_->daq_source->file : nullptr;
}

void wxConfigureAlarm::FillControls() {
  wxBusyCursor busy;
  wxWindowUpdateLocker frozen(this);
  {
    std::unique_lock<std::recursive_mutex> lock;
    if (daq_ != nullptr) lock = std::unique_lock<std::recursive_mutex>(daq_->config_mutex);
    RemoveAlarmPages();
    const AlarmDefinition* alarms = daq_ != nullptr ? daq_->alarms : nullptr;
    for (const AlarmDefinition* alarm = alarms; alarm; alarm = alarm->next) AddAlarmPage(alarm, alarms);
    trigger_list->DeleteAllItems();
    for (AlarmTrigger* trigger = triggers_; trigger; trigger = trigger->next)
      InsertTriggerRow(trigger_list->GetItemCount(), trigger);
  }
  EnsureListItemVisible(trigger_list, trigger_list->GetItemCount() - 1);
}

// The panel stands centred between two stretches and takes the page's height.
void wxConfigureAlarm::AddAlarmPage(const AlarmDefinition* alarm, const AlarmDefinition* alarms) {
  const wxString title = wxString::Format(_("Alarm %u"), static_cast<unsigned>(alarm->number));
  auto* page = new wxPanel(notebook, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER);
  auto* sizer = new wxBoxSizer(wxHORIZONTAL);
  sizer->AddStretchSpacer();
  auto* panel = new wxAlarmConfig(page, daq_, alarm, alarms, wxPoint(130, 0));
  sizer->Add(panel, 0, wxEXPAND);
  sizer->AddStretchSpacer();
  page->SetSizer(sizer);
  sizer->Fit(page);
  page->SetClientData(panel);
  notebook->AddPage(page, title, false);
}

void wxConfigureAlarm::RemoveAlarmPages() {
  while (notebook->GetPageCount() > 1) notebook->DeletePage(notebook->GetPageCount() - 1);
}

std::vector<wxAlarmConfig*> wxConfigureAlarm::AlarmPanels() const {
  std::vector<wxAlarmConfig*> panels;
  for (size_t page = 1; page < notebook->GetPageCount(); ++page)
    if (auto* panel = static_cast<wxAlarmConfig*>(notebook->GetPage(page)->GetClientData())) panels.push_back(panel);
  return panels;
}

AlarmDefinition* wxConfigureAlarm::CollectAlarms() const {
  AlarmDefinition* head = nullptr;
  AlarmDefinition** tail = &head;
  for (wxAlarmConfig* panel : AlarmPanels()) {
    panel->UpdateAlarmStates();
    auto* copy = kordal::daq::NewRecord<AlarmDefinition>();
    CopyAlarm(&panel->alarm(), copy);
    copy->next = nullptr;
    *tail = copy;
    tail = &copy->next;
  }
  return head;
}

void wxConfigureAlarm::RefreshAlarmPanels() {
  for (wxAlarmConfig* panel : AlarmPanels()) {
    CollectedAlarms collected{CollectAlarms()};
    panel->SetAlarmList(collected.head);
    panel->RefreshAlarms();
  }
}

void wxConfigureAlarm::InsertTriggerRow(long index, AlarmTrigger* trigger) {
  const long row = trigger_list->InsertItem(index, wxString());
  FillTriggerRow(row, *trigger);
  trigger_list->SetItemPtrData(row, reinterpret_cast<wxUIntPtr>(trigger));
}

void wxConfigureAlarm::FillTriggerRow(long index, const AlarmTrigger& trigger) {
  const kordal::dialogs::TriggerRowCells cells = kordal::dialogs::TriggerRow(LiveFile(), trigger);
  trigger_list->SetItem(index, 0, FromUtf8(cells.channel), cells.icon);
  trigger_list->SetItem(index, 1, FromUtf8(cells.test));
  trigger_list->SetItem(index, 2, FromUtf8(cells.value));
  trigger_list->SetItem(index, 3, FromUtf8(cells.alarm));
}

std::vector<AlarmTrigger*> wxConfigureAlarm::RowTriggers() const {
  std::vector<AlarmTrigger*> rows;
  for (long row = 0; row < trigger_list->GetItemCount(); ++row)
    rows.push_back(reinterpret_cast<AlarmTrigger*>(trigger_list->GetItemData(row)));
  return rows;
}

std::vector<long> wxConfigureAlarm::SelectedRows() const {
  std::vector<long> rows;
  for (long row = trigger_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); row != -1;
       row = trigger_list->GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
    rows.push_back(row);
  return rows;
}

void wxConfigureAlarm::SelectAllTriggers() {
  for (long row = 0; row < trigger_list->GetItemCount(); ++row)
    trigger_list->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
}

bool wxConfigureAlarm::EditTriggerRecord(AlarmTrigger* trigger) {
  CollectedAlarms collected{CollectAlarms()};
  EditTrigger dialog(this, daq_, trigger, collected.head);
  if (dialog.ShowModal() != wxID_OK) return false;
  AlarmTrigger* next = trigger->next;
  CopyTrigger(&dialog.trigger(), trigger);
  trigger->next = next;  // the row's record keeps its place in the dialog's own list
  return true;
}

void wxConfigureAlarm::OnAddTrigger(wxCommandEvent&) {
  if (notebook->GetPageCount() <= 1) {
    ShowMessageBox(kordal::dialogs::kAddAlarmFirst, "KordalRT", wxOK | wxICON_WARNING, this);
    return;
  }
  AlarmTrigger* trigger = kordal::daq::NewRecord<AlarmTrigger>();
  *trigger = kordal::dialogs::NewTrigger();
  if (!EditTriggerRecord(trigger)) {
    FreeTriggerList(&trigger);
    return;
  }
  trigger->next = nullptr;
  added_.push_back(trigger);
  InsertTriggerRow(trigger_list->GetItemCount(), trigger);
}

void wxConfigureAlarm::OnEditTriggers(wxCommandEvent&) { EditSelectedTriggers(); }
void wxConfigureAlarm::OnRowActivated(wxListEvent&) { EditSelectedTriggers(); }

void wxConfigureAlarm::EditSelectedTriggers() {
  for (long row : SelectedRows()) {
    auto* trigger = reinterpret_cast<AlarmTrigger*>(trigger_list->GetItemData(row));
    if (EditTriggerRecord(trigger)) FillTriggerRow(row, *trigger);
  }
}

void wxConfigureAlarm::OnDeleteTriggers(wxCommandEvent&) { DeleteSelectedTriggers(); }

void wxConfigureAlarm::DeleteSelectedTriggers() {
  const std::vector<long> rows = SelectedRows();
  for (auto row = rows.rbegin(); row != rows.rend(); ++row) trigger_list->DeleteItem(*row);
}

void wxConfigureAlarm::OnAddAlarm(wxCommandEvent&) {
  std::vector<int32_t> numbers;
  for (wxAlarmConfig* panel : AlarmPanels()) numbers.push_back(panel->alarm().number);
  AlarmDefinition alarm{};
  InitialiseAlarm(&alarm);
  alarm.number = kordal::dialogs::NextAlarmNumber(numbers);
  alarm.flags = ALARM_SHOW_MESSAGE;
  {
    CollectedAlarms collected{CollectAlarms()};
    AddAlarmPage(&alarm, collected.head);
  }
  notebook->SetSelection(notebook->GetPageCount() - 1);
  kordal::daq::FreeCANSignalList(&alarm.can_message.signals);  // the panel keeps its own copy
  RefreshAlarmPanels();
}

void wxConfigureAlarm::OnDeleteAlarm(wxCommandEvent&) {
  const int page = notebook->GetSelection();
  if (page > 0) notebook->DeletePage(page);
  RefreshAlarmPanels();
}

bool wxConfigureAlarm::ConfirmAccept(int32_t validation) {
  for (const char* question : kordal::dialogs::AcceptQuestions(validation))
    if (ShowMessageBox(question, "KordalRT", wxYES_NO | wxNO_DEFAULT | wxICON_WARNING, this) != wxYES) return false;
  return true;
}

void wxConfigureAlarm::OnOK(wxCommandEvent&) {
  // A typed count that does not read keeps the dialog open on its alarm's page.
  const std::vector<wxAlarmConfig*> panels = AlarmPanels();
  for (size_t n = 0; n < panels.size(); ++n)
    if (const std::optional<std::string> refusal = panels[n]->UnreadableNumber()) {
      notebook->SetSelection(n + 1);
      panels[n]->UnreadableNumber();
      ShowMessageBox(wxString::FromUTF8(*refusal), "KordalRT", wxOK | wxICON_EXCLAMATION, this);
      return;
    }
  AlarmDefinition* alarms = CollectAlarms();
  const std::vector<AlarmTrigger*> rows = RowTriggers();
  AlarmTrigger* triggers = kordal::dialogs::CopyTriggerRows({rows.begin(), rows.end()});
  if (!ConfirmAccept(ValidateAlarmTriggers(triggers, alarms))) {
    FreeAlarmList(&alarms);
    FreeTriggerList(&triggers);
    return;
  }
  kordal::dialogs::InstallAlarmLists(daq_, alarms, triggers);
  EndModal(wxID_OK);
}

void wxConfigureAlarm::OnCancel(wxCommandEvent&) { EndModal(wxID_CANCEL); }

// Ctrl+A selects every row and Delete deletes the selected ones while the list has the focus.
void wxConfigureAlarm::OnCharHook(wxKeyEvent& event) {
  if (FindFocus() != trigger_list) {
    event.Skip();
    return;
  }
  const int key = event.GetKeyCode();
  if (key == 'A' || key == 'a') {
    if (event.ControlDown()) SelectAllTriggers();
    return;
  }
  if (key == WXK_DELETE) {
    DeleteSelectedTriggers();
    return;
  }
  event.Skip();
}

// A close request is no confirmation: the dialog ends with 0 and the DAQStructure stays.
void wxConfigureAlarm::OnClose(wxCloseEvent&) {
  if (IsModal())
    EndModal(0);
  else
    Hide();
}

void wxConfigureAlarm::ShowAddAlarmHint() {
  if (notebook == nullptr || add_alarm_button == nullptr || notebook->GetPageCount() != 1) return;
  kordal::gui::ShowHintBalloon(add_alarm_button, "Hint", "Click here to add an alarm");
  hint_shown = true;
}
