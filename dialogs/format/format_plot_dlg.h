#pragma once
// The "Format" dialog (FormatPlot): formats one diagram or one data list while it is shown.
// On the left a tree of the diagram, its axes and its channels; on the right one property grid
// per tree node, its page (0 the diagram page, 1 and 2 the axis pages of axis numbers 0 and
// 1, 3 + k the channel page of the k-th plot), or, on a data list's root, the "Columns" list
// with its arrow buttons. The pages are built once, from the live records, by the page models
// of dialogs/format/format_page.h; building only reads.
//
// The dialog is in diagram mode when the opener hands it the diagram's state (the host's view
// is a diagram), else in data-list mode. Its opener holds it on the stack, runs it modally and
// destroys it: ShowModal gives wxID_OK after OK, wxID_CANCEL after Cancel or Escape and 0 after a
// close request. OK and Apply write the pages into the live diagram or data list
// (dialogs/format/format_apply.h); a typed number or a range they refuse (a minimum above its
// maximum) keeps the dialog open on it; Cancel after Apply keeps what Apply wrote.
// While it is open, edits keep the pages and the tree consistent (dialogs/format/format_changes.h,
// dialogs/format/format_tree.h) and the "Columns" list is reordered (dialogs/format/format_columns.h).
// GUI thread only; nothing is reported.
#include <wx/dialog.h>
#include <wx/treebase.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dialogs/format/format_columns.h"
#include "dialogs/format/format_setup.h"

class wxButton;
class wxImageList;
class wxListEvent;
class wxPropertyGridEvent;
class wxListCtrl;
class wxPanel;
class wxPropertyGrid;
class wxTreeCtrl;
class wxTreeEvent;
struct DAQStructure;
struct PlotColourScheme;
struct PlotData;

namespace kordal::plot {
class PlotState;
struct PlotLayout;
struct CursorKeyState;
}  // namespace kordal::plot

// The rest of the diagram a dialog formats beside its state: its layout settings, its cursor
// keys and whether it takes the mouse (null: a new diagram's); what OK and Apply call on the
// diagram widget and on a data list's frame (empty: nothing).
struct FormatDiagramParts {
  kordal::plot::PlotLayout* layout = nullptr;
  kordal::plot::CursorKeyState* cursor_keys = nullptr;
  bool mouse_enabled = true;
  std::function<void(bool)> suspend_updates;     // the diagram widget's SuspendUpdates
  std::function<void()> update_list_functions;  // the data list's formula items evaluated again
};

// The data of one tree item: the page it shows and its kind (0 root, 1 axis, 2 channel).
class FormatTreeItemData : public wxTreeItemData {
 public:
  FormatTreeItemData(uint32_t page, uint32_t kind, const wxString& text) : page(page), kind(kind), text(text) {}
  uint32_t page;
  uint32_t kind;
  wxString text;
};

class FormatPlot : public wxDialog {
 public:
  // Control ids.
  static constexpr int kColumnsListId = 1001;
  static constexpr int kUpButtonId = 1002;
  static constexpr int kDownButtonId = 1003;
  static constexpr int kApplyButtonId = 1004;
  static constexpr int kTreeId = 1007;
  static constexpr int kFirstPageId = 1000;

  // `host` is the frame hosting the diagram or data list (the parent; may be null); `diagram`
  // the hosted diagram's state, null for a data list; `plots` the list being edited; `parts`
  // the rest of the same diagram.
  FormatPlot(wxWindow* host, DAQStructure* daq, PlotData* plots, kordal::plot::PlotState* diagram,
             const FormatDiagramParts& parts = {});
  ~FormatPlot() override;

  bool IsDiagramMode() const { return diagram_ != nullptr; }
  // Read by the owner after OK.
  bool XLogChanged() const { return x_log_changed_ != 0; }
  bool YLogChanged() const { return y_log_changed_ != 0; }
  bool ZLogChanged() const { return z_log_changed_ != 0; }

  uint32_t GetPageCount() const { return page_count_; }
  wxPropertyGrid* GetPage(uint32_t index) const { return index < pages_.size() ? pages_[index] : nullptr; }
  wxListCtrl* GetColumnsList() const { return columns_list_; }
  wxButton* GetUpButton() const { return up_button_; }
  wxButton* GetDownButton() const { return down_button_; }
  wxTreeCtrl* GetTree() const { return tree_; }
  const wxString& GetHostLabel() const { return host_label_; }
  wxTreeItemId GetRootItem() const { return root_item_; }
  wxTreeItemId GetAxisItem(int axis_number) const { return axis_items_[axis_number & 1]; }
  uint8_t AxisFree(int axis_number) const { return axis_free_[axis_number & 1]; }

  // Page builders, each given its page's grid; nothing for a null grid (or plot).
  void BuildDiagramPage(wxPropertyGrid* page);
  void BuildAxisPage(wxPropertyGrid* page, const PlotData* plot);
  void BuildChannelPage(wxPropertyGrid* page, const PlotData* plot);
  // Appends the "Channel Formula" category when the plot's y axis carries a user formula.
  void AddCustomFunctionProperties(wxPropertyGrid* page, const PlotData* plot);
  void AddChannelFormula(wxPropertyGrid* page, const PlotData* plot) { AddCustomFunctionProperties(page, plot); }

  // Rebuilds the tree from the pages and the plot list.
  void BuildTree();
  // The "Columns" list's selected rows one place up or down; every row selected.
  void MoveColumnsUp();
  void MoveColumnsDown();
  void SelectAllColumns();

 private:
  void CreateControls();
  void LayOut();
  void BuildPages();
  void FillColumnsList();
  void CreatePageGrids();
  void ShowColumns(bool on);
  // What a tree selection shows (the selection's item data, or none).
  void ShowPane(const FormatTreeItemData* item);
  void ApplySettings();
  // Every page's editor committed, every calculated channel named (PageWithEmptyName) and the
  // ranges in order (FindInvertedRange); false after the box of a refusal, the refused row
  // selected (and its page shown, for a range).
  bool PagesHold();
  std::vector<uint8_t> TickedColumns() const;
  // The selected node's item data, or none.
  FormatTreeItemData* SelectedItemData() const;
  void MoveColumns(void (*move)(std::vector<kordal::dialogs::ColumnListRow>&));

  void OnApply(wxCommandEvent& event);
  void OnCancel(wxCommandEvent& event);
  void OnOK(wxCommandEvent& event);
  void OnTreeSelChanged(wxTreeEvent& event);
  void OnTreeItemActivated(wxTreeEvent& event);
  void OnTreeItemRightClick(wxTreeEvent& event);
  void OnClose(wxCloseEvent& event);
  void OnTreeBeginLabelEdit(wxTreeEvent& event);
  void OnTreeEndLabelEdit(wxTreeEvent& event);
  void OnPropertyGridChanged(wxPropertyGridEvent& event);
  void OnColumnUp(wxCommandEvent& event);
  void OnColumnDown(wxCommandEvent& event);
  void OnCharHook(wxKeyEvent& event);
  void OnColumnUnchecked(wxListEvent& event);

  class TreeView;
  class RunHost;

  wxWindow* host_;
  kordal::plot::PlotState* diagram_;
  kordal::plot::PlotLayout* layout_;
  kordal::plot::CursorKeyState* cursor_keys_;
  bool mouse_enabled_;
  std::function<void(bool)> suspend_updates_;
  std::function<void()> update_list_functions_;
  DAQStructure* daq_;
  PlotData* plots_;
  PlotColourScheme* colour_scheme_ = nullptr;
  wxTreeItemId root_item_;
  std::array<wxTreeItemId, 2> axis_items_;
  wxImageList* image_list_ = nullptr;
  wxString host_label_;
  std::array<uint8_t, 2> axis_free_{1, 1};
  uint8_t x_log_changed_ = 0;
  uint8_t y_log_changed_ = 0;
  uint8_t z_log_changed_ = 0;
  uint32_t plot_count_ = 0;
  uint32_t page_count_ = 0;
  wxListCtrl* columns_list_ = nullptr;
  bool writing_columns_ = false;
  wxButton* up_button_ = nullptr;
  wxButton* down_button_ = nullptr;
  wxButton* apply_button_ = nullptr;
  wxButton* cancel_button_ = nullptr;
  wxButton* ok_button_ = nullptr;
  wxTreeCtrl* tree_ = nullptr;
  std::vector<wxPropertyGrid*> pages_;
  wxPanel* left_panel_ = nullptr;
  wxPanel* right_panel_ = nullptr;
  wxWindow* splitter_ = nullptr;

  wxDECLARE_EVENT_TABLE();
};
