#pragma once
// A window that hosts a diagram in the window tests: a frame that records what the diagram
// asks of it (sizing, icon, linked repaints, closing), and fakes of the host and dialogs.
#include <wx/frame.h>

#include <cstdint>
#include <vector>

#include "plot/plot_frame.h"
#include "plot/view_commands.h"

namespace kordal::plot::testing {

class RecordingFrame : public wxFrame, public PlotFrame {
 public:
  RecordingFrame(const wxSize& size) : wxFrame(nullptr, wxID_ANY, "diagram", wxPoint(20, 20), size) {}
  bool IsFrameFree() const override { return free; }
  void ActivateFrame() override { ++activations; }
  void StartSizing(int edge) override { sized.push_back(edge); }
  void SetAbscissaIcon(uint32_t abscissa) override { icons.push_back(abscissa); }
  void RefreshLinked() override { ++linked_refreshes; }
  void CloseFrame() override { ++closes; }

  bool free = false;
  std::vector<int> sized;
  std::vector<uint32_t> icons;
  int activations = 0, linked_refreshes = 0, closes = 0;
};

class ScriptedDiagramDialogs : public DiagramDialogs {
 public:
  bool SelectChannels(wxWindow*, DAQStructure*, PlotData** plots, int) override {
    ++selections;
    if (clear) FreePlotList(plots);
    return select_ok;
  }
  FormatResult FormatDiagram(wxWindow*, DAQStructure*, PlotState&, PlotLayout&) override {
    ++formats;
    return format;
  }
  bool select_ok = false;
  bool clear = false;
  FormatResult format;
  int selections = 0, formats = 0;
};

}  // namespace kordal::plot::testing
