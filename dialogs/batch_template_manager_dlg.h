#pragma once
// The modal "Batch Template Manager" dialog: the user's batch templates listed by name, added
// (a name, then the items chosen in the Select Channels dialog), edited (each selected
// template's items in a Select Channels dialog of its own, on a copy resolved against the
// live acquisition, which replaces them only on OK), renamed in place and deleted, over
// dialogs/batch_template_rows.h.
//
// Every action changes the settings at once; OK and Cancel only end the dialog, and a close
// request ends it with 0. The opener (the Batch Process dialog's "...") holds it on its stack
// and passes the acquisition's DAQStructure and the data-source list, either of which may be
// null: the Select Channels dialog then opens on unresolved items with the default statistic
// names. GUI thread.
#include <wx/dialog.h>

#include <array>

#include "daq/batch_templates.h"
#include "daq/daq_structure.h"
#include "dialogs/batch_template_rows.h"

class wxButton;
class wxKeyEvent;
class wxListCtrl;
class wxListEvent;
struct DataSource;

class BatchTemplateManager : public wxDialog {
 public:
  BatchTemplateManager(wxWindow* parent, BatchTemplateSet* settings, DAQStructure* daq, DataSource* sources);

  // The rows of the templates, the marked ones selected (the marks are cleared).
  void FillList();

  wxListCtrl* list = nullptr;
  wxButton* add_button = nullptr;
  wxButton* delete_button = nullptr;
  wxButton* edit_button = nullptr;

 private:
  void CreateControls();
  std::vector<bool> SelectedRows() const;
  std::array<const char*, kStatisticNames> StatisticNames() const;
  int RunSelectChannels(PlotData** plots);
  void EditSelected();
  void DeleteSelected();
  void OnAdd(wxCommandEvent& event);
  void OnDelete(wxCommandEvent& event);
  void OnEdit(wxCommandEvent& event);
  void OnOK(wxCommandEvent& event);
  void OnCancel(wxCommandEvent& event);
  void OnItemActivated(wxListEvent& event);
  void OnEndLabelEdit(wxListEvent& event);
  void OnCharHook(wxKeyEvent& event);
  void OnClose(wxCloseEvent& event);

  BatchTemplateSet* settings_;
  DAQStructure* daq_;
  DataSource* sources_;
  kordal::dialogs::BatchTemplateRows rows_;

  wxDECLARE_EVENT_TABLE();
};
