#include "dialogs/format_plot_dlg.h"

#include <wx/button.h>
#include <wx/imaglist.h>
#include <wx/intl.h>
#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/propgrid/propgrid.h>
#include <wx/sizer.h>
#include <wx/splitter.h>
#include <wx/treectrl.h>

#include "dialogs/format_grid.h"
#include "dialogs/format_page.h"
#include "plot/data_list.h"
#include "plot/plot_state.h"
#include "util/gui/channel_icons.h"
#include "util/gui/program_icon.h"
#include "util/gui/program_property_grid.h"
#include "util/gui/window_helpers.h"

namespace {

using kordal::dialogs::FormatPage;

constexpr int kTreeIcons = 20;
constexpr int kSashPosition = 215;
constexpr int kMinimumPane = 150;
constexpr int kTreeWidth = 260;
constexpr int kColumnsWidth = 260;
constexpr int kPageWidth = 368;

wxString HostLabel(wxWindow* host) { return host ? host->GetLabel() : wxString(); }

}  // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(FormatPlot, wxDialog)
  EVT_BUTTON(FormatPlot::kApplyButtonId, FormatPlot::OnApply)
  EVT_BUTTON(wxID_CANCEL, FormatPlot::OnCancel)
  EVT_BUTTON(wxID_OK, FormatPlot::OnOK)
  EVT_TREE_SEL_CHANGED(FormatPlot::kTreeId, FormatPlot::OnTreeSelChanged)
  EVT_TREE_ITEM_ACTIVATED(FormatPlot::kTreeId, FormatPlot::OnTreeItemActivated)
  EVT_TREE_ITEM_RIGHT_CLICK(FormatPlot::kTreeId, FormatPlot::OnTreeItemRightClick)
  EVT_CLOSE(FormatPlot::OnClose)
wxEND_EVENT_TABLE()
// clang-format on

FormatPlot::FormatPlot(wxWindow* host, DAQStructure* daq, PlotData* plots, kordal::plot::PlotState* diagram)
    : wxDialog(host, wxID_ANY, _("Format"), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxRESIZE_BORDER | wxDIALOG_NO_PARENT),
      host_(host),
      diagram_(diagram),
      daq_(daq),
      plots_(plots),
      colour_scheme_(diagram ? &diagram->colour_scheme : nullptr),
      host_label_(HostLabel(host)),
      axis_free_(kordal::dialogs::AxisFreeFlags(plots)) {
  image_list_ = kordal::gui::NewChannelListIcons(kTreeIcons);
  CreateControls();
}

FormatPlot::~FormatPlot() = default;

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
  tree_->AssignImageList(image_list_);
  columns_list_ = new wxListCtrl(right_panel_, kColumnsListId, wxDefaultPosition, wxSize(kColumnsWidth, -1),
                                 wxLC_REPORT);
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

void FormatPlot::BuildPages() {
  plot_count_ = kordal::dialogs::CountPlots(plots_);
  FillColumnsList();
  ShowColumns(false);
  CreatePageGrids();
  BuildDiagramPage(pages_[0]);
  if (plots_)
    for (int axis_number = 0; axis_number < 2; ++axis_number)
      BuildAxisPage(pages_[axis_number + 1], kordal::dialogs::AxisPagePlot(plots_, axis_number));
  uint32_t index = kordal::dialogs::kFirstChannelPage;
  for (const PlotData* plot = plots_; plot; plot = plot->next) BuildChannelPage(pages_[index++], plot);
  if (diagram_)
    pages_[0]->Show();
  else
    ShowColumns(true);
}

void FormatPlot::FillColumnsList() {
  columns_list_->ClearAll();
  columns_list_->AppendColumn(_("Columns"), wxLIST_FORMAT_LEFT);
  long row = 0;
  for (const kordal::dialogs::ColumnRow& column : kordal::dialogs::ColumnRows(plots_)) {
    columns_list_->InsertItem(row, wxDataListCtrl::GetColumnName(column.code));
    columns_list_->SetItemData(row, column.code);
    columns_list_->CheckItem(row, column.ticked);
    ++row;
  }
  columns_list_->SetColumnWidth(0, wxLIST_AUTOSIZE);
}

void FormatPlot::CreatePageGrids() {
  page_count_ = plot_count_ + kordal::dialogs::kFirstChannelPage;
  pages_.assign(page_count_, nullptr);
  for (uint32_t i = 0; i < page_count_; ++i) {
    pages_[i] = new kordal::gui::ProgramPropertyGrid(right_panel_, kFirstPageId + static_cast<int>(i),
                                                     wxDefaultPosition, wxSize(kPageWidth, -1),
                                                     wxPG_SPLITTER_AUTO_CENTER);
    wxPropertyGrid::RegisterAdditionalEditors();
    pages_[i]->Hide();
    // One setting of every grid; the page builders that run next set "Yes" and "No".
    wxPropertyGrid::SetBoolChoices(_("True"), _("False"));
  }
}

void FormatPlot::ShowColumns(bool on) {
  columns_list_->Show(on);
  up_button_->Show(on);
  down_button_->Show(on);
}

void FormatPlot::BuildDiagramPage(wxPropertyGrid* page) {
  if (!page) return;
  FormatPage model;
  kordal::dialogs::StartDiagramPage(&model);
  kordal::dialogs::FillGrid(page, model);
}

void FormatPlot::BuildAxisPage(wxPropertyGrid* page, const PlotData* plot) {
  if (!page || !plot) return;
  FormatPage model;
  kordal::dialogs::BuildAxisPage(&model, plot);
  kordal::dialogs::FillGrid(page, model);
}

void FormatPlot::BuildChannelPage(wxPropertyGrid* page, const PlotData* plot) {
  if (!page || !plot) return;
  FormatPage model;
  kordal::dialogs::StartChannelPage(&model, plot);
  kordal::dialogs::FillGrid(page, model);
}

void FormatPlot::ShowPane(const FormatTreeItemData* item) {
  std::optional<kordal::dialogs::TreeItemInfo> info;
  if (item) info = kordal::dialogs::TreeItemInfo{item->page, item->kind};
  const kordal::dialogs::PaneChoice choice = kordal::dialogs::PaneForSelection(IsDiagramMode(), info);
  for (wxPropertyGrid* page : pages_) page->Hide();
  if (info) ShowColumns(choice.columns);
  if (choice.page) {
    if (wxPropertyGrid* page = GetPage(*choice.page)) page->Show();
  }
  right_panel_->Layout();
}

void FormatPlot::ApplySettings() {
  // Nothing is written back yet: OK and Apply leave the records as they are.
}

void FormatPlot::OnApply(wxCommandEvent&) {
  ApplySettings();
  if (host_) host_->Refresh(true);
}

void FormatPlot::OnCancel(wxCommandEvent&) { EndModal(wxID_CANCEL); }

void FormatPlot::OnOK(wxCommandEvent&) {
  ApplySettings();
  EndModal(wxID_OK);
}

void FormatPlot::OnTreeSelChanged(wxTreeEvent&) {
  const wxTreeItemId selected = tree_->GetSelection();
  ShowPane(selected.IsOk() ? dynamic_cast<FormatTreeItemData*>(tree_->GetItemData(selected)) : nullptr);
}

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
