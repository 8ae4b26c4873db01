#pragma once
// The Diagram Defaults dialog: a modal property grid over the application's default diagram
// style (kordal::plot::DiagramDefaultsModel), from which new diagrams and plots take their
// look. The dialog only moves values between the grid and the model; OK accepts the model,
// Cancel and closing drop it. Without an installed link the dialog edits a copy of
// built-in scheme 2 and OK changes nothing else. GUI thread only.
#include <wx/dialog.h>

#include "plot/diagram_defaults_model.h"

class wxPropertyGrid;
struct DAQStructure;

class wxDiagramDefaults : public wxDialog {
 public:
  // A modal dialog over the installed defaults; ShowModal gives 5100 (wxID_OK) when the
  // user accepted. `daq` may be null. The caller destroys the dialog.
  wxDiagramDefaults(wxWindow* parent, DAQStructure* daq);

  wxPropertyGrid* GetGrid() const { return grid_; }

 private:
  void LoadGrid();
  void ReadGrid();
  void OnOK(wxCommandEvent& event);

  DAQStructure* daq_;
  kordal::plot::DiagramDefaultsModel model_;
  wxPropertyGrid* grid_ = nullptr;
};
