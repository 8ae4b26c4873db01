#include "dialogs/configure_data_dlg.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/filedlg.h>
#include <wx/imaglist.h>
#include <wx/intl.h>
#include <wx/listctrl.h>
#include <wx/numformatter.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/textdlg.h>
#include <wx/valtext.h>

#include <string>

#include "analysis/abscissa.h"
#include "analysis/filedata.h"
#include "diagram/data_source.h"
#include "dialogs/configure_daq/abscissa_dlg.h"
#include "dialogs/edit_channel_dlg.h"
#include "dialogs/engine/edit_engine_dlg.h"
#include "util/gui/channel_icons.h"
#include "util/gui/messages.h"
#include "util/gui/program_icon.h"
#include "util/gui/window_helpers.h"
#include "util/number_fields.h"

using namespace kordal::dialogs;

namespace {

wxString Utf8(const std::string& text) { return wxString::FromUTF8(text); }

// The cells' English texts, translated where the list shows a fixed word.
wxString CellText(const std::string& text) {
  for (const char* word : {"Double", "Float", "Empty", "Parameter", "1 cycle"})
    if (text == word) return wxGetTranslation(word);
  return Utf8(text);
}

std::string LocaleThousands(double value) {
  return wxNumberFormatter::ToString(value, 2, wxNumberFormatter::Style_WithThousandsSep).utf8_string();
}

struct Column {
  const char* heading;
  int width;
};
constexpr Column kColumns[] = {{"No", 45},    {"Name", 150}, {"Description", 225}, {"Type", 150},
                               {"Units", 75}, {"", 90},      {"Format", 75},       {"Abscissa", 150}};

}  // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(ConfigureDataDlg, wxDialog)
  EVT_SIZE(ConfigureDataDlg::OnSize)
  EVT_CLOSE(ConfigureDataDlg::OnClose)
  EVT_BUTTON(kConfigureDataDeleteId, ConfigureDataDlg::OnDelete)
  EVT_BUTTON(kConfigureDataSaveAsId, ConfigureDataDlg::OnSaveAs)
  EVT_BUTTON(kConfigureDataSaveId, ConfigureDataDlg::OnSave)
  EVT_BUTTON(kConfigureDataEngineId, ConfigureDataDlg::OnEngine)
  EVT_BUTTON(wxID_OK, ConfigureDataDlg::OnOK)
  EVT_BUTTON(kConfigureDataAbscissaId, ConfigureDataDlg::OnAbscissa)
  EVT_BUTTON(kConfigureDataSaveXPAId, ConfigureDataDlg::OnSaveXPA)
  EVT_BUTTON(kConfigureDataEditId, ConfigureDataDlg::OnEdit)
  EVT_LIST_ITEM_SELECTED(kConfigureDataListId, ConfigureDataDlg::OnItemSelected)
  EVT_LIST_ITEM_DESELECTED(kConfigureDataListId, ConfigureDataDlg::OnItemDeselected)
  EVT_CHOICE(kConfigureDataChoiceId, ConfigureDataDlg::OnChangeDataSet)
  EVT_LIST_ITEM_ACTIVATED(kConfigureDataListId, ConfigureDataDlg::OnItemActivated)
  EVT_CHAR_HOOK(ConfigureDataDlg::OnCharHook)
  EVT_LIST_COL_CLICK(kConfigureDataListId, ConfigureDataDlg::OnColumnClick)
wxEND_EVENT_TABLE()
    // clang-format on

    ConfigureDataDlg::ConfigureDataDlg(wxWindow* parent, DataSource* dataSources, ConfigureDataHost* host)
    : wxDialog(parent, wxID_ANY, _("Configure Data"), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxRESIZE_BORDER | wxDIALOG_NO_PARENT),
      sources_(dataSources),
      host_(host) {
  CreateControls();
  FillDataSetChoice();
  FillChannelList();
}

ConfigureDataDlg::~ConfigureDataDlg() = default;

void ConfigureDataDlg::CreateControls() {
  SetTitle(_("Configure Data"));
  SetIcons(kordal::gui::ProgramIcons());
  SetWindowSizeFromDisplay(this, 0.6, 0.5, 625, 335);
  choice_ = new wxChoice(this, kConfigureDataChoiceId);
  auto* ok = new wxButton(this, wxID_OK, _("OK"));
  ok->SetDefault();
  new wxButton(this, kConfigureDataEditId, _("Edit"));
  new wxButton(this, kConfigureDataDeleteId, _("Delete"));
  new wxButton(this, kConfigureDataEngineId, _("Engine..."));
  new wxButton(this, kConfigureDataAbscissaId, _("Abscissa"));
  new wxButton(this, kConfigureDataSaveXPAId, _("Save XPA"));
  Button(kConfigureDataSaveXPAId)->Disable();
  new wxButton(this, kConfigureDataSaveId, _("Save"));
  new wxButton(this, kConfigureDataSaveAsId, _("Save As"));
  list_ = new wxListCtrl(this, kConfigureDataListId, wxDefaultPosition, wxDefaultSize, wxLC_REPORT);
  for (size_t i = 0; i < std::size(kColumns); ++i)
    list_->InsertColumn(static_cast<long>(i), kColumns[i].heading[0] ? wxGetTranslation(kColumns[i].heading) : "",
                        wxLIST_FORMAT_LEFT, kColumns[i].width);
  // The list owns its icons.
  list_->AssignImageList(kordal::gui::NewChannelListIcons(kConfigureDataIcons), wxIMAGE_LIST_SMALL);

  auto* left = new wxBoxSizer(wxVERTICAL);
  left->Add(choice_, 0, wxEXPAND | wxBOTTOM, 10);
  left->Add(list_, 1, wxEXPAND);
  auto* main = new wxBoxSizer(wxHORIZONTAL);
  main->Add(left, 1, wxEXPAND | wxALL, 10);
  main->Add(CreateButtonColumn(), 0, wxEXPAND | wxTOP | wxBOTTOM | wxRIGHT, 10);
  SetSizer(main);
  Layout();
  SetFocus();
  PlaceCentred(this, wxBOTH);
}

wxSizer* ConfigureDataDlg::CreateButtonColumn() {
  auto* column = new wxBoxSizer(wxVERTICAL);
  auto add = [&](int id, int top) { column->Add(Button(id), 0, wxEXPAND | (top ? wxTOP : 0), top); };
  add(kConfigureDataEditId, 0);
  add(kConfigureDataDeleteId, 5);
  column->AddStretchSpacer(1);
  add(kConfigureDataAbscissaId, 0);
  add(kConfigureDataEngineId, 5);
  column->AddStretchSpacer(1);
  add(kConfigureDataSaveXPAId, 0);
  add(kConfigureDataSaveId, 5);
  add(kConfigureDataSaveAsId, 5);
  column->AddStretchSpacer(1);
  add(wxID_OK, 0);
  return column;
}

wxButton* ConfigureDataDlg::Button(int id) const { return dynamic_cast<wxButton*>(FindWindow(id)); }

void ConfigureDataDlg::SetCurrent(int32_t index) {
  currentIndex_ = index;
  FillDataSetChoice();
  FillChannelList();
}

void ConfigureDataDlg::FillDataSetChoice() {
  current_ = ListedDataSource(sources_, currentIndex_);
  choice_->Clear();
  for (const DataSource* source : ListedDataSources(sources_)) choice_->Append(Utf8(source->display_name));
  choice_->Enable(choice_->GetCount() > 0);
  // A position past the listed sources selects nothing, and no data set is current.
  if (current_) choice_->SetSelection(currentIndex_);
}

void ConfigureDataDlg::FillChannelList() {
  const long top = list_->GetTopItem();
  list_->Freeze();
  list_->DeleteAllItems();
  rows_ = HasChannelData(current_) ? ChannelListRows(current_->file, LocaleThousands) : std::vector<ConfigureDataRow>();
  for (size_t r = 0; r < rows_.size(); ++r) {
    const ConfigureDataRow& row = rows_[r];
    const long item = list_->InsertItem(static_cast<long>(r), Utf8(row.cells[0]), row.icon);
    for (int column = 1; column < 8; ++column) list_->SetItem(item, column, CellText(row.cells[column]));
    // The row data is the row's place in rows_, which holds its channel.
    list_->SetItemData(item, static_cast<long>(r));
    if (row.grey) list_->SetItemTextColour(item, *wxLIGHT_GREY);
  }
  if (!rows_.empty()) EnsureListItemVisible(list_, top);
  list_->Thaw();
  ApplyButtons(FilledButtons(current_));
}

void ConfigureDataDlg::ApplyButtons(const ConfigureDataButtons& b) {
  buttons_ = b;
  Button(kConfigureDataEditId)->Enable(b.edit);
  Button(kConfigureDataDeleteId)->Enable(b.remove);
  Button(kConfigureDataAbscissaId)->Enable(b.abscissa);
  Button(kConfigureDataEngineId)->Enable(b.engine);
  Button(kConfigureDataSaveXPAId)->Enable(b.saveXPA);
  Button(kConfigureDataSaveId)->Enable(b.save);
  Button(kConfigureDataSaveAsId)->Enable(b.saveAs);
}

std::vector<long> ConfigureDataDlg::SelectedRows() const {
  std::vector<long> rows;
  for (long item = list_->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); item != -1;
       item = list_->GetNextItem(item, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
    rows.push_back(item);
  return rows;
}

ChannelData* ConfigureDataDlg::FirstSelectedChannel() const {
  for (long item : SelectedRows())
    if (static_cast<size_t>(item) < rows_.size() && rows_[static_cast<size_t>(item)].channel)
      return rows_[static_cast<size_t>(item)].channel;
  return nullptr;
}

int ConfigureDataDlg::Ask(const wxString& text, int style) {
  if (ui_.ask) return ui_.ask(text, style);
  return ShowMessageBox(text, "KordalRT", style, this);
}

int ConfigureDataDlg::ShowChild(wxDialog& dialog) { return ui_.showModal ? ui_.showModal(dialog) : dialog.ShowModal(); }

void ConfigureDataDlg::EditChannel(ChannelData* channel) {
  if (!channel || !current_ || !current_->file) return;
  EditChannelDlg dialog(this, current_->file, channel, false, false, false);
  if (ShowChild(dialog) != wxID_OK) return;
  // An edit that stored nothing leaves the saved mark as it was.
  if (dialog.changed) current_->saved = 0;
  FillChannelList();
}

void ConfigureDataDlg::OnEdit(wxCommandEvent&) {
  if (list_->GetItemCount() == 0) return;
  EditChannel(FirstSelectedChannel());
}

void ConfigureDataDlg::OnItemActivated(wxListEvent& event) {
  const long item = event.GetIndex();
  if (!HasChannelData(current_) || item < 0 || static_cast<size_t>(item) >= rows_.size()) return;
  EditChannel(rows_[static_cast<size_t>(item)].channel);
}

void ConfigureDataDlg::OnItemSelected(wxListEvent& event) {
  const long item = event.GetIndex();
  if (item < 0 || static_cast<size_t>(item) >= rows_.size()) return;
  SelectRow(&buttons_, rows_[static_cast<size_t>(item)]);
  ApplyButtons(buttons_);
}

void ConfigureDataDlg::OnItemDeselected(wxListEvent&) {
  buttons_.abscissa = false;
  ApplyButtons(buttons_);
}

void ConfigureDataDlg::OnChangeDataSet(wxCommandEvent&) {
  const int selection = choice_->GetSelection();
  if (selection == wxNOT_FOUND) return;
  current_ = ListedDataSource(sources_, selection);
  FillChannelList();
}

void ConfigureDataDlg::DeleteChannels() {
  if (!current_ || !current_->file) return;
  const std::vector<long> selected = SelectedRows();
  if (selected.empty()) return;
  std::vector<ChannelData*> channels;
  for (long item : selected) channels.push_back(rows_[static_cast<size_t>(item)].channel);
  const wxString question =
      selected.size() == 1
          ? wxString::Format(_("Are you sure you want to delete channel '%s'?"),
                             channels[0] ? Utf8(rows_[static_cast<size_t>(selected[0])].cells[1]) : wxString())
          : _("Are you sure you want to delete the selected channels?");
  if (Ask(question, wxYES_NO | wxICON_QUESTION) != wxYES) return;
  if (host_) host_->HoldViews();
  if (kordal::dialogs::DeleteChannels(current_->file, current_->analysis, channels) > 0) {
    current_->saved = 0;
    if (host_) host_->ClearAllDiagrams();
    FillChannelList();
  }
  if (host_) host_->ReleaseViews();
}

void ConfigureDataDlg::OnDelete(wxCommandEvent&) { DeleteChannels(); }

void ConfigureDataDlg::OnSave(wxCommandEvent&) {
  if (!current_) return;
  const int answer = Ask(_("Are you sure you want to re-save the original data file?  Some data may be lost."),
                         wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION);
  if (answer == wxYES && host_) {
    if (current_->format == kordal::dialogs::kIFileFormat) {
      const uint32_t mask = current_->output_mask;
      current_->output_mask = kResaveOutputMask;
      host_->SaveDataSource(current_, current_->file_name, kordal::dialogs::kIFileFormat);
      current_->output_mask = mask;
    } else {
      // I-File bytes under a CSV or MAT name would leave a file its name misreads: choose one.
      host_->ExportDataSource(current_);
    }
  }
  Raise();
  FillChannelList();
}

void ConfigureDataDlg::OnSaveAs(wxCommandEvent&) {
  if (current_ && host_) host_->ExportDataSource(current_);
  Raise();
  FillChannelList();
}

void ConfigureDataDlg::OnSaveXPA(wxCommandEvent&) {
  if (!current_ || !HasParameterFile(current_->file)) return;
  const wxString name = Utf8(ParameterFileOfferedName(*current_->file));
  std::optional<wxString> path;
  if (ui_.parameterFile) {
    path = ui_.parameterFile(name);
  } else {
    wxFileDialog dialog(this, _("Save As"), wxEmptyString, name, "All Files (*.*)|*.*",
                        wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() == wxID_OK) path = dialog.GetPath();
  }
  if (!path) return;
  if (!WriteParameterFile(*current_->file, path->utf8_string()))
    Ask(_("Could not open parameter file for output"), wxOK | wxICON_ERROR);
}

void ConfigureDataDlg::OnEngine(wxCommandEvent&) {
  if (!current_ || !current_->file) return;
  EditEngineDlg dialog(this, sources_, current_, host_ ? host_->Engines() : nullptr);
  ShowChild(dialog);
}

void ConfigureDataDlg::OnAbscissa(wxCommandEvent&) {
  if (list_->GetItemCount() == 0 || !current_) return;
  ChannelData* channel = FirstSelectedChannel();
  if (!channel || !current_->file) return;
  if (channel->abscissa.type == ABSCISSA_CRANKANGLE)
    ViewCrankAngleAbscissa(channel);
  else if (channel->abscissa.type == ABSCISSA_TIME)
    AskTimeResolution(channel);
}

void ConfigureDataDlg::ViewCrankAngleAbscissa(ChannelData* channel) {
  Abscissa copy;
  Initialise_Abscissa(&copy);
  Copy_Abscissa(&channel->abscissa, &copy);
  const wxString title = wxString::Format(_("View Abscissa (%s)"), Utf8(channel->name));
  {
    AbscissaDlg dialog(this, &copy, current_->file->crank_resolution, title, current_->file, false);
    ShowChild(dialog);
  }
  Free_Abscissa(&copy);
}

void ConfigureDataDlg::AskTimeResolution(ChannelData* channel) {
  const FileData* file = current_->file;
  const wxString caption = wxString::Format(_("Edit Abscissa (%s)"), Utf8(channel->name));
  const uint32_t steps = channel->abscissa.number_of_blocks ? channel->abscissa.resolution[0] : 0;
  const kordal::util::NumberField field =
      kordal::dialogs::TimeResolutionField(_("Resolution (ms)").utf8_string(), file->time_resolution);
  const auto translate = [](const char* message) { return wxGetTranslation(message).utf8_string(); };
  // A text that does not read, or a resolution the channel cannot take, is refused, and the
  // entry opens again on it.
  for (wxString shown = wxString::Format("%g", steps * file->time_resolution);;) {
    const std::optional<wxString> text = EnterTimeResolution(caption, shown);
    if (!text) return;
    const kordal::util::NumberReading reading = kordal::util::ReadNumberField(field, text->utf8_string(), translate);
    if (reading.value &&
        ChangeTimeResolution(channel, *reading.value + kEnteredResolutionEpsilon) != kordal::dialogs::TimeChange::kRefused)
      return;
    // Within the limits, only a resolution below one base step that no re-basing could hold.
    const std::string refusal =
        reading.value ? field.label + ": \"" + text->utf8_string() + "\" " +
                            translate("is finer than the file's time steps can hold for this channel.")
                      : reading.refusal;
    Ask(wxString::FromUTF8(refusal), wxOK | wxICON_EXCLAMATION);
    shown = *text;
  }
}

std::optional<wxString> ConfigureDataDlg::EnterTimeResolution(const wxString& caption, const wxString& initial) {
  if (ui_.resolution) return ui_.resolution(caption, initial);
  wxTextEntryDialog entry(this, _("Resolution (ms)"), caption, initial, wxOK | wxCANCEL | wxCENTRE);
  PlaceCentred(&entry);
  if (entry.ShowModal() != wxID_OK) return std::nullopt;
  return entry.GetValue();
}

kordal::dialogs::TimeChange ConfigureDataDlg::ChangeTimeResolution(ChannelData* channel, double milliseconds) {
  const TimeChange change = kordal::dialogs::ChangeTimeResolution(current_, channel, milliseconds, [this] {
    const int answer = Ask(_("To change the resolution will require the re-basing of all channels.  This will not "
                             "affect other channels resolution or storage size.  Are you sure you want to do this?  "
                             "If you select \"No\" the channel will be converted with the closest timebase"),
                           wxYES_NO | wxCANCEL | wxNO_DEFAULT | wxICON_QUESTION);
    return answer == wxYES ? RebaseAnswer::kYes : answer == wxNO ? RebaseAnswer::kNo : RebaseAnswer::kCancel;
  });
  if (change == TimeChange::kChanged) FillChannelList();
  return change;
}

void ConfigureDataDlg::SelectAll() {
  for (long item = 0; item < list_->GetItemCount(); ++item)
    list_->SetItemState(item, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
}

void ConfigureDataDlg::OnCharHook(wxKeyEvent& event) {
  if (FindFocus() == list_) {
    if ((event.GetKeyCode() == 'A' || event.GetKeyCode() == 'a') && event.ControlDown()) {
      SelectAll();
      return;
    }
    if (event.GetKeyCode() == WXK_DELETE) {
      DeleteChannels();
      return;
    }
  }
  event.Skip();
}

void ConfigureDataDlg::OnColumnClick(wxListEvent&) {}  // consumed: the list is never sorted

void ConfigureDataDlg::OnOK(wxCommandEvent&) { EndModal(wxID_OK); }

void ConfigureDataDlg::OnSize(wxSizeEvent& event) { event.Skip(); }

void ConfigureDataDlg::OnClose(wxCloseEvent&) {
  // The opener destroys the dialog after its modal run: a close request only ends it.
  if (IsModal())
    EndModal(0);
  else
    Hide();
}
