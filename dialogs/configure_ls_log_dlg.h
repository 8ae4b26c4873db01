#pragma once
// The "Configure LS Logging" dialog: on "Channels" the columns of the low-speed log (added
// through the Select Channels dialog, deleted, moved up and down), on "Configuration" the log
// file and rate settings on a property grid, over dialogs/ls_log_model.h.
//
// Column edits act on the DAQStructure's LS log channel list at once; the grid's settings reach
// it only through OK, which also remembers the file as one the recording thread may write
// (daq/recording_paths.h) and its folder as "Pathnames/LSLogging" in the registry the opener
// passes (none: the file chooser starts in the recordings folder and nothing is written).
// Nothing is checked: an empty file name or a rate of 0 is stored as it is. Cancel, Escape and
// a close request put the column list back as the dialog found it and keep the settings; a
// close request ends the modal run with 0 and the caller, which holds the dialog on its stack,
// destroys it.
//
// GUI thread, while the acquisition is offline.
#include <wx/dialog.h>

#include <vector>

#include "daq/daq_structure.h"

class wxButton;
class wxConfigBase;
class wxImageList;
class wxKeyEvent;
class wxListCtrl;
class wxNotebook;
class wxPropertyGrid;
class wxPropertyGridEvent;

class wxConfigureLSLog : public wxDialog {
 public:
  wxConfigureLSLog(wxWindow* parent, DAQStructure* daq, wxConfigBase* registry);

  // Runs the dialog over the column list as it stands now, which Cancel puts back.
  int ShowModal() override;

  // Shows the columns of the list, the marked ones selected; Delete and the arrows only for a
  // list that holds columns; the last row in view.
  void RefreshChannelList();

  wxListCtrl* channel_list = nullptr;
  wxButton* add_button = nullptr;
  wxButton* delete_button = nullptr;
  wxButton* down_button = nullptr;
  wxButton* up_button = nullptr;
  wxPropertyGrid* grid = nullptr;

 private:
  void CreateControls();
  wxWindow* CreateChannelsPage(wxNotebook* notebook);
  wxWindow* CreateConfigurationPage(wxNotebook* notebook);
  void AppendProperties();
  void UpdateLogRateUnits();
  void AddChannels();
  std::vector<bool> SelectedRows() const;
  void SelectAll();
  void DeleteSelected();
  void MoveSelected(bool up);

  void OnAdd(wxCommandEvent& event);
  void OnDelete(wxCommandEvent& event);
  void OnMoveUp(wxCommandEvent& event);
  void OnMoveDown(wxCommandEvent& event);
  void OnOK(wxCommandEvent& event);
  void OnCancel(wxCommandEvent& event);
  void OnCharHook(wxKeyEvent& event);
  void OnClose(wxCloseEvent& event);
  void OnPropertyChanged(wxPropertyGridEvent& event);

  wxWindow* parent_;
  DAQStructure* daq_;
  wxConfigBase* registry_;
  wxString initial_folder_;
  std::vector<LSLogChannel> opened_columns_;  // the columns as the dialog found them

  wxDECLARE_EVENT_TABLE();
};
