#include "dialogs/check_tree_ctrl.h"

#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/dcmemory.h>
#include <wx/imaglist.h>
#include <wx/intl.h>
#include <wx/dataview.h>
#include <wx/renderer.h>
#include <wx/sizer.h>

#include <algorithm>
#include <memory>

#include "util/gui/program_icon.h"
#include "util/gui/window_helpers.h"

namespace kordal::dialogs {
namespace {

constexpr int kIconSize = 16;
constexpr int kTreeHeight = 230;
constexpr int kMinimumWidth = 750;
constexpr int kMinimumHeight = 460;
constexpr int kCalculationWidth = 200;
constexpr int kDescriptionWidth = 425;
constexpr int kCellGap = 4;  // between a row's check box, icon and label, and a cell's padding

// A small glyph per icon: a coloured square with a mark that tells the families apart
// (a trace for curves, a bar for single values, a comb for spectra).
wxBitmap DrawIcon(int index) {
  static const wxColour kColours[] = {wxColour(0, 90, 170), wxColour(200, 80, 0), wxColour(0, 140, 60),
                                      wxColour(150, 0, 150), wxColour(120, 120, 120)};
  wxBitmap bitmap(kIconSize, kIconSize, 24);
  wxMemoryDC dc(bitmap);
  dc.SetBackground(*wxWHITE_BRUSH);
  dc.Clear();
  const wxColour& colour = kColours[index % 5];
  dc.SetPen(wxPen(colour));
  dc.SetBrush(*wxTRANSPARENT_BRUSH);
  dc.DrawRectangle(1, 1, kIconSize - 2, kIconSize - 2);
  dc.SetBrush(wxBrush(colour));
  switch (index) {
    case 2:  // a curve over the cycle
      for (int x = 3; x < 13; ++x) dc.DrawPoint(x, 12 - (x - 3) * (12 - x) / 4);
      break;
    case 3:  // one value per cycle
      dc.DrawRectangle(6, 5, 4, 8);
      break;
    case 11:  // a spectrum
      for (int x = 4; x < 13; x += 2) dc.DrawLine(x, 13, x, 13 - (x * 7) % 9);
      break;
    default: dc.DrawRectangle(4, 4 + index % 4, 8, 8 - index % 4); break;
  }
  dc.SelectObject(wxNullBitmap);
  return bitmap;
}

int DepthOf(const wxTreeListCtrl* tree, wxTreeListItem item) {
  int depth = 0;
  for (item = tree->GetItemParent(item); item.IsOk() && item != tree->GetRootItem(); item = tree->GetItemParent(item))
    ++depth;
  return depth;
}

// The description column takes every description whole, with the cell's padding.
void FitDescriptionColumn(wxTreeListCtrl* tree) {
  int width = kDescriptionWidth;
  for (wxTreeListItem item = tree->GetFirstItem(); item.IsOk(); item = tree->GetNextItem(item))
    width = std::max(width, tree->WidthFor(tree->GetItemText(item, 1)) + 3 * kCellGap);
  tree->SetColumnWidth(1, width);
}

// The calculation column takes every label whole, at any depth, beside its check box and
// icon. Where a label starts at a depth is known only once the tree is laid out on the screen,
// from its first row and that row's first child: false until then.
bool FitCalculationColumn(wxTreeListCtrl* tree) {
  wxDataViewCtrl* view = tree->GetDataView();
  const wxTreeListItem first = tree->GetFirstItem();
  if (!first.IsOk()) return true;
  const wxRect top = view->GetItemRect(wxDataViewItem(first.GetID()), view->GetColumn(0));
  if (top.width <= 0) return false;
  const wxTreeListItem child = tree->GetFirstChild(first);
  const wxRect below = child.IsOk() ? view->GetItemRect(wxDataViewItem(child.GetID()), view->GetColumn(0)) : wxRect();
  const int indent = below.width > 0 ? below.x - top.x : top.x;
  const int beside = wxRendererNative::Get().GetCheckBoxSize(view).x + kIconSize + 3 * kCellGap;
  int width = kCalculationWidth;
  for (wxTreeListItem item = first; item.IsOk(); item = tree->GetNextItem(item))
    width = std::max(width, top.x + indent * DepthOf(tree, item) + beside + tree->WidthFor(tree->GetItemText(item)));
  tree->SetColumnWidth(0, width);
  return true;
}

// The columns are at least the widths they were made with and grow to their longest texts:
// the fonts here are wider than the ones those widths were chosen for.
void FitColumns(wxTreeListCtrl* tree) {
  FitDescriptionColumn(tree);
  auto fitted = std::make_shared<bool>(false);
  tree->GetDataView()->Bind(wxEVT_SIZE, [tree, fitted](wxSizeEvent& event) {
    event.Skip();
    // Once the size has reached the rows, which the widget library lays out after it.
    tree->CallAfter([tree, fitted] {
      if (!*fitted) *fitted = FitCalculationColumn(tree);
    });
  });
}

}  // namespace

wxTreeListCtrl* CreateCheckTreeCtrl(wxWindow* parent) {
  auto* tree = new wxTreeListCtrl(parent, kAnalysisTreeId, wxDefaultPosition, wxSize(-1, kTreeHeight),
                                  wxTL_DEFAULT_STYLE | wxTL_CHECKBOX | wxTL_3STATE);
  const int flags = wxCOL_RESIZABLE | wxCOL_SORTABLE;
  tree->AppendColumn(_("Calculation"), kCalculationWidth, wxALIGN_LEFT, flags);
  tree->AppendColumn(_("Description"), kDescriptionWidth, wxALIGN_LEFT, flags);
  tree->AppendColumn(_("Memory"), 75, wxALIGN_LEFT, flags);

  auto* images = new wxImageList(kIconSize, kIconSize, true, kAnalysisIconCount);
  for (int n = 0; n < kAnalysisIconCount; ++n) images->Add(DrawIcon(n));
  tree->AssignImageList(images);
  return tree;
}

int CheckTreeIndexOf(const wxTreeListCtrl* tree, const wxTreeListItem& item) {
  if (!item.IsOk()) return CheckTree::kNone;
  const auto* data = dynamic_cast<const CheckTreeIndex*>(tree->GetItemData(item));
  return data ? data->index : CheckTree::kNone;
}

CheckState FromCheckBoxState(wxCheckBoxState state) {
  switch (state) {
    case wxCHK_CHECKED: return CheckState::kChecked;
    case wxCHK_UNDETERMINED: return CheckState::kUndetermined;
    case wxCHK_UNCHECKED: break;
  }
  return CheckState::kUnchecked;
}

wxCheckBoxState ToCheckBoxState(CheckState state) {
  switch (state) {
    case CheckState::kChecked: return wxCHK_CHECKED;
    case CheckState::kUndetermined: return wxCHK_UNDETERMINED;
    case CheckState::kUnchecked: break;
  }
  return wxCHK_UNCHECKED;
}

void ShowCheckStates(wxTreeListCtrl* tree, const std::vector<wxTreeListItem>& rows, const CheckTree& checks) {
  for (size_t n = 0; n < rows.size(); ++n) {
    const wxCheckBoxState state = ToCheckBoxState(checks.State(static_cast<int>(n)));
    if (tree->GetCheckedState(rows[n]) != state) tree->CheckItem(rows[n], state);
  }
}

void SetUpConfigurationDialog(wxDialog* dialog, const wxString& title, double fraction) {
  dialog->SetTitle(title);
  dialog->SetIcons(kordal::gui::ProgramIcons());
  SetWindowSizeFromDisplay(dialog, fraction, fraction, kMinimumWidth, kMinimumHeight);
}

DialogButtons FinishConfigurationDialog(wxDialog* dialog, wxTreeListCtrl* tree, wxBoxSizer* row) {
  DialogButtons buttons{new wxButton(dialog, wxID_OK, _("OK")), new wxButton(dialog, wxID_CANCEL, _("Cancel"))};
  buttons.ok->SetDefault();
  row->Add(buttons.ok);
  row->Add(buttons.cancel, 0, wxLEFT, 10);
  FitColumns(tree);
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(tree, 1, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);
  top->Add(row, 0, wxEXPAND | wxALL, 10);
  dialog->SetSizer(top);
  dialog->Layout();
  dialog->Bind(
      wxEVT_BUTTON, [dialog](wxCommandEvent&) { dialog->EndModal(wxID_CANCEL); }, wxID_CANCEL);
  dialog->Bind(wxEVT_CLOSE_WINDOW, [dialog](wxCloseEvent&) {
    if (dialog->IsModal())
      dialog->EndModal(0);
    else
      dialog->Hide();
  });
  PlaceCentred(dialog);
  dialog->SetFocus();
  return buttons;
}

}  // namespace kordal::dialogs
