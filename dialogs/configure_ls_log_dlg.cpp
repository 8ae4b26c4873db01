/*
 * Edits the low-speed log's columns and settings inside the DAQStructure passed in, using two
 * different commit rules. Column edits go from the list's selection through the ls_log_model
 * functions straight into the structure, after which RefreshChannelList rebuilds the list from it.
 * Grid values stay in the grid until OnOK copies them over. ShowModal therefore snapshots the
 * columns before the modal loop starts, and OnCancel and OnClose write that snapshot back. Buttons
 * and keys share the same helpers, so both routes give the same result.
 */
#include "dialogs/configure_ls_log_dlg.h"

#include <wx/button.h>
#include <wx/config.h>
#include <wx/imaglist.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/propgrid/advprops.h>
#include <wx/propgrid/propgrid.h>
#include <wx/propgrid/props.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <array>
#include <vector>

#include "daq/recording_paths.h"
#include "diagram/plot_list.h"
#include "dialogs/ls_log_model.h"
#include "dialogs/select_channels/select_channels_dlg.h"
#include "util/gui/channel_icons.h"
#include "util/gui/program_icon.h"
#include "util/gui/program_property_grid.h"
#include "util/gui/window_helpers.h"

namespace {

using kordal::dialogs::LogListAction;
using kordal::dialogs::LogListKey;

// The event table routes by kGridId, kUpId, kDownId, kDeleteId and kAddId, so these must stay
// distinct within the dialog; the other ids only identify their windows.
constexpr int kGridId = 1000;
constexpr int kConfigurationPageId = 1001;
constexpr int kChannelsPageId = 1002;
constexpr int kNotebookId = 1003;
constexpr int kPositionId = 1005;
constexpr int kUpId = 1007;
constexpr int kDownId = 1008;
constexpr int kDeleteId = 1010;
constexpr int kAddId = 1011;
constexpr int kChannelsLabelId = 1012;
constexpr int kListId = 1013;
constexpr int kListIcons = 20;
// Upper limit of the Log Rate property, applied whichever rate type is chosen: 100000 is accepted
// for milliseconds and for hours alike.
constexpr long kLargestLogRate = 100000;
// The Select Channels dialog as the log opens it: a data list, only that mode, only the
// acquisition's own data source.
constexpr int kSelectMode = 1;
constexpr int kSelectAllowedModes = 1;
constexpr int kSelectAbscissa = 2;
const char kFolderKey[] = "Pathnames/LSLogging";

// Strings in the DAQStructure are taken as UTF-8; OnOK makes the reverse trip with utf8_string().
// FromUTF8 yields an empty string for bytes that are not valid UTF-8.
wxString Text(const std::string& text) { return wxString::FromUTF8(text); }

// Builds the visible choices of an enum property. With translate set, each label is looked up in
// the message catalog and falls back to the literal when it has no entry.
wxArrayString Labels(std::initializer_list<const char*> labels, bool translate) {
  wxArrayString out;
  for (const char* label : labels) out.Add(translate ? wxGetTranslation(label) : wxString(label));
  return out;
}

// Values stored for the labels of an enum property, paired by position, so both lists need the
// same length and order.
wxArrayInt Codes(std::initializer_list<int> codes) {
  wxArrayInt out;
  for (int code : codes) out.Add(code);
  return out;
}

// Reduces wxWidgets key codes to the few keys the model knows, which keeps ActionForLogListKey
// free of toolkit codes. Modifiers are not looked at here; OnCharHook passes them separately.
LogListKey KeyOf(int code) {
  switch (code) {
    case 'A':
    case 'a': return LogListKey::kA;
    case WXK_DELETE: return LogListKey::kDelete;
    case WXK_UP: return LogListKey::kUp;
    case WXK_DOWN: return LogListKey::kDown;
    default: return LogListKey::kOther;
  }
}

}  // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(wxConfigureLSLog, wxDialog)
  EVT_BUTTON(kAddId, wxConfigureLSLog::OnAdd)
  EVT_BUTTON(kDeleteId, wxConfigureLSLog::OnDelete)
  EVT_BUTTON(wxID_OK, wxConfigureLSLog::OnOK)
  EVT_BUTTON(kDownId, wxConfigureLSLog::OnMoveDown)
  EVT_BUTTON(kUpId, wxConfigureLSLog::OnMoveUp)
  EVT_BUTTON(wxID_CANCEL, wxConfigureLSLog::OnCancel)
  EVT_CHAR_HOOK(wxConfigureLSLog::OnCharHook)
  EVT_CLOSE(wxConfigureLSLog::OnClose)
  EVT_PG_CHANGED(kGridId, wxConfigureLSLog::OnPropertyChanged)
wxEND_EVENT_TABLE()
// clang-format on

wxConfigureLSLog::wxConfigureLSLog(wxWindow* parent, DAQStructure* daq, wxConfigBase* registry)
    : wxDialog(parent, wxID_ANY, _("Configure LS Logging"), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxRESIZE_BORDER),
      parent_(parent),
      daq_(daq),
      registry_(registry) {
  // Controls come first, because RefreshChannelList fills channel_list and enables buttons that
  // exist only after CreateControls.
  CreateControls();
  RefreshChannelList();
}

void wxConfigureLSLog::CreateControls() {
  // Has to run before the pages are built, since AppendProperties hands initial_folder_ to the
  // file chooser. Read returns false when the key is absent, so a first run and a null registry
  // both fall back to the recordings folder.
  if (registry_ == nullptr || !registry_->Read(kFolderKey, &initial_folder_))
    initial_folder_ = Text(kordal::daq::RecordingsFolder());
  SetIcons(kordal::gui::ProgramIcons());
  SetWindowSizeFromDisplay(this, 0.5, 0.75, 610, 480);
  auto* notebook = new wxNotebook(this, kNotebookId, wxDefaultPosition, wxSize(580, 400), wxNB_TOP | wxNB_NOPAGETHEME);
  notebook->SetBackgroundColour(GetBackgroundColour());
  notebook->AddPage(CreateChannelsPage(notebook), _("Channels"));
  notebook->AddPage(CreateConfigurationPage(notebook), _("Configuration"));
  auto* ok = new wxButton(this, wxID_OK, _("OK"));
  ok->SetDefault();
  auto* cancel = new wxButton(this, wxID_CANCEL, _("Cancel"));
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->AddStretchSpacer(1);
  buttons->Add(ok, 0, wxRIGHT, 10);
  buttons->Add(cancel, 0);
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(notebook, 1, wxEXPAND | wxALL, 10);
  top->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
  // Needs the grid made by CreateConfigurationPage. Setting values while building the page raises
  // no change event, so the units of the initial rate type are filled in by hand.
  UpdateLogRateUnits();
  SetSizer(top);
  SetFocus();
  PlaceCentred(this);
}

// Builds the list with its buttons beside it. The page is a child of the notebook and the controls
// are children of the page, so wxWidgets destroys them along with the dialog and the public
// pointers own nothing.
wxWindow* wxConfigureLSLog::CreateChannelsPage(wxNotebook* notebook) {
  auto* page = new wxPanel(notebook, kChannelsPageId, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER);
  channel_list = new wxListCtrl(page, kListId, wxDefaultPosition, wxDefaultSize, wxLC_REPORT);
  // AssignImageList, unlike SetImageList, gives the control ownership of the icons. A column's
  // icon field is the index into this list.
  channel_list->AssignImageList(kordal::gui::NewChannelListIcons(kListIcons), wxIMAGE_LIST_SMALL);
  channel_list->AppendColumn(_("Channel"), wxLIST_FORMAT_LEFT, 120);
  channel_list->AppendColumn(_("Description"), wxLIST_FORMAT_LEFT, 240);
  channel_list->AppendColumn(_("Units"), wxLIST_FORMAT_LEFT, 100);
  add_button = new wxButton(page, kAddId, _("Add"));
  delete_button = new wxButton(page, kDeleteId, _("Delete"));
  // The arrows are the same in every language.
  down_button = new wxButton(page, kDownId, wxString::FromUTF8("\u2193"), wxDefaultPosition, wxSize(27, -1),
                             wxBU_EXACTFIT);
  up_button = new wxButton(page, kUpId, wxString::FromUTF8("\u2191"), wxDefaultPosition, wxSize(27, -1),
                           wxBU_EXACTFIT);
  // The stretch spacer pushes the down arrow to the left edge and the up arrow to the right edge
  // of the button column.
  auto* arrows = new wxBoxSizer(wxHORIZONTAL);
  arrows->Add(down_button, 0);
  arrows->AddStretchSpacer(1);
  arrows->Add(up_button, 0);
  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(add_button, 0, wxEXPAND);
  column->Add(delete_button, 0, wxEXPAND | wxTOP, 5);
  column->AddStretchSpacer(1);
  column->Add(new wxStaticText(page, kPositionId, _("Position")), 0, wxALIGN_CENTER_HORIZONTAL);
  column->Add(arrows, 0, wxEXPAND | wxTOP, 5);
  column->AddStretchSpacer(1);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(channel_list, 1, wxEXPAND);
  row->Add(column, 0, wxEXPAND | wxLEFT, 5);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(new wxStaticText(page, kChannelsLabelId, _("Logging Channels")), 0, wxLEFT | wxRIGHT | wxTOP, 5);
  sizer->Add(row, 1, wxEXPAND | wxALL, 5);
  page->SetSizer(sizer);
  return page;
}

wxWindow* wxConfigureLSLog::CreateConfigurationPage(wxNotebook* notebook) {
  auto* page = new wxPanel(notebook, kConfigurationPageId, wxDefaultPosition, wxDefaultSize,
                           wxTAB_TRAVERSAL | wxNO_BORDER);
  grid = kordal::gui::CreateSettingsGrid(page, kGridId, wxDefaultSize);
  // Proportions share out the grid's width: of 600 pixels, names get about 240, values 300 and the
  // last column 60.
  grid->SetColumnProportion(0, 40);
  grid->SetColumnProportion(1, 50);
  grid->SetColumnProportion(2, 10);
  AppendProperties();
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(grid, 1, wxEXPAND | wxALL, 5);
  page->SetSizer(sizer);
  return page;
}

// Fills the grid from the DAQStructure. The first argument of each property is the translated
// label, the second its fixed internal name. OnOK and UpdateLogRateUnits look properties up by
// that name, so a renamed property must be changed there too, while labels can change freely.
void wxConfigureLSLog::AppendProperties() {
  const DAQStructure& d = *daq_;
  grid->Append(new wxBoolProperty(_("Overwrite Existing Files"), "Overwrite Existing Files", d.ls_log_overwrite != 0));
  grid->Append(new wxBoolProperty(_("Auto Start"), "Auto Start", d.ls_log_auto_start != 0));
  grid->Append(new wxBoolProperty(_("Auto Increment"), "Auto Increment", d.ls_log_auto_increment != 0));
  // Labels and codes match by position: "Minutes" is third and is stored as 3, "Cycles" as 5. OnOK
  // writes the code, not the row index, which would be one lower.
  grid->Append(new wxEnumProperty(_("Log Rate Type"), "Log Rate Type",
                                  Labels({"Milliseconds", "Seconds", "Minutes", "Hours", "Cycles"}, true),
                                  Codes({1, 2, 3, 4, 5}), static_cast<int>(d.ls_log_rate_type)));
  // Here the internal name differs from the label: "Add Alarm Event", without the plural and "To
  // Log". OnOK reads it by this shorter form.
  grid->Append(new wxBoolProperty(_("Add Alarm Events To Log"), "Add Alarm Event", d.ls_log_alarm_events != 0));
  wxPGProperty* rate = grid->Append(new wxUIntProperty(_("Log Rate"), "Log Rate", d.ls_log_rate));
  grid->SetPropertyAttribute(rate, wxPG_ATTR_MIN, 0L);
  grid->SetPropertyAttribute(rate, wxPG_ATTR_MAX, kLargestLogRate);
  grid->Append(new wxEnumProperty(_("File Type"), "File Type", Labels({"CSV"}, false), Codes({2}),
                                  static_cast<int>(d.ls_log_file_type)));
  wxPGProperty* file = grid->Append(new wxFileProperty(_("Filename"), "Filename", Text(d.ls_log_file)));
  grid->SetPropertyAttribute(file, wxPG_FILE_WILDCARD, "ASCII CSV (*.csv;*.txt)|*.csv;*.txt");
  // Shows only the file name in the cell; the property's value still holds the full path, which
  // OnOK stores.
  grid->SetPropertyAttribute(file, wxPG_FILE_SHOW_FULL_PATH, 0L);
  grid->SetPropertyAttribute(file, wxPG_FILE_INITIAL_PATH, initial_folder_);
  grid->SetPropertyAttribute(file, wxPG_DIALOG_TITLE, "Select LS Log File");
}

// Writes the unit suffix behind the rate according to the chosen rate type. The rate number is
// left as it is: 10 with seconds becomes 10 with minutes, without conversion.
void wxConfigureLSLog::UpdateLogRateUnits() {
  wxPGProperty* rate = grid->GetPropertyByName("Log Rate");
  wxPGProperty* type = grid->GetPropertyByName("Log Rate Type");
  if (rate == nullptr || type == nullptr) return;
  const char* units = kordal::dialogs::LogRateUnits(static_cast<uint32_t>(type->GetValue().GetLong()));
  // An empty unit bypasses the translation lookup, because gettext catalogs keep their header
  // under the empty message and could return that text instead.
  grid->SetPropertyAttribute(rate, wxPG_ATTR_UNITS, units[0] != '\0' ? wxGetTranslation(units) : wxString());
  grid->RefreshProperty(rate);
}

// Rebuilds every row from the DAQStructure, so row n is the n-th entry of LogColumns. The model
// functions rely on this match when they receive SelectedRows.
void wxConfigureLSLog::RefreshChannelList() {
  channel_list->Freeze();
  channel_list->DeleteAllItems();
  long row = 0;
  for (const LSLogChannel* column : kordal::dialogs::LogColumns(*daq_)) {
    channel_list->InsertItem(row, Text(column->name), static_cast<int>(column->icon));
    channel_list->SetItem(row, 1, Text(column->description));
    channel_list->SetItem(row, 2, Text(column->units));
    // DeleteAllItems discarded the selection, so it is restored from the mark kept in each column.
    if (column->selected == 1) channel_list->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    ++row;
  }
  const bool any = row > 0;
  delete_button->Enable(any);
  down_button->Enable(any);
  up_button->Enable(any);
  EnsureListItemVisible(channel_list, row);
  channel_list->Thaw();
}

// One flag per row in list order: three rows with only the middle one selected give false, true,
// false. An empty list gives an empty vector.
std::vector<bool> wxConfigureLSLog::SelectedRows() const {
  std::vector<bool> selected(static_cast<std::size_t>(channel_list->GetItemCount()));
  for (long row = 0; row < channel_list->GetItemCount(); ++row)
    selected[static_cast<std::size_t>(row)] = channel_list->GetItemState(row, wxLIST_STATE_SELECTED) != 0;
  return selected;
}

// Lets the user pick channels and appends them to the log's columns. It does not redraw the list;
// OnAdd does that.
void wxConfigureLSLog::AddChannels() {
  std::array<const char*, kStatisticNames> names{};
  // Only pointers into the DAQStructure's own name table are collected, so no text is copied and
  // names must not outlive it.
  for (uint32_t n = 0; n < kStatisticNames; ++n) names[n] = daq_->stats_names[n];
  PlotData* plots = nullptr;
  int result = wxID_CANCEL;
  {
    // The inner block destroys the dialog before its result is used; plots lives outside it and so
    // survives.
    SelectChannelsDlg dialog(parent_, daq_->daq_source, &plots, names.data(), kSelectMode, kSelectAllowedModes,
                             kSelectAbscissa, true);
    result = dialog.ShowModal();
  }
  if (result == wxID_OK) kordal::dialogs::AppendLogColumns(*daq_, plots);
  // Runs after OK and after Cancel alike, since the dialog may have left entries in plots either
  // way.
  FreePlotList(&plots);
}

void wxConfigureLSLog::SelectAll() {
  for (long row = 0; row < channel_list->GetItemCount(); ++row)
    channel_list->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
}

// The selection is read before the model changes, and the rebuild afterwards brings rows and
// columns back into step for the next edit.
void wxConfigureLSLog::DeleteSelected() {
  kordal::dialogs::DeleteSelectedColumns(*daq_, SelectedRows());
  RefreshChannelList();
}

void wxConfigureLSLog::MoveSelected(bool up) {
  kordal::dialogs::MoveSelectedColumns(*daq_, SelectedRows(), up);
  RefreshChannelList();
}

// Refreshes even when the channel selection was cancelled, which merely redraws the same columns.
void wxConfigureLSLog::OnAdd(wxCommandEvent&) {
  AddChannels();
  RefreshChannelList();
}

void wxConfigureLSLog::OnDelete(wxCommandEvent&) { DeleteSelected(); }
void wxConfigureLSLog::OnMoveUp(wxCommandEvent&) { MoveSelected(true); }
void wxConfigureLSLog::OnMoveDown(wxCommandEvent&) { MoveSelected(false); }

// Commits the grid settings only; column edits are already in the DAQStructure.
void wxConfigureLSLog::OnOK(wxCommandEvent&) {
  DAQStructure& d = *daq_;
  d.ls_log_overwrite = grid->GetPropertyValueAsBool("Overwrite Existing Files") ? 1 : 0;
  d.ls_log_auto_start = grid->GetPropertyValueAsBool("Auto Start") ? 1 : 0;
  d.ls_log_auto_increment = grid->GetPropertyValueAsBool("Auto Increment") ? 1 : 0;
  d.ls_log_alarm_events = grid->GetPropertyValueAsBool("Add Alarm Event") ? 1 : 0;
  d.ls_log_rate_type = static_cast<uint32_t>(grid->GetPropertyValueAsInt("Log Rate Type"));
  d.ls_log_rate = static_cast<uint32_t>(grid->GetPropertyValueAsULong("Log Rate"));
  d.ls_log_file_type = static_cast<uint32_t>(grid->GetPropertyValueAsInt("File Type"));
  const std::string file = grid->GetPropertyValueAsString("Filename").utf8_string();
  d.ls_log_file = file;
  // The user chose this file: the low-speed log may write it wherever it lies.
  if (!file.empty()) kordal::daq::RememberChosenRecordingPath(file);
  if (registry_ != nullptr) {
    registry_->Write(kFolderKey, Text(kordal::dialogs::FolderOfFile(file)));
    // Flush writes the folder out now instead of leaving it to the config object's destruction.
    registry_->Flush();
  }
  EndModal(wxID_OK);
}

int wxConfigureLSLog::ShowModal() {
  // The column edits are made in place; Cancel puts these back.
  opened_columns_ = kordal::dialogs::CopyLogColumns(*daq_);
  return wxDialog::ShowModal();
}

// Escape arrives here too, as wxDialog turns it into a click on the Cancel button.
void wxConfigureLSLog::OnCancel(wxCommandEvent&) {
  kordal::dialogs::RestoreLogColumns(*daq_, opened_columns_);
  EndModal(wxID_CANCEL);
}

// A char hook sees keys before the focused control does. The list shortcuts return without Skip,
// so the control never gets them; other keys are skipped and go on to normal handling, including
// Escape and Enter.
void wxConfigureLSLog::OnCharHook(wxKeyEvent& event) {
  const bool focused = wxWindow::FindFocus() == channel_list;
  switch (kordal::dialogs::ActionForLogListKey(focused, KeyOf(event.GetKeyCode()), event.ControlDown(),
                                               event.AltDown())) {
    case LogListAction::kSelectAll: SelectAll(); return;
    case LogListAction::kDelete: DeleteSelected(); return;
    case LogListAction::kMoveUp: MoveSelected(true); return;
    case LogListAction::kMoveDown: MoveSelected(false); return;
    case LogListAction::kPass: event.Skip(); return;
  }
}

// The opener holds the dialog on its stack: a close request only ends the modal run.
void wxConfigureLSLog::OnClose(wxCloseEvent&) {
  kordal::dialogs::RestoreLogColumns(*daq_, opened_columns_);
  // EndModal is valid only during a modal run. The 0 lets the caller tell a close request from
  // wxID_OK and wxID_CANCEL.
  if (IsModal()) EndModal(0);
}

// Fires after the new value is in the grid, so UpdateLogRateUnits reads the new type.
void wxConfigureLSLog::OnPropertyChanged(wxPropertyGridEvent& event) {
  if (event.GetPropertyName() == "Log Rate Type") UpdateLogRateUnits();
}
