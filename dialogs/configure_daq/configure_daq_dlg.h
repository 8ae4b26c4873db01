#pragma once
// The "Configure DAQ" dialog: the whole acquisition set-up as one table, a row per channel
// with the clock and the trigger rows, and the buttons that change it. It edits the
// DAQStructure in place; OK keeps what was done, Cancel (Escape, the window manager's close)
// gives back the set-up as it was when the dialog opened (kordal::dialogs::SetupSnapshot) and
// rebuilds the live structures, only when something was changed: left unchanged, the live file
// keeps the cycles acquired. A change that needs a new acquisition buffer rebuilds the live
// structures at once, and so clears the acquired cycles: while the ring holds any, it asks
// through dialogs/shared/buffer_change.h as it is about to be applied (after the editor's OK, the
// template's choice; a Yes / No box saying how many, No the default; the deletion's question
// says it too), and No gives the set-up back as it was before that change. The editors open and
// close unasked, and a change that needs no new buffer (an engine's bore, the trigger, a
// low-speed or CAN channel) asks nothing and keeps the cycles. Cancel after such changes only
// gives the set-up back. After a deletion the table has the focus. The rows, their texts and
// pictures and the button rule live in dialogs/configure_daq/configure_daq_model.h; this window only shows
// them.
//
// While the dialog exists it hears device arrivals and removals (platform/devices through
// util/gui/device_watch.h): a National Instruments USB device marks the NI device list out
// of date. A failed subscription is logged and the dialog works without it.
//
// ResetDAQConfig is the hardware-template offer: the chooser "Select the hardware type", for
// an import the file dialog, then the new set-up (dialogs/configure_daq/hardware_template_choice.h). The
// "Import" button and the acquisition initialisation at start-up run it; without a user (a
// headless start) the offer is declined without showing anything.
//
// "Add" asks the kind of channel and its name, lets the channel editor complete the new record
// (or VISION choose data items) and rebuilds the live structures (dialogs/configure_daq/channel_add.h,
// dialogs/daq_channel/vision_selection.h). "Edit" (or activating a row) opens the channel editor
// (dialogs/daq_channel/edit_daq_channel_dlg.h) on the first selected row's record; a confirmed edit of a
// DAQ channel renames the references to it and, as for a VISION channel, rebuilds the live
// structures. "Abscissa..." edits the first selected DAQ channel's abscissa in the Edit
// Abscissa dialog and gives it to every selected DAQ channel (dialogs/configure_daq/abscissa_editing.h).
// Editing the clock row and "Engine..." (the Configure Engine dialog on the acquisition's own
// source) bring the set-up in line afterwards (dialogs/configure_daq/setup_changes.h). "Delete" (or the
// Delete key in the table) asks first, naming the channels (DeleteQuestion), and on Yes
// deletes the selected rows' records and rebuilds once
// (dialogs/configure_daq/channel_edits.h); Ctrl+A in the table selects every row. "Export" writes the set-up
// as the .daq file of the current or an earlier release (dialogs/configure_daq/daq_export.h).
//
// GUI thread; the opener shows the dialog modally while the acquisition is offline and keeps
// it on its stack. A close request ends the modal loop as Cancel does, with wxID_CANCEL.
#include <wx/dialog.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/configure_daq/configure_daq_model.h"
#include "platform/devices/device_events.h"
#include "dialogs/configure_daq/daq_export.h"
#include "dialogs/shared/daq_setup_environment.h"
#include "dialogs/configure_daq/hardware_template_choice.h"

class wxButton;
class wxListCtrl;
class wxListEvent;
struct DataSource;
class EngineDatabase;

namespace kordal::gui {
class DeviceEventWatch;
}

class wxConfigureDAQDlg : public wxDialog {
 public:
  enum ControlId {
    ID_EXPORT = 1000,
    ID_IMPORT = 1001,
    ID_ENGINE = 1002,
    ID_ABSCISSA = 1003,
    ID_DELETE = 1005,
    ID_EDIT = 1006,
    ID_ADD = 1007,
    ID_CHANNEL_LIST = 1008,
  };

  // `data_sources` is the head of the main window's list (for the engine editor).
  wxConfigureDAQDlg(wxWindow* parent, DAQStructure* daq, DataSource* data_sources,
                    kordal::dialogs::DAQSetupEnvironment environment);
  ~wxConfigureDAQDlg() override;

  // Rebuilds the table from the DAQStructure under its `device_mutex`, keeping the page that
  // was scrolled into view (clamped to the new rows). Nothing without a DAQStructure.
  void RefreshChannelList();

  // The hardware-template offer (see above); true when a new set-up was built, false when
  // the user cancelled or the chosen file could not be imported (nothing changed then).
  // With a `gate`, the chosen set-up passes it before anything is changed (refused: false).
  static bool ResetDAQConfig(wxWindow* parent, DAQStructure* daq,
                             const kordal::dialogs::DAQSetupEnvironment& environment,
                             kordal::dialogs::BufferGate* gate = nullptr);

  // Selects every row of the table; the number of rows.
  long SelectAllRows();

  wxListCtrl* ChannelList() const { return channel_list_; }
  // Whether the set-up was changed while the dialog was open (and perhaps the live structures
  // rebuilt, by a change or by Cancel giving the set-up back): the opener's views must then find
  // their data again. False leaves the acquired cycles as they were.
  bool SetupChanged() const { return changed_; }
  const std::vector<kordal::dialogs::ChannelRow>& Rows() const { return rows_; }

 private:
  void CreateControls();
  wxButton* AddButton(int id, const wxString& label);
  void UpdateButtons();
  // Opens the channel editor on the first selected row's record, in the row's mode
  // (dialogs/configure_daq/channel_edits.h), and rebuilds or refills as the edit asks.
  void EditChannel();
  // Deletes the selected rows' records; one rebuild when any was deleted.
  void DeleteChannels();
  // The new buffer through `gate`, then the table filled again.
  void RebuildAndRefill(kordal::dialogs::BufferGate& gate);
  void EditClock();
  bool TableHasFocus() const;
  // The passage of one change (kordal::dialogs::BufferGate), asking with this dialog's box.
  kordal::dialogs::BufferGate Gate();
  // After one change taken from `step`: a refused gate gives `step` back (false); a new buffer
  // is noted for Cancel.
  bool Settle(kordal::dialogs::SetupSnapshot& step, const kordal::dialogs::BufferGate& gate);

  void OnAddChannel(wxCommandEvent& event);
  void OnEditChannel(wxCommandEvent& event);
  void OnDeleteChannels(wxCommandEvent& event);
  void OnOK(wxCommandEvent& event);
  void OnCancel(wxCommandEvent& event);
  void Cancel();
  void OnEditAbscissa(wxCommandEvent& event);
  void OnEditEngine(wxCommandEvent& event);
  void OnImport(wxCommandEvent& event);
  void OnExport(wxCommandEvent& event);
  void OnSelectionChanged(wxListEvent& event);
  void OnItemActivated(wxListEvent& event);
  // With the table focused: Ctrl+A selects every row, A alone does nothing, Delete deletes.
  void OnCharHook(wxKeyEvent& event);
  void OnClose(wxCloseEvent& event);

  DAQStructure* daq_;
  DataSource* data_sources_;
  kordal::dialogs::DAQSetupEnvironment environment_;
  kordal::dialogs::SetupSnapshot opened_with_;
  bool changed_ = false;  // a change was applied
  bool rebuilt_ = false;  // ... and a new acquisition buffer built for it
  std::unique_ptr<kordal::device::Subscription> device_notification_;
  std::unique_ptr<kordal::gui::DeviceEventWatch> device_watch_;
  std::vector<kordal::dialogs::ChannelRow> rows_;
  wxButton* edit_button_ = nullptr;
  wxButton* delete_button_ = nullptr;
  wxButton* abscissa_button_ = nullptr;
  wxListCtrl* channel_list_ = nullptr;

  wxDECLARE_EVENT_TABLE();
};

namespace kordal::dialogs {

// Test seam: the windows the hardware-template offer asks with; null (the default) restores
// the widget library's chooser, file dialog and message box.
void SetHardwareTemplateUi(HardwareTemplateUi* ui);

// Test seam: the save dialog of "Export"; null (the default) restores the widget library's.
void SetDAQExportUi(DAQExportUi* ui);

// How "Add" runs the channel editor on a new record: true for OK.
using ChannelEditorRunner = std::function<bool(wxWindow* parent, DAQStructure* daq, int mode, void* record)>;
// test seam: replaces the channel editor of "Add" and of the clock row; empty (the default)
// shows the Edit DAQ Channel dialog modally.
void SetChannelEditorRunner(ChannelEditorRunner runner);

// How "Engine..." runs the engine dialog on the acquisition's source: its modal result.
using EngineEditorRunner =
    std::function<int(wxWindow* parent, DataSource* sources, DataSource* acquisition, EngineDatabase* database)>;
// test seam: replaces the engine dialog of "Engine..."; empty (the default) shows the Configure
// Engine dialog modally.
void SetEngineEditorRunner(EngineEditorRunner runner);

// How the dialog asks its questions (the deletion's, the acquired cycles'): true for Yes.
using DeleteConfirmation = std::function<bool(wxWindow* parent, const std::string& question)>;
// test seam: replaces the question boxes; empty (the default) asks with a Yes / No box.
void SetDeleteConfirmation(DeleteConfirmation confirmation);

}  // namespace kordal::dialogs
