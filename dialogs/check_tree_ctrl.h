#pragma once
// The window side shared by the analysis configuration dialogs: the three-state tree list
// with its "Calculation", "Description" and "Memory" columns and twenty icons, the copy of a
// CheckTree's states onto its items, the window style and size, and the OK/Cancel buttons.
// GUI thread only; no failure paths.
#include <wx/dialog.h>
#include <wx/treelist.h>

#include <vector>

#include "dialogs/check_tree.h"

class wxButton;
class wxBoxSizer;

namespace kordal::dialogs {

inline constexpr int kAnalysisTreeId = 1000;
inline constexpr int kAnalysisIconCount = 20;

// The item data of every tree row: its index in the dialog's CheckTree.
class CheckTreeIndex : public wxClientData {
 public:
  explicit CheckTreeIndex(int index) : index(index) {}
  int index;
};

// The tree list control with its three columns and the image list (owned by the control).
wxTreeListCtrl* CreateCheckTreeCtrl(wxWindow* parent);
// The index stored on `item`, or CheckTree::kNone.
int CheckTreeIndexOf(const wxTreeListCtrl* tree, const wxTreeListItem& item);

CheckState FromCheckBoxState(wxCheckBoxState state);
wxCheckBoxState ToCheckBoxState(CheckState state);
// Every row takes the state of its CheckTree item (rows[i] shows item i).
void ShowCheckStates(wxTreeListCtrl* tree, const std::vector<wxTreeListItem>& rows, const CheckTree& checks);

// Title, program icon and size at `fraction` of the display (at least 750 x 460).
void SetUpConfigurationDialog(wxDialog* dialog, const wxString& title, double fraction);
struct DialogButtons {
  wxButton* ok;
  wxButton* cancel;
};
// Ends `row` with "OK" (the default button) and "Cancel" 10 pixels to its right, lays the
// tree out above the row, makes Cancel end the modal run with wxID_CANCEL and a close request
// with 0 (neither is OK to a caller), then centres the dialog and gives it the focus.
DialogButtons FinishConfigurationDialog(wxDialog* dialog, wxTreeListCtrl* tree, wxBoxSizer* row);

}  // namespace kordal::dialogs
