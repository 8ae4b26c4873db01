#include "util/gui/grid_ranges.h"

#include <optional>
#include <string>

#include "util/gui/messages.h"
#include "util/gui/typed_numbers.h"

namespace kordal::gui {

namespace {

std::optional<double> NumberOf(const wxPGProperty* property) {
  double number = 0;
  if (property == nullptr || !property->GetValue().Convert(&number)) return std::nullopt;
  return number;
}

// The row as the box names it: its label, after its category's where `naming` asks for it.
std::string RowName(const wxPGProperty* row, GridRowNaming naming) {
  const wxPGProperty* category = row->GetParent();
  if (naming == GridRowNaming::kCategoryAndLabel && category != nullptr && category->IsCategory())
    return (category->GetLabel() + " " + row->GetLabel()).utf8_string();
  return row->GetLabel().utf8_string();
}

// The range's refusal when the user edited one of its rows and it is upside down.
std::optional<std::string> Refusal(const wxPGProperty* first, const wxPGProperty* second, GridRowNaming naming) {
  const std::optional<double> low = NumberOf(first), high = NumberOf(second);
  if (!low || !high || !(EditedInThisRun(first) || EditedInThisRun(second))) return std::nullopt;
  return kordal::util::InvertedRangeRefusal(RowName(first, naming), first->GetValueAsString().utf8_string(), *low,
                                            RowName(second, naming), second->GetValueAsString().utf8_string(), *high,
                                            TranslatedText);
}

}  // namespace

bool EditedInThisRun(const wxPGProperty* row) { return row->HasFlag(wxPG_PROP_MODIFIED); }

bool RefuseInvertedGridRange(wxPropertyGrid* grid, std::span<const kordal::util::RangePair> ranges, wxWindow* dialog,
                             GridRowNaming naming) {
  for (const kordal::util::RangePair& range : ranges) {
    wxPGProperty* first = grid->GetPropertyByName(wxString::FromUTF8(range.first));
    const wxPGProperty* second = grid->GetPropertyByName(wxString::FromUTF8(range.second));
    const std::optional<std::string> refusal = Refusal(first, second, naming);
    if (!refusal) continue;
    ShowMessageBox(wxString::FromUTF8(*refusal), "KordalRT", wxOK | wxICON_EXCLAMATION, dialog);
    grid->SelectProperty(first, true);
    return true;
  }
  return false;
}

}  // namespace kordal::gui
