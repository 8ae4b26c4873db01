#pragma once
// The recording-file dialog: where and how a recording of cycle data is saved (file name and
// comment, format, content, numbering, overwriting, re-arming, cycles to record), over
// dialogs/recording_file_model.h. Mode 0 ("Configure File") sets the recording up before it
// runs; mode 1 ("Save Recording") confirms the file and the cycles kept of one that ended.
//
// OK asks the file questions and the format warning in boxes captioned "KordalRT" (a No keeps
// the dialog open with the user's entries), then stores the settings in the DAQStructure and
// remembers the chosen file as one the recording may write (daq/recording_paths.h). The
// "WarnAboutNonAVLFiles" setting lives in the registry the opener passes (none: the warning
// always shows and nothing is written). The opener keeps the dialog on its stack: ShowModal
// returns 5100 after a stored OK, 5101 after Cancel and 0 after a close request.
//
// GUI thread.
#include <wx/dialog.h>

#include <functional>
#include <optional>
#include <string>

#include "daq/daq_structure.h"
#include "dialogs/recording_file_model.h"

class wxButton;
class wxCheckBox;
class wxConfigBase;
class wxRadioButton;
class wxSpinCtrl;
class wxStaticText;
class wxTextCtrl;

class wxConfigureFilesDlg : public wxDialog {
 public:
  wxConfigureFilesDlg(wxWindow* parent, DAQStructure* daq, int mode, wxConfigBase* registry);

  // Save mode: the spin control at n, ranging 10 (or n when fewer) to n; nothing in configure mode.
  void SetCyclesToRecord(uint32_t n);
  // The cycles OK took (at least the spin control's minimum).
  int chosen_cycles() const { return chosen_cycles_; }

  // Test seam: the folder chooser; the default is the widget library's, titled "Choose
  // destination directory". Null restores it.
  using FolderChooser = std::function<std::optional<std::string>(wxWindow* parent, const std::string& start)>;
  static void SetFolderChooser(FolderChooser chooser);

  wxTextCtrl* file_text = nullptr;
  wxButton* browse_button = nullptr;
  wxTextCtrl* comment_text = nullptr;
  wxRadioButton* ifile_radio = nullptr;
  wxRadioButton* matlab_radio = nullptr;
  wxRadioButton* csv_radio = nullptr;
  wxCheckBox* raw_check = nullptr;
  wxCheckBox* cycle_check = nullptr;
  wxCheckBox* crank_check = nullptr;
  wxCheckBox* increment_check = nullptr;
  wxCheckBox* overwrite_check = nullptr;
  wxCheckBox* rearm_check = nullptr;
  wxStaticText* cycles_label = nullptr;
  wxSpinCtrl* cycles_spin = nullptr;
  wxButton* ok_button = nullptr;

 private:
  void CreateControls();
  wxSizer* CreateOptionRows();
  void TransferSettingsToControls();
  kordal::dialogs::RecordingFileChoices ReadChoices() const;
  uint32_t SelectedFormat() const;
  bool FormatAccepted(uint32_t format);
  void OnOK(wxCommandEvent& event);
  void OnCancel(wxCommandEvent& event);
  void OnFormat(wxCommandEvent& event);
  void ShowNameOfFormat();
  void OnBrowse(wxCommandEvent& event);
  void OnClose(wxCloseEvent& event);

  DAQStructure* daq_;
  int mode_;
  wxConfigBase* registry_;
  int chosen_cycles_ = 0;

  wxDECLARE_EVENT_TABLE();
};
