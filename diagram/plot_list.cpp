/*
 * Builds, copies, prunes and frees chains of plots with their axes and data-list columns, and ties
 * the axes to channels of a data source. AppendPlot starts a plot without axes, and a caller
 * attaches those made by NewPlotAxis. SetPlotDataSource then resolves channel names to indexes,
 * and CheckMixedAbscissas settles the cycle count. The outcome is kept in the plot's status, which
 * PrunePlotList reads to drop plots. Lists are built through a pointer to the last link, so the
 * first element needs no special case, and the new head is stored only after the whole chain
 * exists.
 */
#include "diagram/plot_list.h"

#include <cstdlib>
#include <new>

#include "analysis/filedata.h"
#include "diagram/diagram_style.h"
#include "util/log.h"

namespace {

void ReportNoMemory(const char* what) { logmessage(LOG_ERROR, "Memory could not be allocated for a %s\n", what); }

// Reads the link before deleting its holder and leaves the head null, so a second call on the same
// head does nothing.
void FreeColumns(DataListColumn** head) {
  while (*head) {
    DataListColumn* next = (*head)->next;
    delete *head;
    *head = next;
  }
}

// A copy of the column list, or false (nothing allocated is kept) when memory runs out.
bool CopyColumns(const DataListColumn* source, DataListColumn** out) {
  // The tail always addresses the null link at the end of the chain. On failure the partial chain
  // is freed from the head and the output pointer is not written.
  DataListColumn* head = nullptr;
  DataListColumn** tail = &head;
  for (; source; source = source->next) {
    auto* column = new (std::nothrow) DataListColumn{source->code, source->width, source->flag, nullptr};
    if (!column) {
      FreeColumns(&head);
      ReportNoMemory("data-list column");
      return false;
    }
    *tail = column;
    tail = &column->next;
  }
  *out = head;
  return true;
}

// A non-null result also proves that the source and its file exist, which GetAxisCycleCount relies
// on when it dereferences them afterwards. With 8 channels, index 7 is the last accepted.
const ChannelData* SourceChannel(const DataSource* source, uint32_t channel) {
  if (!source || !source->file || !source->file->channels) return nullptr;
  if (channel >= source->file->number_of_channels) return nullptr;
  return &source->file->channels[channel];
}

bool IsCrankAngleAxis(const PlotAxis* axis) { return axis && axis->abscissa_kind == ABSCISSA_CRANKANGLE; }

bool NeedsChannel(uint32_t source_type) {
  return source_type == PLOT_DATA || source_type == PLOT_ANALYSIS || source_type == PLOT_ABSCISSA;
}

// Finds the axis's channel in the source; true when the axis needs none or it was found.
bool ConfirmAxisChannel(PlotAxis* axis, const DataSource* source) {
  if (!axis || !NeedsChannel(axis->data_source_type)) return true;
  if (!source || !source->file || !source->file->channels) return false;
  // Without a name there is nothing to search for, so the stored index stands if it is in range
  // for the new file.
  if (axis->channel_name[0] == '\0') return axis->channel < source->file->number_of_channels;
  uint32_t index = 0;
  // Any result but 1 counts as not found, and the axis then keeps its earlier index.
  if (Find_Channel_By_Name(source->file, axis->channel_name, 0, &index) != 1) return false;
  axis->channel = index;
  return true;
}

}  // namespace

// With only mask 4 and exclude mask 1, a byte of 4 is shown, 5 is hidden because the exclude test
// comes first, and 2 is hidden because bit 4 is missing. Two zero masks show every cycle.
bool PlotData::IsCycleShown(uint32_t cycle) const {
  if (!cycle_classification || cycle >= classification_count) return true;
  const uint8_t classes = cycle_classification[cycle];
  if (classes & exclude_classes) return false;
  return (classes & only_classes) == only_classes;
}

PlotAxis* NewPlotAxis() {
  auto* axis = new (std::nothrow) PlotAxis;
  if (!axis) ReportNoMemory("plot axis");
  return axis;
}

PlotData* AppendPlot(PlotData** head) {
  if (!head) return nullptr;
  auto* plot = new (std::nothrow) PlotData;
  if (!plot) {
    ReportNoMemory("plot");
    return nullptr;
  }
  // Counts the plots already in the list, so the third plot asks the style for position 2. The
  // same walk leaves the tail at the null link where the new plot will go.
  uint32_t position = 0;
  PlotData** tail = head;
  for (; *tail; tail = &(*tail)->next) ++position;

  const DiagramStyle* style = kordal::diagram::GetApplicationDiagramStyle();
  // Stands in when the application has no style. It lives on the stack, so the style pointer must
  // not be kept beyond this call.
  const DiagramStyle built_in;
  if (!style) style = &built_in;
  style->GetTraceLineStyle(&plot->trace_style, position, kNoCylinder, 0);
  // These overrides have to come before the derived styles, which copy the trace style as it
  // stands when they are made and so inherit the null colours and the missing markers.
  plot->trace_style.line_colour = kNullColour;
  plot->trace_style.marker_colour = kNullColour;
  plot->trace_style.marker_type = kMarkerNone;
  const auto derived = [&](int32_t width, int32_t line_style) {
    TraceStyle derived_style = plot->trace_style;
    derived_style.line_width = width;
    derived_style.line_style = line_style;
    return derived_style;
  };
  plot->mean_style = derived(style->GetMeanLineWidth(), style->GetMeanLineStyle());
  plot->std_dev_style = derived(style->GetStdDevLineWidth(), style->GetStdDevLineStyle());
  plot->sum_style = derived(style->GetSumLineWidth(), style->GetSumLineStyle());
  plot->polytropic_style = derived(style->GetPolytropicLineWidth(), style->GetPolytropicLineStyle());
  InitialisePlotCellFormat(plot, kordal::diagram::GetApplicationDiagramStyle());
  if (!plot->columns) {  // the column list could not be made
    delete plot;
    return nullptr;
  }
  *tail = plot;
  return plot;
}

void ReleaseAxisData(PlotAxis* axis) {
  if (!axis) return;
  if (ChannelData* record = axis->channel_data) {
    // The buffers are freed before the record because their addresses are read from it. If the
    // record belongs to someone else it lives on, and its nulled pointers keep that owner from
    // reaching freed memory.
    if (axis->owns_data) {
      std::free(record->data);
      record->data = nullptr;
      std::free(record->double_data);
      record->double_data = nullptr;
    }
    if (axis->owns_channel_data) std::free(record);
  }
  // Clearing the pointer and both flags makes a repeated release harmless: nothing is left that
  // could be freed twice.
  axis->channel_data = nullptr;
  axis->owns_data = 0;
  axis->owns_channel_data = 0;
  axis->screen_points = {};
  axis->index_map = {};
  axis->normalised_values = {};
  axis->stat_min = axis->stat_max = axis->stat_mean = axis->stat_sum = axis->stat_std_dev = nullptr;
}

void FreePlotAxis(PlotAxis* axis) {
  if (!axis) return;
  // The calculation may look at the axis while it goes, so it goes first.
  axis->calculation.reset();
  ReleaseAxisData(axis);
  delete axis;
}

// Does not follow or repair the links, so a caller must read the next pointer first and unlink the
// plot itself.
void FreePlot(PlotData* plot) {
  if (!plot) return;
  FreePlotAxis(plot->x_axis);
  FreePlotAxis(plot->y_axis);
  FreePlotAxis(plot->z_axis);
  FreeColumns(&plot->columns);
  delete plot;
}

void FreePlotList(PlotData** head) {
  if (!head) return;
  while (*head) {
    PlotData* next = (*head)->next;
    FreePlot(*head);
    *head = next;
  }
}

PlotAxis* CopyPlotAxis(const PlotAxis* source, PlotData* owner) {
  if (!source) return nullptr;
  PlotAxis* copy = NewPlotAxis();
  if (!copy) return nullptr;
  try {
    // Only the base part is assigned, since the calculation is held by a unique_ptr and cannot be
    // copied this way. The strings and vectors may allocate, hence the handler.
    static_cast<PlotAxisFields&>(*copy) = static_cast<const PlotAxisFields&>(*source);
  } catch (const std::bad_alloc&) {
    ReportNoMemory("plot axis");
    // A plain delete rather than FreePlotAxis: the half-copied fields may already carry the
    // source's ownership flags, which must not lead to a release here.
    delete copy;
    return nullptr;
  }
  // A record the source owns goes with the source; the copy is built again.
  if (source->owns_channel_data || source->owns_data) copy->channel_data = nullptr;
  // Cleared even when the record pointer stays shared; otherwise freeing the copy would free
  // memory that is not its own.
  copy->owns_data = 0;
  copy->owns_channel_data = 0;
  copy->screen_points = {};
  copy->index_map = {};
  copy->normalised_values = {};
  // Comes last so that the copied fields are in place when the calculation receives the new axis
  // and its owner.
  if (source->calculation) copy->calculation = kordal::diagram::CopyCalculation(*source->calculation, owner, copy);
  return copy;
}

PlotData* CopyPlot(const PlotData* source) {
  if (!source) return nullptr;
  PlotData* copy = nullptr;
  try {
    // The copy constructor duplicates raw pointers too. They are reset before anything can fail,
    // because FreePlot on the copy would otherwise free the source's axes and columns.
    copy = new PlotData(*source);
  } catch (const std::bad_alloc&) {
    ReportNoMemory("plot");
    return nullptr;
  }
  // Nothing the source owns stays shared.
  copy->x_axis = copy->y_axis = copy->z_axis = nullptr;
  copy->columns = nullptr;
  copy->next = copy->prev = nullptr;
  copy->points = {};
  copy->cycle_points = {};
  bool complete = CopyColumns(source->columns, &copy->columns);
  // The axes are copied after the plot's own fields, so that a calculation copied with
  // its axis finds the plot's source and counts.
  const auto copy_axis = [&](const PlotAxis* axis, PlotAxis** out) {
    // After one failure the remaining axes are skipped and stay null, which FreePlot accepts. An
    // axis the source lacks is not a failure.
    if (!complete || !axis) return;
    *out = CopyPlotAxis(axis, copy);
    complete = *out != nullptr;
  };
  copy_axis(source->x_axis, &copy->x_axis);
  copy_axis(source->y_axis, &copy->y_axis);
  copy_axis(source->z_axis, &copy->z_axis);
  if (!complete) {
    FreePlot(copy);
    return nullptr;
  }
  return copy;
}

void CopyPlotList(const PlotData* source, PlotData** destination) {
  if (!source || !destination) return;
  PlotData* head = nullptr;
  PlotData** tail = &head;
  for (; source; source = source->next) {
    PlotData* copy = CopyPlot(source);
    if (!copy) {
      // One failed plot discards the copies made so far, so the destination never receives a
      // shortened list.
      FreePlotList(&head);
      return;
    }
    *tail = copy;
    tail = &copy->next;
  }
  *destination = head;
}

void PrunePlotList(PlotData** head, bool keep_status) {
  if (!head) return;
  if (!keep_status) {
    for (PlotData* plot = *head; plot; plot = plot->next) {
      const DataSource* source = plot->data_source;
      if (!source || !source->file || !source->file->channels) plot->status = kPlotStatusNone;
    }
  }
  // Plots are relinked into two chains, not copied, so pointers to the surviving plots stay valid.
  // For A (other), B (crank angle), C (other), D (crank angle) the result is B, D, A, C.
  PlotData* crank_angle = nullptr;
  PlotData** crank_angle_tail = &crank_angle;
  PlotData* others = nullptr;
  PlotData** others_tail = &others;
  for (PlotData* plot = *head; plot;) {
    PlotData* next = plot->next;
    // Cuts the plot from the old chain, so whichever plot ends up last already has a null link.
    plot->next = nullptr;
    if (plot->status == kPlotStatusDelete) {
      FreePlot(plot);
    } else if (IsCrankAngleAxis(plot->y_axis)) {
      *crank_angle_tail = plot;
      crank_angle_tail = &plot->next;
    } else {
      *others_tail = plot;
      others_tail = &plot->next;
    }
    plot = next;
  }
  *crank_angle_tail = others;
  *head = crank_angle;
}

uint32_t GetAxisCycleCount(const PlotData* plot, const PlotAxis* axis) {
  if (!plot || !axis) return 0;
  const DataSource* source = plot->data_source;
  switch (axis->data_source_type) {
    case PLOT_DATA:
    case PLOT_ABSCISSA: {
      const ChannelData* channel = SourceChannel(source, axis->channel);
      if (!channel) return 0;
      // For a cycle-based channel the samples are the cycles, so its sample count is returned
      // instead of the file's cycle count.
      return channel->abscissa.type == ABSCISSA_CYCLE ? channel->samples_per_cycle : source->file->number_of_cycles;
    }
    case PLOT_ANALYSIS: {
      if (!SourceChannel(source, axis->channel) || !source->analysis) return 0;
      const AnalysisConfig* config = Find_AnalysisConfig(source->analysis, axis->channel);
      return config ? config->cycles : 0;
    }
    default: return 0;
  }
}

void CheckMixedAbscissas(PlotData* plot) {
  if (!plot) return;
  uint32_t cycles = 0;
  for (const PlotAxis* axis : {plot->x_axis, plot->y_axis, plot->z_axis}) {
    const uint32_t count = GetAxisCycleCount(plot, axis);
    // Zero means that an axis has no count, not that it limits the plot: counts of 300, 0 and 250
    // give 250.
    if (count != 0 && (cycles == 0 || count < cycles)) cycles = count;
  }
  // A source that holds no cycle yet (an emptied acquisition ring) still has its channels: the
  // plot stays, with no cycle to show until the source holds some.
  const DataSource* source = plot->data_source;
  const bool empty_source = source && source->file && SourceCycles(source) == 0;
  if (cycles == 0 && !empty_source)
    plot->status = kPlotStatusNone;
  else
    plot->cycle_count = cycles;

  PlotAxis* x = plot->x_axis;
  const PlotAxis* y = plot->y_axis;
  if (!x || !y || !IsCrankAngleAxis(x)) return;
  // A calculated crank-angle axis keeps its own channel, even if the y axis uses another.
  if (x->data_source_type == PLOT_ABSCISSA && x->analysis_type == CALC_CRANKANGLE) return;
  if (x->channel == y->channel) return;
  kordal::log::Entry("Adjusting plot X-axis channel same as Y-axis (from " + std::to_string(x->channel) + " to " +
                     std::to_string(y->channel) + ")\n");
  x->channel = y->channel;
}

void SetPlotDataSource(PlotData* plot, DataSource* source) {
  if (!plot || !source || plot->data_source == source) return;
  plot->data_source = source;
  // The lookup stands first in the && below so that it runs for each axis; the other way round,
  // one failure would leave the later axes with indexes of the old source.
  bool confirmed = true;
  for (PlotAxis* axis : {plot->x_axis, plot->y_axis, plot->z_axis})
    confirmed = ConfirmAxisChannel(axis, source) && confirmed;
  plot->status = confirmed ? STATUS_OK : kPlotStatusNone;
  // Needs the new source and the y axis's new channel index, so it follows the lookups.
  UpdateCycleClassification(plot);
}

void UpdateCycleClassification(PlotData* plot) {
  if (!plot) return;
  // Cleared first, so each early return leaves no bytes of a former source behind; IsCycleShown
  // then shows every cycle.
  plot->cycle_classification = nullptr;
  plot->classification_count = 0;
  const DataSource* source = plot->data_source;
  if (!plot->y_axis || !source || !source->analysis) return;
  if (!SourceChannel(source, plot->y_axis->channel)) return;
  const AnalysisConfig* config = Find_AnalysisConfig(source->analysis, plot->y_axis->channel);
  if (!config || !config->cycle_classification) return;
  plot->cycle_classification = config->cycle_classification;
  plot->classification_count = config->cycles;
}

void InitialisePlotCellFormat(PlotData* plot, const DiagramStyle* style) {
  if (!plot) return;
  ReadoutStyle& readout = plot->readout;
  readout.applied_look = 0;
  readout.point_size = 9;
  const std::string face = kordal::diagram::GetSystemGuiFaceName();
  readout.normal = ReadoutLook{face, style ? style->GetLegendColour() : kBlack,
                               style ? style->GetPlotBackgroundColour() : kWhite, kFontStyleNormal, kFontWeightNormal};
  // The values after the look are positional: enabled, set level, clear level, active. Reordering
  // the fields of ReadoutWarning would change their meaning here.
  readout.high =
      ReadoutWarning{ReadoutLook{face, kWhite, kRed, kFontStyleNormal, kFontWeightNormal}, 0, 100.0f, 95.0f, 0};
  readout.low =
      ReadoutWarning{ReadoutLook{face, kWhite, kBlue, kFontStyleNormal, kFontWeightNormal}, 0, 0.0f, 10.0f, 0};
  // The result is not checked here. A failure leaves the previous columns, which for a new plot is
  // null, and AppendPlot tests for that.
  kordal::diagram::SetDataListColumns(plot, {{kColumnChannel, 150}, {kColumnValue, 75}, {kColumnUnits, 75}});
}

namespace kordal::diagram {

const char* DataListColumnName(uint32_t code) {
  static constexpr const char* kNames[] = {"Channel",  "Value",    "Cursor 1", "Cursor 2", "Units",   "Description",
                                           "Mean",     "Max",      "Min",      "Std Dev",  "CoV",     "LNV",
                                           "Skewness", "Kurtosis", "Range",    "Sum",      "Filename"};
  // Codes start at 1, so 5 reads entry 4, "Units", while 0 and 18 give "Unknown". The order of the
  // names must follow DataListColumnCode.
  return code >= 1 && code <= std::size(kNames) ? kNames[code - 1] : "Unknown";
}

bool SetDataListColumns(PlotData* plot, const std::vector<std::pair<uint8_t, int32_t>>& columns) {
  if (!plot) return false;
  DataListColumn* head = nullptr;
  DataListColumn** tail = &head;
  for (const auto& [code, width] : columns) {
    auto* column = new (std::nothrow) DataListColumn{code, width, 0, nullptr};
    if (!column) {
      FreeColumns(&head);
      ReportNoMemory("data-list column");
      return false;
    }
    *tail = column;
    tail = &column->next;
  }
  // The old columns go only once the new chain is complete. An empty request leaves the plot with
  // a null list and still returns true.
  FreeColumns(&plot->columns);
  plot->columns = head;
  return true;
}

// A name of "Speed" with units "rpm" gives "Speed [rpm]"; empty units give no brackets.
std::string DefaultAxisLabel(const PlotAxis& axis) {
  if (axis.units.empty()) return axis.name;
  return axis.name + " [" + axis.units + "]";
}

}  // namespace kordal::diagram
