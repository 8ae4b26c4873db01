#include "util/gui/enum_choice.h"

#include <wx/variant.h>

wxEnumChoice::wxEnumChoice(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size,
                           const wxArrayString& labels, const std::vector<int>& values, long style,
                           const wxValidator& validator, const wxString& name)
    : wxChoice(parent, id, position, size, labels, style, validator, name) {
  const std::size_t count = std::min(values.size(), labels.size());
  for (std::size_t i = 0; i < count; ++i)
    SetClientData(static_cast<unsigned>(i), new wxVariant(static_cast<long>(values[i])));
}

wxEnumChoice::wxEnumChoice(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, int count,
                           const wxString labels[], long style, const wxValidator& validator, const wxString& name)
    : wxChoice(parent, id, position, size, count, labels, style, validator, name) {}

wxEnumChoice::~wxEnumChoice() { FreeValues(); }

int wxEnumChoice::AppendValue(const wxString& label, int value) {
  return Append(label, static_cast<void*>(new wxVariant(static_cast<long>(value))));
}

int wxEnumChoice::ValueAt(unsigned index, bool* has_value) const {
  const auto* value = HasClientUntypedData() ? static_cast<const wxVariant*>(GetClientData(index)) : nullptr;
  *has_value = value != nullptr;
  return value != nullptr ? static_cast<int>(value->GetLong()) : -1;
}

void wxEnumChoice::SetSelectedValue(int value) {
  if (value != -1) {
    for (unsigned i = 0; i < GetCount(); ++i) {
      bool has_value = false;
      if (ValueAt(i, &has_value) == value && has_value) {
        SetSelection(static_cast<int>(i));
        return;
      }
    }
  }
  SetSelection(wxNOT_FOUND);
}

int wxEnumChoice::GetSelectedValue() const {
  const int index = GetSelection();
  if (index == wxNOT_FOUND) return -1;
  bool has_value = false;
  return ValueAt(static_cast<unsigned>(index), &has_value);
}

void wxEnumChoice::Clear() {
  FreeValues();
  wxChoice::Clear();
}

unsigned wxEnumChoice::FreeValues() {
  const unsigned count = GetCount();
  if (!HasClientUntypedData()) return count;
  for (unsigned i = 0; i < count; ++i) {
    delete static_cast<wxVariant*>(GetClientData(i));
    SetClientData(i, nullptr);
  }
  return count;
}
