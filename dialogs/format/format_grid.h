#pragma once
// Maps a page of the "Format" dialog (dialogs/format/format_page.h) onto a wxPropertyGrid: labels
// through the translation catalogue unless a property keeps its own, categories named by their
// translated label, enumerations over their own list (a code that no entry holds shows no
// label and is given back unchanged), integer limits as the grid's "Step", minimum and maximum
// attributes, which make the grid refuse a value outside them. GUI thread only; a null grid
// is left alone.
#include <vector>

#include "dialogs/format/format_page.h"
#include "dialogs/format/format_pages.h"

class wxPGProperty;
class wxPropertyGrid;

namespace kordal::dialogs {

// Appends one property (to the category appended last) with its attributes and editor.
wxPGProperty* AppendFormatProperty(wxPropertyGrid* grid, const FormatProperty& property);
// Empties the grid when the page's builder did, sets the boolean texts when it did (a setting
// of every grid of the program) and appends the page's properties in order.
void FillGrid(wxPropertyGrid* grid, const FormatPage& page);

// The dialog's property grids as FormatPages: values set here raise no change event; a real
// or text written into a shown editor is refreshed there; fonts go through GetPropertyFont
// and SetPropertyFont. A font's value gives back, of each part (face, weight, style, size) that
// still shows as the grid first showed it, the value its row was built with: the grid has no
// font size that leaves the choice to the diagram.
class GridPages : public FormatPages {
 public:
  explicit GridPages(const std::vector<wxPropertyGrid*>& grids) : grids_(grids) {}
  uint32_t PageCount() const override { return static_cast<uint32_t>(grids_.size()); }
  bool Has(uint32_t page, const std::string& name) const override { return Find(page, name) != nullptr; }
  double Number(uint32_t page, const std::string& name, double fallback) const override;
  std::string Text(uint32_t page, const std::string& name) const override;
  void SetNumber(uint32_t page, const std::string& name, double value) override;
  void SetText(uint32_t page, const std::string& name, const std::string& text) override;
  std::optional<int> FontSize(uint32_t page, const std::string& name) const override;
  void SetFontSize(uint32_t page, const std::string& name, int size) override;
  std::optional<Colour> ColourValue(uint32_t page, const std::string& name) const override;
  std::optional<FontDescription> FontValue(uint32_t page, const std::string& name) const override;
  bool Edited(uint32_t page, const std::string& name) const override;

 private:
  wxPGProperty* Find(uint32_t page, const std::string& name) const;
  const std::vector<wxPropertyGrid*>& grids_;
};

}  // namespace kordal::dialogs
