/*
 * Shows plot items as rows of a wxWidgets report list and carries the user's commands to the
 * model. Data flows from the document to its view, which computes cell texts and looks and then
 * calls back into the control through RowsRebuilt or RowsUpdated. Commands go the other way, with
 * the selected rows passed as one flag per row. The window object owns the items while the parent
 * window owns the control, so the control can vanish first; a weak reference detects that, and the
 * document's raw view pointer has to be cleared before the document is used again.
 */
#include "plot/data_list.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/intl.h>
#include <wx/menu.h>
#include <wx/toolbar.h>

#include <algorithm>

#include "diagram/diagram_defaults.h"

using kordal::plot::DataListRow;

namespace {

// An unset colour becomes wxNullColour, which leaves the choice to the control's default instead
// of forcing black.
wxColour ToWx(const Colour& colour) {
  return colour.is_set ? wxColour(colour.red, colour.green, colour.blue) : wxNullColour;
}

// Cells use the fixed-pitch family so that digits line up down a column.
wxFont CellFont(int32_t point_size, const ReadoutLook& look, bool italic) {
  // A size of zero or less falls back to 9 points.
  wxFontInfo info(point_size > 0 ? point_size : 9);
  info.Family(wxFONTFAMILY_MODERN)
      .Style(italic ? wxFONTSTYLE_ITALIC : static_cast<wxFontStyle>(look.font_style))
      .Weight(look.font_weight);
  // The face is set only when one is named; otherwise the family alone picks the font.
  if (!look.face.empty()) info.FaceName(wxString::FromUTF8(look.face));
  return wxFont(info);
}

// Reads the look the view recorded in applied_look, so the view must store its choice there before
// it calls the control.
const ReadoutLook& LookOf(const PlotData& item) {
  switch (item.readout.applied_look) {
    case kordal::plot::kLookHigh: return item.readout.high.look;
    case kordal::plot::kLookLow: return item.readout.low.look;
    default: return item.readout.normal;
  }
}

}  // namespace

// ---- wxDataListCtrl -------------------------------------------------------------------

wxDataListCtrl::wxDataListCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                               PlotData** items)
    : wxListCtrl(parent, id, pos, size, wxLC_REPORT), view_(items, this) {
  // Copied text and HTML take their headings from this function, so they carry the same translated
  // titles as the control's header. The model works in UTF-8, hence the conversion.
  view_.SetTitleFunction([](uint32_t code) { return GetColumnName(code).utf8_string(); });
  // Calls back into RowsRebuilt, which uses shown_items_, so this belongs in the constructor body,
  // where the members already exist.
  view_.RebuildRows();
}

wxDataListCtrl::~wxDataListCtrl() = default;

wxString wxDataListCtrl::GetColumnName(uint32_t code) {
  return wxGetTranslation(kordal::diagram::DataListColumnName(code));
}

void wxDataListCtrl::UpdateValues(uint32_t cycle) { view_.UpdateValues(cycle); }

void wxDataListCtrl::RebuildRows() { view_.RebuildRows(); }

std::vector<bool> wxDataListCtrl::GetSelectedRows() const {
  std::vector<bool> selected(static_cast<std::size_t>(GetItemCount()), false);
  // Searching from -1 includes row 0, and GetNextItem returns -1 once no selected row is left,
  // which ends the loop.
  for (long row = GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); row >= 0;
       row = GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
    selected[static_cast<std::size_t>(row)] = true;
  return selected;
}

void wxDataListCtrl::SelectAllRows() {
  for (long row = 0; row < GetItemCount(); ++row) SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
}

// The row's applied_look decides the colours, font style, weight and face, while the point size is
// shared by all looks of the item. Italic overrides the look's own font style.
void wxDataListCtrl::ApplyLook(long row, const PlotData& item, bool italic) {
  const ReadoutLook& look = LookOf(item);
  SetItemTextColour(row, ToWx(look.text));
  SetItemBackgroundColour(row, ToWx(look.background));
  SetItemFont(row, CellFont(item.readout.point_size, look, italic));
}

void wxDataListCtrl::RowsRebuilt() {
  // A rebuild keeps the user's selection of the items that are still listed.
  std::vector<const PlotData*> selected_items;
  // The selection must be read before ClearAll empties the control. After a deletion shown_items_
  // can still hold addresses of freed items, so these pointers are compared but not dereferenced.
  const std::vector<bool> selected = GetSelectedRows();
  for (std::size_t r = 0; r < selected.size() && r < shown_items_.size(); ++r)
    if (selected[r]) selected_items.push_back(shown_items_[r]);
  shown_items_.clear();
  Freeze();
  ClearAll();
  const auto& columns = view_.Columns();
  for (std::size_t i = 0; i < columns.size(); ++i)
    InsertColumn(static_cast<long>(i), GetColumnName(columns[i].code), wxLIST_FORMAT_LEFT, columns[i].width);
  const auto& rows = view_.Rows();
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const DataListRow& row = rows[r];
    // InsertItem creates the row together with its first cell, so the loop below starts at column
    // 1. A list without columns gives rows without cells, hence the empty text.
    const long at = InsertItem(static_cast<long>(r), row.cells.empty() ? wxString() : wxString::FromUTF8(row.cells[0]));
    for (std::size_t i = 1; i < row.cells.size(); ++i)
      SetItem(at, static_cast<int>(i), wxString::FromUTF8(row.cells[i]));
    ApplyLook(at, *row.item, row.italic);
    shown_items_.push_back(row.item);
    if (std::find(selected_items.begin(), selected_items.end(), row.item) != selected_items.end())
      SetItemState(at, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  }
  // The area around the rows follows the first item's normal look, even while that item shows a
  // warning. An empty list keeps the colours and font it had.
  if (!rows.empty()) {
    const PlotData& first = *rows.front().item;
    SetBackgroundColour(ToWx(first.readout.normal.background));
    SetFont(CellFont(first.readout.point_size, first.readout.normal, false));
  }
  Thaw();
}

void wxDataListCtrl::RowsUpdated() {
  const auto& rows = view_.Rows();
  // Both counts bound the loop, so a row the control does not have is not written.
  for (std::size_t r = 0; r < rows.size() && static_cast<long>(r) < GetItemCount(); ++r) {
    const DataListRow& row = rows[r];
    const long at = static_cast<long>(r);
    for (std::size_t i = 0; i < row.cells.size(); ++i) {
      const wxString text = wxString::FromUTF8(row.cells[i]);
      // Rewriting an unchanged cell would only make the row flicker.
      if (GetItemText(at, static_cast<int>(i)) != text) SetItem(at, static_cast<int>(i), text);
    }
    // Colours and font are set again only when a warning look came or went, not at every cycle.
    if (row.look_changed) ApplyLook(at, *row.item, row.italic);
  }
}

// ---- wxDataList -----------------------------------------------------------------------

wxDataList::wxDataList(wxWindow* parent, const wxPoint& pos, const wxSize& size, DAQStructure* daq,
                       const PlotData* items, kordal::plot::PlotHost* host)
    : parent_(parent), document_(daq, items, host) {
  // The control gets the address of the document's list head, not the head itself, so it follows
  // items added or removed later. Without a parent there is no control and the document works
  // without a view.
  if (parent) {
    list_ = new wxDataListCtrl(parent, wxID_ANY, pos, size, document_.Items());
    document_.SetView(&list_->View());
  }
  // The items must be bound to their sources before Refresh can read values for the current cycle.
  document_.UpdateItems();
  document_.Refresh();
}

wxDataList::~wxDataList() {
  // The document is destroyed after this body, so it must first drop its pointer to the view
  // inside the control.
  document_.SetView(nullptr);
  // The control follows our items' head: it must not outlive them.
  if (list_) list_->Destroy();
}

// The weak reference turns null by itself when the control is destroyed, but the document's
// pointer to the view inside it does not. Call this before a document method that may reach the
// view, unless list_ has just been checked.
void wxDataList::SyncView() {
  // The frame may have destroyed the control with its other children already.
  if (!list_) document_.SetView(nullptr);
}

void wxDataList::AddItems(wxCommandEvent& /*event*/) {
  SyncView();
  document_.AddItems(kordal::plot::GetDataListDialogs(), parent_);
}

void wxDataList::ShowSettings(wxCommandEvent& /*event*/) {
  if (!list_) return;
  document_.ShowSettings(list_->GetSelectedRows(), kordal::plot::GetDataListDialogs(), parent_);
}

void wxDataList::Copy(wxCommandEvent& /*event*/) {
  if (!list_) return;
  const std::vector<bool> selected = list_->GetSelectedRows();
  auto* data = new wxDataObjectComposite;
  // The composite owns the two objects added to it. The text is added as the preferred format.
  data->Add(new wxHTMLDataObject(wxString::FromUTF8(list_->View().CopyHtml(selected))));
  data->Add(new wxTextDataObject(wxString::FromUTF8(list_->View().CopyText(selected))), true);
  if (wxTheClipboard->Open()) {
    // The clipboard takes ownership of the composite here; it is deleted by hand only when the
    // clipboard could not be opened.
    wxTheClipboard->SetData(data);
    wxTheClipboard->Close();
  } else {
    delete data;
  }
}

void wxDataList::DeleteSelected(wxCommandEvent& /*event*/) {
  if (list_) document_.DeleteSelected(list_->GetSelectedRows());
}

void wxDataList::SelectAll(wxCommandEvent& /*event*/) {
  if (list_) list_->SelectAllRows();
}

void wxDataList::Print(wxCommandEvent& /*event*/) {}

void wxDataList::OnSize(wxSizeEvent& event) {
  // Skipping the event lets the default size handling run as well.
  event.Skip();
  if (!list_ || !parent_) return;
  list_->Freeze();
  list_->SetSize(parent_->GetClientSize());
  list_->Thaw();
}

void wxDataList::Refresh() {
  SyncView();
  document_.Refresh();
}

void wxDataList::ReplaceSource(uint32_t old_id, uint32_t new_id, DataSource* source) {
  SyncView();
  document_.ReplaceSource(old_id, new_id, source);
}

void wxDataList::UpdateCustomFunctions() {
  SyncView();
  document_.UpdateCustomFunctions();
}

void wxDataList::UpdateItems() {
  SyncView();
  document_.UpdateItems();
}

void wxDataList::SetDisplayState(bool on) {
  // The switch lives in the control's view, so without a control there is nothing to set.
  if (list_) list_->SetDisplayState(on);
}

void wxDataList::SetColours(const DiagramDefaults* defaults) {
  SyncView();
  document_.SetColours(defaults);
}

bool wxDataList::Save(FILE* file, int version) const { return document_.Save(file, version); }

// ---- Command states -------------------------------------------------------------------

void EnableDataListMenuItems(wxDataList* /*list*/, wxToolBarBase* tool_bar) {
  if (!tool_bar) return;
  // The lookup comes first because the state table is the same for every tool bar, whichever of
  // its tools that bar has.
  for (const auto& [id, on] : kordal::plot::DataListCommandStates())
    if (tool_bar->FindById(id)) tool_bar->EnableTool(id, on);
}

void EnableDataListMenuItems(wxDataList* /*list*/, wxMenu* menu) {
  if (!menu) return;
  for (const auto& [id, on] : kordal::plot::DataListCommandStates())
    if (menu->FindItem(id)) menu->Enable(id, on);
}
