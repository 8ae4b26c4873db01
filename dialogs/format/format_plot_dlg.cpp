/*
 * Runs the format dialog: a tree on the left selects which property grid, or the columns list,
 * shows on the right. Page 0 is the diagram, pages 1 and 2 the two axis numbers, and the channels
 * follow from kFirstChannelPage in plot list order. Each page is built as a FormatPage model from
 * the plot records and then filled into its grid, and the tree is built last from the grids. A
 * change in a grid goes to ApplyPropertyChange, which may grey or rebuild the tree. Apply and OK
 * first let PagesHold check every page, then ApplySettings hands the grids and targets to
 * RunFormatApply, which calls back through RunHost.
 */
#include "dialogs/format/format_plot_dlg.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/imaglist.h>
#include <wx/intl.h>
#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/propgrid/propgrid.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/splitter.h>
#include <wx/treectrl.h>

#include "dialogs/format/format_apply.h"
#include "dialogs/format/format_changes.h"
#include "dialogs/format/format_channel_page.h"
#include "dialogs/format/format_diagram_page.h"
#include "dialogs/format/format_grid.h"
#include "dialogs/format/format_page.h"
#include "dialogs/format/format_tree.h"
#include "plot/cursor_keys.h"
#include "plot/data_list.h"
#include "plot/plot_layout.h"
#include "plot/plot_state.h"
#include "realtime/plot_data.h"
#include "util/gui/channel_icons.h"
#include "util/gui/messages.h"
#include "util/gui/name_prompt.h"
#include "util/gui/program_icon.h"
#include "util/gui/program_property_grid.h"
#include "util/gui/typed_numbers.h"
#include "util/gui/window_helpers.h"

namespace {

using kordal::dialogs::FormatPage;

constexpr int kTreeIcons = 20;
constexpr int kSashPosition = 215;
constexpr int kMinimumPane = 150;
constexpr int kTreeWidth = 260;
constexpr int kColumnsWidth = 260;
constexpr int kPageWidth = 368;

// A dialog opened without a window has an empty name rather than a null one.
wxString HostLabel(wxWindow* host) { return host ? host->GetLabel() : wxString(); }

// Takes a snapshot in which index and list row agree, so a row function can work on plain data and
// WriteColumnRows can compare row by row.
std::vector<kordal::dialogs::ColumnListRow> ReadColumnRows(wxListCtrl* list) {
  std::vector<kordal::dialogs::ColumnListRow> rows;
  for (long row = 0; row < list->GetItemCount(); ++row) {
    const long state = list->GetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    rows.push_back({list->GetItemText(row).utf8_string(), static_cast<uint32_t>(list->GetItemData(row)),
                    list->IsItemChecked(row), (state & wxLIST_STATE_SELECTED) != 0,
                    (state & wxLIST_STATE_FOCUSED) != 0});
  }
  return rows;
}

// Writes back only the rows that changed.
void WriteColumnRows(wxListCtrl* list, const std::vector<kordal::dialogs::ColumnListRow>& before,
                     const std::vector<kordal::dialogs::ColumnListRow>& rows) {
  // The index runs over both vectors, so `before` needs at least as many rows as `rows`, and the
  // list must still hold them all.
  for (long row = 0; row < static_cast<long>(rows.size()); ++row) {
    const kordal::dialogs::ColumnListRow& r = rows[row];
    if (r == before[row]) continue;
    list->SetItemText(row, wxString::FromUTF8(r.text));
    list->SetItemData(row, r.code);
    list->CheckItem(row, r.checked);
    const long state = (r.selected ? wxLIST_STATE_SELECTED : 0) | (r.focused ? wxLIST_STATE_FOCUSED : 0);
    // The mask names both bits, so a bit missing from the state is cleared: a row that lost
    // selection and focus is written with state 0 and ends with neither.
    list->SetItemState(row, state, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
  }
}

// Modifiers are not looked at here; OnCharHook passes Ctrl and Alt on separately.
kordal::dialogs::ColumnKey KeyOf(int code) {
  switch (code) {
    case 'A':
    case 'a': return kordal::dialogs::ColumnKey::kA;
    case WXK_UP: return kordal::dialogs::ColumnKey::kUp;
    case WXK_DOWN: return kordal::dialogs::ColumnKey::kDown;
    default: return kordal::dialogs::ColumnKey::kOther;
  }
}

// Climbs from the focused window through its parents, because a list control can give the focus to
// a window inside itself. False when no window of the program has the focus.
bool HasFocusWithin(wxWindow* window) {
  for (wxWindow* focus = wxWindow::FindFocus(); focus; focus = focus->GetParent())
    if (focus == window) return true;
  return false;
}

}  // namespace

// The tree as the tree model draws it: node handles index the ids of this build.
class FormatPlot::TreeView : public kordal::dialogs::FormatTreeView {
 public:
  // Binds to the tree control at once, so the dialog must have created tree_ before a view is
  // made.
  explicit TreeView(FormatPlot& dialog) : dialog_(dialog), tree_(*dialog.tree_) {}
  // The ids are not cleared with the items, so this belongs before the first node of a view.
  // BuildTree makes a new view for each build, and the handles start at 0 again.
  void DeleteAll() override { tree_.DeleteAllItems(); }
  kordal::dialogs::TreeNode AddRoot(const std::string& label, int image, kordal::dialogs::TreeItemInfo item) override {
    // The -1 gives no separate picture for the selected state, so the node keeps `image` when
    // selected. The tree owns the item data and deletes it with the item.
    return Keep(tree_.AddRoot(wxString::FromUTF8(label), image, -1, Data(item, label)));
  }
  kordal::dialogs::TreeNode Append(kordal::dialogs::TreeNode parent, const std::string& label, int image,
                                   kordal::dialogs::TreeItemInfo item) override {
    // A parent handle that this view did not give out throws std::out_of_range.
    return Keep(tree_.AppendItem(ids_.at(parent), wxString::FromUTF8(label), image, -1, Data(item, label)));
  }
  void SetGrey(kordal::dialogs::TreeNode node, bool grey) override {
    tree_.SetItemTextColour(ids_.at(node), grey ? *wxLIGHT_GREY : *wxBLACK);
  }
  // Selecting in code raises the same event as a click, so OnTreeSelChanged brings the node's page
  // forward.
  void Select(kordal::dialogs::TreeNode node) override { tree_.SelectItem(ids_.at(node)); }
  void ShowColumns() override { dialog_.ShowColumns(true); }
  void ExpandAll() override { tree_.ExpandAll(); }
  wxTreeItemId Id(kordal::dialogs::TreeNode node) const {
    // "No node" becomes an invalid id, which callers test with IsOk().
    return node == kordal::dialogs::kNoNode ? wxTreeItemId() : ids_.at(node);
  }

 private:
  // An axis node keeps the label it was created with; the root and channels keep none.
  static FormatTreeItemData* Data(kordal::dialogs::TreeItemInfo item, const std::string& label) {
    const wxString text = item.kind == kordal::dialogs::kTreeAxis ? wxString::FromUTF8(label) : wxString();
    return new FormatTreeItemData(item.page, item.kind, text);
  }
  kordal::dialogs::TreeNode Keep(const wxTreeItemId& id) {
    // A handle is the position in ids_: the third node added gets handle 2.
    ids_.push_back(id);
    return static_cast<kordal::dialogs::TreeNode>(ids_.size() - 1);
  }
  FormatPlot& dialog_;
  wxTreeCtrl& tree_;
  std::vector<wxTreeItemId> ids_;
};

// clang-format off
wxBEGIN_EVENT_TABLE(FormatPlot, wxDialog)
  EVT_BUTTON(FormatPlot::kApplyButtonId, FormatPlot::OnApply)
  EVT_BUTTON(wxID_CANCEL, FormatPlot::OnCancel)
  EVT_BUTTON(wxID_OK, FormatPlot::OnOK)
  EVT_TREE_SEL_CHANGED(FormatPlot::kTreeId, FormatPlot::OnTreeSelChanged)
  EVT_TREE_ITEM_ACTIVATED(FormatPlot::kTreeId, FormatPlot::OnTreeItemActivated)
  EVT_TREE_ITEM_RIGHT_CLICK(FormatPlot::kTreeId, FormatPlot::OnTreeItemRightClick)
  EVT_CLOSE(FormatPlot::OnClose)
  EVT_TREE_BEGIN_LABEL_EDIT(FormatPlot::kTreeId, FormatPlot::OnTreeBeginLabelEdit)
  EVT_TREE_END_LABEL_EDIT(FormatPlot::kTreeId, FormatPlot::OnTreeEndLabelEdit)
  EVT_PG_CHANGED(wxID_ANY, FormatPlot::OnPropertyGridChanged)
  EVT_BUTTON(FormatPlot::kUpButtonId, FormatPlot::OnColumnUp)
  EVT_BUTTON(FormatPlot::kDownButtonId, FormatPlot::OnColumnDown)
  EVT_CHAR_HOOK(FormatPlot::OnCharHook)
  EVT_LIST_ITEM_UNCHECKED(FormatPlot::kColumnsListId, FormatPlot::OnColumnUnchecked)
wxEND_EVENT_TABLE()
    // clang-format on

    FormatPlot::FormatPlot(wxWindow* host, DAQStructure* daq, PlotData* plots, kordal::plot::PlotState* diagram,
                           const FormatDiagramParts& parts)
    : wxDialog(host, wxID_ANY, _("Format"), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxRESIZE_BORDER | wxDIALOG_NO_PARENT),
      host_(host),
      diagram_(diagram),
      layout_(diagram ? parts.layout : nullptr),
      cursor_keys_(diagram ? parts.cursor_keys : nullptr),
      mouse_enabled_(parts.mouse_enabled),
      suspend_updates_(diagram ? parts.suspend_updates : nullptr),
      update_list_functions_(diagram ? nullptr : parts.update_list_functions),
      daq_(daq),
      plots_(plots),
      colour_scheme_(diagram ? &diagram->colour_scheme : nullptr),
      host_label_(HostLabel(host)),
      axis_free_(kordal::dialogs::AxisFreeFlags(plots)) {
  // Has to exist before CreateControls, which gives it to the tree.
  image_list_ = kordal::gui::NewChannelListIcons(kTreeIcons);
  CreateControls();
}

FormatPlot::~FormatPlot() = default;

// Creates the windows, fills them and only then lays them out. LayOut adds the grids in pages_ to
// a sizer, and that vector is empty until BuildPages has run.
void FormatPlot::CreateControls() {
  SetIcons(kordal::gui::ProgramIcons());
  SetWindowSizeFromDisplay(this, 0.5, 0.75, 650, 475);
  if (!host_)
    SetTitle(_("Settings"));
  else
    SetTitle((diagram_ ? _("Diagram Settings [") : _("Datalist Settings [")) + host_->GetLabel() + "]");
  auto* splitter = new wxSplitterWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSP_LIVE_UPDATE, "splitter");
  splitter_ = splitter;
  left_panel_ = new wxPanel(splitter, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER);
  right_panel_ = new wxPanel(splitter, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER);
  splitter->SplitVertically(left_panel_, right_panel_, kSashPosition);
  splitter->SetMinimumPaneSize(kMinimumPane);
  tree_ = new wxTreeCtrl(left_panel_, kTreeId, wxDefaultPosition, wxSize(kTreeWidth, -1),
                         wxTR_HAS_BUTTONS | wxTR_EDIT_LABELS);
  // Assign, unlike SetImageList, makes the tree the owner of the icons, so the dialog must not
  // delete them.
  tree_->AssignImageList(image_list_);
  columns_list_ =
      new wxListCtrl(right_panel_, kColumnsListId, wxDefaultPosition, wxSize(kColumnsWidth, -1), wxLC_REPORT);
  // Needed before FillColumnsList ticks its rows: without check boxes enabled, CheckItem and
  // IsItemChecked have nothing to work on.
  columns_list_->EnableCheckBoxes();
  up_button_ = new wxButton(right_panel_, kUpButtonId, wxString::FromUTF8("\u2191"));
  down_button_ = new wxButton(right_panel_, kDownButtonId, wxString::FromUTF8("\u2193"));
  apply_button_ = new wxButton(this, kApplyButtonId, _("Apply"));
  cancel_button_ = new wxButton(this, wxID_CANCEL, _("Cancel"));
  ok_button_ = new wxButton(this, wxID_OK, _("OK"));
  ok_button_->SetDefault();
  BuildPages();
  LayOut();
  SetFocus();
  PlaceCentred(this, wxBOTH | wxCENTRE_ON_SCREEN);
  BringToTop(this);
}

void FormatPlot::LayOut() {
  auto* left = new wxBoxSizer(wxHORIZONTAL);
  left->Add(tree_, 1, wxEXPAND);
  left_panel_->SetSizer(left);
  // The columns list, the grids and the arrow buttons share one row. A sizer gives hidden windows
  // no room, so whichever of them is shown fills the pane.
  auto* right = new wxBoxSizer(wxHORIZONTAL);
  right->Add(columns_list_, 1, wxEXPAND);
  for (wxPropertyGrid* page : pages_) right->Add(page, 1, wxEXPAND);
  auto* arrows = new wxBoxSizer(wxVERTICAL);
  arrows->Add(up_button_, 0, 0);
  arrows->Add(down_button_, 0, 0);
  right->Add(arrows, 0, wxLEFT, 5);
  right_panel_->SetSizer(right);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->Add(ok_button_, 0, wxRIGHT, 10);
  buttons->Add(cancel_button_, 0, wxRIGHT, 10);
  buttons->Add(apply_button_, 0);
  auto* outer = new wxBoxSizer(wxVERTICAL);
  outer->Add(splitter_, 1, wxEXPAND | wxALL, 10);
  outer->Add(buttons, 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM, 10);
  SetSizer(outer);
}

// The order matters: the plot count sets the number of grids, the grids must exist before the
// pages are filled, and the tree reads the filled grids.
void FormatPlot::BuildPages() {
  plot_count_ = kordal::dialogs::CountPlots(plots_);
  FillColumnsList();
  ShowColumns(false);
  CreatePageGrids();
  BuildDiagramPage(pages_[0]);
  // Axis number n has page n + 1: axis 0 fills page 1 and axis 1 page 2. Where no plot represents
  // an axis number, BuildAxisPage returns and the grid stays empty.
  if (plots_)
    for (int axis_number = 0; axis_number < 2; ++axis_number)
      BuildAxisPage(pages_[axis_number + 1], kordal::dialogs::AxisPagePlot(plots_, axis_number));
  // The index is not checked against pages_, so plot_count_ has to be the length of this same
  // list: with two plots, the pages used are kFirstChannelPage and the one after it.
  uint32_t index = kordal::dialogs::kFirstChannelPage;
  for (const PlotData* plot = plots_; plot; plot = plot->next) BuildChannelPage(pages_[index++], plot);
  if (diagram_)
    pages_[0]->Show();
  else
    ShowColumns(true);
  BuildTree();
}

// Also runs again when a property change asks for a new tree. The old item ids die with the old
// items, so the root and axis ids are replaced every time.
void FormatPlot::BuildTree() {
  TreeView view(*this);
  const kordal::dialogs::GridPages pages(pages_);
  const kordal::dialogs::FormatTreeNodes nodes =
      kordal::dialogs::BuildFormatTree(view, pages, plots_, IsDiagramMode(), host_label_.utf8_string());
  root_item_ = view.Id(nodes.root);
  // An axis without a node gets an invalid id here, which PagesHold checks before selecting it.
  for (size_t axis = 0; axis < axis_items_.size(); ++axis) axis_items_[axis] = view.Id(nodes.axes[axis]);
}

void FormatPlot::FillColumnsList() {
  // The list reports every tick set here as if the user had set it.
  writing_columns_ = true;
  // Removes the column as well as the rows, which is why it is appended again on each fill.
  columns_list_->ClearAll();
  columns_list_->AppendColumn(_("Columns"), wxLIST_FORMAT_LEFT);
  long row = 0;
  for (const kordal::dialogs::ColumnRow& column : kordal::dialogs::ColumnRows(plots_)) {
    columns_list_->InsertItem(row, wxDataListCtrl::GetColumnName(column.code));
    // The code travels with the row as its item data. TickedColumns and the row moves read it from
    // there, so the shown text never has to be turned back into a code.
    columns_list_->SetItemData(row, column.code);
    columns_list_->CheckItem(row, column.ticked);
    ++row;
  }
  // Comes after the rows, as the width is measured from the texts already in the list.
  columns_list_->SetColumnWidth(0, wxLIST_AUTOSIZE);
  writing_columns_ = false;
}

void FormatPlot::CreatePageGrids() {
  page_count_ = plot_count_ + kordal::dialogs::kFirstChannelPage;
  // The vector only points at the grids. Their parent, right_panel_, owns and destroys them.
  pages_.assign(page_count_, nullptr);
  for (uint32_t i = 0; i < page_count_; ++i) {
    pages_[i] =
        new kordal::gui::ProgramPropertyGrid(right_panel_, kFirstPageId + static_cast<int>(i), wxDefaultPosition,
                                             wxSize(kPageWidth, -1), wxPG_SPLITTER_AUTO_CENTER);
    // Makes the spin-control editor known to the widget library, which has to happen before a
    // property that uses it is put into a grid.
    wxPropertyGrid::RegisterAdditionalEditors();
    pages_[i]->Hide();
    // One setting of every grid; the page builders that run next set "Yes" and "No".
    wxPropertyGrid::SetBoolChoices(_("True"), _("False"));
  }
}

// Only changes visibility; the space is shared out anew at the next layout, as at the end of
// ShowPane.
void FormatPlot::ShowColumns(bool on) {
  columns_list_->Show(on);
  up_button_->Show(on);
  down_button_->Show(on);
}

// Also runs without a diagram, with the scheme, layout and state null and the cursor setting 0, so
// the builder has to cope with those.
void FormatPlot::BuildDiagramPage(wxPropertyGrid* page) {
  if (!page) return;
  FormatPage model;
  kordal::dialogs::DiagramPageSource source;
  source.scheme = colour_scheme_;
  source.layout = layout_;
  source.cursor_controls_cycle = cursor_keys_ ? cursor_keys_->cursor_controls_cycle : 0;
  source.first = plots_;
  source.state = diagram_;
  source.mouse_enabled = mouse_enabled_;
  // The namespace is needed: inside this class the plain name would find this method instead of
  // the builder. The other page methods do the same.
  kordal::dialogs::BuildDiagramPage(&model, source);
  // The model is a local and ends here. From now on the grid holds the page's values, and
  // GridPages reads them from it.
  kordal::dialogs::FillGrid(page, model);
}

// The null test on the plot is what lets BuildPages pass the result of AxisPagePlot on unchecked.
void FormatPlot::BuildAxisPage(wxPropertyGrid* page, const PlotData* plot) {
  if (!page || !plot) return;
  FormatPage model;
  kordal::dialogs::BuildAxisPage(&model, plot);
  kordal::dialogs::FillGrid(page, model);
}

void FormatPlot::BuildChannelPage(wxPropertyGrid* page, const PlotData* plot) {
  if (!page || !plot) return;
  FormatPage model;
  kordal::dialogs::ChannelPageContext context;
  context.diagram_mode = IsDiagramMode();
  // Without a diagram there is no layout to ask, and the channel page is built as for a normal
  // plot.
  context.display_mode = layout_ ? layout_->plot_type : kordal::plot::kPlotNormal;
  context.state = diagram_;
  kordal::dialogs::BuildChannelPage(&model, plot, context);
  kordal::dialogs::FillGrid(page, model);
}

// A plot without a user formula on its y axis adds no properties, so the grid is then filled from
// an empty model.
void FormatPlot::AddCustomFunctionProperties(wxPropertyGrid* page, const PlotData* plot) {
  if (!page || !plot) return;
  FormatPage model;
  kordal::dialogs::AddCustomFunctionProperties(&model, plot);
  kordal::dialogs::FillGrid(page, model);
}

// Null means nothing is selected. The columns list then stays as it is, while the grids are still
// hidden before any page is chosen.
void FormatPlot::ShowPane(const FormatTreeItemData* item) {
  std::optional<kordal::dialogs::TreeItemInfo> info;
  if (item) info = kordal::dialogs::TreeItemInfo{item->page, item->kind};
  const kordal::dialogs::PaneChoice choice = kordal::dialogs::PaneForSelection(IsDiagramMode(), info);
  // Hiding all of them first means at most one grid is visible afterwards, whichever was shown
  // before.
  for (wxPropertyGrid* page : pages_) page->Hide();
  if (info) ShowColumns(choice.columns);
  if (choice.page) {
    if (wxPropertyGrid* page = GetPage(*choice.page)) page->Show();
  }
  // Showing and hiding does not move windows; without this the new grid would keep its old size
  // and place.
  right_panel_->Layout();
}

// What a run calls on the diagram, the opening window and the dialog.
class FormatPlot::RunHost : public kordal::dialogs::FormatRunHost {
 public:
  explicit RunHost(FormatPlot& dialog) : dialog_(dialog) {}
  // A value still being typed lives in the open editor, not in the property, until it is
  // committed.
  void CommitEditor(uint32_t page) override {
    if (wxPropertyGrid* grid = dialog_.GetPage(page)) grid->CommitChangesFromEditor(0);
  }
  void SuspendUpdates(bool on) override {
    // Not set for a data list, where there is no diagram to suspend.
    if (dialog_.suspend_updates_) dialog_.suspend_updates_(on);
  }
  // This call and the next two use the diagram without a null test, so a run may make them only
  // when the dialog was opened on a diagram.
  void ResetViewState() override { dialog_.diagram_->UpdateAxisUsage(); }
  void UpdateDataLengths() override { dialog_.diagram_->UpdateDataLengths(); }
  void SetProjectModified() override { dialog_.diagram_->SetModified(); }
  // The leading :: reaches the global function; the plain name would be this method calling itself
  // with the wrong arguments.
  void BuildChannel(PlotAxis& axis, PlotData& plot) override { ::BuildChannel(&axis, &plot); }
  void SetHostLabel(const std::string& name) override {
    if (dialog_.host_) dialog_.host_->SetLabel(wxString::FromUTF8(name));
  }
  void SetTitle(bool diagram_mode, const std::string& name) override {
    const wxString start = diagram_mode ? _("Diagram Settings [") : _("Datalist Settings [");
    dialog_.SetTitle(start + wxString::FromUTF8(name) + "]");
  }
  void UpdateDataListFunctions() override {
    // The constructor keeps this callback only for a data list, so with a diagram this does
    // nothing.
    if (dialog_.host_ && dialog_.update_list_functions_) dialog_.update_list_functions_();
  }

 private:
  FormatPlot& dialog_;
};

// The codes come out from the top row down, so the order the user gave the rows is kept. Each is
// narrowed to eight bits, so codes must stay below 256.
std::vector<uint8_t> FormatPlot::TickedColumns() const {
  std::vector<uint8_t> codes;
  for (long row = 0; row < columns_list_->GetItemCount(); ++row)
    if (columns_list_->IsItemChecked(row)) codes.push_back(static_cast<uint8_t>(columns_list_->GetItemData(row)));
  return codes;
}

// Gathers what a run needs and starts it. The run points at the local `pages`, so it must not be
// kept beyond this method.
void FormatPlot::ApplySettings() {
  const kordal::dialogs::GridPages pages(pages_);
  kordal::dialogs::FormatRun run;
  run.pages = pages_.empty() ? nullptr : &pages;
  run.plots = plots_;
  run.diagram_mode = IsDiagramMode();
  run.diagram = kordal::dialogs::DiagramTargets{colour_scheme_, layout_, cursor_keys_, plots_};
  // Only a diagram has a mutex to offer; a data list run gets null.
  run.mutex = diagram_ ? &diagram_->Mutex() : nullptr;
  if (!run.diagram_mode) run.ticked_columns = TickedColumns();
  // The name may have been changed by editing the root's label. It reaches the opening window only
  // in a run, through SetHostLabel.
  run.diagram_name = host_label_.utf8_string();
  // The three log flags go in as the last run left them and come back below, so they carry over
  // from one Apply to the next. The fourth starts false each time and is not kept.
  kordal::dialogs::AxisApplyResult flags{x_log_changed_ != 0, y_log_changed_ != 0, z_log_changed_ != 0, false};
  RunHost host(*this);
  kordal::dialogs::RunFormatApply(run, host, flags);
  x_log_changed_ = flags.x_log_changed ? 1 : 0;
  y_log_changed_ = flags.y_log_changed ? 1 : 0;
  z_log_changed_ = flags.z_log_changed ? 1 : 0;
}

// Commits first, so that the name and range checks read what was typed. With a range of 0 to 3 and
// a 5 still in the minimum's editor, the range check would otherwise judge the old 0. The first
// refusal ends the check and leaves the user at that page.
bool FormatPlot::PagesHold() {
  for (wxPropertyGrid* page : pages_)
    if (!page->CommitChangesFromEditor()) return false;
  const kordal::dialogs::GridPages pages(pages_);
  if (const std::optional<uint32_t> unnamed = kordal::dialogs::PageWithEmptyName(pages)) {
    kordal::gui::RefuseEmptyNameRow(GetPage(*unnamed), "Custom Channel Name", this);
    return false;
  }
  const std::optional<kordal::dialogs::InvertedRange> inverted =
      kordal::dialogs::FindInvertedRange(pages, kordal::gui::TranslatedText);
  if (!inverted) return true;
  ShowMessageBox(wxString::FromUTF8(inverted->refusal), "KordalRT", wxOK | wxICON_EXCLAMATION, this);
  // Page 0 has the root as its node; axis page n has entry n - 1, so page 2 selects
  // axis_items_[1]. The page must be one of these three kinds of index, as the array is not
  // range-checked.
  const wxTreeItemId item = inverted->page == 0 ? root_item_ : axis_items_[inverted->page - 1];
  // Selecting the node first brings its grid forward through ShowPane; the row below is then
  // selected, with the focus, in a visible grid.
  if (item.IsOk()) tree_->SelectItem(item);
  if (wxPropertyGrid* grid = GetPage(inverted->page)) {
    grid->SelectProperty(wxString::FromUTF8(inverted->row), true);
  }
  return false;
}

void FormatPlot::OnApply(wxCommandEvent&) {
  // A typed number or a range a page refuses keeps the dialog on it, and nothing is applied.
  if (!PagesHold()) return;
  ApplySettings();
  // The run has changed what the opening window draws from, and the dialog stays open over it, so
  // it is repainted now.
  if (host_) host_->Refresh(true);
}

// Ends without a run, but takes nothing back: what an earlier Apply wrote stays.
void FormatPlot::OnCancel(wxCommandEvent&) { EndModal(wxID_CANCEL); }

// A refused page keeps the dialog open, so it closes with OK only after a run.
void FormatPlot::OnOK(wxCommandEvent&) {
  if (!PagesHold()) return;
  ApplySettings();
  EndModal(wxID_OK);
}

void FormatPlot::OnTreeSelChanged(wxTreeEvent&) { ShowPane(SelectedItemData()); }

// Double clicks and right clicks on tree items do nothing.
void FormatPlot::OnTreeItemActivated(wxTreeEvent&) {}
void FormatPlot::OnTreeItemRightClick(wxTreeEvent&) {}

void FormatPlot::OnClose(wxCloseEvent&) {
  // The opener holds the dialog on its stack and destroys it: a close request only ends the run.
  if (IsModal())
    EndModal(0);
  else
    Hide();
}

// Null when nothing is selected or the item carries no data of this type; ShowPane and InfoOf both
// accept that.
FormatTreeItemData* FormatPlot::SelectedItemData() const {
  const wxTreeItemId selected = tree_->GetSelection();
  return selected.IsOk() ? dynamic_cast<FormatTreeItemData*>(tree_->GetItemData(selected)) : nullptr;
}

namespace {

// Reduces the item's data to the page and kind the tree rules work on, with no value standing for
// no selection.
std::optional<kordal::dialogs::TreeItemInfo> InfoOf(const FormatTreeItemData* data) {
  if (!data) return std::nullopt;
  return kordal::dialogs::TreeItemInfo{data->page, data->kind};
}

}  // namespace

void FormatPlot::OnTreeBeginLabelEdit(wxTreeEvent& event) {
  // A veto here keeps the label editor from opening at all.
  if (!kordal::dialogs::MayRelabel(InfoOf(SelectedItemData()))) event.Veto();
}

void FormatPlot::OnTreeEndLabelEdit(wxTreeEvent& event) {
  const std::optional<kordal::dialogs::TreeItemInfo> selected = InfoOf(SelectedItemData());
  // The root's label is the diagram's name, which an empty label would leave blank.
  if (selected && selected->kind == kordal::dialogs::kTreeRoot && kordal::gui::RefuseEmptyLabel(event, this)) return;
  // Not const, unlike in BuildTree and ApplySettings, because the new label may have to be written
  // into a page.
  kordal::dialogs::GridPages pages(pages_);
  std::string name = host_label_.utf8_string();
  kordal::dialogs::EndRelabel(InfoOf(SelectedItemData()), event.GetLabel().utf8_string(), event.IsEditCancelled(),
                              pages, name);
  // Only the dialog's own copy of the name changes here; the opening window keeps its label until
  // the next run.
  host_label_ = wxString::FromUTF8(name);
}

void FormatPlot::OnPropertyGridChanged(wxPropertyGridEvent& event) {
  const wxPGProperty* property = event.GetProperty();
  // One handler serves all grids, so the page index comes from the position of the sending grid in
  // pages_. An event from any other object is dropped.
  const auto page = std::find(pages_.begin(), pages_.end(), event.GetEventObject());
  if (!property || page == pages_.end()) return;
  kordal::dialogs::GridPages grids(pages_);
  // The name is the full one: a child of a property arrives as, for example, "X Axis.Minimum".
  // Values written through the grids in answer raise no further change event, so this does not
  // call itself.
  const kordal::dialogs::ChangeEffects effects = kordal::dialogs::ApplyPropertyChange(
      grids, static_cast<uint32_t>(page - pages_.begin()), property->GetName().utf8_string(), plots_, axis_free_);
  // The test asks whether there is a colour to set, not which: no value leaves the item alone,
  // true greys it and false turns it black.
  if (effects.grey_selection && IsDiagramMode()) {
    const wxTreeItemId selected = tree_->GetSelection();
    if (selected.IsOk()) tree_->SetItemTextColour(selected, *effects.grey_selection ? *wxLIGHT_GREY : *wxBLACK);
  }
  // Comes last because a rebuild deletes the items, the selected one included.
  if (effects.rebuild_tree) BuildTree();
}

// Runs a row function on a copy of the list and writes back the difference. The function may
// reorder or alter rows but must keep their number, as the two vectors are compared by index.
void FormatPlot::MoveColumns(void (*move)(std::vector<kordal::dialogs::ColumnListRow>&)) {
  const std::vector<kordal::dialogs::ColumnListRow> before = ReadColumnRows(columns_list_);
  std::vector<kordal::dialogs::ColumnListRow> rows = before;
  move(rows);
  // Holds back drawing until Thaw, so the rows do not flicker while they are rewritten one by one.
  columns_list_->Freeze();
  // Ticks written back one row at a time must not look like the user's last untick.
  writing_columns_ = true;
  // A move that swaps two rows of five rewrites those two and leaves the other three untouched.
  WriteColumnRows(columns_list_, before, rows);
  writing_columns_ = false;
  columns_list_->Thaw();
}

// The qualified names pick the row functions in kordal::dialogs, not the methods of the same name.
void FormatPlot::MoveColumnsUp() { MoveColumns(kordal::dialogs::MoveColumnsUp); }
void FormatPlot::MoveColumnsDown() { MoveColumns(kordal::dialogs::MoveColumnsDown); }
void FormatPlot::SelectAllColumns() { MoveColumns(kordal::dialogs::SelectAllColumns); }

void FormatPlot::OnColumnUp(wxCommandEvent&) { MoveColumnsUp(); }
void FormatPlot::OnColumnDown(wxCommandEvent&) { MoveColumnsDown(); }

// The dialog sees each key before the focused control does. Keys that are not for the columns list
// must be skipped, or typing in the grids and the label editor would stop working.
void FormatPlot::OnCharHook(wxKeyEvent& event) {
  using kordal::dialogs::ColumnKeyAction;
  const ColumnKeyAction action = kordal::dialogs::ActionForColumnKey(
      HasFocusWithin(columns_list_), KeyOf(event.GetKeyCode()), event.ControlDown(), event.AltDown());
  switch (action) {
    case ColumnKeyAction::kPass: event.Skip(); return;
    // Returning without Skip ends the key here, so the list does not act on it either.
    case ColumnKeyAction::kSwallow: return;
    case ColumnKeyAction::kSelectAll: SelectAllColumns(); return;
    case ColumnKeyAction::kMoveUp: MoveColumnsUp(); return;
    case ColumnKeyAction::kMoveDown: MoveColumnsDown(); return;
  }
}

// The event comes after the tick has gone, so the rows read here already show the change.
void FormatPlot::OnColumnUnchecked(wxListEvent& event) {
  if (writing_columns_) return;
  std::vector<kordal::dialogs::ColumnListRow> rows = ReadColumnRows(columns_list_);
  const long row = event.GetIndex();
  // A negative row is ruled out before the cast, which would turn -1 into a huge index. Setting
  // the tick again raises only a "checked" event, which the event table does not handle.
  if (row >= 0 && kordal::dialogs::KeepOneTicked(rows, static_cast<size_t>(row))) columns_list_->CheckItem(row, true);
}
