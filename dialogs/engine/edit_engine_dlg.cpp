#include "dialogs/engine/edit_engine_dlg.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/propgrid/advprops.h>
#include <wx/propgrid/propgrid.h>
#include <wx/propgrid/props.h>
#include <wx/sizer.h>

#include <string>

#include "diagram/data_source.h"
#include "dialogs/engine/engine_database.h"
#include "dialogs/engine/firing_order_choices.h"
#include "util/gui/messages.h"
#include "util/gui/program_icon.h"
#include "util/gui/program_property_grid.h"
#include "util/gui/window_helpers.h"
#include "util/log.h"

using namespace kordal::dialogs;

namespace {

wxString Text(const char* utf8) { return wxString::FromUTF8(utf8); }
wxString Translated(const char* utf8) { return wxGetTranslation(Text(utf8)); }
// A record's 8-bit text: UTF-8, or taken byte by byte when it is not.
wxString RecordText(const std::string& text) {
  const wxString utf8 = wxString::FromUTF8(text);
  return utf8.empty() && !text.empty() ? wxString::From8BitData(text.c_str()) : utf8;
}

wxPGChoices RowChoices(const EngineRow& row) {
  wxPGChoices choices;
  for (const EngineChoice& choice : row.choices)
    choices.Add(row.translateChoices ? Translated(choice.label) : Text(choice.label), choice.value);
  return choices;
}

wxPGChoices FiringOrderChoices(uint32_t cylinders) {
  wxPGChoices choices;
  choices.Add(_("Custom"), 0);
  fill_firing_order_choices(&choices, cylinders);
  return choices;
}

wxPGChoices NameChoices(const EngineDatabase* database) {
  wxPGChoices choices;
  if (database) database->FillChoices(&choices);
  return choices;
}

wxPGProperty* MakeProperty(const EngineRow& row) {
  const wxString label = Translated(row.label);
  const wxString name = Text(row.name);
  switch (row.kind) {
    case EngineRowKind::kCategory: return new wxPropertyCategory(label, label);
    case EngineRowKind::kName: return new wxEditEnumProperty(label, name);
    case EngineRowKind::kCylinders: return new wxIntProperty(label, name);
    case EngineRowKind::kPinOffsets: return new wxPropertyCategory(label, name);
    case EngineRowKind::kFiringOrder: {
      wxPGChoices choices = FiringOrderChoices(0);
      return new wxEnumProperty(label, name, choices);
    }
    case EngineRowKind::kChoice: {
      wxPGChoices choices = RowChoices(row);
      return new wxEnumProperty(label, name, choices);
    }
    case EngineRowKind::kFloat:
    case EngineRowKind::kVolume: return new wxFloatProperty(label, name);
  }
  return nullptr;
}

void SetAttributes(wxPropertyGrid* grid, wxPGProperty* property, const EngineRow& row) {
  if (row.units) grid->SetPropertyAttribute(property, wxPG_ATTR_UNITS, Translated(row.units));
  if (!row.hasLimits) return;
  const bool whole = row.kind == EngineRowKind::kCylinders;
  grid->SetPropertyAttribute(property, wxPG_ATTR_MIN,
                             whole ? wxVariant(static_cast<long>(row.minimum)) : wxVariant(row.minimum));
  grid->SetPropertyAttribute(property, wxPG_ATTR_MAX,
                             whole ? wxVariant(static_cast<long>(row.maximum)) : wxVariant(row.maximum));
}

const EngineRow& PinOffsetRow() {
  for (const EngineRow& row : EngineGridRows())
    if (row.kind == EngineRowKind::kPinOffsets) return row;
  return EngineGridRows().front();
}

bool HoldsReal(EngineRowKind kind) {
  return kind == EngineRowKind::kFloat || kind == EngineRowKind::kVolume || kind == EngineRowKind::kPinOffsets;
}

}  // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(EditEngineDlg, wxDialog)
  EVT_BUTTON(wxID_OK, EditEngineDlg::OnOK)
  EVT_BUTTON(wxID_CANCEL, EditEngineDlg::OnCancel)
  EVT_CLOSE(EditEngineDlg::OnClose)
  EVT_CHOICE(kEngineSourceChoiceId, EditEngineDlg::OnChangeSource)
  EVT_PG_CHANGED(kEngineGridId, EditEngineDlg::OnChangeGrid)
  EVT_PG_SELECTED(kEngineGridId, EditEngineDlg::OnSelectGrid)
  EVT_PG_CHANGING(kEngineGridId, EditEngineDlg::OnChangingGrid)
  EVT_BUTTON(kEngineSaveId, EditEngineDlg::OnSave)
  EVT_BUTTON(kEngineDeleteId, EditEngineDlg::OnDelete)
  EVT_BUTTON(kImportVolumeId, EditEngineDlg::OnLoadCustomVolume)
  EVT_BUTTON(kExportVolumeId, EditEngineDlg::OnSaveCustomVolume)
wxEND_EVENT_TABLE()
    // clang-format on

    EditEngineDlg::EditEngineDlg(wxWindow* parent, DataSource* dataSources, DataSource* dataSource,
                                 EngineDatabase* engineDatabase)
    : wxDialog(parent, wxID_ANY, _("Configure Engine"), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxRESIZE_BORDER | wxDIALOG_NO_PARENT),
      engineDatabase_(engineDatabase),
      dataSources_(dataSources),
      model_(engineDatabase) {
  const SourcePick pick = PickSource(dataSources, dataSource);
  dataSource_ = pick.source;
  fixedSource_ = pick.fixed;
  CreateControls();
  PopulateGrid();
}

EditEngineDlg::~EditEngineDlg() = default;

void EditEngineDlg::CreateControls() {
  SetTitle(_("Configure Engine"));
  SetIcons(kordal::gui::ProgramIcons());
  SetWindowSizeFromDisplay(this, 0.5, 0.5, 600, 380);

  sourceChoice_ = new wxChoice(this, kEngineSourceChoiceId);
  if (fixedSource_) {
    if (dataSource_) SetTitle(wxString::Format(_("Configure Engine [%s]"), RecordText(dataSource_->display_name)));
    sourceChoice_->Hide();
  }
  deleteButton_ = new wxButton(this, kEngineDeleteId, _("Delete"));
  saveButton_ = new wxButton(this, kEngineSaveId, _("Save"));
  importVolumeButton_ = new wxButton(this, kImportVolumeId, _("Import\nVolume"));
  exportVolumeButton_ = new wxButton(this, kExportVolumeId, _("Export\nVolume"));
  if (!fixedSource_) {
    importVolumeButton_->Hide();
    exportVolumeButton_->Hide();
  }
  cancelButton_ = new wxButton(this, wxID_CANCEL, _("Cancel"));
  okButton_ = new wxButton(this, wxID_OK, _("OK"));
  okButton_->SetDefault();

  grid_ = new kordal::gui::ProgramPropertyGrid(this, kEngineGridId, wxDefaultPosition, wxSize(420, 320),
                                               wxPG_BOLD_MODIFIED | wxPG_SPLITTER_AUTO_CENTER);
  wxPropertyGrid::RegisterAdditionalEditors();
  grid_->SetColumnCount(3);
  grid_->MakeColumnEditable(2, false);
  grid_->SetColumnProportion(0, 40);
  grid_->SetColumnProportion(1, 40);
  grid_->SetColumnProportion(2, 20);
  // These texts hold for every property grid of the program from now on.
  wxPropertyGrid::SetBoolChoices(_("True"), _("False"));

  auto* buttons = new wxBoxSizer(wxVERTICAL);
  buttons->Add(saveButton_, 0, wxEXPAND);
  buttons->Add(deleteButton_, 0, wxEXPAND | wxTOP, 5);
  buttons->AddStretchSpacer(1);
  buttons->Add(importVolumeButton_, 0, wxEXPAND);
  buttons->Add(exportVolumeButton_, 0, wxEXPAND | wxTOP, 5);
  buttons->AddStretchSpacer(1);
  buttons->Add(okButton_, 0, wxEXPAND);
  buttons->Add(cancelButton_, 0, wxEXPAND | wxTOP, 5);

  auto* table = new wxFlexGridSizer(2, 2, 10, 10);
  if (!fixedSource_) {
    table->Add(sourceChoice_, 1, wxEXPAND);
    table->AddSpacer(0);
  }
  table->Add(grid_, 1, wxEXPAND);
  table->Add(buttons, 0, wxEXPAND);
  // The grid's row takes the extra height, with or without the source choice above it.
  table->AddGrowableRow(fixedSource_ ? 0 : 1, 1);
  table->AddGrowableCol(0, 1);

  auto* outer = new wxBoxSizer(wxHORIZONTAL);
  outer->Add(table, 1, wxEXPAND | wxALL, 10);
  SetSizer(outer);
  PlaceCentred(this, wxBOTH);
  SetFocus();
}

void EditEngineDlg::PopulateGrid() {
  if (!dataSource_ || !dataSource_->file) return;
  FillSourceChoice();
  model_.Build(dataSource_);
  AppendProperties();
  ShowModel();
  Layout();
}

void EditEngineDlg::FillSourceChoice() {
  if (fixedSource_) return;
  sourceChoice_->Clear();
  for (const DataSource* source : ChoosableSources(dataSources_))
    sourceChoice_->Append(RecordText(source->display_name));
  if (sourceIndex_ < sourceChoice_->GetCount()) sourceChoice_->SetSelection(static_cast<int>(sourceIndex_));
}

void EditEngineDlg::AppendProperties() {
  grid_->Clear();
  pinOffsetCategory_ = firingOrderProperty_ = nullptr;
  cylinderRows_ = 0;
  wxPGProperty* engine = nullptr;
  for (const EngineRow& row : EngineGridRows()) {
    wxPGProperty* property = engine ? grid_->AppendIn(engine, MakeProperty(row)) : grid_->Append(MakeProperty(row));
    SetAttributes(grid_, property, row);
    switch (row.kind) {
      case EngineRowKind::kCategory: engine = property; break;
      case EngineRowKind::kCylinders:
        grid_->SetPropertyEditor(property, wxPGEditor_SpinCtrl);
        grid_->SetPropertyAttribute(property, wxPG_ATTR_SPINCTRL_STEP, 1L);
        break;
      case EngineRowKind::kPinOffsets:
        grid_->SetPropertyAttribute(property, wxPG_ATTR_UNITS, wxString());
        pinOffsetCategory_ = property;
        AppendPinOffsetRows();
        break;
      case EngineRowKind::kFiringOrder: firingOrderProperty_ = property; break;
      case EngineRowKind::kVolume: grid_->EnableProperty(property, false); break;
      default: break;
    }
  }
  firingCylinders_ = ~model_.FiringOrderCylinders();  // fill the lists as the model has them
  nameListVersion_ = ~model_.NameListVersion();
}

// Keeps the rows both counts have and adds or removes the others, so that no removed row
// still waits for its deletion under the name of a new one.
void EditEngineDlg::AppendPinOffsetRows() {
  const EngineRow& row = PinOffsetRow();
  const uint32_t wanted = model_.CylinderRows();
  for (uint32_t n = cylinderRows_; n > wanted; --n)
    if (wxPGProperty* old = pinOffsetCategory_->GetPropertyByName(Text(PinOffsetRowName(n).c_str())))
      grid_->DeleteProperty(old);
  for (uint32_t n = cylinderRows_ + 1; n <= wanted; ++n) {
    const wxString label = wxString::Format(_("Cylinder %u"), n);
    wxPGProperty* property =
        grid_->AppendIn(pinOffsetCategory_, new wxFloatProperty(label, Text(PinOffsetRowName(n).c_str())));
    SetAttributes(grid_, property, row);
  }
  cylinderRows_ = wanted;
}

void EditEngineDlg::ShowModel() {
  if (!model_.Built()) return;
  if (pinOffsetCategory_ && cylinderRows_ != model_.CylinderRows()) AppendPinOffsetRows();
  ShowChoiceLists();
  ShowValues();
  ShowButtons();
  grid_->Refresh();
}

void EditEngineDlg::ShowChoiceLists() {
  if (firingOrderProperty_ && firingCylinders_ != model_.FiringOrderCylinders()) {
    firingCylinders_ = model_.FiringOrderCylinders();
    firingOrderProperty_->SetChoices(FiringOrderChoices(firingCylinders_));
    firingOrderProperty_->SetValueToUnspecified();
  }
  wxPGProperty* name = grid_->GetPropertyByName("Engine Name");
  if (name && nameListVersion_ != model_.NameListVersion()) {
    nameListVersion_ = model_.NameListVersion();
    wxPGChoices choices = NameChoices(engineDatabase_);
    name->SetChoices(choices);
    grid_->SetPropertyValue(name, RecordText(model_.NameText()));
  }
}

void EditEngineDlg::ShowValues() {
  std::vector<std::pair<std::string, EngineRowKind>> names;
  for (const EngineRow& row : EngineGridRows())
    if (row.kind != EngineRowKind::kCategory && row.kind != EngineRowKind::kName &&
        row.kind != EngineRowKind::kPinOffsets)
      names.emplace_back(row.name, row.kind);
  for (uint32_t n = 1; n <= cylinderRows_; ++n) names.emplace_back(PinOffsetName(n), EngineRowKind::kPinOffsets);
  for (const auto& [name, kind] : names) {
    wxPGProperty* property = grid_->GetPropertyByName(Text(name.c_str()));
    if (!property) continue;
    if (!model_.Shown(name)) {
      if (!property->IsValueUnspecified()) property->SetValueToUnspecified();
    } else {
      const double wanted = model_.Value(name);
      double shown = 0;
      if (property->IsValueUnspecified() || !property->GetValue().Convert(&shown) || shown != wanted)
        grid_->SetPropertyValue(property, HoldsReal(kind) ? wxVariant(wanted) : wxVariant(static_cast<long>(wanted)));
    }
    if (model_.Modified(name)) property->SetModifiedStatus(true);
  }
  wxPGProperty* engineName = grid_->GetPropertyByName("Engine Name");
  if (engineName && engineName->GetValueAsString() != RecordText(model_.NameText()))
    grid_->SetPropertyValue(engineName, RecordText(model_.NameText()));
}

void EditEngineDlg::ShowButtons() {
  exportVolumeButton_->Enable(model_.ExportEnabled());
  saveButton_->Enable(model_.SaveEnabled());
  deleteButton_->Enable(model_.DeleteEnabled());
}

void EditEngineDlg::ReadGrid() {
  if (!model_.Built()) return;
  std::vector<std::string> names;
  for (const EngineRow& row : EngineGridRows())
    if (row.kind != EngineRowKind::kCategory && row.kind != EngineRowKind::kPinOffsets &&
        row.kind != EngineRowKind::kVolume)
      names.emplace_back(row.name);
  for (uint32_t n = 1; n <= cylinderRows_; ++n) names.push_back(PinOffsetName(n));
  for (const std::string& name : names) {
    const wxPGProperty* property = grid_->GetPropertyByName(Text(name.c_str()));
    if (!property) continue;
    if (name == "Engine Name") {
      model_.SetNameText(property->GetValueAsString().utf8_string());
      continue;
    }
    const wxVariant value = property->GetValue();
    double number = 0;
    // A row without a value keeps the code it was given, which its list lacks.
    if (!value.IsNull() && value.Convert(&number)) model_.SetFromGrid(name, number);
  }
}

void EditEngineDlg::ShowMessages(const EngineMessages& messages) {
  for (const EngineMessage& message : messages) {
    wxString text = message.error ? Text(message.text.c_str()) : Translated(message.text.c_str());
    if (message.hasNumber) text = wxString::Format(text, message.number);
    const int icon = message.error ? wxICON_ERROR : message.information ? wxICON_INFORMATION : wxICON_WARNING;
    ShowMessageBox(text, "KordalRT", wxOK | icon, this);
  }
}

void EditEngineDlg::OnChangeSource(wxCommandEvent&) {
  const int selection = sourceChoice_->GetSelection();
  if (!fixedSource_ && selection != wxNOT_FOUND) {
    const std::vector<DataSource*> sources = ChoosableSources(dataSources_);
    sourceIndex_ = static_cast<uint32_t>(selection);
    dataSource_ = sourceIndex_ < sources.size() ? sources[sourceIndex_] : nullptr;
  }
  PopulateGrid();
}

void EditEngineDlg::OnChangeGrid(wxPropertyGridEvent& event) {
  wxPGProperty* property = event.GetProperty();
  if (!property) return;
  const std::string name = property->GetName().utf8_string();
  if (name == "Engine Name") {
    const wxVariant value = property->GetValue();
    if (value.GetType() == "long") {
      EngineMessages messages;
      model_.ChangeEngine(static_cast<int32_t>(value.GetLong()), &messages);
      ShowModel();
      ShowMessages(messages);
    } else if (value.GetType() == "string") {
      model_.SetNameText(value.GetString().utf8_string());
    } else {
      logmessage(LOG_NOTICE, "EditEngineDlg::OnChangeGrid: Variant type unexpected");
    }
    return;
  }
  ReadGrid();
  model_.Changed(name);
  ShowModel();
}

void EditEngineDlg::OnSelectGrid(wxPropertyGridEvent&) {}

void EditEngineDlg::OnChangingGrid(wxPropertyGridEvent& event) {
  const wxPGProperty* property = event.GetProperty();
  if (!property) return;
  const wxString name = property->GetName();
  if (name != "Bore" && name != "Stroke" && name != "Compression Ratio") return;
  model_.UpdateVolumes();
  ShowValues();
}

void EditEngineDlg::OnSave(wxCommandEvent&) {
  if (!grid_->CommitChangesFromEditor()) return;
  ReadGrid();
  EngineMessages messages;
  model_.Save(&messages);
  ShowModel();
  ShowMessages(messages);
}

void EditEngineDlg::OnDelete(wxCommandEvent&) {
  if (!grid_->CommitChangesFromEditor()) return;
  ReadGrid();
  EngineMessages messages;
  model_.Delete(&messages);
  if (engineDatabase_) deleteButton_->Disable();
  ShowModel();
  ShowMessages(messages);
}

void EditEngineDlg::OnOK(wxCommandEvent&) {
  // An edit still open in the grid counts as made; one the grid refuses keeps the dialog open.
  if (!grid_->CommitChangesFromEditor()) return;
  ReadGrid();
  EngineMessages messages;
  const bool stored = model_.Ok(&messages);
  ShowMessages(messages);
  if (stored) EndModal(wxID_OK);
}

void EditEngineDlg::OnCancel(wxCommandEvent&) { EndModal(wxID_CANCEL); }

void EditEngineDlg::OnClose(wxCloseEvent&) {
  // The opener holds the dialog on its stack and destroys it: a close request only ends the run.
  if (IsModal())
    EndModal(0);
  else
    Hide();
}
