// The windows of the Select Channels dialog, built once by its constructor: two splitters
// with the channel tree, the available list and the axis panel with the selected list, the
// buttons and mode buttons, the icon list and the statistics menus.
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/imaglist.h>
#include <wx/intl.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/splitter.h>
#include <wx/stattext.h>
#include <wx/treectrl.h>

#include <array>
#include <cstddef>

#include "dialogs/select_channels/select_channels_dlg.h"
#include "dialogs/select_channels/statistics_menus.h"
#include "util/gui/channel_icons.h"
#include "util/gui/program_icon.h"
#include "util/gui/window_helpers.h"

using namespace kordal::dialogs;

// The splitters and the panels they hold; the window tree owns them.
struct SelectChannelsDlg::Panes {
  wxSplitterWindow* outer = nullptr;
  wxPanel* upper = nullptr;
  wxSplitterWindow* inner = nullptr;
  wxPanel* tree = nullptr;
  wxPanel* list = nullptr;
};

namespace {

constexpr double kDisplayFraction = 0.75;
constexpr int kMinimumWidth = 800;
constexpr int kMinimumHeight = 620;
constexpr int kTreeSash = 400;
constexpr int kListsSash = 300;
constexpr int kMinimumPane = 150;
constexpr int kListHeight = 300;
constexpr int kSelectedListHeight = 130;
constexpr int kBorder = 10;
constexpr int kGap = 5;

struct Column {
  const char* title;
  int width;
};
constexpr Column kAvailableColumns[] = {{"Channel", 95}, {"Description", 270}, {"Units", 70}};
constexpr Column kSelectedColumns[] = {{"Source", 170}, {"Channel", 100}, {"Description", 305}, {"Cycle", 100}};

template <std::size_t N>
void InsertColumns(wxListCtrl* list, const Column (&columns)[N]) {
  for (std::size_t i = 0; i < N; ++i)
    list->InsertColumn(static_cast<long>(i), wxGetTranslation(columns[i].title), wxLIST_FORMAT_LEFT, columns[i].width);
}

// The columns keep the widths they are made with and grow to their widest texts: names such
// as "AD2PMAX1" and "MISFIRE_F1" are wider than those widths were chosen for.
template <std::size_t N>
void FitColumns(wxListCtrl* list, const Column (&columns)[N]) {
  std::array<int, N> least{};
  for (std::size_t i = 0; i < N; ++i) least[i] = columns[i].width;
  FitListColumns(list, least);
}

wxPanel* NewPane(wxWindow* parent) {
  return new wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER);
}

wxSplitterWindow* NewSplitter(wxWindow* parent) {
  return new wxSplitterWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSP_LIVE_UPDATE, "splitter");
}

}  // namespace

void SelectChannelsDlg::CreateControls() {
  SetTitle(_("Select Channels"));
  SetIcons(kordal::gui::ProgramIcons());
  // Sized before any child exists; the sizer installed below never fits the dialog to them.
  SetWindowSizeFromDisplay(this, kDisplayFraction, kDisplayFraction, kMinimumWidth, kMinimumHeight);
  Panes panes;
  CreateSplitters(panes);
  CreateButtons();
  CreateLists(panes);
  CreateAxisControls();
  wxSizer* top = LayOutControls(panes);
  CreateIconList();
  CreateStatisticsMenus();
  // The axis controls are arranged for the mode before the tree is filled.
  ArrangeForMode();
  PopulateChannelTree();
  SetSizer(top, true);
  SetFocus();
  PlaceCentred(this);
}

void SelectChannelsDlg::CreateSplitters(Panes& panes) {
  panes.outer = NewSplitter(this);
  panes.upper = NewPane(panes.outer);
  axes_panel = NewPane(panes.outer);
  panes.inner = NewSplitter(panes.upper);
  panes.tree = NewPane(panes.inner);
  panes.list = NewPane(panes.inner);
}

void SelectChannelsDlg::CreateButtons() {
  ok_button = new wxButton(this, wxID_OK, _("OK"));
  ok_button->SetDefault();
  cancel_button = new wxButton(this, wxID_CANCEL, _("Cancel"));
  add_button = new wxButton(this, kAddButtonId, _("Add"));
  remove_button = new wxButton(this, kRemoveButtonId, _("Remove"));
  datalist_radio = new wxRadioButton(this, wxID_ANY, _("Datalist"), wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
  diagram_2d_radio = new wxRadioButton(this, wxID_ANY, _("2D Diagram"));
  diagram_3d_radio = new wxRadioButton(this, wxID_ANY, _("3D Diagram"));
}

void SelectChannelsDlg::CreateLists(const Panes& panes) {
  // One selected tree item at a time, root shown.
  channel_tree = new wxTreeCtrl(panes.tree, kChannelTreeId, wxDefaultPosition, wxSize(-1, kListHeight),
                                wxTR_HAS_BUTTONS | wxTR_TWIST_BUTTONS);
  available_list =
      new wxListCtrl(panes.list, kAvailableListId, wxDefaultPosition, wxSize(-1, kListHeight), wxLC_REPORT);
  InsertColumns(available_list, kAvailableColumns);
  available_hint = new wxStaticText(panes.list, wxID_ANY, wxEmptyString);
  available_hint->Hide();
}

void SelectChannelsDlg::CreateAxisControls() {
  x_axis_label = new wxStaticText(axes_panel, kXAxisLabelId, _("X-Axis"));
  x_axis_choice = new wxChoice(axes_panel, kXAxisChoiceId);
  FillXAxisChoice();
  x_axis_choice->SetSelection(kXCrankAngle);
  y_axis_label = new wxStaticText(axes_panel, kYAxisLabelId, _("Y-Axis"));
  selected_list =
      new wxListCtrl(axes_panel, kSelectedListId, wxDefaultPosition, wxSize(-1, kSelectedListHeight), wxLC_REPORT);
  InsertColumns(selected_list, kSelectedColumns);
  z_axis_label = new wxStaticText(axes_panel, kZAxisLabelId, _("Z-Axis"));
  z_axis_choice = new wxChoice(axes_panel, kZAxisChoiceId);
  z_axis_choice->Clear();
  z_axis_choice->Append(_("None"));
  z_axis_choice->SetSelection(0);
}

void SelectChannelsDlg::FitAvailableColumns() { FitColumns(available_list, kAvailableColumns); }

void SelectChannelsDlg::FitSelectedColumns() { FitColumns(selected_list, kSelectedColumns); }

// The six built-in entries alone, none selected.
void SelectChannelsDlg::FillXAxisChoice() {
  x_axis_choice->Clear();
  for (int position = 0; position < kXBuiltInEntries; ++position)
    x_axis_choice->Append(wxGetTranslation(XAxisEntryLabel(position)));
}

// Mode buttons in a row above the splitters; the splitters beside a column of OK and Cancel
// at the top and Add and Remove at the bottom. Returns the top-level column.
wxSizer* SelectChannelsDlg::LayOutControls(const Panes& panes) {
  auto* radio_row = new wxBoxSizer(wxHORIZONTAL);
  radio_row->Add(datalist_radio, 0, 0, 0);
  radio_row->Add(diagram_2d_radio, 0, wxLEFT, kBorder);
  radio_row->Add(diagram_3d_radio, 0, wxLEFT, kBorder);

  auto* tree_row = new wxBoxSizer(wxHORIZONTAL);
  tree_row->Add(channel_tree, 1, wxEXPAND, 0);
  panes.tree->SetSizer(tree_row);
  auto* list_row = new wxBoxSizer(wxVERTICAL);
  list_row->Add(available_list, 1, wxEXPAND, 0);
  list_row->Add(available_hint, 0, wxEXPAND | wxALL, kGap);
  panes.list->SetSizer(list_row);
  panes.inner->SplitVertically(panes.tree, panes.list, kTreeSash);
  panes.inner->SetMinimumPaneSize(kMinimumPane);
  auto* upper_column = new wxBoxSizer(wxVERTICAL);
  upper_column->Add(panes.inner, 1, wxEXPAND, 0);
  panes.upper->SetSizer(upper_column);

  auto* axes_column = new wxBoxSizer(wxVERTICAL);
  axes_column->Add(x_axis_label, 0, wxTOP, kGap);
  axes_column->Add(x_axis_choice, 0, wxEXPAND | wxTOP, kGap);
  axes_column->Add(y_axis_label, 0, wxTOP, kGap);
  axes_column->Add(selected_list, 1, wxEXPAND | wxTOP, kGap);
  axes_column->Add(z_axis_label, 0, wxTOP, kGap);
  axes_column->Add(z_axis_choice, 0, wxEXPAND | wxTOP, kGap);
  axes_panel->SetSizer(axes_column);
  panes.outer->SplitHorizontally(panes.upper, axes_panel, kListsSash);
  panes.outer->SetMinimumPaneSize(kMinimumPane);

  auto* main_row = new wxBoxSizer(wxHORIZONTAL);
  main_row->Add(panes.outer, 1, wxEXPAND | wxRIGHT, kBorder);
  main_row->Add(LayOutButtonColumn(), 0, wxEXPAND, 0);
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(radio_row, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, kBorder);
  top->Add(main_row, 1, wxEXPAND | wxALL, kBorder);
  return top;
}

wxSizer* SelectChannelsDlg::LayOutButtonColumn() {
  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(ok_button, 0, 0, 0);
  column->Add(cancel_button, 0, wxTOP, kGap);
  column->AddStretchSpacer(1);
  column->Add(add_button, 0, 0, 0);
  column->Add(remove_button, 0, wxTOP, kGap);
  return column;
}

// One icon list for the tree and both lists; the tree owns it.
void SelectChannelsDlg::CreateIconList() {
  icon_list = kordal::gui::NewChannelListIcons();
  channel_tree->AssignImageList(icon_list);
  available_list->SetImageList(icon_list, wxIMAGE_LIST_SMALL);
  selected_list->SetImageList(icon_list, wxIMAGE_LIST_SMALL);
}

void SelectChannelsDlg::CreateStatisticsMenus() {
  cycle_sum_menu = NewStatisticsMenu(StatisticsMenuKind::kCycleSum);
  engine_stats_menu.reset(NewStatisticsMenu(StatisticsMenuKind::kEngine));
  cycle_stats_menu.reset(NewStatisticsMenu(StatisticsMenuKind::kCycle, cycle_sum_menu));
  crank_angle_stats_menu.reset(NewStatisticsMenu(StatisticsMenuKind::kCrankAngle));
  cylinder_stats_menu.reset(NewStatisticsMenu(StatisticsMenuKind::kCylinder));
}
