/*
 * Answers the change handling from page models instead of property grids. Every getter and setter
 * goes through Find, so a bad page index, an unknown name or a category reads as the fallback, an
 * empty text or no value, and a write to it does nothing. The font and colour methods also check
 * the kind, as number and text serve several kinds.
 */
#include "dialogs/format/format_pages.h"

namespace kordal::dialogs {

// Categories are left out because they carry no value. The cast only takes off the const that
// FormatPage::Find adds: the pages belong to the caller and are writable. The pointer is good
// until the page's property vector grows.
FormatProperty* ModelPages::Find(uint32_t page, const std::string& name) const {
  if (page >= pages_.size()) return nullptr;
  const FormatProperty* found = pages_[page].Find(name);
  return found && found->kind != FormatKind::kCategory ? const_cast<FormatProperty*>(found) : nullptr;
}

double ModelPages::Number(uint32_t page, const std::string& name, double fallback) const {
  const FormatProperty* property = Find(page, name);
  return property ? property->number : fallback;
}

bool ModelPages::Edited(uint32_t page, const std::string& name) const {
  const FormatProperty* property = Find(page, name);
  return property != nullptr && property->edited;
}

std::string ModelPages::Text(uint32_t page, const std::string& name) const {
  const FormatProperty* property = Find(page, name);
  return property ? property->text : std::string();
}

void ModelPages::SetNumber(uint32_t page, const std::string& name, double value) {
  if (FormatProperty* property = Find(page, name)) property->number = value;
}

void ModelPages::SetText(uint32_t page, const std::string& name, const std::string& text) {
  if (FormatProperty* property = Find(page, name)) property->text = text;
}

std::optional<int> ModelPages::FontSize(uint32_t page, const std::string& name) const {
  const FormatProperty* property = Find(page, name);
  if (!property || property->kind != FormatKind::kFont) return std::nullopt;
  // The fraction is cut off, not rounded: 10.5 points read as 10.
  return static_cast<int>(property->number);
}

void ModelPages::SetFontSize(uint32_t page, const std::string& name, int size) {
  FormatProperty* property = Find(page, name);
  if (property && property->kind == FormatKind::kFont) property->number = size;
}

std::optional<Colour> ModelPages::ColourValue(uint32_t page, const std::string& name) const {
  const FormatProperty* property = Find(page, name);
  if (!property || property->kind != FormatKind::kColour) return std::nullopt;
  return property->colour;
}

std::optional<FontDescription> ModelPages::FontValue(uint32_t page, const std::string& name) const {
  const FormatProperty* property = Find(page, name);
  if (!property || property->kind != FormatKind::kFont) return std::nullopt;
  return FontDescription{property->text, property->font_weight, property->font_style,
                         static_cast<int32_t>(property->number)};
}

}  // namespace kordal::dialogs
