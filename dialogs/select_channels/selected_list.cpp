#include "dialogs/select_channels/selected_list.h"

#include <vector>

#include "analysis/abscissa.h"
#include "analysis/analysis_types.h"
#include "analysis/filedata.h"
#include "realtime/engine_parameters.h"
#include "util/gui/file_list.h"
#include "util/log.h"

namespace kordal::dialogs {

namespace {

constexpr int32_t kCrankAngleDegrees = 1;  // unit class of values in crank-angle degrees

wxString Text(const std::string& text) { return wxString::FromUTF8(text); }

bool ReadsVisionSignal(const PlotAxis& axis) {
  if (!axis.channel_data) return false;
  const uint32_t type = axis.channel_data->type;
  return type == CHANNEL_SCALAR || type == CHANNEL_STATEVAR || type == CHANNEL_VIRTUAL;
}

// A per-cycle value in crank-angle degrees, which a crank-angle diagram marks on its traces.
// Parameter numbers come from project files: one outside the table has no unit class.
bool IsCrankAngleMark(const PlotAxis& y) {
  if (y.abscissa_kind != ABSCISSA_CYCLE) return false;
  if (y.data_source_type == PLOT_ANALYSIS) return Get_Analysis_Type_Unit_Class(y.analysis_type) == kCrankAngleDegrees;
  if (y.data_source_type == PLOT_PARAMETER) {
    const EngineParameterDefinition* parameter = Get_Engine_Parameter(y.analysis_type);
    return parameter && parameter->unit_class == kCrankAngleDegrees;
  }
  return false;
}

// The texts of a choice whose axis is the one it was read from, as far as the texts may be
// trusted; an axis with another channel makes the choice per plot (channel -1).
void TakeAxisChannelAndTexts(AxisSelection& selection, const PlotAxis& axis, int32_t recorded_channel,
                             bool texts_trusted, int32_t& text_source) {
  if (static_cast<int32_t>(axis.channel) == recorded_channel) {
    if (texts_trusted) {
      selection.channel = static_cast<int32_t>(axis.channel);
      selection.name = Text(axis.name);
      selection.units = Text(axis.units);
      selection.description = Text(axis.description);
    } else {
      selection.name = "Unknown";
      selection.units = "-";
      selection.description = "Unknown";
    }
  } else {
    selection.channel = -1;
    text_source = kTextsFromRegistry;
    // Only a result's analysis type names a registry entry; another axis (a volume on each
    // plot's own cylinder, say) keeps its own texts rather than those of an unrelated result.
    if (selection.data_source_type == PLOT_ANALYSIS) {
      SetAnalysisTypeTexts(selection, selection.analysis_type);
    } else {
      selection.name = Text(axis.name);
      selection.units = Text(axis.units);
      selection.description = Text(axis.description);
    }
  }
}

void CopyAxisKind(AxisSelection& selection, const PlotAxis& axis) {
  selection.analysis_type = axis.analysis_type;
  selection.data_source_type = axis.data_source_type;
  selection.abscissa = axis.abscissa_kind;
  selection.icon = axis.icon;
  selection.logarithmic = axis.logarithmic != 0;
}

void TakeCustomXAxis(const PlotAxis& axis, const AxisChoices& choices) {
  AxisSelection& x = *choices.x;
  AxisSelection& custom = *choices.custom;
  CopyAxisKind(x, axis);
  CopyAxisKind(custom, axis);
  x.align_tdc = custom.align_tdc = axis.align_tdc != 0;
  // The custom axis's channel is the first plot's until a plot differs from it.
  const int32_t source = *choices.x_text_source;
  TakeAxisChannelAndTexts(x, axis, custom.channel, source == kTextsFromPlots || source == kTextsFromUser,
                          *choices.x_text_source);
  custom.channel = x.channel;
  custom.name = x.name;
  custom.units = x.units;
  custom.description = x.description;
}

void TakeZAxis(const PlotAxis& axis, const AxisChoices& choices) {
  AxisSelection& z = *choices.z;
  CopyAxisKind(z, axis);
  TakeAxisChannelAndTexts(z, axis, z.channel, *choices.z_text_source == kTextsFromPlots, *choices.z_text_source);
}

}  // namespace

SelectedRow SelectedRowFor(const PlotData& plot) {
  const PlotAxis& y = *plot.y_axis;
  SelectedRow row;
  row.source = ReadsVisionSignal(y) ? wxString("ATI VISION")
               : plot.data_source   ? Text(plot.data_source->display_name)
                                    : wxString("Unknown");
  row.name = Text(y.name);
  row.description = Text(y.description);
  row.icon = y.icon;
  return row;
}

RowLook SelectedRowLook(const PlotData& plot, uint32_t x_abscissa) {
  if (!plot.data_source || plot.status == kPlotStatusNone) return RowLook::kItalicGrey;
  const PlotAxis* y = plot.y_axis;
  if (!y) return RowLook::kGrey;
  if (y->abscissa_kind == x_abscissa) return RowLook::kBlack;
  return x_abscissa == ABSCISSA_CRANKANGLE && IsCrankAngleMark(*y) ? RowLook::kBlack : RowLook::kGrey;
}

bool IsCustomXAxis(const PlotAxis& axis) {
  if (axis.data_source_type != PLOT_ABSCISSA)
    return axis.abscissa_kind != ABSCISSA_FREQUENCY || axis.data_source_type == PLOT_DATA;
  return axis.abscissa_kind == ABSCISSA_CRANKANGLE && axis.analysis_type != CALC_CRANKANGLE;
}

AxesOfPlots TakeAxesFromPlots(const PlotData* head, const AxisChoices& choices) {
  AxesOfPlots found;
  if (!head) return found;
  *choices.x_text_source = kTextsFromPlots;
  if (head->x_axis && choices.custom) choices.custom->channel = static_cast<int32_t>(head->x_axis->channel);
  *choices.z_text_source = kTextsFromPlots;
  if (head->z_axis && choices.z) choices.z->channel = static_cast<int32_t>(head->z_axis->channel);

  bool cycle_x = false, crank_angle_x = false;
  for (const PlotData* plot = head; plot; plot = plot->next) {
    if (!plot->y_axis) {
      kordal::log::Entry("Cannot rebuild selected items: plot_data->y_axis NULL");
      return found;
    }
    if (!plot->x_axis) continue;
    cycle_x |= plot->x_axis->abscissa_kind == ABSCISSA_CYCLE;
    crank_angle_x |= plot->x_axis->abscissa_kind == ABSCISSA_CRANKANGLE;
  }
  const bool mixed = cycle_x && crank_angle_x;

  AxisSelection& x = *choices.x;
  x.align_tdc = true;
  x.logarithmic = false;
  for (const PlotData* plot = head; plot; plot = plot->next) {
    if (const PlotAxis* axis = plot->x_axis) {
      if (!IsCustomXAxis(*axis)) {
        if (!mixed && plot->y_axis->abscissa_kind == axis->abscissa_kind) x.abscissa = axis->abscissa_kind;
        x.logarithmic = axis->logarithmic != 0;
        x.align_tdc = axis->align_tdc != 0;
      } else if (choices.custom) {
        TakeCustomXAxis(*axis, choices);
        found.custom_x = true;
      }
    }
    if (plot->z_axis && choices.z) {
      TakeZAxis(*plot->z_axis, choices);
      found.z = true;
    }
  }
  found.complete = true;
  return found;
}

void MoveSelectedPlots(PlotData** head, bool up) {
  if (!head) return;
  std::vector<PlotData*> plots;
  std::vector<bool> selected;
  for (PlotData* plot = *head; plot; plot = plot->next) {
    plots.push_back(plot);
    selected.push_back(plot->selected != 0);
  }
  const std::vector<int> order = up ? kordal::gui::MoveSelectedUp(selected) : kordal::gui::MoveSelectedDown(selected);
  PlotData* previous = nullptr;
  PlotData** link = head;
  for (int index : order) {
    PlotData* plot = plots[static_cast<size_t>(index)];
    *link = plot;
    plot->prev = previous;
    previous = plot;
    link = &plot->next;
  }
  *link = nullptr;
}

}  // namespace kordal::dialogs
