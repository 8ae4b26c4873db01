#include "dialogs/format_grid.h"

#include <wx/intl.h>
#include <wx/propgrid/advprops.h>
#include <wx/propgrid/propgrid.h>
#include <wx/propgrid/props.h>

namespace kordal::dialogs {

namespace {

wxString Shown(const std::string& text, bool translated) {
  const wxString utf8 = wxString::FromUTF8(text);
  return translated ? wxGetTranslation(utf8) : utf8;
}

wxPGChoices ToChoices(const FormatChoices& choices) {
  wxPGChoices out;
  for (const FormatChoice& choice : choices) out.Add(Shown(choice.label, choice.translated), choice.value);
  return out;
}

wxPGProperty* MakeProperty(const FormatProperty& property) {
  const wxString label = Shown(property.label, property.translated_label);
  const wxString name = wxString::FromUTF8(property.name);
  switch (property.kind) {
    case FormatKind::kCategory: return new wxPropertyCategory(label, label);
    case FormatKind::kFloat: return new wxFloatProperty(label, name, property.number);
    case FormatKind::kInt: return new wxIntProperty(label, name, static_cast<long>(property.number));
    case FormatKind::kString: return new wxStringProperty(label, name, wxString::FromUTF8(property.text));
    case FormatKind::kBool: return new wxBoolProperty(label, name, property.number != 0);
    case FormatKind::kEnum: {
      wxPGChoices choices = ToChoices(property.choices);
      return new wxEnumProperty(label, name, choices, static_cast<int>(property.number));
    }
  }
  return nullptr;
}

}  // namespace

wxPGProperty* AppendFormatProperty(wxPropertyGrid* grid, const FormatProperty& property) {
  if (!grid) return nullptr;
  wxPGProperty* appended = grid->Append(MakeProperty(property));
  if (property.limits) {
    grid->SetPropertyAttribute(appended, "Step", property.limits->step);
    grid->SetPropertyAttribute(appended, wxPG_ATTR_MIN, property.limits->minimum);
    grid->SetPropertyAttribute(appended, wxPG_ATTR_MAX, property.limits->maximum);
  }
  if (property.spin_editor) grid->SetPropertyEditor(appended, wxPGEditor_SpinCtrl);
  return appended;
}

void FillGrid(wxPropertyGrid* grid, const FormatPage& page) {
  if (!grid) return;
  if (page.emptied) grid->Clear();
  if (page.yes_no_texts) wxPropertyGrid::SetBoolChoices(_("Yes"), _("No"));
  for (const FormatProperty& property : page.properties) AppendFormatProperty(grid, property);
}

}  // namespace kordal::dialogs
