#include "dialogs/check_tree_ctrl.h"

#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/dcmemory.h>
#include <wx/imaglist.h>
#include <wx/intl.h>
#include <wx/sizer.h>

#include "util/gui/program_icon.h"
#include "util/gui/window_helpers.h"

namespace kordal::dialogs {
namespace {

constexpr int kIconSize = 16;
constexpr int kTreeHeight = 230;
constexpr int kMinimumWidth = 750;
constexpr int kMinimumHeight = 460;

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

}  // namespace

wxTreeListCtrl* CreateCheckTreeCtrl(wxWindow* parent) {
  auto* tree = new wxTreeListCtrl(parent, kAnalysisTreeId, wxDefaultPosition, wxSize(-1, kTreeHeight),
                                  wxTL_DEFAULT_STYLE | wxTL_CHECKBOX | wxTL_3STATE);
  const int flags = wxCOL_RESIZABLE | wxCOL_SORTABLE;
  tree->AppendColumn(_("Calculation"), 200, wxALIGN_LEFT, flags);
  tree->AppendColumn(_("Description"), 425, wxALIGN_LEFT, flags);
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
