#include "app/mdi/dyno_panel.h"

#include <wx/app.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/toolbar.h>

#include <chrono>
#include <cstring>
#include <utility>
#include <vector>

#include "analysis/filedata.h"
#include "app/mdi/child_frame_host.h"
#include "app/mdi/dyno_limits.h"
#include "app/mdi/frame_theme.h"
#include "app/mdi/mdi.h"
#include "util/gui/program_icon.h"
#include "daq/daq_structure.h"
#include "diagram/data_source.h"
#include "diagram/diagram_style.h"
#include "diagram/plot_list.h"
#include "plot/axis_ranges.h"
#include "plot/data_list.h"
#include "plot/default_plot.h"
#include "plot/plot_rebuild.h"
#include "plot/plot_style.h"
#include "plot/plot_window.h"

using kordal::plot::wxCAPlot;

// Value-table indices (app/mdi/dyno_values.h): speed 0, torque 1, power kW 2, power hp 3, torque
// lb.ft 4, pedal 5, timing 6, pulse width 7, fuel flow 8, BMEP 9, air flow 10, BTE 11, BSFC 12,
// IMEP 13, volumetric efficiency 14.
const std::array<DynoGridCell, kordal::app::kDynoValueCount> kDynoGrid = {{
    {"Dyno Speed (RPM)", 1030, 1029, "0", 32, 0},
    {"Dyno Torque (Nm)", 1028, 1027, "0", 32, 1},
    {"Pedal Demand (%)", 1020, 1019, "0.0", 32, 5},
    {"Inj Timing (deg BTDC)", 1018, 1017, "0.0", 32, 6},
    {"Main Inj Pulsewidth (\xC2\xB5s)", 1016, 1015, "0.0", 32, 7},
    {"Power (kW)", 1026, 1025, "0", 24, 2},
    {"Torque (lb.ft)", 1022, 1021, "0", 24, 4},
    {"Fuel Flow (kg/hr)", 1014, 1013, "0.0", 24, 8},
    {"BMEP (bar)", 1012, 1011, "0.0", 24, 9},
    {"Mass Air Flow (kg/hr)", 1010, 1009, "0.0", 24, 10},
    {"Power (hp)", 1024, 1023, "0", 24, 3},
    {"Brake Thermal Eff. (%)", 1008, 1007, "0.0", 24, 11},
    {"BSFC (g/(kW.h))", 1006, 1005, "0.0000", 24, 12},
    {"IMEP (bar)", 1004, 1003, "0.0", 24, 13},
    {"Volumetric Eff. (%)", 1002, 1001, "0.0", 24, 14},
}};

namespace {

constexpr int kGap = 10;
constexpr int kChannelColumnWidth = 95;

wxColour ToWx(const Colour& colour) { return wxColour(colour.red, colour.green, colour.blue); }

kordal::app::Rgb ToRgb(const Colour& colour) { return {colour.red, colour.green, colour.blue}; }

// The least contrast of text on its background (WCAG 2, normal text).
constexpr double kMinimumContrast = 4.5;

void SetReadableColours(wxWindow* text, const Colour& preferred, const Colour& second, const Colour& background) {
  const kordal::app::Rgb colour =
      kordal::app::ReadableTextColour(ToRgb(preferred), ToRgb(second), ToRgb(background), kMinimumContrast);
  text->SetForegroundColour(wxColour(colour.red, colour.green, colour.blue));
  text->SetBackgroundColour(ToWx(background));
}

FileData* LiveFile(DAQStructure* daq) { return daq && daq->daq_source ? daq->daq_source->file : nullptr; }

bool FindChannel(const FileData* file, const char* name, uint32_t* index) {
  return file && file->channels && Find_Channel_By_Name(file, name, 0, index) != 0;
}

}  // namespace

wxDynoInterface::~wxDynoInterface() {
  // The list follows our items' head; it must not outlive them.
  ReleaseItems();
}

wxDynoInterface* wxDynoInterface::Init(wxWindow* parent, const wxPoint&, const wxSize&, DAQStructure* daq) {
  main_window_ = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
  parent_ = parent;
  daq_ = daq;
  last_update_ms_ = 0.0;
  pv_plot_ = nullptr;
  crank_plot_ = nullptr;
  temperature_items_ = nullptr;
  temperature_list_ = nullptr;
  CreateControls();
  ApplyDiagramStyle();
  UpdateValues();
  display_enabled_ = true;
  return this;
}

const DiagramStyle& wxDynoInterface::Style() const {
  if (const DiagramStyle* style = kordal::diagram::GetApplicationDiagramStyle()) return *style;
  static const DiagramStyle built_in;
  return built_in;
}

wxCAPlot* wxDynoInterface::CreateDiagram(DataSource* source, uint32_t channel, bool volume) {
  PlotData* plots = CreateDefaultPlot(source, channel, volume, false);
  auto* frame = dynamic_cast<kordal::app::MdiChildFrame*>(parent_);
  kordal::app::ChildFrameHost* host = frame ? kordal::app::FindChildFrameHost(frame->GetMDIParent()) : nullptr;
  // No owning frame: the panel's diagrams take no frame commands of their own.
  auto* plot = new wxCAPlot(content_, nullptr, wxDefaultPosition, wxSize(100, 100), daq_, plots,
                            host ? host->GetPlotHost() : nullptr);
  kordal::plot::ResetAxes(plot->State(), plot->GetLayout(), kordal::plot::ClientSize{100, 100}, true);
  FreePlotList(&plots);
  return plot;
}

void wxDynoInterface::CreateTemperatureItems(DataSource* source) {
  const FileData* file = source ? source->file : nullptr;
  PlotData* tail = nullptr;
  for (const char* name : kDynoTemperatureNames) {
    uint32_t index = 0;
    if (!FindChannel(file, name, &index)) continue;
    PlotData* item = CreateDefaultPlot(source, index, false, true);
    if (!item) continue;
    if (item->y_axis) item->y_axis->magnitude = 1;  // one decimal
    if (std::strncmp(name, "T_DYNO_L_", 9) == 0) kordal::app::ApplyDynoLimitHighlighting(item->readout);
    (tail ? tail->next : temperature_items_) = item;
    tail = item;
  }
  // Channel and Value only; the channel column as narrow as the list shows it.
  for (PlotData* item = temperature_items_; item; item = item->next) {
    std::vector<std::pair<uint8_t, int32_t>> columns;
    for (DataListColumn* column = item->columns; column && columns.size() < 2; column = column->next)
      columns.emplace_back(column->code, columns.empty() ? kChannelColumnWidth : column->width);
    kordal::diagram::SetDataListColumns(item, columns);
  }
  kordal::plot::PointItemsAtSources(temperature_items_, daq_);
}

void wxDynoInterface::CreateControls() {
  DataSource* source = daq_ ? daq_->daq_source : nullptr;
  const FileData* file = LiveFile(daq_);
  // Our frame lays each direct child over its content rectangle, so the panel's controls
  // share one content window that carries the sizer.
  content_ = new wxPanel(parent_, wxID_ANY);

  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* diagram_row = new wxBoxSizer(wxHORIZONTAL);
  auto* temperature_column = new wxBoxSizer(wxVERTICAL);
  auto* value_row = new wxBoxSizer(wxHORIZONTAL);
  auto* grid = new wxFlexGridSizer(6, 5, kGap, kGap);

  uint32_t index = 0;
  if (FindChannel(file, "CYLPR1", &index)) {
    crank_plot_ = CreateDiagram(source, index, false);
    pv_plot_ = CreateDiagram(source, index, true);
  }
  if (FindChannel(file, "ECT_IN", &index)) CreateTemperatureItems(source);
  if (temperature_items_) {
    temperature_caption_ = new wxStaticText(content_, kDynoTemperatureCaptionId, "Temperatures (deg C)");
    temperature_list_ =
        new wxDataListCtrl(content_, kDynoTemperatureListId, wxDefaultPosition, wxDefaultSize, &temperature_items_);
    temperature_list_->SetColumnWidth(0, kChannelColumnWidth);
  }

  // Three rows of five cells, each a label over its value.
  for (std::size_t row = 0; row < 3; ++row) {
    for (std::size_t column = 0; column < 5; ++column) {
      const DynoGridCell& cell = kDynoGrid[row * 5 + column];
      label_texts_[cell.value] = new wxStaticText(content_, cell.label_id, wxString::FromUTF8(cell.label));
    }
    for (std::size_t column = 0; column < 5; ++column) {
      const DynoGridCell& cell = kDynoGrid[row * 5 + column];
      auto* text = new wxStaticText(content_, cell.value_id, cell.initial, wxDefaultPosition, wxDefaultSize,
                                    wxBORDER_SIMPLE | wxST_NO_AUTORESIZE);
      text->SetFont(wxFont(cell.point_size, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false));
      value_texts_[cell.value] = text;
    }
  }

  if (crank_plot_) diagram_row->Add(crank_plot_, 1, wxEXPAND);
  diagram_row->AddSpacer(kGap);
  if (pv_plot_) diagram_row->Add(pv_plot_, 1, wxEXPAND);

  for (std::size_t row = 0; row < 3; ++row) {
    for (std::size_t column = 0; column < 5; ++column)
      grid->Add(label_texts_[kDynoGrid[row * 5 + column].value], 1, wxEXPAND);
    for (std::size_t column = 0; column < 5; ++column)
      grid->Add(value_texts_[kDynoGrid[row * 5 + column].value], 1, wxEXPAND);
  }
  for (int column = 0; column < 5; ++column) grid->AddGrowableCol(column, 1);

  if (temperature_list_) {
    temperature_column->Add(temperature_caption_, 0);
    temperature_column->Add(temperature_list_, 1, wxEXPAND | wxTOP, kGap);
  }
  value_row->Add(grid, 1, wxEXPAND);
  value_row->Add(temperature_column, 0, wxEXPAND | wxLEFT, kGap);

  // The diagrams take the height the values leave; without them the values and the
  // temperature list take it, rather than leaving the panel's upper part empty.
  const bool diagrams = crank_plot_ || pv_plot_;
  top->Add(diagram_row, diagrams ? 1 : 0, wxEXPAND | wxALL, kGap);
  top->Add(value_row, diagrams ? 0 : 1, wxEXPAND | wxALL, kGap);
  content_->SetSizer(top);

  if (auto* frame = dynamic_cast<kordal::app::MdiChildFrame*>(parent_)) frame->SetIcons(kordal::gui::ProgramIcons());
  parent_->Layout();
  content_->Layout();
}

void wxDynoInterface::ApplyDiagramStyle() {
  const DiagramStyle& style = Style();
  for (wxCAPlot* plot : {pv_plot_, crank_plot_}) {
    if (!plot) continue;
    kordal::plot::ApplyDiagramStyle(plot->State(), plot->GetLayout(), style);
    plot->Refresh(true);
  }
  if (temperature_list_) temperature_list_->SetColours(&style);
  const Colour window_background = style.GetWindowBackgroundColour();
  parent_->SetBackgroundColour(ToWx(window_background));
  if (content_) content_->SetBackgroundColour(ToWx(window_background));
  // Every text is drawn with the style's colours for text and background together; where the
  // pair cannot be read (the default yellow legend on white), the style's font colour or
  // black or white takes the text's place.
  const Colour legend = style.GetLegendColour();
  const Colour font = style.GetFontColour();
  const Colour plot_background = style.GetPlotBackgroundColour();
  for (std::size_t i = 0; i < kordal::app::kDynoValueCount; ++i) {
    if (label_texts_[i]) SetReadableColours(label_texts_[i], legend, font, window_background);
    if (value_texts_[i]) SetReadableColours(value_texts_[i], legend, font, plot_background);
  }
  if (temperature_caption_) {
    const wxColour text = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT);
    const Colour system{text.Red(), text.Green(), text.Blue()};
    SetReadableColours(temperature_caption_, system, font, window_background);
  }
  parent_->Refresh();
}

void wxDynoInterface::UpdateValues() {
  const auto start = std::chrono::steady_clock::now();
  const uint32_t status = daq_ ? daq_->daq_status.load() : 0;
  const uint32_t slot = kordal::app::DynoCycleSlot(status, daq_ ? daq_->display_cycle.load() : 0);
  kordal::app::DynoTexts texts;
  if (status == kordal::app::kDynoStatusRunning) {
    DataSource* source = daq_->daq_source;
    const kordal::app::DynoReadings readings =
        kordal::app::ReadDynoChannels(LiveFile(daq_), source ? source->analysis : nullptr, slot);
    texts = kordal::app::ComputeDynoTexts(status, readings, daq_->engine);
  }
  for (std::size_t i = 0; i < kordal::app::kDynoValueCount; ++i)
    if (value_texts_[i]) value_texts_[i]->SetLabel(texts[i]);
  for (wxCAPlot* plot : {pv_plot_, crank_plot_})
    if (plot) plot->Refresh(true);
  if (temperature_list_) {
    temperature_list_->Freeze();
    temperature_list_->UpdateValues(slot);
    temperature_list_->Thaw();
  }
  last_update_ms_ = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void wxDynoInterface::Rebuild() {
  for (wxCAPlot* plot : {crank_plot_, pv_plot_}) {
    if (!plot) continue;
    plot->State().RebuildAndRefresh();
    plot->MarkDirty();
  }
  if (!temperature_list_) return;
  RebuildPlotData(&temperature_items_);
  kordal::plot::PointItemsAtSources(temperature_items_, daq_);
  temperature_list_->RebuildRows();
}

void wxDynoInterface::SetDisplayState(bool enabled) {
  display_enabled_ = enabled;
  for (wxCAPlot* plot : {crank_plot_, pv_plot_})
    if (plot) plot->SuspendUpdates(enabled);
  if (temperature_list_) temperature_list_->SetDisplayState(enabled);
}

void wxDynoInterface::StopRenderers() {
  for (wxCAPlot* plot : {crank_plot_, pv_plot_})
    if (plot) plot->StopRenderer();
}

void wxDynoInterface::ReleaseItems() {
  if (temperature_items_) FreePlotList(&temperature_items_);
  if (temperature_list_) temperature_list_->RebuildRows();
}

bool wxDynoInterface::Save(FILE* file, int) const { return file != nullptr; }

void EnableDynoMenuItems(wxDynoInterface*, wxToolBarBase* tool_bar) {
  if (!tool_bar) return;
  static constexpr int kTools[] = {1198, 113,  112,  1316, 1317, 1313, 1314, 1311,
                                   1218, 1209, 1305, 1308, 1306, 1309, 1307};
  for (int id : kTools)
    if (tool_bar->FindById(id)) tool_bar->EnableTool(id, false);
}

namespace kordal::app {

std::string DynoWindowName(uint32_t number) { return "dyno_" + std::to_string(number); }

}  // namespace kordal::app
