#include "dialogs/format/format_grid.h"

#include <wx/intl.h>
#include <wx/propgrid/advprops.h>
#include <wx/propgrid/propgrid.h>
#include <wx/propgrid/props.h>

#include <utility>

#include "util/gui/grid_ranges.h"
#include "util/gui/window_helpers.h"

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

// What a font row was given, beside the font the grid made of it. A grid's font cannot hold every font a diagram's
// can: it has no size that leaves the choice to the diagram, and it may name a face its own way. What the user leaves
// alone of a row goes back as it was given, not as the grid shows it.
struct GivenFont : wxClientData {
  GivenFont(FontDescription given_font, const wxFont& shown_font) : given(std::move(given_font)), shown(shown_font) {}
  FontDescription given;
  wxFont shown;
};

wxPGProperty* MakeFontProperty(const wxString& label, const wxString& name, const FormatProperty& property) {
  wxFontInfo info(static_cast<int>(property.number));
  info.Family(static_cast<wxFontFamily>(property.font_family))
      .Style(static_cast<wxFontStyle>(property.font_style))
      .Weight(property.font_weight)
      .FaceName(wxString::FromUTF8(property.text));
  auto* made = new wxFontProperty(label, name, wxFont(info));
  wxFont shown;
  shown << made->GetValue();
  made->SetClientObject(new GivenFont(
      FontDescription{property.text, property.font_weight, property.font_style, static_cast<int32_t>(property.number)},
      shown));
  return made;
}

// The row's font: the grid's, but the given value of each part that still shows as the grid first showed it.
FontDescription FontOfRow(const wxPGProperty& property, const wxFont& font) {
  FontDescription value{font.GetFaceName().utf8_string(), font.GetNumericWeight(),
                        static_cast<int32_t>(font.GetStyle()), font.GetPointSize()};
  const auto* given = dynamic_cast<const GivenFont*>(property.GetClientObject());
  if (!given || !given->shown.IsOk()) return value;
  if (font.GetFaceName() == given->shown.GetFaceName()) value.face = given->given.face;
  if (font.GetNumericWeight() == given->shown.GetNumericWeight()) value.weight = given->given.weight;
  if (font.GetStyle() == given->shown.GetStyle()) value.style = given->given.style;
  if (font.GetPointSize() == given->shown.GetPointSize()) value.point_size = given->given.point_size;
  return value;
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
    case FormatKind::kFont: return MakeFontProperty(label, name, property);
    case FormatKind::kColour: {
      const Colour& c = property.colour;
      return new wxColourProperty(label, name, wxColour(c.red, c.green, c.blue));
    }
    case FormatKind::kLongString: {
      // The grid's long strings hold line breaks as escapes: one line in the grid, lines in
      // the editor it opens.
      wxString escaped;
      wxPropertyGrid::CreateEscapeSequences(escaped, wxString::FromUTF8(property.text));
      return new wxLongStringProperty(label, name, escaped);
    }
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
  wxPGProperty* parent =
      property.parent.empty() ? nullptr : grid->GetPropertyByName(wxString::FromUTF8(property.parent));
  wxPGProperty* appended =
      parent ? grid->AppendIn(parent, MakeProperty(property)) : grid->Append(MakeProperty(property));
  if (property.limits && property.kind == FormatKind::kFloat) {
    grid->SetPropertyAttribute(appended, wxPG_ATTR_MIN, property.limits->minimum);
    grid->SetPropertyAttribute(appended, wxPG_ATTR_MAX, property.limits->maximum);
  } else if (property.limits) {
    grid->SetPropertyAttribute(appended, "Step", static_cast<long>(property.limits->step));
    grid->SetPropertyAttribute(appended, wxPG_ATTR_MIN, static_cast<long>(property.limits->minimum));
    grid->SetPropertyAttribute(appended, wxPG_ATTR_MAX, static_cast<long>(property.limits->maximum));
  }
  if (property.spin_editor) grid->SetPropertyEditor(appended, wxPGEditor_SpinCtrl);
  if (property.max_length > 0) grid->SetPropertyMaxLength(appended, static_cast<int>(property.max_length));
  if (property.identifier) {
    const wxTextValidator validator = IdentifierValidator();
    appended->SetValidator(validator);
  }
  if (property.hidden) grid->HideProperty(appended, true, wxPG_RECURSE);
  return appended;
}

void FillGrid(wxPropertyGrid* grid, const FormatPage& page) {
  if (!grid) return;
  if (page.emptied) grid->Clear();
  if (page.yes_no_texts) wxPropertyGrid::SetBoolChoices(_("Yes"), _("No"));
  std::vector<wxPGProperty*> collapsed;
  for (const FormatProperty& property : page.properties) {
    wxPGProperty* appended = AppendFormatProperty(grid, property);
    if (property.collapsed && appended) collapsed.push_back(appended);
  }
  for (wxPGProperty* property : collapsed) grid->Collapse(property);
}

wxPGProperty* GridPages::Find(uint32_t page, const std::string& name) const {
  if (page >= grids_.size() || !grids_[page]) return nullptr;
  wxPGProperty* property = grids_[page]->GetPropertyByName(wxString::FromUTF8(name));
  return property && !property->IsCategory() ? property : nullptr;
}

bool GridPages::Edited(uint32_t page, const std::string& name) const {
  const wxPGProperty* property = Find(page, name);
  return property != nullptr && kordal::gui::EditedInThisRun(property);
}

double GridPages::Number(uint32_t page, const std::string& name, double fallback) const {
  const wxPGProperty* property = Find(page, name);
  if (!property) return fallback;
  const wxVariant value = property->GetValue();
  if (value.GetType() == "bool") return value.GetBool() ? 1 : 0;
  if (value.GetType() == "double") return value.GetDouble();
  if (value.GetType() == "long") return static_cast<double>(value.GetLong());
  return fallback;
}

std::string GridPages::Text(uint32_t page, const std::string& name) const {
  const wxPGProperty* property = Find(page, name);
  return property ? property->GetValueAsString().utf8_string() : std::string();
}

void GridPages::SetNumber(uint32_t page, const std::string& name, double value) {
  wxPGProperty* property = Find(page, name);
  if (!property) return;
  const wxString type = property->GetValue().GetType();
  if (type == "bool")
    property->SetValue(wxVariant(value != 0));
  else if (type == "long")
    property->SetValue(wxVariant(static_cast<long>(value)));
  else
    property->SetValue(wxVariant(value));
  grids_[page]->RefreshProperty(property);
}

void GridPages::SetText(uint32_t page, const std::string& name, const std::string& text) {
  wxPGProperty* property = Find(page, name);
  if (!property) return;
  property->SetValue(wxVariant(wxString::FromUTF8(text)));
  grids_[page]->RefreshProperty(property);
}

std::optional<int> GridPages::FontSize(uint32_t page, const std::string& name) const {
  const wxPGProperty* property = Find(page, name);
  if (!property || property->GetValue().GetType() != "wxFont") return std::nullopt;
  return GetPropertyFont(grids_[page], wxString::FromUTF8(name)).GetPointSize();
}

void GridPages::SetFontSize(uint32_t page, const std::string& name, int size) {
  if (!FontSize(page, name)) return;
  wxFont font = GetPropertyFont(grids_[page], wxString::FromUTF8(name));
  font.SetPointSize(size);
  SetPropertyFont(grids_[page], wxString::FromUTF8(name), font);
}

std::optional<Colour> GridPages::ColourValue(uint32_t page, const std::string& name) const {
  const wxPGProperty* property = Find(page, name);
  if (!dynamic_cast<const wxSystemColourProperty*>(property)) return std::nullopt;
  const wxColour colour = GetPropertyColour(grids_[page], wxString::FromUTF8(name));
  return Colour{colour.Red(), colour.Green(), colour.Blue()};
}

std::optional<FontDescription> GridPages::FontValue(uint32_t page, const std::string& name) const {
  if (!FontSize(page, name)) return std::nullopt;
  return FontOfRow(*Find(page, name), GetPropertyFont(grids_[page], wxString::FromUTF8(name)));
}

}  // namespace kordal::dialogs
