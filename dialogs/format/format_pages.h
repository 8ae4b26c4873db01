#pragma once
// The "Format" dialog's pages as its tree and its change handling see them: property values
// found by page index and internal name (compared exactly). The dialog reads and writes its
// property grids through GridPages (dialogs/format/format_grid.h); tests use ModelPages over page
// models (dialogs/format/format_page.h). Values written here raise no change handling. A missing
// page or property reads as the fallback given and takes no write. GUI thread only.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "diagram/diagram_style.h"
#include "dialogs/format/format_page.h"

namespace kordal::dialogs {

class FormatPages {
 public:
  virtual ~FormatPages() = default;
  virtual uint32_t PageCount() const = 0;
  virtual bool Has(uint32_t page, const std::string& name) const = 0;
  // An integer, boolean (0 or 1), real or choice value.
  virtual double Number(uint32_t page, const std::string& name, double fallback) const = 0;
  virtual std::string Text(uint32_t page, const std::string& name) const = 0;
  virtual void SetNumber(uint32_t page, const std::string& name, double value) = 0;
  virtual void SetText(uint32_t page, const std::string& name, const std::string& text) = 0;
  // A font property's point size; none where the page has no such property.
  virtual std::optional<int> FontSize(uint32_t page, const std::string& name) const = 0;
  // Sets a font property's point size, keeping its face, family, style and weight.
  virtual void SetFontSize(uint32_t page, const std::string& name, int size) = 0;
  // A colour property's value; none where the page has no such property.
  virtual std::optional<Colour> ColourValue(uint32_t page, const std::string& name) const = 0;
  // A font property's face, weight, style and point size; none where the page has no such
  // property.
  virtual std::optional<FontDescription> FontValue(uint32_t page, const std::string& name) const = 0;
  // The user edited the property in this run of the dialog; false where the page has none.
  virtual bool Edited(uint32_t page, const std::string& name) const = 0;
};

// Over page models held by the caller (fonts: the model's number is the point size).
class ModelPages : public FormatPages {
 public:
  explicit ModelPages(std::vector<FormatPage>& pages) : pages_(pages) {}
  uint32_t PageCount() const override { return static_cast<uint32_t>(pages_.size()); }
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
  FormatProperty* Find(uint32_t page, const std::string& name) const;
  std::vector<FormatPage>& pages_;
};

}  // namespace kordal::dialogs
