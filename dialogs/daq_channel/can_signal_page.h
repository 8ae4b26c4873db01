#pragma once
// The Edit DAQ Channel dialog's page for modes 9 (add) and 10 (edit) of a CAN input channel:
// the CAN database file with its Message and Signal lists, identifier and its width, value
// type, units, start bit, length, multiplex value, slope and offset with their unit labels,
// byte order, segment, description and the range the scaled value can take, over
// dialogs/daq_channel/can_signal_page_model.h. The two modes differ only in the title.
//
// The page opens the database named by the setting "Filenames/CANdb" when it is built; "..."
// opens another (its folder remembered in "Pathnames/CANdb", the file in "Filenames/CANdb").
// Choosing a message lists its signals; choosing a signal fills the page from the database.
// Nothing is written to the record before OK, which checks the page (a number field that does
// not read in one box naming it, the focus then on it; every other failing check in its own
// box; the dialog staying open) and writes it back with the multiplexer of the chosen signal's
// message. Every key typed reaches the number fields. Properties is disabled: a CAN channel has no analysis settings.
//
// GUI thread. Boxes go through ShowMessageBox, captioned "KordalRT".
#include <wx/string.h>

#include <functional>
#include <memory>
#include <optional>

#include "can/dbc.h"
#include "dialogs/daq_channel/can_signal_page_model.h"
#include "dialogs/daq_channel/edit_daq_channel_dlg.h"

class wxComboBox;
class wxConfigBase;
class wxStaticText;
class wxTextCtrl;

namespace kordal::dialogs {
// The file dialog of the database button: the start folder in, the chosen path out (nullopt
// for Cancel).
using CANdbFileDialog = std::function<std::optional<wxString>(wxWindow* parent, const wxString& folder)>;
// test seam: replaces the file dialog; null restores the widget library's (which answers none
// headless).
void SetCANdbFileDialog(CANdbFileDialog dialog);
// Start-up installs the opener of the settings that keep the database's file and folder;
// without one no database opens at start and nothing is remembered.
void SetCANdbRegistry(std::function<std::shared_ptr<wxConfigBase>()> opener);
}  // namespace kordal::dialogs

class CANSignalPage : public EditDAQChannelPage {
 public:
  void CreateControls(wxEditDAQChannel& dialog, wxGridBagSizer* grid) override;
  void UpdateGUIControls(wxEditDAQChannel& dialog) override;
  void Perform(kordal::dialogs::EditorOperation operation, wxEditDAQChannel& dialog) override;
  bool Validate(kordal::dialogs::EditorOperation validator, wxEditDAQChannel& dialog) override;

  const DBC& database() const { return database_; }

 private:
  void CreateTexts(wxEditDAQChannel& dialog);
  void PlaceRows(wxEditDAQChannel& dialog, wxGridBagSizer* grid);
  void FillMessages(wxEditDAQChannel& dialog);
  void FillSignals(wxEditDAQChannel& dialog, const std::string& label);
  void SelectStoredSignal(wxEditDAQChannel& dialog);
  void ShowIdentifier(uint32_t id);
  void ShowMultiplex(int32_t multiplex_value);
  void ChangeMessage(wxEditDAQChannel& dialog);
  void ChangeSignal(wxEditDAQChannel& dialog);
  void OpenDatabase(wxEditDAQChannel& dialog);
  void UpdateRange(wxEditDAQChannel& dialog);
  void UpdateUnitsLabels();
  kordal::dialogs::CANSignalPageValues ReadValues(wxEditDAQChannel& dialog) const;
  // The text control of a number field; null for none or the multiplex box.
  wxTextCtrl* NumberText(kordal::dialogs::CANSignalField field) const;

  CANInputChannel* record_ = nullptr;
  DBC database_;
  std::optional<CANSignal> multiplexer_;  // of the last multiplexed signal chosen; written at OK
  wxTextCtrl* file_text_ = nullptr;
  wxChoice* signal_choice_ = nullptr;
  wxTextCtrl* identifier_text_ = nullptr;
  wxChoice* width_choice_ = nullptr;
  wxChoice* type_choice_ = nullptr;
  wxTextCtrl* units_text_ = nullptr;
  wxTextCtrl* start_text_ = nullptr;
  wxTextCtrl* length_text_ = nullptr;
  wxComboBox* multiplex_box_ = nullptr;
  wxTextCtrl* slope_text_ = nullptr;
  wxStaticText* slope_units_ = nullptr;
  wxChoice* format_choice_ = nullptr;
  wxChoice* segment_choice_ = nullptr;
  wxTextCtrl* offset_text_ = nullptr;
  wxStaticText* offset_units_ = nullptr;
  wxTextCtrl* description_text_ = nullptr;
  wxStaticText* range_label_ = nullptr;
};
