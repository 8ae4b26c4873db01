#pragma once
// The Select Channels dialog: the modal dialog with which the user picks what a plot list
// shows (raw channels, analysis results, engine parameters, statistics, calculated channels,
// and for diagrams the X and Z axes). It edits the caller's plot list in place and never frees
// it: a caller that must be able to discard the user's edits hands in a copy or an empty list
// and frees it unless ShowModal returns wxID_OK (5100). Cancel gives wxID_CANCEL; a close
// request gives 0 and leaves the dialog to its caller, who destroys it (on the stack, say).
//
// The caller's data sources, plot list and statistic names must outlive the dialog. OK drops
// the plots the dialog could not resolve (status 0) and gives every plot an X axis, and in 3D
// a Z axis, built from the axis choices. After OK a caller that offered several modes reads
// the page kind the user ended with from `mode`.
// The decisions without windows live in select_channels_model.h, channel_tree.h,
// available_channels.h, selected_list.h, plot_list_commands.h, axis_building.h,
// statistics_channels.h and calculated_channels.h, the statistics menus in
// statistics_menus.h. GUI thread only; failures are log entries, never boxes.
#include <wx/dialog.h>
#include <wx/treebase.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "dialogs/select_channels/calculated_channels.h"
#include "dialogs/shared/channel_tree.h"
#include "dialogs/select_channels/select_channels_model.h"
#include "dialogs/select_channels/selected_list.h"

class wxButton;
class wxChoice;
class wxImageList;
class wxListCtrl;
class wxKeyEvent;
class wxListEvent;
class wxMenu;
class wxPanel;
class wxRadioButton;
class wxSizer;
class wxStaticText;
class wxTreeCtrl;
class wxTreeEvent;
struct DataSource;
struct PlotData;

// The data of one item of the channel tree (channel_tree.h says what each value means). The
// tree owns it and deletes it with its item.
class TreeItemData : public wxTreeItemData {
 public:
  explicit TreeItemData(const kordal::dialogs::TreeItemValues& values)
      : data_source(values.data_source), channel(values.channel), kind(values.kind), icon(values.icon) {}
  ~TreeItemData() override = default;

  DataSource* data_source;  // not owned; null for the root
  int32_t channel;
  int32_t kind;
  int32_t icon;
};

class SelectChannelsDlg : public wxDialog {
 public:
  // `data_sources` is the first node of the open data sources (null for none); `plot_data`
  // the address of the caller's list head, never null (the list may be empty);
  // `statistic_names` the eleven statistic short names (Sum .. Diff). `mode` is the mode word
  // (page kind 1 data list, 2 2D or 4 3D diagram, plus 8 single channel and 16 no
  // statistics), `allowed_modes` the page kinds the user may switch to, `initial_abscissa`
  // the abscissa kind a 2D diagram opens on; with `first_source_only` only the first data
  // source is offered.
  SelectChannelsDlg(wxWindow* parent, DataSource* data_sources, PlotData** plot_data,
                    const char* const* statistic_names, int mode, int allowed_modes, int initial_abscissa,
                    bool first_source_only);
  ~SelectChannelsDlg() override;

  // ---- State, read by the callers after the modal run and by tests ------------------------
  DataSource* data_sources;
  bool first_source_only;
  std::unique_ptr<AxisSelection> x_axis_selection;  // every mode
  std::unique_ptr<AxisSelection> custom_x_axis;     // 2D and 3D
  std::unique_ptr<AxisSelection> z_axis_selection;  // 3D
  std::unique_ptr<AxisSelection> initial_x_axis;    // 2D and 3D: the X selection as the dialog opened
  // Where the texts of the X (Z) selection come from, which also says how a custom X axis
  // picks each plot's channel: 1 the analysis types (by analysis type, on the plot's own
  // cylinder), 2 the plot list (the chosen channel), 3 an axis the user added (a raw
  // channel); 0 not yet set.
  int32_t x_axis_text_source = 0;
  int32_t z_axis_text_source = 0;
  int32_t mode;
  int32_t allowed_modes;
  const char* const* statistic_names;  // not owned
  // The statistics units of the opener's acquisition set-up: 2 names CoV and LNV statistics
  // in "%", anything else in "-". An opener without a main window leaves it 0.
  int32_t statistics_units = 0;
  PlotData** plot_data;  // the caller's list, edited in place
  // The first plot's axis titles when the dialog opened; empty where it had no such axis.
  wxString x_axis_title;
  wxString y_axis_title;
  wxString z_axis_title;
  wxString y_axis_own_title;  // the label the first plot's Y axis takes from its channel
  // The channel tree's items of each data source, one slot per source and per ATI VISION
  // group (which takes the slot after its acquisition's): the source's or VISION group's own
  // item, and its groups' items; invalid where the slot has no such item.
  std::vector<wxTreeItemId> source_items;
  std::vector<wxTreeItemId> crank_angle_groups;
  std::vector<wxTreeItemId> cycle_groups;
  std::vector<wxTreeItemId> time_groups;
  std::vector<wxTreeItemId> utc_groups;
  std::vector<wxTreeItemId> frequency_groups;
  std::vector<wxTreeItemId> histogram_groups;
  std::vector<wxTreeItemId> parameter_groups;
  wxImageList* icon_list = nullptr;  // owned by the tree
  wxTreeItemId tree_root;            // invalid until the tree is filled
  // The statistics menus; `cycle_sum_menu` belongs to `cycle_stats_menu`.
  std::unique_ptr<wxMenu> cylinder_stats_menu;
  std::unique_ptr<wxMenu> engine_stats_menu;
  std::unique_ptr<wxMenu> cycle_stats_menu;
  wxMenu* cycle_sum_menu = nullptr;
  std::unique_ptr<wxMenu> crank_angle_stats_menu;
  // Controls; the window tree owns them.
  wxPanel* axes_panel = nullptr;
  wxStaticText* y_axis_label = nullptr;
  wxStaticText* x_axis_label = nullptr;
  wxStaticText* z_axis_label = nullptr;
  wxChoice* x_axis_choice = nullptr;
  wxChoice* z_axis_choice = nullptr;
  wxListCtrl* selected_list = nullptr;
  wxListCtrl* available_list = nullptr;
  wxStaticText* available_hint = nullptr;  // under the list: why it is empty, when the X axis decides
  wxTreeCtrl* channel_tree = nullptr;
  wxButton* add_button = nullptr;
  wxButton* remove_button = nullptr;
  wxButton* cancel_button = nullptr;
  wxButton* ok_button = nullptr;
  wxRadioButton* datalist_radio = nullptr;
  wxRadioButton* diagram_2d_radio = nullptr;
  wxRadioButton* diagram_3d_radio = nullptr;

  // ---- Operations -------------------------------------------------------------------------
  // Switches the page kind (1, 2 or 4), keeping the flags of the mode word: creates and frees
  // the axis choices the kinds keep, resets the X selection to cycles (except from 2D to 3D),
  // arranges the axis controls and refreshes the lists. Nothing when the kind is the current
  // one.
  void ChangeMode(int new_mode);
  // Sets the X selection to a position of the X-axis choice (0 to 6) and refreshes both
  // lists; other positions only refresh. The choice itself is left as it is.
  void SelectXAxisType(AxisSelection* selection, int position);
  // Selects the X-axis position of an abscissa kind, in the X selection and in the choice.
  void SetXAxisFromAbscissa(uint32_t abscissa);

  // The X and Z choices (axis_building.h). The frequency entry takes the data source of the
  // tree's selected item (none, logged, without one). The custom axes take the selected rows
  // of the available list, the last one winning, by analysis type or by channel
  // (kByAnalysisType, kByChannel); a custom X axis becomes the X-axis choice's seventh entry
  // outside the data list, a Z axis the Z-axis choice's only entry in 3D.
  void SelectFrequencyAxis();
  void AddCustomXAxis(int variant);
  void AddCustomZAxis(int variant);
  // Write the choices into every plot's X axis and, in 3D, its Z axis: called by OK.
  void BuildXAxes();
  void BuildZAxes();

  // The selected list and the plot list in step (selected_list.h): one row per plot, in
  // order, rows restored as selected where the plot is marked so. The rebuild also takes the
  // axis choices from the plots; a list with a plot without a Y axis shows no rows (logged).
  void RebuildSelectedItems();
  // Colours each row for the X abscissa; rows without a plot are logged and left as they are.
  void UpdateChannelSelections();
  // Removes the plots of the selected rows; the crank-angle plots then lead the list.
  void RemoveChannels();
  // Moves the plots of the selected rows one place up (down) as blocks; they stay selected.
  void MoveSelectedUp();
  void MoveSelectedDown();

  // The available list (available_channels.h decides what it offers): rebuilt for the tree's
  // selected item and the X abscissa; "Add" appends a plot and a selected row for each
  // selected available row (only the first, and only into an empty list, in a single-channel
  // dialog) and deselects them.
  void UpdateAvailableChannels();
  void AddSelectedChannels();
  void ClearAvailableChannels();
  // Shows the line under the available list (hidden for an empty text).
  void ShowAvailableHint(const wxString& hint);
  // The list commands (plot_list_commands.h): an entry added for every cylinder; the selected
  // rows' plots moved to cylinder 1 to 16, or to the data source at a position of the list
  // (none: nothing); every row of a list selected or deselected.
  void DoAddAllCylChannels(const AvailableChannel& entry);
  void ChangeCylinder(uint32_t cylinder);
  void ChangeDataSource(size_t position);
  void SelectAllAvailable();
  void SelectAllSelected();
  void DeselectAllAvailable();
  void DeselectAllSelected();

  // Statistic `code` of the last selected row of the available list (statistics_channels.h
  // names it) appended as a row and a plot carrying the code. Nothing without a selected
  // row, with the no-statistics bit, in a single-channel dialog with a row listed, or for a
  // code that does not fit the row.
  void AddStatisticsChannels(int32_t code);
  // A calculated channel over the last selected row of the available list: asks for the
  // formula (Cancel or an empty text adds nothing) and appends a row and a plot whose Y axis
  // computes it. Nothing without a selected row or for a row of another abscissa than crank
  // angle, cycle or time.
  void AddCalculatedChannel();

  // The tree's selected channel added as a plot, as a double click or Enter on it does: in a
  // new diagram dialog the X axis first turns to the channel's abscissa. Nothing for an item
  // that is no channel, a channel whose abscissa does not fit the X axis, or in a
  // single-channel dialog with a row listed.
  void AddTreeChannel();
  // The context menus of the two lists for a row, built anew each time and shown at the
  // mouse (selection_commands.h decides what they offer).
  void ShowAvailableMenu(long row);
  void ShowSelectedMenu(long row);
  // test seam: shows a context menu modally at the mouse; the default (empty) is PopupMenu.
  std::function<void(wxMenu& menu)> show_context_menu;

 private:
  // Construction.
  struct Panes;
  void CreateControls();
  void CreateSplitters(Panes& panes);
  void CreateButtons();
  void CreateLists(const Panes& panes);
  void CreateAxisControls();
  wxSizer* LayOutControls(const Panes& panes);
  wxSizer* LayOutButtonColumn();
  void CreateIconList();
  void CreateStatisticsMenus();
  void CreateAxisSelections(int initial_abscissa);
  void ReadPlotList();

  // Arranging the controls for the mode and filling what the dialog shows.
  void ArrangeForMode();
  void PopulateChannelTree();
  void AppendTreeBranch(const wxTreeItemId& parent, const kordal::dialogs::ChannelTreeNode& node);
  std::vector<wxTreeItemId>& GroupItems(int group);
  void ShowModeButtons();
  void FillXAxisChoice();
  void FitAvailableColumns();
  void FitSelectedColumns();
  // The row alone: the caller fits the columns once all its rows are in.
  void InsertSelectedRow(long row, const PlotData& plot);
  void ShowAxisChoicesOfPlots(const kordal::dialogs::AxesOfPlots& found);
  void MarkSelectedPlots();
  void ShowEditedPlots();
  void UpdateListButtons(int list_id);
  // The row alone: the caller fits the columns once all its rows are in.
  void InsertAddedRow(const kordal::dialogs::SelectedRow& row);
  const AvailableChannel* LastSelectedEntry() const;
  std::optional<wxString> AskFormula(const kordal::dialogs::FormulaPrompt& prompt);

  // Event handlers.
  void OnAddButton(wxCommandEvent& event);
  void OnAddForAllCylinders(wxCommandEvent& event);
  void OnStatisticsCommand(wxCommandEvent& event);
  void OnAddCalculatedChannel(wxCommandEvent& event);
  void OnChangeCylinder(wxCommandEvent& event);
  void OnChangeDataSource(wxCommandEvent& event);
  void OnRemoveButton(wxCommandEvent& event);
  void OnCancel(wxCommandEvent& event);
  void OnCharHook(wxKeyEvent& event);
  void OnCustomAxis(wxCommandEvent& event);
  void OnOK(wxCommandEvent& event);
  void OnXAxisChoice(wxCommandEvent& event);
  void OnClose(wxCloseEvent& event);
  void OnAvailableItemActivated(wxListEvent& event);
  void OnListSelection(wxListEvent& event);
  void OnModeRadio(wxCommandEvent& event);
  void OnTreeSelChanged(wxTreeEvent& event);
  void OnTreeItemActivated(wxTreeEvent& event);
  void OnTreeItemRightClick(wxTreeEvent& event);
  void OnTreeBeginDrag(wxTreeEvent& event);
  void OnAvailableRightClick(wxListEvent& event);
  void OnSelectedRightClick(wxListEvent& event);
  void ShowListMenu(int list_id, long row);
  void OnAddChannelMenu(wxCommandEvent& event);
  void OnRemoveMenu(wxCommandEvent& event);
  void OnSelectedItemDeleted(wxListEvent& event);
  void ShowContextMenu(wxMenu& menu);
  void ClearSelectedRows();

  // Set while the dialog empties the selected list itself, whose item-deleted notifications
  // must then not remove plots again from inside the rebuild.
  bool clearing_selected_ = false;
  // Set when a list's menu for a row opens; a report of the same click without a row, which
  // waits for it, then shows nothing.
  bool row_menu_shown_ = false;

  wxDECLARE_EVENT_TABLE();
};
