#pragma once
// A window that hosts a diagram in the window tests: a frame that records what the diagram
// asks of it (sizing, icon, linked repaints, closing), and fakes of the host and dialogs.
#include <wx/frame.h>

#include <cstdint>
#include <vector>

#include "plot/plot_frame.h"
#include "analysis/abscissa.h"
#include "plot/view_commands.h"
#include "tests/plot/layout_fixtures.h"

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

// A straight trace of `points` samples over the calculated crank angle from x_min to x_max,
// y rising from 0 to y_max, on axes scaled to the same ranges in 10 steps.
inline PlotData* AddCrankLine(Diagram& d, DataSource* source, float x_min, float x_max, float y_max, int points) {
  PlotAxis* x = Diagram::Axis(ABSCISSA_CRANKANGLE, x_min, x_max, 10, 1);
  x->data_source_type = PLOT_ABSCISSA;
  x->analysis_type = CALC_CRANKANGLE;
  PlotAxis* y = Diagram::Axis(ABSCISSA_CRANKANGLE, 0, y_max, 10, 1);
  std::vector<float> angles(points), values(points);
  for (int i = 0; i < points; ++i) {
    const float f = static_cast<float>(i) / static_cast<float>(points - 1);
    angles[i] = x_min + f * (x_max - x_min);
    values[i] = f * y_max;
  }
  d.Hold(x, angles);
  d.Hold(y, values);
  PlotData* p = d.Add(y, x);
  p->cycle_count = 1;
  p->point_count = static_cast<uint32_t>(points);
  p->data_source = source;
  return p;
}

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
