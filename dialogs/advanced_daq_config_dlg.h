#pragma once
// "Advanced Config": the advanced acquisition settings of the DAQStructure on one property
// grid (the rows of dialogs/advanced_settings_table.h), with OK and Cancel.
//
// The opener (the main window's Advanced Config command) makes the dialog on its stack with
// its DAQStructure, pauses the XCP thread, runs ShowModal and applies what changed. ShowModal
// answers wxID_OK after OK, when every property has been stored into its field; wxID_CANCEL
// after Cancel, a close request or an OK without a DAQStructure, none of which writes
// anything. A change of "Acquisition Rate" rebuilds the "Engine Speed" entries for the new
// rate and selects the one nearest to the stored fixed speed. GUI thread only; the
// DAQStructure must outlive the dialog.
#include <wx/dialog.h>

#include <cstdint>
#include <vector>

#include "dialogs/advanced_settings_table.h"

struct DAQStructure;
class wxEnumProperty;
class wxPropertyGrid;
class wxPropertyGridEvent;

namespace kordal::dialogs {
inline constexpr int kAdvancedGridId = 1000;
}  // namespace kordal::dialogs

class AdvancedDAQConfigDlg : public wxDialog {
 public:
  AdvancedDAQConfigDlg(wxWindow* parent, DAQStructure* daq);

  wxPropertyGrid* Grid() const { return grid_; }
  const std::vector<uint32_t>& Rates() const { return rates_; }
  const kordal::dialogs::EngineSpeedList& Speeds() const { return speeds_; }

 private:
  void CreateControls();
  void PopulateGrid();
  // Replaces the "Engine Speed" entries with those of `segments` segments per cycle.
  void FillEngineSpeedChoices(uint32_t segments);
  void SelectEngineSpeed(uint32_t rpm);

  void OnPropertyChanged(wxPropertyGridEvent& event);
  void OnOK(wxCommandEvent& event);
  void OnCancel(wxCommandEvent& event);
  void OnClose(wxCloseEvent& event);

  DAQStructure* daq_;  // not owned; may be null
  std::vector<uint32_t> rates_;
  kordal::dialogs::EngineSpeedList speeds_;
  wxPropertyGrid* grid_ = nullptr;
  wxEnumProperty* engineSpeed_ = nullptr;

  wxDECLARE_EVENT_TABLE();
};
