#pragma once
// A drop-down choice whose items carry integer values, so that dialogs select and read it by
// value rather than by position (codes that are not in label order, channel indices). Each
// value is a wxVariant in the item's untyped client data, owned by the control: created when
// an item is added with a value, deleted by Clear and by the destructor. An item may have no
// value (added through the plain item-container calls, or a label beyond the given values).
// Values need not be unique: the first item carrying a value wins. -1 stands for no
// selection and cannot be selected.
//
// The value has accessors of its own: the toolkit's item calls (GetSelection, SetSelection,
// GetStringSelection) keep taking and giving item positions, because the toolkit itself calls
// them, e.g. its change handler reads GetSelection and then the client data of that item.
#include <wx/arrstr.h>
#include <wx/choice.h>

#include <vector>

class wxEnumChoice : public wxChoice {
 public:
  // Item i carries values[i] for every i below both sizes; further labels get no value.
  wxEnumChoice(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size,
               const wxArrayString& labels, const std::vector<int>& values, long style = 0,
               const wxValidator& validator = wxDefaultValidator, const wxString& name = wxChoiceNameStr);
  // Items without values, e.g. an empty control to fill with AppendValue.
  wxEnumChoice(wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,
               const wxSize& size = wxDefaultSize, int count = 0, const wxString labels[] = nullptr, long style = 0,
               const wxValidator& validator = wxDefaultValidator, const wxString& name = wxChoiceNameStr);
  ~wxEnumChoice() override;

  // Returns the new item's index.
  int AppendValue(const wxString& label, int value);
  // -1 selects nothing; otherwise the first item carrying `value`, or nothing when none does.
  void SetSelectedValue(int value);
  // The selected item's value; -1 when nothing is selected or the item has no value.
  int GetSelectedValue() const;
  void Clear() override;
  // Deletes every item's value and leaves its client data empty; returns the item count.
  unsigned FreeValues();

 private:
  int ValueAt(unsigned index, bool* has_value) const;
};
