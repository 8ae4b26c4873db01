/*
 * Leads the user through a CSV import in steps, within one dialog that shows and hides its
 * controls as the step requires. CsvImportModel holds the step, the settings and the parsed
 * preview. OnNext collects the control values into a CsvStepInput, gives them to the model and
 * acts on the result: a message, a hint, the next step or the end. ShowStep then sets the controls
 * from the model's view. The grid reads the preview through a table sharing the model, and
 * ShowPreview installs a new table whenever the preview has been loaded again. Import settings are
 * read at construction and stored when the import finishes.
 */
#include "dialogs/csv_import_dlg.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/config.h>
#include <wx/dcclient.h>
#include <wx/filename.h>
#include <wx/grid.h>
#include <wx/numformatter.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <algorithm>

#include "util/gui/file_list.h"
#include "util/gui/hint_balloon.h"
#include "util/gui/messages.h"
#include "util/gui/window_helpers.h"

using kordal::project::CsvImportModel;
using kordal::project::CsvImportStored;
using kordal::project::CsvNext;
using kordal::project::CsvPreview;
using kordal::project::CsvSelection;
using kordal::project::CsvStepInput;
using kordal::project::CsvStepView;

namespace {

// The Bind calls in CreateControls tell the controls apart by these ids, so they have to differ
// from one another.
constexpr int kFileBoxId = 1000;
constexpr int kPprLabelId = 1001;
constexpr int kFixedCheckId = 1002;
constexpr int kLoadAfterId = 1003;
constexpr int kInstructionId = 1004;
constexpr int kResolutionId = 1005;
constexpr int kOtherTextId = 1006;
constexpr int kDelimiterChoiceId = 1007;
constexpr int kOtherLabelId = 1008;
constexpr int kDelimiterLabelId = 1009;
constexpr int kNextId = 1011;
constexpr int kBackId = 1012;
constexpr int kGridId = 1013;
constexpr int kDecimalLabelId = 1014;
constexpr int kDecimalChoiceId = 1015;
// Lines of instruction the box shows without scrolling: the longest step's, wrapped at the
// dialog's least width.
constexpr int kInstructionLines = 6;
// The least width of the row labels; ShowPreview widens them when a line is marked as cut.
constexpr int kRowLabelWidth = 50;
constexpr int kOptionsMargin = 10;  // the options row from the dialog's sides

// ReadStored and StoreSettings have to use the same keys: a renamed key is not found and its
// setting falls back to the default.
const char kFolderKey[] = "Pathnames/ImportData";
const char kDelimiterTypeKey[] = "Import/DelimiterType";
const char kDelimiterKey[] = "Import/Delimiter";
const char kFixedKey[] = "Import/FixedPPR";
const char kResolutionKey[] = "Import/PPR";
const char kLoadAfterKey[] = "Import/LoadAfter";
const char kCaption[] = "KordalRT";
const char kWildcard[] = "ASCII CSV (*.csv;*.txt)|*.csv;*.txt";

// The preview as the grid's table: text cells, nothing editable. It shares the model so that
// the grid, which the window frees after the dialog's members, never reads a freed table.
class CsvPreviewTable : public wxGridTableBase {
 public:
  explicit CsvPreviewTable(std::shared_ptr<const CsvImportModel> model) : model_(std::move(model)) {}
  // Row and column counts come straight from the model's present preview, but wxGrid keeps its own
  // counts from the time the table was set. That is why a new preview needs a new table.
  int GetNumberRows() override { return static_cast<int>(model_->preview().rows.size()); }
  int GetNumberCols() override { return model_->preview().column_count; }
  wxString GetValue(int row, int col) override { return wxString::FromUTF8(model_->preview().Cell(row, col)); }
  // The base class requires this method; its empty body keeps the preview unchanged.
  void SetValue(int, int, const wxString&) override {}
  bool IsEmptyCell(int row, int col) override { return model_->preview().Cell(row, col).empty(); }
  // A line longer than the import takes is one row, marked: the table shows the file's lines.
  wxString GetRowLabelValue(int row) override {
    // Rows count from 0 and labels from 1, so row 6 is labelled "7", or "7 cut" if its line was
    // too long.
    const wxString number = wxString::Format("%d", row + 1);
    return model_->preview().Cut(row) ? number + " " + _("cut") : number;
  }

 private:
  std::shared_ptr<const CsvImportModel> model_;
};

// The struct's own initial values serve as the defaults, so a missing key, or no registry at all,
// leaves that setting as CsvImportStored starts it.
CsvImportStored ReadStored(wxConfigBase* registry) {
  CsvImportStored stored;
  if (registry == nullptr) return stored;
  stored.delimiter_type = static_cast<int32_t>(registry->ReadLong(kDelimiterTypeKey, stored.delimiter_type));
  stored.other_delimiter = registry->Read(kDelimiterKey, wxString(stored.other_delimiter)).utf8_string();
  stored.fixed_resolution = registry->ReadBool(kFixedKey, stored.fixed_resolution);
  stored.resolution = static_cast<uint32_t>(registry->ReadLong(kResolutionKey, stored.resolution));
  stored.load_after = registry->ReadBool(kLoadAfterKey, stored.load_after);
  return stored;
}

// A step without a row or column choice falls to cell mode, in which OnGridSelectCell swallows the
// event and Preselect selects nothing.
wxGrid::wxGridSelectionModes GridMode(CsvSelection selection) {
  switch (selection) {
    case CsvSelection::kRows: return wxGrid::wxGridSelectRows;
    case CsvSelection::kColumns: return wxGrid::wxGridSelectColumns;
    default: return wxGrid::wxGridSelectCells;
  }
}

}  // namespace

// The stored settings and the locale's decimal separator go into the model before the controls are
// made, as these take their first values from it. CreateControls has to precede HoldRowWhole,
// which needs optionsRow_, and ShowStep, which touches nearly every control.
CSVImport::CSVImport(wxWindow* parent, int32_t layout, wxConfigBase* registry, const wxString& documents)
    : wxDialog(parent, wxID_ANY, _("CSV Import"), wxDefaultPosition, wxSize(635, 500),
               wxCAPTION | wxRESIZE_BORDER | wxDIALOG_NO_PARENT),
      registry_(registry),
      model_(std::make_shared<CsvImportModel>(layout, ReadStored(registry),
                                              static_cast<char>(wxNumberFormatter::GetDecimalSeparator()))) {
  CreateControls(documents);
  SetWindowSizeFromDisplay(this, 0.5, 0.5, 635, 500);
  // The row has a margin of 10 on both sides, so 20 is passed.
  HoldRowWhole(this, optionsRow_, 2 * kOptionsMargin);
  ShowStep();
  PlaceCentred(this, wxBOTH | wxCENTRE_ON_SCREEN);
}

CSVImport::~CSVImport() = default;

void CSVImport::CreateControls(const wxString& documents) {
  long style = wxEFB_ALLOW_ADD | wxEFB_ALLOW_EDIT | wxEFB_ALLOW_DELETE;
  // Directories can be picked only in the single-cylinder layout; in the others the box offers
  // files alone.
  if (model_->layout() == kordal::project::kCsvSingleCylinder) style |= wxEFB_DIRECTORIES;
  fileBox_ = new wxEditableFileBox(this, kFileBoxId, wxEmptyString, wxDefaultPosition, wxDefaultSize, style,
                                   "editableFileBox");
  wxString folder;
  // Without a registry or a stored folder, the box starts in the KordalRT folder below the
  // documents folder.
  if (registry_ == nullptr || !registry_->Read(kFolderKey, &folder))
    folder = documents + wxFileName::GetPathSeparator() + "KordalRT";
  fileBox_->default_folder = folder;
  fileBox_->wildcard = kWildcard;
  CreateGrid();
  // The box has no scroll bar, so its least height has to hold the longest instruction. At a
  // character height of 16 the minimum set below is 16 * 6 + 12 = 108; with a very small font 53
  // remains the floor.
  instruction_ = new wxTextCtrl(this, kInstructionId, wxEmptyString, wxDefaultPosition, wxSize(-1, 53),
                                wxTE_MULTILINE | wxTE_READONLY | wxTE_NO_VSCROLL);
  // Each step names the layout it expects: more lines than the bare instruction's.
  instruction_->SetMinSize(wxSize(-1, std::max(53, instruction_->GetCharHeight() * kInstructionLines + 12)));

  auto* sizer = new wxBoxSizer(wxVERTICAL);
  // The file box and the grid have the same proportion, but ShowStep shows one of them at a time.
  // A hidden window takes no room in a sizer, so whichever is shown fills the same space.
  sizer->Add(fileBox_, 1, wxEXPAND | wxALL, 10);
  sizer->Add(grid_, 1, wxEXPAND | wxALL, 10);
  optionsRow_ = CreateOptionsRow();
  sizer->Add(optionsRow_, 0, wxEXPAND | wxLEFT | wxRIGHT, kOptionsMargin);
  sizer->Add(instruction_, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);
  sizer->Add(CreateButtonRow(), 0, wxALIGN_RIGHT | wxALL, 10);
  SetSizer(sizer);

  // These handlers are bound once the controls exist, since several of them read or change more
  // than the control that sent the event.
  Bind(wxEVT_CLOSE_WINDOW, &CSVImport::OnClose, this);
  Bind(wxEVT_CHECKBOX, &CSVImport::OnFixedResolution, this, kFixedCheckId);
  Bind(wxEVT_TEXT, &CSVImport::OnOtherDelimiter, this, kOtherTextId);
  Bind(wxEVT_CHOICE, &CSVImport::OnDelimiter, this, kDelimiterChoiceId);
  Bind(wxEVT_CHOICE, &CSVImport::OnDecimal, this, kDecimalChoiceId);
  Bind(wxEVT_BUTTON, &CSVImport::OnCancel, this, wxID_CANCEL);
  Bind(wxEVT_BUTTON, &CSVImport::OnNext, this, kNextId);
  Bind(wxEVT_BUTTON, &CSVImport::OnBack, this, kBackId);
}

void CSVImport::CreateGrid() {
  grid_ = new wxGrid(this, kGridId);
  // The true hands the table over to the grid, which deletes it when another is set or when the
  // grid itself goes.
  grid_->SetTable(new CsvPreviewTable(model_), true, wxGrid::wxGridSelectCells);
  grid_->SetDefaultColSize(70);
  grid_->SetDefaultRowSize(20);
  grid_->SetRowLabelSize(kRowLabelWidth);
  grid_->SetColLabelSize(20);
  grid_->EnableEditing(false);
  // Dragging is switched off for both columns and rows, so the widths remain those that
  // ShowPreview measured.
  grid_->DisableDragColMove();
  grid_->DisableDragColSize();
  grid_->DisableDragRowSize();
  grid_->DisableDragGridSize();
  // The desktop's selection colours: light grey on white hardly shows which row or column
  // was chosen.
  grid_->SetSelectionBackground(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT));
  grid_->SetSelectionForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT));
  // With both pens at width 0 the frame around the current cell disappears; the choice is a whole
  // row or column, and a framed cell would suggest otherwise.
  grid_->SetCellHighlightPenWidth(0);
  grid_->SetCellHighlightROPenWidth(0);
  grid_->Bind(wxEVT_GRID_SELECT_CELL, &CSVImport::OnGridSelectCell, this);
}

wxSizer* CSVImport::CreateOptionsRow() {
  delimiterLabel_ = new wxStaticText(this, kDelimiterLabelId, _("Delimiter"));
  wxArrayString delimiters;
  for (const char* name : kordal::project::kCsvDelimiterNames) delimiters.Add(wxGetTranslation(name));
  delimiterChoice_ = new wxChoice(this, kDelimiterChoiceId, wxDefaultPosition, wxDefaultSize, delimiters);
  // CsvDelimiterEntry turns the model's delimiter code into a position in the list and
  // CsvDelimiterOfEntry turns it back, so code and position need not be equal. Use the pair
  // wherever this choice is read or set.
  delimiterChoice_->SetSelection(kordal::project::CsvDelimiterEntry(model_->delimiter_type()));
  otherLabel_ = new wxStaticText(this, kOtherLabelId, _("Other"));
  otherText_ = new wxTextCtrl(this, kOtherTextId, wxEmptyString, wxDefaultPosition, wxSize(32, -1));
  // The model gets a single character as its own delimiter, so the field takes no more.
  otherText_->SetMaxLength(1);
  decimalLabel_ = new wxStaticText(this, kDecimalLabelId, _("Decimal separator"));
  wxArrayString decimals;
  for (const char* name : kordal::project::kCsvDecimalNames) decimals.Add(wxGetTranslation(name));
  decimalChoice_ = new wxChoice(this, kDecimalChoiceId, wxDefaultPosition, wxDefaultSize, decimals);
  // Entry 1 stands for the comma; StepInput and OnDecimal rely on the same position.
  decimalChoice_->SetSelection(model_->decimal_comma() ? 1 : 0);
  fixedCheck_ = new wxCheckBox(this, kFixedCheckId, _("Fixed Resolution of"));
  fixedCheck_->SetValue(model_->fixed_resolution());
  // Every key reaches the field: Next reads what was typed and refuses what is no resolution.
  resolutionText_ = new wxTextCtrl(this, kResolutionId, wxString::Format("%u", model_->resolution()), wxDefaultPosition,
                                   wxSize(50, -1));
  pprLabel_ = new wxStaticText(this, kPprLabelId, _("PPR"));
  loadAfterCheck_ = new wxCheckBox(this, kLoadAfterId, _("Load after import"));
  loadAfterCheck_->SetValue(model_->load_after());

  // Two stretch spacers divide the row into three groups: the separators on the left, the
  // resolution in the middle and the load option on the right.
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(delimiterLabel_, 0, wxALIGN_CENTER_VERTICAL);
  row->Add(delimiterChoice_, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 5);
  row->Add(otherLabel_, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 10);
  row->Add(otherText_, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 5);
  row->Add(decimalLabel_, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 10);
  row->Add(decimalChoice_, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 5);
  row->AddStretchSpacer();
  row->Add(fixedCheck_, 0, wxALIGN_CENTER_VERTICAL);
  row->Add(resolutionText_, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 5);
  row->Add(pprLabel_, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 5);
  row->AddStretchSpacer();
  row->Add(loadAfterCheck_, 0, wxALIGN_CENTER_VERTICAL);
  return row;
}

wxSizer* CSVImport::CreateButtonRow() {
  // Back is kept in a member because ShowStep enables and disables it; the other two buttons are
  // not touched after this.
  backButton_ = new wxButton(this, kBackId, _("< Back"));
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(backButton_);
  row->Add(new wxButton(this, kNextId, _("Next >")), 0, wxLEFT, 10);
  row->Add(new wxButton(this, wxID_CANCEL, _("Cancel")), 0, wxLEFT, 10);
  return row;
}

void CSVImport::GetFileList(wxArrayString& files) const {
  files.Clear();
  fileBox_->GetItems(files);
}

// Call this after every change of the model's step: visibility, instruction, Back and the
// preselection all come from the view of the present step.
void CSVImport::ShowStep() {
  const CsvStepView view = model_->View();
  fileBox_->Show(view.file_list);
  grid_->Show(!view.file_list);
  // The load-after box is not in this list, so it stays visible in all steps.
  for (wxWindow* option :
       std::initializer_list<wxWindow*>{delimiterLabel_, delimiterChoice_, otherLabel_, otherText_, decimalLabel_,
                                        decimalChoice_, fixedCheck_, resolutionText_, pprLabel_})
    option->Show(view.options);
  // Again once shown: only then is the dialog's frame known.
  HoldRowWhole(this, optionsRow_, 2 * kOptionsMargin);
  instruction_->SetValue(wxGetTranslation(wxString::FromUTF8(view.instruction)));
  backButton_->Enable(view.back_enabled);
  if (view.options) ShowOptions();
  // The preselection works on rows and columns of the present table, so a newly loaded preview has
  // to be in the grid before this point; OnNext sees to that.
  if (!view.file_list) Preselect(view);
  // Showing and hiding alone does not move anything; the sizer has to run again to share out the
  // freed space.
  Layout();
}

// The texts are set with ChangeValue, which sends no text event. SetValue on otherText_ would call
// OnOtherDelimiter, which changes the delimiter in the model and rebuilds the preview.
void CSVImport::ShowOptions() {
  delimiterChoice_->SetSelection(kordal::project::CsvDelimiterEntry(model_->delimiter_type()));
  ShowDecimal();
  resolutionText_->ChangeValue(wxString::Format("%u", model_->resolution()));
  // The number can be edited only while the box before it is ticked; OnFixedResolution keeps to
  // the same rule when the box is clicked.
  resolutionText_->Enable(fixedCheck_->GetValue());
  const bool other = model_->delimiter_type() == kordal::project::kCsvOther;
  // A character is shown only while "Other" is the delimiter; with another delimiter the field is
  // blank and disabled.
  otherText_->ChangeValue(other ? wxString::FromUTF8(model_->other_delimiter()) : wxString());
  otherText_->Enable(other);
}

// A comma that separates the fields is no decimal separator.
void CSVImport::ShowDecimal() {
  // Both the entry and its enabled state come from the model, so this belongs after the delimiter
  // has been changed there, as in OnDelimiter.
  decimalChoice_->SetSelection(model_->decimal_comma() ? 1 : 0);
  decimalChoice_->Enable(model_->delimiter_type() != kordal::project::kCsvComma);
}

// The old selection is cleared before the mode changes, so nothing of the previous step carries
// over. The true adds to the selection, which lets several preselected items stand together.
void CSVImport::Preselect(const CsvStepView& view) {
  grid_->ClearSelection();
  grid_->SetSelectionMode(GridMode(view.selection));
  for (int item : view.preselected) {
    if (view.selection == CsvSelection::kRows) grid_->SelectRow(item, true);
    if (view.selection == CsvSelection::kColumns) grid_->SelectCol(item, true);
  }
}

void CSVImport::ShowPreview() {
  wxBusyCursor busy;
  // Painting is held back until Thaw, so the grid is not redrawn for each column whose width is
  // set.
  grid_->Freeze();
  // Setting a table makes the grid ask for its size again and delete the table it owned. The
  // present selection mode is passed on, as otherwise the step's row or column mode would be lost.
  grid_->SetTable(new CsvPreviewTable(model_), true, grid_->GetSelectionMode());
  // Each column as wide as its longest text: measuring that one cell keeps a table of
  // 2000 x 1000 cells quick.
  const CsvPreview& preview = model_->preview();
  wxClientDC dc(grid_);
  dc.SetFont(grid_->GetLabelFont());
  // A negative first_long_line means that no line was cut. Otherwise the labels are made wide
  // enough for a four-digit number with the mark, measured in the label font that has just been
  // set.
  const int marked = preview.first_long_line >= 0 ? dc.GetTextExtent("1000 " + _("cut")).GetWidth() + 10 : 0;
  grid_->SetRowLabelSize(std::max(kRowLabelWidth, marked));
  dc.SetFont(grid_->GetDefaultCellFont());
  for (int column = 0; column < preview.column_count; ++column) {
    const std::string* longest = nullptr;
    // Rows may have different numbers of fields, so a row too short for this column is passed
    // over. Length is compared in bytes: of "7", "12.5" and "1013.25" only the last is measured,
    // and 10 pixels are added to its width.
    for (const auto& row : preview.rows)
      if (column < int(row.size()) && (longest == nullptr || row[column].size() > longest->size()))
        longest = &row[column];
    // A column without any text gives nothing to measure and keeps the width it has.
    if (longest == nullptr || longest->empty()) continue;
    const int width = dc.GetTextExtent(wxString::FromUTF8(*longest)).GetWidth() + 10;
    grid_->SetColMinimalWidth(column, width);
    grid_->SetColSize(column, width);
  }
  grid_->Thaw();
  grid_->ForceRefresh();
}

// Gathers all the inputs whatever the step is; which of them count is left to the model's Next.
// The resolution is passed as typed text, so that the model can refuse what is no number.
CsvStepInput CSVImport::StepInput() const {
  CsvStepInput input;
  // Outside row mode the selected columns are read.
  const wxArrayInt selected =
      grid_->GetSelectionMode() == wxGrid::wxGridSelectRows ? grid_->GetSelectedRows() : grid_->GetSelectedCols();
  input.selected.assign(selected.begin(), selected.end());
  input.delimiter_choice = kordal::project::CsvDelimiterOfEntry(delimiterChoice_->GetSelection());
  input.decimal_comma = decimalChoice_->GetSelection() == 1;
  input.other_text = otherText_->GetValue().utf8_string();
  input.fixed_ticked = fixedCheck_->GetValue();
  input.resolution_text = resolutionText_->GetValue().utf8_string();
  input.load_after_ticked = loadAfterCheck_->GetValue();
  return input;
}

// Message and reason are divided by the first blank line. In "Import failed\n\ndata.csv" the part
// before it is looked up in the translations, and the rest, line breaks included, is appended
// unchanged. Without a blank line the whole text is translated.
void CSVImport::Report(const std::string& message, int icon) {
  // The message is translated; the reason after it (which file, and why) stands as it is.
  const std::size_t reason = message.find("\n\n");
  wxString shown = wxGetTranslation(wxString::FromUTF8(message.substr(0, reason)));
  if (reason != std::string::npos) shown += wxString::FromUTF8(message.substr(reason));
  ShowMessageBox(shown, kCaption, wxOK | icon, this);
}

void CSVImport::ShowHint() {
  ++hints_shown_;
  kordal::gui::ShowHintBalloon(fixedCheck_, _("Hint"),
                               _("Select 'Fixed Resolution' if crank angle column does not exist"));
}

// The values come from the model and not from the controls, so this stores what the model
// accepted. OnNext calls it when the import has finished; Back and Cancel store nothing.
void CSVImport::StoreSettings() {
  if (registry_ == nullptr) return;
  const CsvImportStored stored = model_->Stored();
  registry_->Write(kDelimiterTypeKey, static_cast<long>(stored.delimiter_type));
  registry_->Write(kDelimiterKey, wxString::FromUTF8(stored.other_delimiter));
  registry_->Write(kFixedKey, stored.fixed_resolution);
  registry_->Write(kResolutionKey, static_cast<long>(stored.resolution));
  registry_->Write(kLoadAfterKey, stored.load_after);
  registry_->Flush();
}

void CSVImport::OnNext(wxCommandEvent&) {
  // Remembered before Next, which may advance the step: the tests below ask which step the user
  // was leaving.
  const int step = model_->step();
  if (step == 1) {
    wxArrayString files;
    GetFileList(files);
    std::vector<std::string> entries;
    for (const wxString& file : files) entries.push_back(file.utf8_string());
    // In step 1 the model needs the list before Next, which works on the files set here.
    model_->SetFiles(std::move(entries));
  }
  const kordal::project::CsvNextResult result = model_->Next(StepInput());
  // The new table goes in before ShowStep, which selects rows or columns in it.
  if (step == 1 && model_->preview().loaded) ShowPreview();
  if (result.hint) ShowHint();
  // In step 1 with files in the list a message is shown as an error. With an empty list, or in a
  // later step, it is shown as information.
  if (!result.message.empty())
    Report(result.message, step == 1 && !model_->Files().empty() ? wxICON_ERROR : wxICON_INFORMATION);
  // Comes after the message box, so that the focus is in the field, with its text marked for
  // overtyping, once the box is closed.
  if (result.resolution_refused) {
    resolutionText_->SetFocus();
    resolutionText_->SelectAll();
  }
  // Any other outcome leaves the dialog on the present step with the user's entries as they are.
  if (result.outcome == CsvNext::kFinished) {
    StoreSettings();
    EndModal(wxID_OK);
  } else if (result.outcome == CsvNext::kMoved) {
    ShowStep();
  }
}

void CSVImport::OnBack(wxCommandEvent&) {
  // Step 1 is the first, so there is nothing for the model to go back to.
  if (model_->step() == 1) return;
  model_->Back();
  ShowStep();
}

void CSVImport::OnCancel(wxCommandEvent&) { EndModal(wxID_CANCEL); }

// The file box's folder is written here under a key that StoreSettings does not handle; after that
// the dialog ends with the same answer as Cancel.
void CSVImport::OnClose(wxCloseEvent&) {
  if (registry_ != nullptr) {
    registry_->Write(kFolderKey, fileBox_->default_folder);
    registry_->Flush();
  }
  EndModal(wxID_CANCEL);
}

// The model changes first, then the decimal choice and the grid are brought in line with it, and a
// failure is reported last, when the dialog behind the message already shows the new state.
// Choosing the comma, for example, disables the decimal separator.
void CSVImport::OnDelimiter(wxCommandEvent&) {
  const int32_t choice = kordal::project::CsvDelimiterOfEntry(delimiterChoice_->GetSelection());
  const bool other = choice == kordal::project::kCsvOther;
  otherText_->Enable(other);
  const std::string failure = model_->ChangeDelimiter(choice, otherText_->GetValue().utf8_string());
  ShowDecimal();
  ShowPreview();
  if (!failure.empty()) Report(failure, wxICON_ERROR);
}

// The grid shows the fields as text, so another decimal separator needs no new table.
void CSVImport::OnDecimal(wxCommandEvent&) { model_->ChangeDecimal(decimalChoice_->GetSelection() == 1); }

void CSVImport::OnOtherDelimiter(wxCommandEvent&) {
  const int32_t choice = kordal::project::CsvDelimiterOfEntry(delimiterChoice_->GetSelection());
  const std::string text = otherText_->GetValue().utf8_string();
  // The field is empty for a moment while its character is being replaced; the delimiter in use
  // stays until a new one has been typed.
  if (choice != kordal::project::kCsvOther || text.empty()) return;
  const std::string failure = model_->ChangeOtherDelimiter(choice, text);
  ShowPreview();
  if (!failure.empty()) Report(failure, wxICON_ERROR);
}

void CSVImport::OnFixedResolution(wxCommandEvent&) { resolutionText_->Enable(fixedCheck_->GetValue()); }

// Turns a click on any cell into the choice of its whole row or column: in row mode, a click on
// row 4, column 2 selects row 4. The earlier selection is cleared first, so a click also replaces
// the preselected items.
void CSVImport::OnGridSelectCell(wxGridEvent& event) {
  const wxGrid::wxGridSelectionModes mode = grid_->GetSelectionMode();
  if (mode == wxGrid::wxGridSelectCells) return;  // consumed: step 1 chooses nothing in the grid
  // wxGrid uses -1 for "no cell", so the position is checked against both ends before anything is
  // selected; the column branch does the same.
  if (mode == wxGrid::wxGridSelectRows && event.GetRow() >= 0 && event.GetRow() < grid_->GetNumberRows()) {
    grid_->ClearSelection();
    grid_->SelectRow(event.GetRow());
  }
  if (mode == wxGrid::wxGridSelectColumns && event.GetCol() >= 0 && event.GetCol() < grid_->GetNumberCols()) {
    grid_->ClearSelection();
    grid_->SelectCol(event.GetCol());
  }
  // Skipping lets the grid carry on with its own handling of the event.
  event.Skip();
}
