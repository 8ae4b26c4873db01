#include "util/gui/program_property_grid.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/propgrid/props.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

#include <string>

#include "util/gui/messages.h"
#include "util/gui/typed_numbers.h"
#include "util/gui/window_helpers.h"

namespace kordal::gui {

namespace {

using kordal::util::NumberField;
using kordal::util::NumberForm;
using kordal::util::NumberReading;
using kordal::util::NumberStorage;

const char kNumberStorageAttribute[] = "NumberStorage";

// A refused value keeps its row selected and marked, and a box says why.
constexpr wxPGVFBFlags kRefusal = wxPG_VFB_STAY_IN_PROPERTY | wxPG_VFB_MARK_CELL | wxPG_VFB_SHOW_MESSAGE;

std::optional<double> Limit(const wxPGProperty& property, const char* name) {
  const wxVariant limit = property.GetAttribute(name);
  double value = 0;
  if (limit.IsNull() || !limit.Convert(&value)) return std::nullopt;
  return value;
}

// A number row's value as the toolkit keeps its kind: double, long, or a long long beyond long.
wxVariant VariantOf(const wxPGProperty& property, double value) {
  if (wxDynamicCast(&property, wxFloatProperty)) return wxVariant(value);
  if (value >= static_cast<double>(LONG_MIN) && value <= static_cast<double>(LONG_MAX))
    return wxVariant(static_cast<long>(value));
  if (wxDynamicCast(&property, wxUIntProperty)) return wxVariant(wxULongLong(static_cast<unsigned long long>(value)));
  return wxVariant(wxLongLong(static_cast<long long>(value)));
}

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

void SetNumberStorage(wxPGProperty* property, kordal::util::NumberStorage storage) {
  if (property) property->SetAttribute(kNumberStorageAttribute, static_cast<long>(storage));
}

std::optional<NumberField> NumberFieldOf(const wxPGProperty& property) {
  NumberField field;
  if (wxDynamicCast(&property, wxFloatProperty)) {
    field.form = NumberForm::kDecimal;
    field.storage = NumberStorage::kFloat;
  } else if (wxDynamicCast(&property, wxUIntProperty)) {
    const wxVariant base = property.GetAttribute(wxPG_UINT_BASE);
    const bool hexadecimal = !base.IsNull() && (base.GetLong() == wxPG_BASE_HEX || base.GetLong() == wxPG_BASE_HEXL);
    field.form = hexadecimal ? NumberForm::kHexadecimal : NumberForm::kWhole;
    field.minimum = 0.0;
    field.storage = NumberStorage::kUInt32;
  } else if (wxDynamicCast(&property, wxIntProperty)) {
    field.form = NumberForm::kWhole;
    field.storage = NumberStorage::kInt32;
  } else {
    return std::nullopt;
  }
  const wxVariant storage = property.GetAttribute(kNumberStorageAttribute);
  if (!storage.IsNull()) field.storage = static_cast<NumberStorage>(storage.GetLong());
  field.label = property.GetLabel().utf8_string();
  if (std::optional<double> minimum = Limit(property, wxPG_ATTR_MIN)) field.minimum = minimum;
  field.maximum = Limit(property, wxPG_ATTR_MAX);
  return field;
}

ProgramPropertyGrid::ProgramPropertyGrid(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size,
                                         long style)
    : wxPropertyGrid(parent, id, position, size, style) {
  SetValidationFailureBehavior(kRefusal);
  Bind(wxEVT_PG_SELECTED, &ProgramPropertyGrid::OnSelected, this);
  // Bound on the dialog, this runs before the dialog's own OK handler (its event table).
  if (wxWindow* dialog = wxGetTopLevelParent(parent))
    dialog->Bind(wxEVT_BUTTON, &ProgramPropertyGrid::OnDialogOK, this, wxID_OK);
}

ProgramPropertyGrid::~ProgramPropertyGrid() {
  refused_ = nullptr;
  EditorsValueWasNotModified();
  ClearSelection(false);
}

std::optional<NumberReading> ProgramPropertyGrid::TypedReading() const {
  wxPGProperty* selected = GetSelection();
  auto* text = dynamic_cast<wxTextCtrl*>(GetEditorControl());
  // A refused text stays in its marked row, though the toolkit no longer counts it as typed.
  if (selected == nullptr || text == nullptr) return std::nullopt;
  if (!IsEditorsValueModified() && !selected->HasFlag(wxPG_PROP_INVALID_VALUE)) return std::nullopt;
  const std::optional<NumberField> field = NumberFieldOf(*selected);
  if (!field) return std::nullopt;
  const std::string typed = text->GetValue().utf8_string();
  NumberReading reading = kordal::util::ReadNumberField(*field, typed, TranslatedText);
  // The toolkit's own reading, which runs before ours sets the value, takes no blanks around.
  if (reading.value && Trimmed(typed) != typed) text->ChangeValue(wxString::FromUTF8(Trimmed(typed)));
  return reading;
}

void ProgramPropertyGrid::Refuse(const std::string& refusal) {
  // The toolkit sets the behaviour of a failure only as its own validation starts, which ours precedes.
  GetValidationInfo().SetFailureBehavior(kRefusal);
  GetValidationInfo().SetFailureMessage(wxString::FromUTF8(refusal));
}

bool ProgramPropertyGrid::CommitChangesFromEditor(wxUint32 flags) {
  if ((flags & (wxPG_SEL_NOVALIDATE | wxPG_SEL_FORCE)) == 0) {
    RestoreRefusedText();
    // The toolkit's commit drops a text its own reading cannot take without a word.
    if (const std::optional<NumberReading> reading = TypedReading(); reading && !reading->value) {
      // A click or a key that moves to another row is followed, a refused text or not.
      if (m_inDoSelectProperty) return LeaveRefusedText(reading->refusal);
      // The focus leaving for another window, or coming back, asks nothing new: the box has
      // named this text already. Return and OK ask again.
      const bool asked = asked_;
      asked_ = false;
      if (!asked && ShowsRefusedText()) return false;
      Refuse(reading->refusal);
      wxVariant typed = GetSelection()->GetValue();
      OnValidationFailure(GetSelection(), typed);
      if (wxWindow* editor = GetEditorControl()) editor->SetFocus();
      return false;
    }
  }
  return wxPropertyGrid::CommitChangesFromEditor(flags);
}

bool ProgramPropertyGrid::LeaveRefusedText(const std::string& refusal) {
  // A text the box has refused already is not refused again. A new one is named once the
  // selection has moved: a box shown while the click that moves it is still being handled
  // would not take the keyboard.
  if (!ShowsRefusedText()) CallAfter([this, refusal] { DoShowPropertyError(nullptr, wxString::FromUTF8(refusal)); });
  refused_ = nullptr;
  EditorsValueWasNotModified();
  return true;
}

bool ProgramPropertyGrid::ShowsRefusedText() const {
  auto* text = dynamic_cast<wxTextCtrl*>(GetEditorControl());
  return refused_ != nullptr && GetSelection() == refused_ && text != nullptr && text->GetValue() == refused_text_;
}

bool ProgramPropertyGrid::DoEditorValidate() {
  if (const std::optional<NumberReading> reading = TypedReading()) {
    // Return on a number the row takes: any refusal before is mended.
    if (reading->value) {
      refused_ = nullptr;
      return true;
    }
    Refuse(reading->refusal);
    return false;
  }
  return wxPropertyGrid::DoEditorValidate();
}

bool ProgramPropertyGrid::PerformValidation(wxPGProperty* property, wxVariant& pending, int flags) {
  // The typed number as our reading takes it, not the toolkit's (which drops thousands
  // separators, so that "37.5" would be 375 where a comma is the decimal separator).
  if (property == GetSelection())
    if (const std::optional<NumberReading> reading = TypedReading(); reading && reading->value)
      pending = VariantOf(*property, *reading->value);
  return wxPropertyGrid::PerformValidation(property, pending, flags);
}

bool ProgramPropertyGrid::DoOnValidationFailure(wxPGProperty* property, wxVariant& invalid) {
  if (auto* text = dynamic_cast<wxTextCtrl*>(GetEditorControl()); text != nullptr && property == GetSelection()) {
    refused_ = property;
    refused_text_ = text->GetValue();
  }
  const bool may_leave = wxPropertyGrid::DoOnValidationFailure(property, invalid);
  if (may_leave) refused_ = nullptr;
  CallAfter([this] { RestoreRefusedText(); });
  return may_leave;
}

void ProgramPropertyGrid::DoOnValidationFailureReset(wxPGProperty* property) {
  // The toolkit unmarks a row mended by a number it takes by making its editor anew, before it
  // stores the number: the new editor would show the value it replaces.
  auto* text = dynamic_cast<wxTextCtrl*>(GetEditorControl());
  const bool mended = m_inDoPropertyChanged && text != nullptr && property == GetSelection();
  const wxString taken = mended ? text->GetValue() : wxString();
  wxPropertyGrid::DoOnValidationFailureReset(property);
  if (auto* remade = dynamic_cast<wxTextCtrl*>(GetEditorControl()); mended && remade != nullptr)
    remade->ChangeValue(taken);
}

void ProgramPropertyGrid::RestoreRefusedText() {
  // The toolkit puts the row's value back into its editor after a failure, and again as the
  // focus comes back: the refused text stays, to be mended where it was typed, until Escape.
  auto* editor = dynamic_cast<wxTextCtrl*>(GetEditorControl());
  if (refused_ == nullptr || editor == nullptr || GetSelection() != refused_) return;
  const wxString shown = editor->GetValue();
  const bool put_back = !IsEditorsValueModified() || shown == refused_->GetValueAsString() ||
                        shown == refused_->GetValueAsString(wxPG_EDITABLE_VALUE);
  if (shown == refused_text_ || !put_back) return;
  editor->ChangeValue(refused_text_);
  editor->SetInsertionPointEnd();
  EditorsValueWasModified();
}

void ProgramPropertyGrid::DoShowPropertyError(wxPGProperty* property, const wxString& message) {
  // Our refusals name the row; the toolkit's own do not.
  wxString shown = message;
  if (property != nullptr && !message.StartsWith(property->GetLabel() + ": "))
    shown = property->GetLabel() + ": " + message;
  ShowMessageBox(shown, _("Property Error"), wxOK | wxICON_ERROR | wxCENTRE, wxGetTopLevelParent(this));
}

void ProgramPropertyGrid::OnSelected(wxPropertyGridEvent& event) {
  if (event.GetProperty() != refused_) refused_ = nullptr;
  if (wxWindow* editor = GetEditorControl()) editor->Bind(wxEVT_KEY_DOWN, &ProgramPropertyGrid::OnEditorKey, this);
  // The toolkit's number rows filter keystrokes (a comma where the locale writes a point, the
  // letters of a hexadecimal number): every key reaches the row, and our reading judges.
  wxPGProperty* property = event.GetProperty();
  if (property != nullptr && NumberFieldOf(*property)) {
    property->SetValidator(wxTextValidator(wxFILTER_NONE));
    if (auto* text = dynamic_cast<wxTextCtrl*>(GetEditorControl())) text->SetValidator(wxTextValidator(wxFILTER_NONE));
  }
  event.Skip();
}

void ProgramPropertyGrid::OnEditorKey(wxKeyEvent& event) {
  // Escape throws the typed text away, a refused one too.
  if (event.GetKeyCode() == WXK_ESCAPE) refused_ = nullptr;
  asked_ = event.GetKeyCode() == WXK_RETURN || event.GetKeyCode() == WXK_NUMPAD_ENTER;
  event.Skip();
}

void ProgramPropertyGrid::OnDialogOK(wxCommandEvent& event) {
  asked_ = true;
  if (CommitChangesFromEditor()) event.Skip();
}

ProgramPropertyGrid* CreateSettingsGrid(wxWindow* parent, wxWindowID id, const wxSize& size) {
  auto* grid = new ProgramPropertyGrid(parent, id, wxDefaultPosition, size, wxPG_SPLITTER_AUTO_CENTER);
  wxPropertyGrid::RegisterAdditionalEditors();
  grid->SetColumnCount(3);
  grid->MakeColumnEditable(2, false);
  grid->SetColumnProportion(0, 45);
  grid->SetColumnProportion(1, 40);
  grid->SetColumnProportion(2, 15);
  wxPropertyGrid::SetBoolChoices(_("True"), _("False"));
  return grid;
}

void LayOutSettingsDialog(wxDialog* dialog, wxPropertyGrid* grid) {
  auto* cancel = new wxButton(dialog, wxID_CANCEL, _("Cancel"));
  auto* ok = new wxButton(dialog, wxID_OK, _("OK"));
  ok->SetDefault();
  auto* grid_row = new wxBoxSizer(wxHORIZONTAL);
  grid_row->Add(grid, 1, wxEXPAND);
  auto* button_row = new wxBoxSizer(wxHORIZONTAL);
  button_row->Add(ok, 0, wxRIGHT, 10);
  button_row->Add(cancel);
  auto* outer = new wxBoxSizer(wxVERTICAL);
  outer->Add(grid_row, 1, wxEXPAND | wxALL, 10);
  outer->Add(button_row, 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM, 10);
  dialog->SetSizer(outer);
  dialog->SetFocus();
  PlaceCentred(dialog, wxBOTH | wxCENTRE_ON_SCREEN);
}

}  // namespace kordal::gui
