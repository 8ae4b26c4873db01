/*
 * Saves a linked list of plots to a project file and rebuilds it from one. SavePlotList writes the
 * number of plots and then runs each through a BlockWriter; LoadPlotList reads that number,
 * appends an empty plot per record and lets a BlockReader fill it. Writer and reader walk the same
 * fields in the same order under the same version gates, so a change to one needs its twin in the
 * other. Neither stops at the first failed call: an ItemCount sums items done against items
 * expected, and Complete() gives the verdict. Sources are bound after a plot has been read whole.
 */
#include "diagram/plot_list_file.h"

#include <cstring>
#include <string>

#include "analysis/filedata.h"
#include "analysis/utils.h"
#include "diagram/diagram_style.h"
#include "diagram/item_count.h"
#include "util/binary_records.h"
#include "util/log.h"

namespace {

using kordal::diagram::ItemCount;

// Version gates of the block (docs/plot-files.md).
constexpr int kVersionWithSourceId = 6;
constexpr int kVersionWithClassMasks = 23;
constexpr int kVersionWithStatisticStyles = 30;  // mean, standard-deviation and sum lines
constexpr int kVersionWithWarnMask = 48;
constexpr int kVersionWithShowChannelName = 60;
constexpr int kVersionWithPolytropicLines = 100;
constexpr int kVersionWithCalculation = 121;

constexpr uint8_t kHasXAxis = 1;
constexpr uint8_t kHasYAxis = 2;
constexpr uint8_t kHasZAxis = 4;

// The smallest plot record of any version and mode (ids, settings and one pen record
// without texts), and the size of one column record: counts read from a file are bounded
// by them against the bytes the file has left.
constexpr int64_t kSmallestPlotRecord = 32;
// One byte for the code, four for the width and one for the flag, as BlockWriter::Plot writes
// them.
constexpr int64_t kColumnRecord = 6;
constexpr int64_t kMaximumColumns = 64;

// The kind whose body a reader must understand to find the end of the record.
constexpr const char* kFormulaKind = "CustomFunction";

// Files of versions 0 and 1 hold pen records without a width, which only the reader knows.
constexpr int kOldestWrittenVersion = 2;

// Both entry points share this check. SavePlotList narrows the version range further at its lower
// end.
bool ValidArguments(FILE* file, int version, int mode) {
  return file && version >= 0 && version <= kNewestPlotListVersion &&
         (mode == kPlotListModeDiagram || mode == kPlotListModeDataList);
}

// Bytes left after the current position; -1 when the file cannot say.
int64_t BytesLeft(FILE* file) {
  const int64_t length = File_Length(file);
  const int64_t position = std::ftell(file);
  return length < 0 || position < 0 ? -1 : length - position;
}

// Rounds the remaining bytes down to whole records: with 100 bytes left and records of 32, a count
// of 3 passes and 4 is refused. When the length is unknown the count is let through, and a short
// file then shows up as failed reads.
bool CountFits(uint64_t count, int64_t record_size, FILE* file) {
  const int64_t left = BytesLeft(file);
  return left < 0 || count <= static_cast<uint64_t>(left / record_size);
}

// ---- Writing ----------------------------------------------------------------------------

class BlockWriter {
 public:
  BlockWriter(FILE* file, int version) : file_(file), version_(version) {}

  // Each helper books what the write call reported against what a full write reports, so a failure
  // anywhere is still visible at the end. The expected number has to match the return convention
  // of the function called.
  void U32(uint32_t value) { items_.Add(WriteUInt32(value, file_), 1); }
  void I32(int32_t value) { items_.Add(WriteInt32(value, file_), 1); }
  void F32(float value) { items_.Add(WriteFloat32(value, file_), 1); }
  void Byte(uint8_t value) { items_.Add(WriteByte(value, file_), 1); }
  void Text(const std::string& text) { items_.Add(WriteFileString(text, file_) != 0, 1); }
  // strnlen stops at the end of the array, so a name that fills all 64 characters without a
  // terminator is still written correctly.
  void Text(const char (&field)[64]) { Text(std::string(field, strnlen(field, sizeof field))); }
  void Colour3(const Colour& colour) { items_.Add(WriteColourRGB(colour, file_), 3); }
  // The version goes along because the pen layout depends on it, while the number of items booked
  // is the same constant for every version.
  void Pen(const TraceStyle& style) { items_.Add(WritePenStyle(&style, version_, file_), kPenStyleWriteItems); }
  bool Complete() const { return items_.Complete(); }

  void Look(const ReadoutLook& look) {
    Text(look.face);
    Colour3(look.text);
    Colour3(look.background);
    I32(look.font_style);
    I32(look.font_weight);
  }

  void Warning(const ReadoutWarning& warning) {
    Look(warning.look);
    Byte(warning.enabled);
    F32(warning.set_level);
    F32(warning.clear_level);
  }

  // Fields have no tags or lengths in the file, so their order here is the format.
  // BlockReader::Axis must take them in exactly this order.
  void Axis(const PlotAxis& axis) {
    U32(axis.data_source_type);
    U32(axis.channel);
    Text(axis.channel_name);
    U32(axis.analysis_type);
    Text(axis.analysis_name);
    U32(axis.abscissa_kind);
    I32(axis.axis_index);
    F32(axis.min);
    F32(axis.max);
    U32(axis.steps);
    I32(axis.magnitude);
    // The non-overlapping flag rides in bit 1 of the log byte, which older files hold as 0 or 1.
    Byte(static_cast<uint8_t>((axis.logarithmic ? 1 : 0) | (axis.non_overlapping ? 2 : 0)));
    Byte(axis.sort_order);
    Byte(axis.mean_mode);
    U32(axis.std_dev_mode);
    Byte(axis.plot_sum);
    Byte(axis.autoscale);
    Byte(axis.align_tdc);
    if (version_ >= kVersionWithShowChannelName) Byte(axis.show_channel_name);
    Text(axis.name);
    Text(axis.title);
    Text(axis.description);
    Text(axis.units);
    U32(axis.icon);
    // The calculation comes last in the axis record, since its body has a length that depends on
    // its kind.
    if (version_ >= kVersionWithCalculation) Calculation(axis.calculation.get());
  }

  // A calculation of a kind this program makes is stored also while it is invalid: its body
  // holds what the user wrote (a formula that does not compile yet, or one whose source is
  // missing today), which would otherwise be lost with the next save.
  void Calculation(const KordalRTCalculation* calculation) {
    const std::string type_name = calculation ? calculation->GetTypeName() : std::string();
    const bool known = calculation && kordal::diagram::IsCalculationKindRegistered(type_name);
    // An unregistered kind is kept only while it is valid, and then by name alone; a registered
    // one is kept in either state. With no calculation at all the record is the single byte 0.
    const bool stored = known || (calculation && calculation->IsValid());
    Byte(stored ? 1 : 0);
    if (!stored) return;
    Text(type_name);
    // The kind writes its own body; a kind this program cannot make has none.
    if (known) calculation->Save(file_, version_);
  }

  // The version gates decide which fields exist, and the mode decides whether the cell format and
  // columns follow. Fields of a later version are left out silently when saving for an older one.
  void Plot(const PlotData& plot, int mode) {
    // A plot without a source still fills the field, with kNoSourceId, so the record keeps its
    // shape.
    if (version_ >= kVersionWithSourceId) U32(plot.data_source ? plot.data_source->unique_id : kNoSourceId);
    I32(plot.statistic);
    I32(plot.cycle_selection);
    Byte(plot.hidden);
    U32(plot.cylinder);
    Pen(plot.trace_style);
    I32(plot.colour_map);
    F32(plot.colour_map_min);
    F32(plot.colour_map_range);
    Byte(plot.show_colour_key);
    if (version_ >= kVersionWithStatisticStyles) {
      Pen(plot.mean_style);
      Pen(plot.std_dev_style);
      Pen(plot.sum_style);
    }
    if (version_ >= kVersionWithPolytropicLines) Pen(plot.polytropic_style);
    Colour3(plot.envelope_colour);
    Byte(plot.envelope);
    Byte(plot.all_cycles);
    if (version_ >= kVersionWithPolytropicLines) {
      Byte(plot.compression_line);
      Byte(plot.expansion_line);
    }
    if (version_ >= kVersionWithClassMasks) {
      Byte(plot.only_classes);
      Byte(plot.exclude_classes);
    }
    if (version_ >= kVersionWithWarnMask) Byte(plot.warn_classes);
    Text(plot.label);
    // The mask tells the reader which axis records follow. A plot with x and y axes but no z
    // writes 1 + 2 = 3 and then two axis records, always in x, y, z order.
    Byte(static_cast<uint8_t>((plot.x_axis ? kHasXAxis : 0) | (plot.y_axis ? kHasYAxis : 0) |
                              (plot.z_axis ? kHasZAxis : 0)));
    for (const PlotAxis* axis : {plot.x_axis, plot.y_axis, plot.z_axis})
      if (axis) Axis(*axis);
    // A diagram's record ends here; the reader must be given the same mode or it would take the
    // next plot's bytes for cell settings.
    if (mode != kPlotListModeDataList) return;
    I32(plot.readout.point_size);
    Look(plot.readout.normal);
    Warning(plot.readout.high);
    Warning(plot.readout.low);
    // The columns form a linked list without a stored length, and their number has to precede them
    // in the file, hence two passes.
    uint32_t columns = 0;
    for (const DataListColumn* column = plot.columns; column; column = column->next) ++columns;
    U32(columns);
    for (const DataListColumn* column = plot.columns; column; column = column->next) {
      Byte(column->code);
      I32(column->width);
      Byte(column->flag);
    }
  }

 private:
  FILE* file_;
  int version_;
  ItemCount items_;
};

// ---- Reading ----------------------------------------------------------------------------

class BlockReader {
 public:
  BlockReader(FILE* file, int version) : file_(file), version_(version) {}

  // The same bookkeeping as in the writer: a short read adds fewer items than expected and reading
  // carries on, so values must not steer the parsing until Complete() has been asked.
  void U32(uint32_t* value) { items_.Add(ReadUInt32(value, file_), 1); }
  void I32(int32_t* value) { items_.Add(ReadInt32(value, file_), 1); }
  void F32(float* value) { items_.Add(ReadFloat32(value, file_), 1); }
  void Byte(uint8_t* value) { items_.Add(ReadByte(value, file_), 1); }
  void Text(std::string* text) { items_.Add(ReadFileString(text, file_), 1); }
  // The whole stored text is read before it is copied within the bounds of the field. A text
  // longer than the field therefore still leaves the file at the start of the next item.
  void Text(char (&field)[64]) {
    std::string text;
    Text(&text);
    Copy_Bounded_Text(field, sizeof field, text.c_str());
  }
  void Colour3(Colour* colour) { items_.Add(ReadColourRGB(colour, file_), 1); }
  void Pen(TraceStyle* style) { items_.Add(ReadPenStyle(style, version_, file_), kPenStyleReadItems); }
  bool Complete() const { return items_.Complete(); }
  // Books one expected item that never arrived, which turns Complete() false for content that was
  // read in full but cannot be accepted.
  void Fail() { items_.Add(0, 1); }

  void Look(ReadoutLook* look) {
    Text(&look->face);
    Colour3(&look->text);
    Colour3(&look->background);
    I32(&look->font_style);
    I32(&look->font_weight);
  }

  void Warning(ReadoutWarning* warning) {
    Look(&warning->look);
    Byte(&warning->enabled);
    F32(&warning->set_level);
    F32(&warning->clear_level);
    // The active state is not part of the file, so a loaded warning starts as not raised.
    warning->active = 0;
  }

  void Axis(PlotAxis* axis, PlotData* plot) {
    U32(&axis->data_source_type);
    U32(&axis->channel);
    Text(axis->channel_name);
    U32(&axis->analysis_type);
    Text(axis->analysis_name);
    U32(&axis->abscissa_kind);
    I32(&axis->axis_index);
    F32(&axis->min);
    F32(&axis->max);
    U32(&axis->steps);
    I32(&axis->magnitude);
    uint8_t flags = 0;
    Byte(&flags);
    // Bit 0 is the logarithmic flag and bit 1 the non-overlapping one: a byte of 2 gives a linear,
    // non-overlapping axis, and 3 sets both. The 0 or 1 of an older file leaves the second flag
    // clear.
    axis->logarithmic = flags & 1;
    axis->non_overlapping = (flags >> 1) & 1;
    Byte(&axis->sort_order);
    Byte(&axis->mean_mode);
    U32(&axis->std_dev_mode);
    Byte(&axis->plot_sum);
    Byte(&axis->autoscale);
    Byte(&axis->align_tdc);
    // For older versions the field keeps the value NewPlotAxis gave it.
    if (version_ >= kVersionWithShowChannelName) Byte(&axis->show_channel_name);
    Text(&axis->name);
    Text(&axis->title);
    Text(&axis->description);
    Text(&axis->units);
    U32(&axis->icon);
    // After a failed read the position no longer matches the layout, so no calculation is created
    // from whatever bytes come next.
    if (version_ >= kVersionWithCalculation && Complete()) Calculation(axis, plot);
  }

  // Any marker other than 1 leaves the axis without a calculation and reads no further. The name
  // is checked for completeness before it is used to pick a kind.
  void Calculation(PlotAxis* axis, PlotData* plot) {
    uint8_t stored = 0;
    Byte(&stored);
    if (stored != 1 || !Complete()) return;
    std::string type_name;
    Text(&type_name);
    if (!Complete()) return;
    auto calculation = kordal::diagram::CreateCalculation(type_name, plot, axis);
    if (!calculation) {
      // The formula kind stores a body that only its own reader can measure.
      if (type_name == kFormulaKind) {
        kordal::log::Entry("LoadPlotList: a plot's calculation \"" + type_name + "\" cannot be read here\n");
        Fail();
      }
      // Any other kind that cannot be made here is taken to have no body, as the writer stores
      // none for an unregistered kind. The axis stays without a calculation and reading goes on
      // with the next item.
      return;
    }
    calculation->Load(file_, version_);  // the bound formula is checked when the plot is built
    // The axis takes ownership only after the body has been loaded.
    axis->calculation = std::move(calculation);
  }

  // Reads one plot into a plot that AppendPlot made; returns the stored source id.
  uint32_t Plot(PlotData* plot, int mode) {
    // This default stands for files that store no id, and so sends their plots to the
    // acquisition's own source.
    uint32_t id = kAcquisitionSourceId;
    if (version_ >= kVersionWithSourceId) U32(&id);
    I32(&plot->statistic);
    I32(&plot->cycle_selection);
    Byte(&plot->hidden);
    U32(&plot->cylinder);
    Pen(&plot->trace_style);
    I32(&plot->colour_map);
    F32(&plot->colour_map_min);
    F32(&plot->colour_map_range);
    Byte(&plot->show_colour_key);
    // The substitutes are copies of the trace pen, so this step has to come after trace_style has
    // been read. A version 50 file, for example, stores these three pens but still gets a derived
    // polytropic one below.
    if (version_ >= kVersionWithStatisticStyles) {
      Pen(&plot->mean_style);
      Pen(&plot->std_dev_style);
      Pen(&plot->sum_style);
    } else {
      DefaultLineStyles(plot, false);
    }
    if (version_ >= kVersionWithPolytropicLines)
      Pen(&plot->polytropic_style);
    else
      DefaultLineStyles(plot, true);
    Colour3(&plot->envelope_colour);
    Byte(&plot->envelope);
    Byte(&plot->all_cycles);
    if (version_ >= kVersionWithPolytropicLines) {
      Byte(&plot->compression_line);
      Byte(&plot->expansion_line);
    }
    // Gated fields that a file lacks stay as AppendPlot set them up.
    if (version_ >= kVersionWithClassMasks) {
      Byte(&plot->only_classes);
      Byte(&plot->exclude_classes);
    }
    if (version_ >= kVersionWithWarnMask) Byte(&plot->warn_classes);
    Text(&plot->label);
    uint8_t axes = 0;
    Byte(&axes);
    if (!Complete()) return id;
    // Each known bit announces one axis record. A mask such as 8 or 9 announces something of
    // unknown size, so the position of the following data could not be found and the plot is
    // rejected.
    if (axes & ~(kHasXAxis | kHasYAxis | kHasZAxis)) {
      Fail();
      return id;
    }
    // The new axis is hung on the plot before it is filled, so a half-read axis is never left
    // without an owner. Once one axis has failed, the later ones are skipped.
    const auto read_axis = [&](uint8_t bit, PlotAxis** slot) {
      if (!(axes & bit) || !Complete()) return;
      *slot = NewPlotAxis();
      if (*slot)
        Axis(*slot, plot);
      else
        Fail();
    };
    read_axis(kHasXAxis, &plot->x_axis);
    read_axis(kHasYAxis, &plot->y_axis);
    read_axis(kHasZAxis, &plot->z_axis);
    if (mode == kPlotListModeDataList && Complete()) Cells(plot);
    return id;
  }

 private:
  // A file without these pen records gives the lines the trace's own pen, in the widths
  // and styles of the application's default style; each record counts as read.
  void DefaultLineStyles(PlotData* plot, bool polytropic) {
    // Supplies widths and styles when the application has no diagram style set.
    const DiagramStyle built_in;
    const DiagramStyle* style = kordal::diagram::GetApplicationDiagramStyle();
    if (!style) style = &built_in;
    // Copies the complete trace pen first and then replaces width and line style, so colour and
    // the other pen properties follow the trace.
    const auto derive = [&](TraceStyle* line, int32_t width, int32_t line_style) {
      *line = plot->trace_style;
      line->line_width = width;
      line->line_style = line_style;
      items_.Add(kPenStyleReadItems, kPenStyleReadItems);
    };
    if (polytropic) {
      derive(&plot->polytropic_style, style->GetPolytropicLineWidth(), style->GetPolytropicLineStyle());
      return;
    }
    derive(&plot->mean_style, style->GetMeanLineWidth(), style->GetMeanLineStyle());
    derive(&plot->std_dev_style, style->GetStdDevLineWidth(), style->GetStdDevLineStyle());
    derive(&plot->sum_style, style->GetSumLineWidth(), style->GetSumLineStyle());
  }

  void Cells(PlotData* plot) {
    I32(&plot->readout.point_size);
    Look(&plot->readout.normal);
    Warning(&plot->readout.high);
    Warning(&plot->readout.low);
    // Not stored in the file; a loaded item begins with this marker reset.
    plot->readout.applied_look = 0;
    uint32_t count = 0;
    U32(&count);
    if (!Complete()) return;
    // Both limits are tested before memory is allocated for the columns. With 30 bytes left at
    // most 30 / 6 = 5 columns are accepted, and never more than 64 however long the file is.
    if (count > kMaximumColumns || !CountFits(count, kColumnRecord, file_)) {
      Fail();
      return;
    }
    // The columns are gathered first because SetDataListColumns takes codes and widths as one set.
    // The flags are not part of that call and wait in their own vector.
    std::vector<std::pair<uint8_t, int32_t>> columns(count);
    std::vector<uint8_t> flags(count);
    for (uint32_t i = 0; i < count; ++i) {
      Byte(&columns[i].first);
      I32(&columns[i].second);
      Byte(&flags[i]);
    }
    if (!Complete()) return;
    if (!kordal::diagram::SetDataListColumns(plot, columns)) {
      Fail();
      return;
    }
    DataListColumn* column = plot->columns;
    // Flags are matched to columns by position, which relies on the list having been built in the
    // order of the pairs, with no more nodes than pairs.
    for (uint32_t i = 0; column; column = column->next, ++i) column->flag = flags[i];
  }

  FILE* file_;
  int version_;
  ItemCount items_;
};

// Takes the first source carrying the acquisition flag, and null when the list is empty or none
// has it.
DataSource* AcquisitionSource(DataSource* sources) {
  for (DataSource* source = sources; source; source = source->next)
    if (source->acquisition) return source;
  return nullptr;
}

// If two sources shared an id, the one nearer the head of the list would win.
DataSource* SourceById(DataSource* sources, uint32_t id) {
  for (DataSource* source = sources; source; source = source->next)
    if (source->unique_id == id) return source;
  return nullptr;
}

}  // namespace

// A null list is valid and writes just a count of 0.
bool SavePlotList(const PlotData* list, FILE* file, int version, int mode) {
  if (!ValidArguments(file, version, mode) || version < kOldestWrittenVersion) return false;
  uint32_t count = 0;
  for (const PlotData* plot = list; plot; plot = plot->next) ++count;
  BlockWriter writer(file, version);
  writer.U32(count);
  for (const PlotData* plot = list; plot; plot = plot->next) writer.Plot(*plot, mode);
  return writer.Complete();
}

// The plots are collected in a private list that is handed over at the very end, so every early
// return leaves the caller's pointer alone.
bool LoadPlotList(PlotData** out, DataSource* sources, FILE* file, int version, int mode, uint32_t project_source_count,
                  PlotListLoadStatus* status) {
  const auto finish = [&](PlotListLoadStatus result) {
    if (status) *status = result;
    return result == PlotListLoadStatus::kLoaded;
  };
  if (!out || !ValidArguments(file, version, mode)) return finish(PlotListLoadStatus::kUnreadable);

  uint32_t count = 0;
  // The count comes straight from the file, so it is held against the remaining bytes before any
  // plot is made. With 320 bytes left, 10 plots can pass and 11 cannot.
  if (ReadUInt32(&count, file) != 1 || !CountFits(count, kSmallestPlotRecord, file)) {
    kordal::log::Entry("LoadPlotList: the plot count is missing or larger than the file\n");
    return finish(PlotListLoadStatus::kUnreadable);
  }
  PlotData* list = nullptr;
  bool missing = false;
  for (uint32_t i = 0; i < count; ++i) {
    PlotData* plot = AppendPlot(&list);
    // A fresh reader per plot keeps the item count separate, so the log entry can name the plot
    // that failed.
    BlockReader reader(file, version);
    uint32_t id = kNoSourceId;
    if (plot) id = reader.Plot(plot, mode);
    if (!plot || !reader.Complete()) {
      kordal::log::Entry("LoadPlotList: plot " + std::to_string(i + 1) + " of " + std::to_string(count) +
                         " is short or corrupt\n");
      // One bad record makes the position of all later ones unknown, so the plots already read are
      // dropped as well.
      FreePlotList(&list);
      return finish(PlotListLoadStatus::kUnreadable);
    }
    // Id 0 never counts as missing, even if no source has the acquisition flag; the plot then
    // simply has a null source. Only an unmatched nonzero id in a project with sources of its own
    // raises the missing status.
    DataSource* source = id == 0 ? AcquisitionSource(sources) : SourceById(sources, id);
    if (!source && id != 0) {
      if (project_source_count == 0) {
        source = AcquisitionSource(sources);
      } else {
        missing = true;
        char text[80];
        std::snprintf(text, sizeof text, "LoadPlotList: data source 0x%08X of a plot was not found\n", id);
        kordal::log::Entry(text);
      }
    }
    plot->data_source = source;
    plot->status = STATUS_OK;
    plot->selected = 0;
    // Needs data_source to be set first, as the classification is taken from the plot's source.
    UpdateCycleClassification(plot);
  }
  *out = list;
  // With a source missing the result is false although the list has been handed over, so the
  // caller has to look at the status before treating false as nothing to free.
  return finish(missing ? PlotListLoadStatus::kSourceMissing : PlotListLoadStatus::kLoaded);
}
