#pragma once
// "Configure Simulation": the engine simulator's settings of the DAQStructure on one property
// grid (the rows of dialogs/simulator_settings.h: the "Engine Simulator" heading and a heading
// per output, "Analogue: /Dev1/ao0" to "Digital: /Dev1/port0/line7"), with OK and Cancel.
//
// The opener (the main window's simulator command) makes the dialog on its stack with its
// DAQStructure, which may be null, and runs ShowModal: wxID_OK after OK, once every row has been
// stored; wxID_CANCEL after Cancel, a close request, or OK without a DAQStructure (whose grid
// is empty). Nothing is written before OK. Choosing a crank pattern fills in its resolution,
// missing teeth and (two patterns) trigger offset in the grid only; a new device name
// relabels the output headings. GUI thread only; the DAQStructure must outlive the dialog.
#include <wx/dialog.h>

#include <string>

#include "dialogs/simulator_settings.h"

struct DAQStructure;
class wxPGProperty;
class wxPropertyGrid;
class wxPropertyGridEvent;

namespace kordal::dialogs {
inline constexpr int kSimulatorGridId = 1000;
}  // namespace kordal::dialogs

class SimulatorConfig : public wxDialog {
 public:
  SimulatorConfig(wxWindow* parent, DAQStructure* daq);

  wxPropertyGrid* Grid() const { return grid_; }
  // The settings the grid holds now.
  kordal::dialogs::SimulatorSettings GridSettings() const;

 private:
  void CreateControls();
  void CreatePropertyGrid();
  void AppendOutput(int output, const kordal::dialogs::SimulatorOutput& values, const std::string& device);
  void FillPattern(int32_t pattern);
  void RelabelOutputs(const std::string& device);

  void OnPropertyChanged(wxPropertyGridEvent& event);
  void OnOK(wxCommandEvent& event);
  void OnCancel(wxCommandEvent& event);
  void OnClose(wxCloseEvent& event);

  DAQStructure* daq_;  // not owned; may be null
  wxPropertyGrid* grid_ = nullptr;
  wxPGProperty* headings_[kordal::dialogs::kSimulatorOutputs] = {};

  wxDECLARE_EVENT_TABLE();
};
