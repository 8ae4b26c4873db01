/*
 * Shows the model's rows in a property grid and moves the edited values back on OK. The
 * constructor copies the installed style into the model and LoadGrid makes one property per row,
 * keyed by the row's untranslated name; OnOK commits the open editor, reads the grid into the
 * model with ReadGrid, and lets the model accept. Until then the installed defaults stay
 * untouched.
 */
#include "plot/diagram_defaults_dlg.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/propgrid/advprops.h>
#include <wx/propgrid/propgrid.h>
#include <wx/propgrid/props.h>
#include <wx/sizer.h>

#include "util/gui/program_property_grid.h"
#include "util/gui/window_helpers.h"

using kordal::plot::DefaultsRowKind;
using kordal::plot::DefaultsValue;
using kordal::plot::DiagramDefaultsModel;
using kordal::plot::GetDiagramDefaultsLink;

namespace {

wxColour ToWx(const Colour& colour) { return wxColour(colour.red, colour.green, colour.blue); }

// A colour the grid cannot give as valid becomes black. Only red, green and blue are carried over.
Colour FromWx(const wxColour& colour) {
  return colour.IsOk() ? Colour{colour.Red(), colour.Green(), colour.Blue()} : kBlack;
}

wxFont ToWx(const FontDescription& font) {
  // A size of zero or less is replaced by 10 points, so the grid is given a font with a usable
  // size.
  wxFontInfo info(font.point_size > 0 ? font.point_size : 10);
  info.Style(static_cast<wxFontStyle>(font.style)).Weight(font.weight);
  if (!font.face.empty()) info.FaceName(wxString::FromUTF8(font.face));
  return wxFont(info);
}

// An invalid font leaves the row as it was, which is why the caller passes the model's present
// font along.
FontDescription FromWx(const wxFont& font, const FontDescription& before) {
  if (!font.IsOk()) return before;
  FontDescription out;
  out.face = font.GetFaceName().utf8_string();
  out.weight = font.GetNumericWeight();
  out.style = font.GetStyle();
  out.point_size = font.GetPointSize();
  return out;
}

// Returned by value, so edits work on a copy of the installed style.
DiagramStyle InstalledStyle() {
  const DiagramDefaults* defaults = GetDiagramDefaultsLink().defaults;
  return defaults ? defaults->style : DiagramStyle();
}

}  // namespace

wxDiagramDefaults::wxDiagramDefaults(wxWindow* parent, DAQStructure* daq)
    : wxDialog(parent, wxID_ANY, _("Diagram Defaults"), wxDefaultPosition, wxSize(440, 600),
               wxCAPTION | wxRESIZE_BORDER | wxCLOSE_BOX | wxSYSTEM_MENU | wxDIALOG_NO_PARENT),
      daq_(daq),
      model_(InstalledStyle()) {
  grid_ = new kordal::gui::ProgramPropertyGrid(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                               wxPG_SPLITTER_AUTO_CENTER | wxPG_DEFAULT_STYLE);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(grid_, 1, wxEXPAND | wxALL, 5);
  sizer->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 5);
  SetSizer(sizer);
  LoadGrid();
  Bind(wxEVT_BUTTON, &wxDiagramDefaults::OnOK, this, wxID_OK);
  PlaceCentred(this);
}

void wxDiagramDefaults::LoadGrid() {
  // Each choice carries the pen-style code as its value, so ReadGrid can store the property's
  // number without a look-up.
  wxPGChoices pen_styles;
  for (const auto& [label, code] : kordal::plot::DefaultsPenStyles()) pen_styles.Add(wxGetTranslation(label), code);
  for (const auto& row : DiagramDefaultsModel::Rows()) {
    const wxString label = wxGetTranslation(row.name);
    const wxString name = row.name;
    const DefaultsValue value = model_.Get(row.name);
    switch (row.kind) {
      case DefaultsRowKind::kCategory: grid_->Append(new wxPropertyCategory(label, name)); break;
      case DefaultsRowKind::kColour: grid_->Append(new wxColourProperty(label, name, ToWx(value.colour))); break;
      case DefaultsRowKind::kInteger: {
        wxPGProperty* property = grid_->Append(new wxIntProperty(label, name, value.number));
        // The limits make the grid refuse a number outside the row's range, which in turn keeps
        // OnOK from going on.
        grid_->SetPropertyAttribute(property, wxPG_ATTR_MIN, row.minimum);
        grid_->SetPropertyAttribute(property, wxPG_ATTR_MAX, row.maximum);
        break;
      }
      case DefaultsRowKind::kFlag: grid_->Append(new wxBoolProperty(label, name, value.number != 0)); break;
      case DefaultsRowKind::kFont: grid_->Append(new wxFontProperty(label, name, ToWx(value.font))); break;
      case DefaultsRowKind::kPenStyle:
        grid_->Append(new wxEnumProperty(label, name, pen_styles, static_cast<int>(value.number)));
        break;
    }
  }
}

void wxDiagramDefaults::ReadGrid() {
  for (const auto& row : DiagramDefaultsModel::Rows()) {
    const wxString name = row.name;
    if (row.kind == DefaultsRowKind::kCategory || !grid_->GetPropertyByName(name)) continue;
    // Starting from the model's value gives the font row its fallback and leaves the members that
    // other kinds use unchanged.
    DefaultsValue value = model_.Get(row.name);
    switch (row.kind) {
      case DefaultsRowKind::kColour: value.colour = FromWx(GetPropertyColour(grid_, name)); break;
      case DefaultsRowKind::kFont: value.font = FromWx(GetPropertyFont(grid_, name), value.font); break;
      case DefaultsRowKind::kFlag: value.number = grid_->GetPropertyValueAsBool(name) ? 1 : 0; break;
      // Integer and pen-style rows both end here, as both are plain numbers to the model.
      default: value.number = grid_->GetPropertyValueAsLong(name); break;
    }
    model_.Set(row.name, value);
  }
}

void wxDiagramDefaults::OnOK(wxCommandEvent& /*event*/) {
  // A number typed and not yet entered counts as made; one the grid refuses keeps the dialog
  // open on its row. (This handler, bound after the grid's own, runs before it.)
  if (!grid_->CommitChangesFromEditor()) return;
  ReadGrid();
  const kordal::plot::DiagramDefaultsLink& link = GetDiagramDefaultsLink();
  // The model accepts while the dialog is still open, so the redraw has finished before ShowModal
  // returns.
  model_.Accept(link.defaults, link.redraw_all_diagrams);
  EndModal(wxID_OK);
}
