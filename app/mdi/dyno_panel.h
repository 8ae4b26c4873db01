#pragma once
// wxDynoInterface: the dyno panel, the third view a child frame hosts beside a diagram and a
// data list. A read-out for an engine on a dynamometer test bed: two live cylinder-pressure
// diagrams (over crank angle, and over cylinder volume on logarithmic axes) when a channel is
// named "CYLPR1", a grid of fifteen large value texts (app/mdi/dyno_values.h computes them), and
// beside the grid a list of test-bed temperatures with limit highlighting when a channel is
// named "ECT_IN". Channel names are looked up in the acquisition's live data file.
//
// The panel is a plain object, not a window: Init builds its controls in the hosting child
// frame, which owns them, and the frame owns the panel (it calls ReleaseItems and deletes it
// when it goes). The controls sit on one content panel that fills the frame's content
// rectangle below its caption band, so the frame's own layout leaves the panel's sizer alone.
//
// Every text is drawn with the default diagram style's colours for text and background
// together; where the pair would not reach a contrast of 4.5:1 the style's font colour, or
// black or white, takes the text's place. Without diagrams the values take the height.
//
// GUI thread only. Nothing is reported to the user: missing channels only change what is
// shown; values that come out not finite show "-".
#include <wx/font.h>
#include <wx/gdicmn.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/weakref.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

#include "app/mdi/dyno_values.h"
#include "plot/data_list.h"

class wxToolBarBase;
class DiagramStyle;
struct DAQStructure;
struct PlotData;

namespace kordal::plot {
class wxCAPlot;
}

// Ids of the panel's controls.
inline constexpr int kDynoTemperatureCaptionId = 1000;
inline constexpr int kDynoTemperatureListId = 1031;

// One cell pair of the value grid: the label text and its value text.
struct DynoGridCell {
  const char* label;
  int label_id;
  int value_id;
  const char* initial;
  int point_size;
  std::size_t value;  // index into the value table (app/mdi/dyno_values.h)
};
// The grid in row order: three rows of five cells.
extern const std::array<DynoGridCell, kordal::app::kDynoValueCount> kDynoGrid;

// The temperature channels in list order; the list exists only when the first is found.
inline constexpr std::array<const char*, 9> kDynoTemperatureNames = {
    "ECT_IN", "ECT_OUT", "CALOR_IN", "CALOR_OUT", "T_DYNO_B_1", "T_DYNO_B_2", "T_DYNO_L_1", "T_DYNO_L_2", "EGT"};

class wxDynoInterface {
 public:
  wxDynoInterface() = default;
  ~wxDynoInterface();
  wxDynoInterface(const wxDynoInterface&) = delete;
  wxDynoInterface& operator=(const wxDynoInterface&) = delete;

  // Builds the controls in `parent` (the hosting child frame), applies the default diagram
  // style and fills the values; `pos` and `size` are not used. `daq` may be null: the panel
  // then finds no channels. Returns the panel.
  wxDynoInterface* Init(wxWindow* parent, const wxPoint& pos, const wxSize& size, DAQStructure* daq);
  // Reads the named channels of the newest complete cycle, computes and shows the values,
  // redraws the diagrams and updates the temperature list; the texts are empty unless the
  // acquisition runs.
  void UpdateValues();
  // The colours of the application's default diagram style (the built-in one without options).
  void ApplyDiagramStyle();
  // Re-resolves the data of the diagrams and of the temperature items.
  void Rebuild();
  void PrepareForRun() {}
  // The cursor hook of a run's start: the panel follows the newest cycle and keeps no cursor.
  void OnCursor() {}
  // Switches the live display of the diagrams and of the list.
  void SetDisplayState(bool enabled);
  bool GetDisplayState() const { return display_enabled_; }
  // Ends the diagrams' renderer threads and waits for them.
  void StopRenderers();
  // Frees the temperature items; the list, which follows their head, is then empty.
  void ReleaseItems();
  // A dyno window keeps nothing of its panel in a project: writes nothing; false for no file.
  bool Save(FILE* file, int version) const;

  double GetLastUpdateDuration() const { return last_update_ms_; }
  kordal::plot::wxCAPlot* GetCrankAngleDiagram() const { return crank_plot_; }
  kordal::plot::wxCAPlot* GetPressureVolumeDiagram() const { return pv_plot_; }
  wxDataListCtrl* GetTemperatureList() const { return temperature_list_; }
  PlotData* GetTemperatureItems() const { return temperature_items_; }
  wxStaticText* GetValueText(std::size_t value) const { return value_texts_[value]; }
  wxStaticText* GetLabelText(std::size_t value) const { return label_texts_[value]; }
  wxPanel* GetContent() const { return content_; }

 private:
  void CreateControls();
  kordal::plot::wxCAPlot* CreateDiagram(DataSource* source, uint32_t channel, bool volume);
  void CreateTemperatureItems(DataSource* source);
  const DiagramStyle& Style() const;

  DAQStructure* daq_ = nullptr;
  wxWindow* main_window_ = nullptr;
  wxWindow* parent_ = nullptr;
  wxPanel* content_ = nullptr;
  double last_update_ms_ = 0.0;
  bool display_enabled_ = false;
  kordal::plot::wxCAPlot* pv_plot_ = nullptr;
  kordal::plot::wxCAPlot* crank_plot_ = nullptr;
  PlotData* temperature_items_ = nullptr;
  // The frame may destroy the list with its other children before it deletes the panel.
  wxWeakRef<wxDataListCtrl> temperature_list_;
  wxStaticText* temperature_caption_ = nullptr;
  // Indexed like the value table.
  std::array<wxStaticText*, kordal::app::kDynoValueCount> label_texts_{};
  std::array<wxStaticText*, kordal::app::kDynoValueCount> value_texts_{};
};

// Disables the diagram tools that do not apply to a dyno window; nothing for a null tool
// bar. The panel is not used.
void EnableDynoMenuItems(wxDynoInterface* panel, wxToolBarBase* tool_bar);

namespace kordal::app {

// The name of a new dyno window numbered `number` by the window counter: "dyno_<number>".
std::string DynoWindowName(uint32_t number);

}  // namespace kordal::app
