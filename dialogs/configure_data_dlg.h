#pragma once
// "Configure Data": the data files the main window holds open, one at a time, with their
// channels and file parameters in a list. The user edits a channel's properties, deletes
// channels, views a crank-angle abscissa or resamples a time channel, edits the file's engine,
// writes the embedded parameter file of an AVL I-File, re-saves the file or saves it under
// another name. Every change is made at once on the data source's FileData; OK only closes.
// The rules live in dialogs/configure_data_model.h.
//
// The main window opens it through its configuration runner with its data sources and a
// ConfigureDataHost of its own parts (the views, the save and the export); ShowModal answers
// wxID_OK after OK and 0 after a close request. GUI thread only.
#include <wx/dialog.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "dialogs/configure_data_model.h"

class wxButton;
class wxChoice;
class wxKeyEvent;
class wxListCtrl;
class wxListEvent;
class wxSizeEvent;
struct DataSource;
class EngineDatabase;

namespace kordal::dialogs {

inline constexpr int kConfigureDataEngineId = 1000;
inline constexpr int kConfigureDataDeleteId = 1001;
inline constexpr int kConfigureDataSaveAsId = 1002;
inline constexpr int kConfigureDataSaveId = 1003;
inline constexpr int kConfigureDataChoiceId = 1004;
inline constexpr int kConfigureDataAbscissaId = 1006;
inline constexpr int kConfigureDataSaveXPAId = 1007;
inline constexpr int kConfigureDataEditId = 1008;
inline constexpr int kConfigureDataListId = 1009;

// The output groups a re-save writes: raw crank-angle data, time data and raw results.
inline constexpr uint32_t kResaveOutputMask = 0x89;

// What the dialog needs of the main window, which lies above this layer.
class ConfigureDataHost {
 public:
  virtual ~ConfigureDataHost() = default;
  // The main window's views are held while channels are deleted; each hold has one release,
  // which redraws them.
  virtual void HoldViews() = 0;
  virtual void ReleaseViews() = 0;
  // Rebuilds every diagram, data list and dyno panel of the main window.
  virtual void ClearAllDiagrams() = 0;
  // Writes `source` to `path` in `format`; the window reports a failure and marks the source
  // saved on success.
  virtual bool SaveDataSource(DataSource* source, const std::string& path, int32_t format) = 0;
  // Save As with the formats AVL I-File, ASCII CSV and MATLAB 6.0 (save id 1225); the chosen
  // path becomes the source's file name.
  virtual void ExportDataSource(DataSource* source) = 0;
  // The engine database of the application's options (null: none).
  virtual EngineDatabase* Engines() = 0;
};

// The modal questions and choices of the dialog; each empty function is the real window.
struct ConfigureDataUi {
  // A box captioned "KordalRT" in `style`; the answer (wxYES, wxNO, wxCANCEL, wxOK).
  std::function<int(const wxString& text, int style)> ask;
  // The text entry of a new time resolution; nothing after Cancel.
  std::function<std::optional<wxString>(const wxString& caption, const wxString& initial)> resolution;
  // The Save XPA file dialog with its offered name; the chosen path, nothing after Cancel.
  std::function<std::optional<wxString>(const wxString& name)> parameterFile;
  // Runs a modal child dialog (Edit Channel, the engine, the abscissa view); its result.
  std::function<int(wxDialog& dialog)> showModal;
};

}  // namespace kordal::dialogs

class ConfigureDataDlg : public wxDialog {
 public:
  ConfigureDataDlg(wxWindow* parent, DataSource* dataSources, kordal::dialogs::ConfigureDataHost* host);
  ~ConfigureDataDlg() override;

  // Shows the `index`-th listed data set (none is current beyond the listed ones).
  void SetCurrent(int32_t index);
  void DeleteChannels();
  // Resamples `channel` of the current data set to `milliseconds`, as the model's
  // ChangeTimeResolution says it went (kRefused: no channel or data, or a resolution the
  // channel cannot take).
  kordal::dialogs::TimeChange ChangeTimeResolution(ChannelData* channel, double milliseconds);
  // test seam: the questions and child dialogs (the real windows by default).
  void SetUi(kordal::dialogs::ConfigureDataUi ui) { ui_ = std::move(ui); }

  DataSource* Current() const { return current_; }
  wxChoice* DataSetChoice() const { return choice_; }
  wxListCtrl* List() const { return list_; }
  wxButton* Button(int id) const;

  // The handlers, public so that tests can send what the controls send.
  void OnDelete(wxCommandEvent& event);
  void OnSaveAs(wxCommandEvent& event);
  void OnSave(wxCommandEvent& event);
  void OnEngine(wxCommandEvent& event);
  void OnOK(wxCommandEvent& event);
  void OnAbscissa(wxCommandEvent& event);
  void OnSaveXPA(wxCommandEvent& event);
  void OnEdit(wxCommandEvent& event);
  void OnItemSelected(wxListEvent& event);
  void OnItemDeselected(wxListEvent& event);
  void OnChangeDataSet(wxCommandEvent& event);
  void OnItemActivated(wxListEvent& event);
  void OnCharHook(wxKeyEvent& event);
  void OnColumnClick(wxListEvent& event);
  void OnSize(wxSizeEvent& event);
  void OnClose(wxCloseEvent& event);

 private:
  void CreateControls();
  wxSizer* CreateButtonColumn();
  void FillDataSetChoice();
  void FillChannelList();
  void ApplyButtons(const kordal::dialogs::ConfigureDataButtons& buttons);
  std::vector<long> SelectedRows() const;
  ChannelData* FirstSelectedChannel() const;
  void EditChannel(ChannelData* channel);
  void ViewCrankAngleAbscissa(ChannelData* channel);
  void AskTimeResolution(ChannelData* channel);
  // The text entry of a new time resolution, opened on `initial`; nothing after Cancel.
  std::optional<wxString> EnterTimeResolution(const wxString& caption, const wxString& initial);
  void SelectAll();
  int Ask(const wxString& text, int style);
  int ShowChild(wxDialog& dialog);

  DataSource* sources_;
  kordal::dialogs::ConfigureDataHost* host_;
  DataSource* current_ = nullptr;
  int32_t currentIndex_ = 0;
  std::vector<kordal::dialogs::ConfigureDataRow> rows_;
  kordal::dialogs::ConfigureDataButtons buttons_;
  kordal::dialogs::ConfigureDataUi ui_;
  wxChoice* choice_ = nullptr;
  wxListCtrl* list_ = nullptr;

  wxDECLARE_EVENT_TABLE();
};
