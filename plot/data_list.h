#pragma once
// The data-list windows: wxDataListCtrl, a report list control with one row per item of a
// plot list whose head it keeps the address of (a data-list window's items, or a panel's
// list of values), and wxDataList, the content of a data-list child frame, a plain object
// that owns a deep copy of its items and a list control in the frame.
//
// Both are thin: what the rows show, the warning looks and the commands on the items are
// kordal::plot::DataListView and DataListDocument (plot/data_list_model.h); these classes
// move the results into the control and the clipboard. The dialogs the commands open come
// from GetDataListDialogs(); without them AddItems and ShowSettings do nothing. Nothing is
// reported to the user. GUI thread only.
#include <wx/listctrl.h>
#include <wx/weakref.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "plot/data_list_model.h"

class wxMenu;
class wxToolBarBase;
class DiagramDefaults;
class DiagramStyle;
struct DAQStructure;

class wxDataListCtrl : public wxListCtrl, private kordal::plot::DataListViewSink {
 public:
  // `items` is the address of the list head the control follows; it must outlive the control.
  wxDataListCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, PlotData** items);
  ~wxDataListCtrl() override;

  // The translated title of a column code; "Unknown" for a code outside 1 to 17.
  static wxString GetColumnName(uint32_t code);

  // Rewrites the cells for a cycle slot and switches the rows' looks; nothing while the
  // display is switched off.
  void UpdateValues(uint32_t cycle);
  // Rebuilds columns and rows from the items.
  void RebuildRows();
  void SetDisplayState(bool on) { view_.SetDisplayState(on); }
  // The style's legend colour on its plot background for every item, then a rebuild;
  // nothing for a null style.
  void SetColours(const DiagramStyle* style) { view_.SetColours(style); }

  kordal::plot::DataListView& View() { return view_; }
  // One flag per row.
  std::vector<bool> GetSelectedRows() const;
  void SelectAllRows();

 private:
  void RowsRebuilt() override;
  void RowsUpdated() override;
  void ApplyLook(long row, const PlotData& item, bool italic);

  kordal::plot::DataListView view_;
  std::vector<const PlotData*> shown_items_;  // the item of each row, for the selection
};

class wxDataList {
 public:
  // Creates the list control in `parent` at `pos` and `size`; `items` is deep-copied and
  // stays the caller's. The copy is built against its sources and shown. `daq` and `host`
  // may be null; both must outlive the list.
  wxDataList(wxWindow* parent, const wxPoint& pos, const wxSize& size, DAQStructure* daq, const PlotData* items,
             kordal::plot::PlotHost* host = nullptr);
  virtual ~wxDataList();
  wxDataList(const wxDataList&) = delete;
  wxDataList& operator=(const wxDataList&) = delete;

  // The channel selection for new items; the chosen ones are appended and shown.
  void AddItems(wxCommandEvent& event);
  // The formatting dialog for the items, the selected rows marked; nothing without a list
  // control. After OK the items are recomputed and the project marked modified.
  void ShowSettings(wxCommandEvent& event);
  // The selected rows on the clipboard as tab-separated text and as an HTML table.
  void Copy(wxCommandEvent& event);
  void DeleteSelected(wxCommandEvent& event);
  void SelectAll(wxCommandEvent& event);
  // The data list's print hook: lists are not printed.
  void Print(wxCommandEvent& event);
  // Fits the list control to the parent's client area; nothing without a list control.
  void OnSize(wxSizeEvent& event);

  // Shows the newest complete cycle while acquisition runs, else the cursor cycle.
  void Refresh();
  double GetLastRedrawTime() const { return document_.GetLastRedrawTime(); }
  void ReplaceSource(uint32_t old_id, uint32_t new_id, DataSource* source);
  void UpdateCustomFunctions();
  void UpdateItems();
  void SetDisplayState(bool on);
  // The colours of the application's diagram defaults; nothing for null.
  void SetColours(const DiagramDefaults* defaults);
  // The items' plot-list block in data-list mode; false for a null file or a failed write.
  bool Save(FILE* file, int version) const;

  PlotData* GetItems() const { return document_.GetItems(); }
  wxDataListCtrl* GetListCtrl() const { return list_.get(); }
  kordal::plot::DataListDocument& Document() { return document_; }

 private:
  void SyncView();

  wxWindow* parent_;
  kordal::plot::DataListDocument document_;
  wxWeakRef<wxDataListCtrl> list_;
};

// Enables the commands that apply to a data-list window and disables the diagram commands
// on a tool bar or a menu (ids the target lacks are skipped); a null target is ignored.
void EnableDataListMenuItems(wxDataList* list, wxToolBarBase* tool_bar);
void EnableDataListMenuItems(wxDataList* list, wxMenu* menu);
