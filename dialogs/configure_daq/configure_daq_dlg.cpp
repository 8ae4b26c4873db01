#include "dialogs/configure_daq/configure_daq_dlg.h"

#include <wx/button.h>
#include <wx/choicdlg.h>
#include <wx/filedlg.h>
#include <wx/imaglist.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/textdlg.h>
#include <wx/sizer.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

#include <mutex>
#include <utility>

#include "daq/device_backup.h"
#include "dialogs/configure_daq/abscissa_dlg.h"
#include "dialogs/configure_daq/abscissa_editing.h"
#include "dialogs/configure_daq/channel_add.h"
#include "dialogs/configure_daq/channel_edits.h"
#include "dialogs/configure_daq/daq_export.h"
#include "dialogs/daq_channel/edit_daq_channel_dlg.h"
#include "dialogs/engine/edit_engine_dlg.h"
#include "dialogs/configure_daq/setup_changes.h"
#include "dialogs/daq_channel/vision_selection.h"
#include "dialogs/shared/ni_device_changes.h"
#include "util/gui/channel_icons.h"
#include "util/gui/device_watch.h"
#include "util/gui/messages.h"
#include "util/gui/name_prompt.h"
#include "util/gui/window_helpers.h"
#include "util/log.h"
#include "util/utilities.h"

namespace {

using kordal::dialogs::ChannelRow;

// Without a close box the dialog ends through OK or Cancel (or the window manager's close request).
constexpr long kDialogStyle = wxCAPTION | wxRESIZE_BORDER | wxDIALOG_NO_PARENT;


kordal::dialogs::DAQSetupEnvironment WithTranslation(kordal::dialogs::DAQSetupEnvironment environment) {
  if (!environment.translate) environment.translate = kordal::dialogs::WidgetTranslation;
  return environment;
}

// At start-up the main window has no place or size on the screen yet (a hidden window, or
// one still at its first tiny size): the chooser is then centred where the main window will be
// (the display's client area for a maximised one), or on the screen.
void CentreOver(wxTopLevelWindow* window, wxWindow* parent) {
  const wxRect area =
      parent != nullptr && parent->IsShownOnScreen() ? CentringArea(parent) : wxRect();
  const bool over_parent = area.width >= window->GetSize().x && area.height >= window->GetSize().y;
  PlaceCentred(window, over_parent ? wxBOTH : wxBOTH | wxCENTRE_ON_SCREEN);
}

// The widget library's chooser, file dialog and message box; without a user nothing is shown
// and every question is declined.
class ProgramTemplateUi : public kordal::dialogs::HardwareTemplateUi {
 public:
  explicit ProgramTemplateUi(wxWindow* parent) : parent_(parent) {}

  std::optional<std::size_t> ChooseTemplate(const std::vector<std::string>& labels, std::size_t initial) override {
    if (kordal::gui::IsHeadless()) {
      logmessage(LOG_NOTICE, "No user to choose a hardware template: the offer is declined\n");
      return std::nullopt;
    }
    wxArrayString choices;
    for (const std::string& label : labels) choices.Add(wxString::FromUTF8(label));
    wxSingleChoiceDialog chooser(parent_, _("Select the hardware type"), _("DAQ Configuration"), choices, nullptr,
                                 wxCHOICEDLG_STYLE);
    chooser.SetSize(400, 300);
    CentreOver(&chooser, parent_);
    chooser.SetSelection(static_cast<int>(initial));
    if (chooser.ShowModal() != wxID_OK || chooser.GetSelection() < 0) return std::nullopt;
    return static_cast<std::size_t>(chooser.GetSelection());
  }

  std::optional<std::string> ChooseImportFile(const std::string& folder) override {
    if (kordal::gui::IsHeadless()) return std::nullopt;
    wxFileDialog files(parent_, _("Import DAQ Configuration"), wxString::FromUTF8(folder), "config.daq",
                       "KordalRT DAQ Configuration (*.daq)|*.daq", wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (files.ShowModal() != wxID_OK) return std::nullopt;
    return files.GetPath().utf8_string();
  }

  void ReportRefusedImport(const std::string& path) override {
    logmessage(LOG_NOTICE, "The DAQ configuration '%s' was not imported\n", path.c_str());
    ShowMessageBox(wxString::Format(_("The DAQ configuration '%s' could not be imported."), wxString::FromUTF8(path)),
                   "KordalRT", wxOK | wxICON_WARNING, parent_);
  }

 private:
  wxWindow* parent_;
};

kordal::dialogs::HardwareTemplateUi* installed_template_ui = nullptr;
kordal::dialogs::DAQExportUi* installed_export_ui = nullptr;

// The Edit Abscissa dialog and the warning box of the abscissa command.
class ProgramAbscissaUi : public kordal::dialogs::AbscissaEditUi {
 public:
  explicit ProgramAbscissaUi(wxWindow* parent) : parent_(parent) {}
  bool EditAbscissa(Abscissa* work, uint32_t pulses_per_revolution, const std::string& title,
                    FileData* file) override {
    if (pulses_per_revolution == 0) return false;  // no clock resolution to offer
    AbscissaDlg dialog(parent_, work, pulses_per_revolution, wxString::FromUTF8(title), file, true);
    return dialog.ShowModal() == wxID_OK;
  }
  void Warn(const std::string& text) override {
    ShowMessageBox(wxString::FromUTF8(text), "KordalRT", wxOK | wxICON_WARNING, parent_);
  }

 private:
  wxWindow* parent_;
};
kordal::dialogs::ChannelEditorRunner installed_editor_runner;
kordal::dialogs::EngineEditorRunner installed_engine_runner;
kordal::dialogs::DeleteConfirmation installed_delete_confirmation;

// A question that names acquired cycles to lose has No for its default answer: Return keeps them.
bool Confirm(wxWindow* parent, const std::string& question, bool costs_cycles) {
  if (installed_delete_confirmation) return installed_delete_confirmation(parent, question);
  const int style = wxYES_NO | wxICON_QUESTION | (costs_cycles ? wxNO_DEFAULT : 0);
  return ShowMessageBox(wxString::FromUTF8(question), "KordalRT", style, parent) == wxYES;
}

const wxPoint kEngineDialogOffset(48, 48);

int RunEngineEditor(wxWindow* parent, DataSource* sources, DataSource* acquisition, EngineDatabase* database) {
  if (installed_engine_runner) return installed_engine_runner(parent, sources, acquisition, database);
  EditEngineDlg editor(parent, sources, acquisition, database);
  // Both dialogs take half the display: the engine's would hide Configure DAQ exactly.
  if (parent != nullptr) PlaceOffset(&editor, wxGetTopLevelParent(parent), kEngineDialogOffset);
  return editor.ShowModal();
}

// The boxes of the set-up's follow-up to a clock or engine change.
class ProgramSetupChangeUi : public kordal::dialogs::SetupChangeUi {
 public:
  explicit ProgramSetupChangeUi(wxWindow* parent) : parent_(parent) {}
  void Warn(const std::string& text) override {
    ShowMessageBox(wxString::FromUTF8(text), "KordalRT", wxOK | wxICON_WARNING, parent_);
  }
  void Error(const std::string& text) override {
    ShowMessageBox(wxString::FromUTF8(text), "KordalRT", wxOK | wxICON_ERROR, parent_);
  }

 private:
  wxWindow* parent_;
};

bool RunChannelEditor(wxWindow* parent, DAQStructure* daq, int mode, void* record) {
  if (installed_editor_runner) return installed_editor_runner(parent, daq, mode, record);
  wxEditDAQChannel editor(parent, daq, mode, record);
  return editor.ShowModal() == wxID_OK;
}

// The table's columns are at least these widths, wider where their texts need it.
constexpr int kChannelColumnWidths[] = {100, 110, 140, 175};

// The rows a chooser's list is grown to show whole; a longer list scrolls.
constexpr std::size_t kEntriesShownWhole = 20;

// Grows the chooser by the rows its list cannot show whole, from the list's height now, which
// holds `shown` whole rows (room to spare rather than too little), and from the larger of the
// size asked for (a window manager may not have applied it yet) and the size now. False while
// the list is not laid out yet.
bool GrowToShowEveryEntry(wxDialog* chooser, wxListBox* list, std::size_t count, const wxSize& asked) {
  const int height = list->GetClientSize().y;
  const int shown = list->GetCountPerPage();
  if (height <= 0 || shown <= 0) return false;
  if (static_cast<std::size_t>(shown) < count) {
    const int missing = static_cast<int>(count) - shown;
    wxSize base = chooser->GetSize();
    if (asked != wxDefaultSize) base.IncTo(asked);
    const wxSize grown = base + wxSize(0, height * missing / shown + 1);
    // Also its least size: the window manager may still apply a size it was given before.
    chooser->SetMinSize(grown);
    chooser->SetSize(grown);
    // Centred again at its new height, and kept there.
    PlaceCentred(chooser);
  }
  return true;
}

// Only a list laid out on the screen knows its rows' height: at the first size the list gets
// there, the chooser grows once so that every entry of a short list shows whole, none cut at
// the list's edge. Once only: the list's count of rows shown may lag behind the size given.
void ShowEveryEntry(wxDialog* chooser, std::size_t count, const wxSize& asked) {
  std::vector<wxListBox*> lists;
  for (wxWindow* child : chooser->GetChildren())
    if (auto* list = dynamic_cast<wxListBox*>(child)) lists.push_back(list);
  if (lists.size() != 1 || count > kEntriesShownWhole) return;
  wxListBox* list = lists.front();
  auto grown = std::make_shared<bool>(false);
  list->Bind(wxEVT_SIZE, [chooser, list, count, asked, grown](wxSizeEvent& event) {
    event.Skip();
    // Once the size has reached the list's rows, which the widget library lays out after it.
    chooser->CallAfter([chooser, list, count, asked, grown] {
      if (!*grown) *grown = GrowToShowEveryEntry(chooser, list, count, asked);
    });
  });
}

// A single-choice dialog in the choice dialogs' style, sized and centred over `parent`, shown
// with the first entry selected; the chosen position, nullopt for Cancel. It grows in height
// until every entry of a short list shows whole.
std::optional<std::size_t> ChooseFrom(wxWindow* parent, const wxString& message, const wxString& caption,
                                      const wxArrayString& choices, const wxSize& size) {
  wxSingleChoiceDialog chooser(parent, message, caption, choices, nullptr, wxCHOICEDLG_STYLE);
  if (size != wxDefaultSize) chooser.SetSize(size);
  ShowEveryEntry(&chooser, choices.size(), size);
  PlaceCentred(&chooser);
  chooser.SetSelection(0);
  if (chooser.ShowModal() != wxID_OK || chooser.GetSelection() < 0) return std::nullopt;
  return static_cast<std::size_t>(chooser.GetSelection());
}

// The windows of "Add": the widget library's choosers, the name dialog, the channel editor
// (through the runner) and message boxes; VISION through the automation facade.
class ProgramAddChannelUi : public kordal::dialogs::AddChannelUi, public kordal::dialogs::VisionSelectionUi {
 public:
  ProgramAddChannelUi(wxConfigureDAQDlg* dialog, const kordal::dialogs::Translate& translate)
      : dialog_(dialog), translate_(translate) {}

  std::optional<int> ChooseKind() override {
    wxArrayString texts;
    for (const auto& kind : kordal::dialogs::kNewChannelKinds) texts.Add(wxGetTranslation(kind.text));
    const std::optional<std::size_t> position =
        ChooseFrom(dialog_, _("Select the type of channel to add"), _("New Channel"), texts, wxSize(450, 210));
    if (!position) return std::nullopt;
    return kordal::dialogs::kNewChannelKinds[*position].code;
  }

  std::optional<std::size_t> ChooseBoschPreset() override {
    wxArrayString texts;
    for (const char* name : kordal::dialogs::kBoschPresetNames) texts.Add(wxGetTranslation(name));
    return ChooseFrom(dialog_, _("Select Channel"), _("Bosch Motorsport LT2/LT4"), texts, wxDefaultSize);
  }

  std::optional<std::string> AskName(const std::string& text) override {
    const wxTextValidator identifier = IdentifierValidator();
    const std::optional<wxString> entered =
        kordal::gui::AskName(dialog_, {_("Channel Name"), _("New Channel"), wxString::FromUTF8(text),
                                       kordal::dialogs::kChannelNameLength, &identifier});
    if (!entered) return std::nullopt;
    return entered->utf8_string();
  }

  void ReportDuplicateName() override {
    ShowMessageBox(_("Channel names must be unique"), "KordalRT", wxOK | wxICON_EXCLAMATION, dialog_);
  }

  bool EditChannel(DAQStructure* daq, int mode, void* record) override {
    return RunChannelEditor(dialog_, daq, mode, record);
  }

  VisionChannel* SelectVisionChannels(DAQStructure* daq) override {
    return kordal::dialogs::SelectVisionChannels(*daq, *this, translate_);
  }

  void RefreshTable() override { dialog_->RefreshChannelList(); }

  std::optional<std::size_t> ChooseDevice(const std::vector<std::string>& names) override {
    wxArrayString texts;
    for (const std::string& name : names) texts.Add(wxString::FromUTF8(name));
    return ChooseFrom(dialog_, _("Select the device from the list below"), _("Select Device"), texts,
                      wxSize(400, 300));
  }

  void Warn(const std::string& text) override {
    ShowMessageBox(wxString::FromUTF8(text), "KordalRT", wxOK | wxICON_WARNING, dialog_);
  }

 private:
  wxConfigureDAQDlg* dialog_;
  const kordal::dialogs::Translate& translate_;
};

// The windows of editing and deleting: the channel editor (through the runner), the clock's
// edit of the dialog and error boxes.
class ProgramChannelEditUi : public kordal::dialogs::ChannelEditUi {
 public:
  ProgramChannelEditUi(wxWindow* parent, std::function<void()> edit_clock)
      : parent_(parent), edit_clock_(std::move(edit_clock)) {}
  bool RunEditor(DAQStructure* daq, int mode, void* record) override {
    return RunChannelEditor(parent_, daq, mode, record);
  }
  void EditClock() override { edit_clock_(); }
  void Error(const std::string& text) override {
    ShowMessageBox(wxString::FromUTF8(text), "KordalRT", wxOK | wxICON_ERROR, parent_);
  }

 private:
  wxWindow* parent_;
  std::function<void()> edit_clock_;
};

// The widget library's save dialog of "Export".
class ProgramExportUi : public kordal::dialogs::DAQExportUi {
 public:
  explicit ProgramExportUi(wxWindow* parent) : parent_(parent) {}
  std::optional<kordal::dialogs::DAQExportChoice> ChooseExportFile(const std::string& folder,
                                                                   const std::string& wildcard) override {
    wxFileDialog files(parent_, _("Export DAQ Configuration"), wxString::FromUTF8(folder), "config.daq",
                       wxString::FromUTF8(wildcard), wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (files.ShowModal() != wxID_OK) return std::nullopt;
    return kordal::dialogs::DAQExportChoice{files.GetPath().utf8_string(), files.GetFilterIndex()};
  }
  void ReportFailedExport(const std::string& path) override {
    ShowMessageBox(wxString::Format(_("The DAQ configuration could not be written to '%s'."), wxString::FromUTF8(path)),
                   "KordalRT", wxOK | wxICON_ERROR, parent_);
  }

 private:
  wxWindow* parent_;
};

std::vector<long> SelectedRows(wxListCtrl* list) {
  std::vector<long> selected;
  for (long item = list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); item != -1;
       item = list->GetNextItem(item, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
    selected.push_back(item);
  return selected;
}

wxImageList* RowImages() { return kordal::gui::NewChannelListIcons(kordal::dialogs::kRowImageCount); }

}  // namespace

namespace kordal::dialogs {

void SetHardwareTemplateUi(HardwareTemplateUi* ui) { installed_template_ui = ui; }
void SetDAQExportUi(DAQExportUi* ui) { installed_export_ui = ui; }
void SetChannelEditorRunner(ChannelEditorRunner runner) { installed_editor_runner = std::move(runner); }
void SetEngineEditorRunner(EngineEditorRunner runner) { installed_engine_runner = std::move(runner); }
void SetDeleteConfirmation(DeleteConfirmation confirmation) {
  installed_delete_confirmation = std::move(confirmation);
}

}  // namespace kordal::dialogs

// clang-format off
wxBEGIN_EVENT_TABLE(wxConfigureDAQDlg, wxDialog)
  EVT_BUTTON(wxConfigureDAQDlg::ID_ADD, wxConfigureDAQDlg::OnAddChannel)
  EVT_BUTTON(wxConfigureDAQDlg::ID_EDIT, wxConfigureDAQDlg::OnEditChannel)
  EVT_BUTTON(wxConfigureDAQDlg::ID_DELETE, wxConfigureDAQDlg::OnDeleteChannels)
  EVT_BUTTON(wxID_OK, wxConfigureDAQDlg::OnOK)
  EVT_BUTTON(wxID_CANCEL, wxConfigureDAQDlg::OnCancel)
  EVT_BUTTON(wxConfigureDAQDlg::ID_ABSCISSA, wxConfigureDAQDlg::OnEditAbscissa)
  EVT_BUTTON(wxConfigureDAQDlg::ID_ENGINE, wxConfigureDAQDlg::OnEditEngine)
  EVT_BUTTON(wxConfigureDAQDlg::ID_IMPORT, wxConfigureDAQDlg::OnImport)
  EVT_BUTTON(wxConfigureDAQDlg::ID_EXPORT, wxConfigureDAQDlg::OnExport)
  EVT_LIST_ITEM_SELECTED(wxConfigureDAQDlg::ID_CHANNEL_LIST, wxConfigureDAQDlg::OnSelectionChanged)
  EVT_LIST_ITEM_DESELECTED(wxConfigureDAQDlg::ID_CHANNEL_LIST, wxConfigureDAQDlg::OnSelectionChanged)
  EVT_LIST_ITEM_ACTIVATED(wxConfigureDAQDlg::ID_CHANNEL_LIST, wxConfigureDAQDlg::OnItemActivated)
  EVT_CHAR_HOOK(wxConfigureDAQDlg::OnCharHook)
  EVT_CLOSE(wxConfigureDAQDlg::OnClose)
wxEND_EVENT_TABLE()
    // clang-format on

    wxConfigureDAQDlg::wxConfigureDAQDlg(wxWindow* parent, DAQStructure* daq, DataSource* data_sources,
                                         kordal::dialogs::DAQSetupEnvironment environment)
    : wxDialog(parent, wxID_ANY, _("Configure DAQ"), wxDefaultPosition, wxDefaultSize, kDialogStyle),
      daq_(daq),
      data_sources_(data_sources),
      environment_(WithTranslation(std::move(environment))),
      opened_with_(daq) {
  CreateControls();
  RefreshChannelList();
  kordal::device::Subscription* subscription = nullptr;
  RegisterForDeviceEvents(&subscription, this);
  device_notification_.reset(subscription);
  device_watch_ = std::make_unique<kordal::gui::DeviceEventWatch>(
      subscription,
      [this](const kordal::device::DeviceEvent& event) { kordal::dialogs::NoteDeviceChange(daq_, event); });
}

wxConfigureDAQDlg::~wxConfigureDAQDlg() {
  device_watch_.reset();
  device_notification_.reset();
}

wxButton* wxConfigureDAQDlg::AddButton(int id, const wxString& label) { return new wxButton(this, id, label); }

void wxConfigureDAQDlg::CreateControls() {
  // The program's icon, which the opener's window carries.
  if (auto* owner = dynamic_cast<wxTopLevelWindow*>(GetParent())) SetIcons(owner->GetIcons());
  SetWindowSizeFromDisplay(this, 0.5, 0.5, 650, 350);

  wxButton* add = AddButton(ID_ADD, _("Add"));
  edit_button_ = AddButton(ID_EDIT, _("Edit"));
  edit_button_->Disable();
  delete_button_ = AddButton(ID_DELETE, _("Delete"));
  delete_button_->Disable();
  abscissa_button_ = AddButton(ID_ABSCISSA, _("Abscissa..."));
  abscissa_button_->Disable();
  wxButton* engine = AddButton(ID_ENGINE, _("Engine..."));
  wxButton* import_button = AddButton(ID_IMPORT, _("Import"));
  wxButton* export_button = AddButton(ID_EXPORT, _("Export"));
  wxButton* ok = AddButton(wxID_OK, _("OK"));
  ok->SetDefault();
  wxButton* cancel = AddButton(wxID_CANCEL, _("Cancel"));

  channel_list_ = new wxListCtrl(this, ID_CHANNEL_LIST, wxDefaultPosition, wxSize(530, 290), wxLC_REPORT);
  channel_list_->AssignImageList(RowImages(), wxIMAGE_LIST_SMALL);
  const wxString headers[] = {_("Channel"), _("Device"), _("Channel Name"), _("Type")};
  for (long c = 0; c < 4; ++c)
    channel_list_->InsertColumn(c, headers[c], wxLIST_FORMAT_LEFT, kChannelColumnWidths[c]);

  auto* buttons = new wxBoxSizer(wxVERTICAL);
  buttons->Add(add, 0, wxEXPAND);
  buttons->Add(edit_button_, 0, wxEXPAND | wxTOP, 5);
  buttons->Add(delete_button_, 0, wxEXPAND | wxTOP, 5);
  buttons->AddStretchSpacer();
  buttons->Add(abscissa_button_, 0, wxEXPAND);
  buttons->Add(engine, 0, wxEXPAND | wxTOP, 5);
  buttons->AddStretchSpacer();
  buttons->Add(import_button, 0, wxEXPAND);
  buttons->Add(export_button, 0, wxEXPAND | wxTOP, 5);
  buttons->AddStretchSpacer();
  buttons->Add(ok, 0, wxEXPAND);
  buttons->Add(cancel, 0, wxEXPAND | wxTOP, 5);

  auto* main = new wxBoxSizer(wxHORIZONTAL);
  main->Add(channel_list_, 1, wxEXPAND | wxALL, 10);
  main->Add(buttons, 0, wxEXPAND | wxRIGHT | wxTOP | wxBOTTOM, 10);
  SetSizer(main);
  Layout();
  SetFocus();
  PlaceCentred(this);
}

void wxConfigureDAQDlg::RefreshChannelList() {
  if (daq_ == nullptr) return;
  std::lock_guard lock(daq_->device_mutex);
  channel_list_->Freeze();
  const long top = channel_list_->GetTopItem();
  channel_list_->DeleteAllItems();
  rows_ = kordal::dialogs::ChannelRows(*daq_, environment_.translate);
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    const ChannelRow& row = rows_[i];
    const long item = channel_list_->InsertItem(static_cast<long>(i), wxString::FromUTF8(row.channel), row.image);
    channel_list_->SetItem(item, 1, wxString::FromUTF8(row.device));
    channel_list_->SetItem(item, 2, wxString::FromUTF8(row.channel_name));
    channel_list_->SetItem(item, 3, wxString::FromUTF8(row.type));
  }
  FitListColumns(channel_list_, kChannelColumnWidths);
  EnsureListItemVisible(channel_list_, top);
  channel_list_->Thaw();
}

void wxConfigureDAQDlg::UpdateButtons() {
  const kordal::dialogs::ButtonStates states = kordal::dialogs::ButtonsForSelection(rows_, SelectedRows(channel_list_));
  edit_button_->Enable(states.edit);
  delete_button_->Enable(states.remove);
  abscissa_button_->Enable(states.abscissa);
}

kordal::dialogs::BufferGate wxConfigureDAQDlg::Gate() {
  return kordal::dialogs::BufferGate(
      daq_, [this](const std::string& question) { return Confirm(this, question, true); }, environment_.translate);
}

bool wxConfigureDAQDlg::Settle(kordal::dialogs::SetupSnapshot& step, const kordal::dialogs::BufferGate& gate) {
  if (gate.Replaced()) rebuilt_ = true;
  if (!gate.Refused()) return true;
  // No: the set-up as it was before this change, over the ring that still holds its cycles.
  step.Restore(false);
  RefreshChannelList();
  return false;
}

void wxConfigureDAQDlg::OnAddChannel(wxCommandEvent&) {
  if (daq_ == nullptr) return;
  kordal::dialogs::SetupSnapshot step(daq_);
  kordal::dialogs::BufferGate gate = Gate();
  ProgramAddChannelUi ui(this, environment_.translate);
  const bool added = kordal::dialogs::AddChannel(daq_, ui, gate);
  if (Settle(step, gate) && added) changed_ = true;
}
void wxConfigureDAQDlg::OnEditChannel(wxCommandEvent&) { EditChannel(); }
void wxConfigureDAQDlg::OnDeleteChannels(wxCommandEvent&) { DeleteChannels(); }
void wxConfigureDAQDlg::OnEditAbscissa(wxCommandEvent&) {
  if (daq_ == nullptr) return;
  kordal::dialogs::SetupSnapshot step(daq_);
  kordal::dialogs::BufferGate gate = Gate();
  ProgramAbscissaUi ui(this);
  const bool edited = kordal::dialogs::EditAbscissas(
      daq_, kordal::dialogs::SelectedDAQChannels(rows_, SelectedRows(channel_list_)), ui, environment_.translate, gate);
  if (Settle(step, gate) && edited) changed_ = true;
}
void wxConfigureDAQDlg::OnEditEngine(wxCommandEvent&) {
  if (daq_ == nullptr) return;
  kordal::dialogs::SetupSnapshot step(daq_);
  kordal::dialogs::BufferGate gate = Gate();
  const kordal::dialogs::EngineSnapshot before = kordal::dialogs::SnapshotEngine(*daq_);
  if (RunEngineEditor(this, data_sources_, daq_->daq_source, environment_.engine_database) == wxID_OK) {
    wxBusyCursor busy;
    ProgramSetupChangeUi ui(this);
    kordal::dialogs::ApplyEngineChange(daq_, before, ui, environment_.translate, gate);
    // The engine dialog writes the acquisition's own engine: only a snapshot gives it back.
    if (Settle(step, gate)) changed_ = true;
  }
  RefreshChannelList();
}

// The clock page, then the set-up brought in line with the new clock; Cancel changes nothing.
void wxConfigureDAQDlg::EditClock() {
  kordal::dialogs::SetupSnapshot step(daq_);
  kordal::dialogs::BufferGate gate = Gate();
  const kordal::dialogs::ClockSnapshot before = kordal::dialogs::SnapshotClock(*daq_);
  if (!RunChannelEditor(this, daq_, kordal::dialogs::kEditClockMode, nullptr)) return;
  wxBusyCursor busy;
  ProgramSetupChangeUi ui(this);
  kordal::dialogs::ApplyClockChange(daq_, before, ui, environment_.translate, gate);
  if (Settle(step, gate)) changed_ = true;
  RefreshChannelList();
}
void wxConfigureDAQDlg::OnExport(wxCommandEvent&) {
  ProgramExportUi program_ui(this);
  kordal::dialogs::ExportDAQConfiguration(daq_, environment_, installed_export_ui ? *installed_export_ui : program_ui);
}

void wxConfigureDAQDlg::OnOK(wxCommandEvent&) { EndDialog(wxID_OK); }

void wxConfigureDAQDlg::OnCancel(wxCommandEvent&) { Cancel(); }

void wxConfigureDAQDlg::Cancel() {
  // Left unchanged, the set-up and the live file with its acquired cycles stay as they are.
  // After a new buffer the old set-up needs one again (the ring holds no acquired cycle then);
  // other changes give the set-up back over the ring as it is.
  if (changed_) {
    wxBusyCursor busy;
    opened_with_.Restore(rebuilt_);
  }
  EndDialog(wxID_CANCEL);
}

void wxConfigureDAQDlg::OnImport(wxCommandEvent&) {
  kordal::dialogs::BufferGate gate = Gate();
  if (ResetDAQConfig(this, daq_, environment_, &gate)) {
    changed_ = true;
    RebuildAndRefill(gate);
  }
}

void wxConfigureDAQDlg::OnSelectionChanged(wxListEvent&) { UpdateButtons(); }

void wxConfigureDAQDlg::OnItemActivated(wxListEvent&) {
  UpdateButtons();
  EditChannel();
  RefreshChannelList();
}

// The editor opens unasked; only an OK whose change needs a new buffer asks.
void wxConfigureDAQDlg::EditChannel() {
  const std::vector<long> selected = SelectedRows(channel_list_);
  if (daq_ == nullptr || selected.empty()) return;
  kordal::dialogs::SetupSnapshot step(daq_);
  kordal::dialogs::BufferGate gate = Gate();
  ProgramChannelEditUi ui(this, [this] { EditClock(); });
  switch (kordal::dialogs::EditChannelRow(daq_, selected.front(), ui)) {
    case kordal::dialogs::EditOutcome::kRebuild:
      RebuildAndRefill(gate);
      if (Settle(step, gate)) changed_ = true;
      break;
    case kordal::dialogs::EditOutcome::kRefill:
      changed_ = true;
      RefreshChannelList();
      break;
    case kordal::dialogs::EditOutcome::kNothing: break;
  }
}

void wxConfigureDAQDlg::DeleteChannels() {
  if (daq_ == nullptr) return;
  const std::vector<long> selected = SelectedRows(channel_list_);
  std::string question = kordal::dialogs::DeleteQuestion(rows_, selected);
  if (question.empty()) return;
  // One question for both: the deletion and what it costs.
  kordal::dialogs::BufferGate gate = Gate();
  const std::string loss = gate.Loss();
  if (!loss.empty()) question += "\n\n" + loss;
  if (Confirm(this, question, !loss.empty())) {
    gate.Agree();
    ProgramChannelEditUi ui(this, [this] { EditClock(); });
    if (kordal::dialogs::DeleteChannelRows(daq_, selected, ui) > 0) {
      changed_ = true;
      RebuildAndRefill(gate);
    }
    UpdateButtons();
  }
  // The Delete button, which had the focus, may be greyed now: the table takes the focus, so
  // that the keys (Escape, the arrows, Delete) act at once.
  channel_list_->SetFocus();
}

void wxConfigureDAQDlg::RebuildAndRefill(kordal::dialogs::BufferGate& gate) {
  wxBusyCursor busy;
  if (gate.Replace()) rebuilt_ = true;
  RefreshChannelList();
}

long wxConfigureDAQDlg::SelectAllRows() {
  const long count = channel_list_->GetItemCount();
  for (long item = 0; item < count; ++item)
    channel_list_->SetItemState(item, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  return count;
}

bool wxConfigureDAQDlg::TableHasFocus() const {
  // The report view's rows are drawn by a child window, which holds the keyboard focus.
  const wxWindow* focus = wxWindow::FindFocus();
  return focus != nullptr && (focus == channel_list_ || channel_list_->IsDescendant(const_cast<wxWindow*>(focus)));
}

void wxConfigureDAQDlg::OnCharHook(wxKeyEvent& event) {
  if (!TableHasFocus()) {
    event.Skip();
    return;
  }
  switch (event.GetKeyCode()) {
    case 'A':
    case 'a':
      // Without Ctrl the letter is swallowed, so it does not jump to a row.
      if (event.ControlDown()) SelectAllRows();
      return;
    case WXK_DELETE: DeleteChannels(); return;
    default: event.Skip(); return;
  }
}

void wxConfigureDAQDlg::OnClose(wxCloseEvent&) {
  // The opener holds the dialog on its stack and destroys it; a close keeps no change, as
  // Cancel does.
  Cancel();
}

bool wxConfigureDAQDlg::ResetDAQConfig(wxWindow* parent, DAQStructure* daq,
                                       const kordal::dialogs::DAQSetupEnvironment& environment,
                                       kordal::dialogs::BufferGate* gate) {
  if (daq == nullptr) return false;
  const kordal::dialogs::DAQSetupEnvironment translated = WithTranslation(environment);
  ProgramTemplateUi program_ui(parent);
  kordal::dialogs::HardwareTemplateUi& ui = installed_template_ui ? *installed_template_ui : program_ui;
  const std::optional<kordal::dialogs::TemplateChoice> choice = ChooseHardwareTemplate(*daq, ui, translated);
  // The choice is made unasked; the new set-up asks before it replaces the old one.
  if (!choice || (gate != nullptr && !gate->MayReplace())) return false;
  wxBusyCursor busy;
  return kordal::dialogs::ApplyTemplateChoice(daq, *choice, translated, ui);
}
