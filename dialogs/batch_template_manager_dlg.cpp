#include "dialogs/batch_template_manager_dlg.h"

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/textdlg.h>

#include "daq/configuration_defaults.h"
#include "diagram/plot_list.h"
#include "dialogs/ls_log_model.h"
#include "dialogs/select_channels/select_channels_dlg.h"
#include "util/gui/messages.h"
#include "util/gui/name_prompt.h"
#include "util/gui/program_icon.h"
#include "util/gui/window_helpers.h"

namespace {

using kordal::dialogs::LogListAction;
using kordal::dialogs::LogListKey;

constexpr int kEditId = 1004;
constexpr int kDeleteId = 1005;
constexpr int kAddId = 1006;
constexpr int kListId = 1007;
constexpr int kNameLength = 63;
// The Select Channels dialog as a template opens it: a data list, only that mode, every data
// source offered.
constexpr int kSelectMode = 1;
constexpr int kSelectAllowedModes = 1;
constexpr int kSelectAbscissa = 2;

wxString Text(const std::string& text) { return wxString::FromUTF8(text); }

}  // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(BatchTemplateManager, wxDialog)
  EVT_LIST_END_LABEL_EDIT(kListId, BatchTemplateManager::OnEndLabelEdit)
  EVT_LIST_ITEM_ACTIVATED(kListId, BatchTemplateManager::OnItemActivated)
  EVT_BUTTON(kAddId, BatchTemplateManager::OnAdd)
  EVT_BUTTON(kDeleteId, BatchTemplateManager::OnDelete)
  EVT_BUTTON(kEditId, BatchTemplateManager::OnEdit)
  EVT_BUTTON(wxID_CANCEL, BatchTemplateManager::OnCancel)
  EVT_BUTTON(wxID_OK, BatchTemplateManager::OnOK)
  EVT_CLOSE(BatchTemplateManager::OnClose)
  EVT_CHAR_HOOK(BatchTemplateManager::OnCharHook)
wxEND_EVENT_TABLE()
// clang-format on

BatchTemplateManager::BatchTemplateManager(wxWindow* parent, BatchTemplateSet* settings, DAQStructure* daq,
                                           DataSource* sources)
    : wxDialog(parent, wxID_ANY, _("Batch Template Manager"), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxRESIZE_BORDER),
      settings_(settings),
      daq_(daq),
      sources_(sources),
      rows_(settings) {
  CreateControls();
  FillList();
}

void BatchTemplateManager::CreateControls() {
  SetIcons(kordal::gui::ProgramIcons());
  SetWindowSizeFromDisplay(this, 0.5, 0.5, 420, 300);
  list =
      new wxListCtrl(this, kListId, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_EDIT_LABELS | wxLC_NO_HEADER);
  list->AppendColumn(_("Name"), wxLIST_FORMAT_LEFT, wxLIST_AUTOSIZE_USEHEADER);
  add_button = new wxButton(this, kAddId, _("Add"));
  delete_button = new wxButton(this, kDeleteId, _("Delete"));
  edit_button = new wxButton(this, kEditId, _("Edit"));
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(add_button, 0);
  row->Add(delete_button, 0, wxLEFT, 10);
  row->Add(edit_button, 0, wxLEFT, 10);
  row->AddStretchSpacer(1);
  row->Add(new wxButton(this, wxID_OK, _("OK")), 0);
  row->Add(new wxButton(this, wxID_CANCEL, _("Cancel")), 0, wxLEFT, 10);
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(list, 1, wxEXPAND | wxALL, 10);
  top->Add(row, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
  SetSizer(top);
  SetFocus();
  PlaceCentred(this);
}

void BatchTemplateManager::FillList() {
  list->DeleteAllItems();
  const kordal::dialogs::BatchTemplateRows::Refill refill = rows_.TakeRefill();
  for (std::size_t i = 0; i < refill.names.size(); ++i) {
    const long row = list->InsertItem(static_cast<long>(i), Text(refill.names[i]));
    if (refill.selected[i]) list->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  }
}

std::vector<bool> BatchTemplateManager::SelectedRows() const {
  std::vector<bool> selected(static_cast<std::size_t>(list->GetItemCount()));
  for (long row = 0; row < list->GetItemCount(); ++row)
    selected[static_cast<std::size_t>(row)] = list->GetItemState(row, wxLIST_STATE_SELECTED) != 0;
  return selected;
}

std::array<const char*, kStatisticNames> BatchTemplateManager::StatisticNames() const {
  std::array<const char*, kStatisticNames> names{};
  for (uint32_t n = 0; n < kStatisticNames; ++n)
    names[n] = daq_ != nullptr ? daq_->stats_names[n] : kordal::daq::kDefaultStatisticNames[n];
  return names;
}

int BatchTemplateManager::RunSelectChannels(PlotData** plots) {
  const std::array<const char*, kStatisticNames> names = StatisticNames();
  SelectChannelsDlg dialog(this, sources_, plots, names.data(), kSelectMode, kSelectAllowedModes, kSelectAbscissa,
                           false);
  return dialog.ShowModal();
}

// Each selected template in a Select Channels dialog of its own, the upper row first.
void BatchTemplateManager::EditSelected() {
  for (BatchTemplate* edited : rows_.MarkSelected(SelectedRows())) {
    PlotData* copy = kordal::dialogs::ResolvedCopy(edited->plots, daq_);
    if (RunSelectChannels(&copy) == wxID_OK)
      kordal::dialogs::BatchTemplateRows::ReplacePlots(edited, copy);
    else
      FreePlotList(&copy);
    edited->selection_mark = 1;
  }
  FillList();
}

void BatchTemplateManager::DeleteSelected() {
  rows_.Delete(SelectedRows());
  FillList();
}

void BatchTemplateManager::OnAdd(wxCommandEvent&) {
  const std::optional<wxString> entered =
      kordal::gui::AskName(this, {_("Template Name"), _("Name"), wxEmptyString, kNameLength});
  if (!entered) {
    FillList();
    return;
  }
  const std::string name = entered->utf8_string();
  PlotData* plots = nullptr;
  if (RunSelectChannels(&plots) == wxID_OK)
    rows_.Add(name, plots);
  else
    FreePlotList(&plots);
  FillList();
}

void BatchTemplateManager::OnDelete(wxCommandEvent&) { DeleteSelected(); }
void BatchTemplateManager::OnEdit(wxCommandEvent&) { EditSelected(); }
void BatchTemplateManager::OnOK(wxCommandEvent&) { EndModal(wxID_OK); }
void BatchTemplateManager::OnCancel(wxCommandEvent&) { EndModal(wxID_CANCEL); }

// Activating one row edits every selected row.
void BatchTemplateManager::OnItemActivated(wxListEvent&) { EditSelected(); }

void BatchTemplateManager::OnEndLabelEdit(wxListEvent& event) {
  // A cancelled edit keeps the name it had.
  if (event.IsEditCancelled() || kordal::gui::RefuseEmptyLabel(event, this)) return;
  if (!rows_.Rename(static_cast<std::size_t>(event.GetIndex()), event.GetLabel().utf8_string())) return;
  // The list applies the edited label after this handler; the refill waits until then.
  event.Veto();
  CallAfter([this] { FillList(); });
}

void BatchTemplateManager::OnCharHook(wxKeyEvent& event) {
  const bool focused = wxWindow::FindFocus() == list;
  const int code = event.GetKeyCode();
  const LogListKey key = code == 'A' || code == 'a' ? LogListKey::kA
                         : code == WXK_DELETE       ? LogListKey::kDelete
                                                    : LogListKey::kOther;
  switch (kordal::dialogs::ActionForLogListKey(focused, key, event.ControlDown(), event.AltDown())) {
    case LogListAction::kSelectAll:
      for (long row = 0; row < list->GetItemCount(); ++row)
        list->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
      return;
    case LogListAction::kDelete: DeleteSelected(); return;
    default: event.Skip(); return;
  }
}

// The opener holds the dialog on its stack: a close request only ends the modal run.
void BatchTemplateManager::OnClose(wxCloseEvent&) {
  if (IsModal()) EndModal(0);
}
