#include "plot/diagram_settings.h"

#include <mutex>
#include <string>

#include "analysis/abscissa.h"
#include "diagram/plot_list_file.h"
#include "realtime/plot_data.h"
#include "util/binary_records.h"

namespace kordal::plot {

namespace {

constexpr int kOldestVersion = 2;

// Cursors were stored as pixels until the diagram learnt to keep their abscissa values.
constexpr int kCursorValuesVersion = 85;

// Writes fields while every earlier write succeeded.
class Writer {
 public:
  explicit Writer(FILE* file) : file_(file) {}
  void U32(uint32_t v) { ok_ = ok_ && WriteUInt32(v, file_) == 1; }
  void I32(int32_t v) { ok_ = ok_ && WriteInt32(v, file_) == 1; }
  void F32(float v) { ok_ = ok_ && WriteFloat32(v, file_) == 1; }
  void Byte(uint8_t v) { ok_ = ok_ && WriteByte(v, file_) == 1; }
  void Colour3(const Colour& c) { ok_ = ok_ && WriteColourRGB(c, file_) == 3; }
  void Text(const std::string& s) { ok_ = ok_ && WriteFileString(std::string_view(s), file_) != 0; }
  bool ok() const { return ok_; }

 private:
  FILE* file_;
  bool ok_ = true;
};

// Reads the fields present in the version and counts each field, read or defaulted, once.
class Reader {
 public:
  Reader(FILE* file, int version) : file_(file), version_(version) {}
  bool Has(int from, int to = INT_MAX) const { return version_ >= from && version_ <= to; }
  template <typename T, typename F>
  void Field(bool present, T* value, F read) {
    if (!present) {
      ++items_;
      return;
    }
    if (read(value)) ++items_;
  }
  void U32(int from, uint32_t* v, int to = INT_MAX) {
    Field(Has(from, to), v, [this](uint32_t* p) { return ReadUInt32(p, file_) == 1; });
  }
  void I32(int from, int32_t* v, int to = INT_MAX) {
    Field(Has(from, to), v, [this](int32_t* p) { return ReadInt32(p, file_) == 1; });
  }
  void F32(int from, float* v, int to = INT_MAX) {
    Field(Has(from, to), v, [this](float* p) { return ReadFloat32(p, file_) == 1; });
  }
  void Byte(int from, uint8_t* v, int to = INT_MAX) {
    Field(Has(from, to), v, [this](uint8_t* p) { return ReadByte(p, file_) == 1; });
  }
  void Colour3(int from, Colour* v) {
    Field(Has(from), v, [this](Colour* p) { return ReadColourRGB(p, file_) == 1; });
  }
  void Text(int from, std::string* v) {
    Field(Has(from), v, [this](std::string* p) { return ReadFileString(p, file_) != 0; });
  }
  uint32_t items() const { return items_; }

 private:
  FILE* file_;
  int version_;
  uint32_t items_ = 0;
};

// Versions up to 90 knew one waterfall form and no other mode beyond the spectrogram.
uint32_t StoredPlotType(uint32_t plot_type, int version) {
  if (version > 90) return plot_type;
  if (plot_type == 1 || plot_type == 3) return 1;
  if (plot_type == 2) return 2;
  return 0;
}

int PlotAreaMiddle(const PlotLayout& layout) { return layout.x0 + (layout.x1 - layout.x0) / 2; }

int BoxOffset(int offset, int extent) {
  // Before the first layout the plot area is not known: the offset a project stored is
  // kept rather than thrown away.
  if (extent <= 0) return offset;
  return offset < 2 * extent ? offset : 10;
}

}  // namespace

DiagramSettings CollectSettings(const PlotState& state, const PlotLayout& layout, uint32_t cursor_controls_cycle) {
  DiagramSettings s;
  s.matlab_style = layout.matlab_style;
  s.plot_type = static_cast<uint32_t>(layout.plot_type);
  s.waterfall_cycles = static_cast<uint32_t>(layout.waterfall_cycles);
  s.waterfall_step = static_cast<uint32_t>(layout.waterfall_step);
  s.cursor_mode = static_cast<uint32_t>(layout.cursor_mode);
  s.cursor_1_x = layout.cursor_1_x;
  s.cursor_2_x = layout.cursor_2_x;
  s.cursor_1_value = layout.cursor_1_value;
  s.cursor_2_value = layout.cursor_2_value;
  s.cursorbox_x_offset = layout.cursorbox_x_offset;
  s.cursorbox_y_offset = layout.cursorbox_y_offset;
  s.legend_style = layout.legend_style;
  s.show_title = layout.show_title ? 1 : 0;
  s.title_font_size = layout.title_font_size;
  s.border_size = layout.border_size;
  s.cursor_controls_cycle = cursor_controls_cycle;
  s.legend_label = layout.legend_label;
  s.scheme = state.colour_scheme;
  return s;
}

bool WriteDiagramSettings(FILE* file, int version, const DiagramSettings& s) {
  if (!file || version < kOldestVersion || version > kNewestPlotListVersion) return false;
  Writer w(file);
  if (version >= 9) w.Byte(s.matlab_style);
  w.U32(StoredPlotType(s.plot_type, version));
  if (version >= 91) {
    w.U32(s.waterfall_cycles);
    w.U32(s.waterfall_step);
  }
  if (version >= 120) w.U32(s.waterfall_step);
  if (version >= 12) w.U32(s.cursor_mode);
  if (version >= kCursorValuesVersion) {
    w.F32(s.cursor_1_value);
    w.F32(s.cursor_2_value);
  } else {
    if (version >= 12) w.I32(s.cursor_1_x);
    if (version >= 15) w.I32(s.cursor_2_x);
  }
  if (version >= 15) {
    w.I32(s.cursorbox_x_offset);
    w.I32(s.cursorbox_y_offset);
  }
  if (version >= 119) w.U32(s.legend_style);
  if (version >= 43 && version <= 118) w.Byte(s.legend_style & 0x1);
  if (version >= 44 && version <= 118) w.Byte((s.legend_style >> 1) & 0x1);
  if (version >= 69) {
    w.Byte(s.show_title);
    w.I32(s.title_font_size);
    w.I32(s.border_size);
  }
  if (version >= 90) w.U32(version <= 112 && s.cursor_controls_cycle > 2 ? 1 : s.cursor_controls_cycle);
  if (version >= 45) w.U32(s.legend_label);
  const PlotColourScheme& c = s.scheme;
  w.Colour3(c.plot_background);
  if (version >= 24) w.Colour3(c.window_background);
  if (version >= 52) {
    w.Colour3(c.legend);
    w.Colour3(c.cursor);
  }
  if (version >= 118) w.Colour3(c.legend_background);
  w.Colour3(c.axis);
  w.Colour3(c.grid);
  w.U32(static_cast<uint32_t>(c.grid_style));
  w.Text(c.font_face);
  if (version >= 37) {
    w.I32(c.font_style);
    w.I32(c.font_weight);
  }
  if (version >= 41) w.I32(c.font_size);
  w.Colour3(c.font_colour);
  if (version >= 3) {
    w.Colour3(c.highlighter);
    w.I32(c.highlighter_width);
    w.I32(c.highlighter_size);
    w.I32(c.highlighter_style);
  }
  if (version >= 117) w.U32(static_cast<uint32_t>(c.highlight_flags));
  return w.ok();
}

uint32_t ReadDiagramSettings(FILE* file, int version, DiagramSettings* out) {
  if (!file || !out) return 0;
  DiagramSettings s;
  Reader r(file, version);
  r.Byte(9, &s.matlab_style);
  r.U32(2, &s.plot_type);
  r.U32(91, &s.waterfall_cycles);
  r.U32(91, &s.waterfall_step);
  uint32_t step_copy = 0;
  r.U32(120, &step_copy);
  r.U32(12, &s.cursor_mode);
  // A cursor form the version does not store counts as not given; before cursors were
  // stored at all they stood at the value 0.
  s.cursor_1_x = kCursorPixelMiddle;
  s.cursor_2_x = kCursorPixelMiddle;
  s.cursor_1_value = version < 12 ? 0.0f : kCursorValueNotGiven;
  s.cursor_2_value = version < 15 ? 0.0f : kCursorValueNotGiven;
  if (version >= kCursorValuesVersion) {
    r.F32(kCursorValuesVersion, &s.cursor_1_value);
    r.F32(kCursorValuesVersion, &s.cursor_2_value);
  } else {
    r.I32(12, &s.cursor_1_x);
    r.I32(15, &s.cursor_2_x);
  }
  r.I32(15, &s.cursorbox_x_offset);
  r.I32(15, &s.cursorbox_y_offset);
  r.U32(119, &s.legend_style);
  uint8_t bit0 = 0, bit1 = 0;
  r.Byte(43, &bit0, 118);
  r.Byte(44, &bit1, 118);
  if (version <= 118) s.legend_style = (bit0 ? 0x1u : 0u) | (bit1 ? 0x2u : 0u);
  r.Byte(69, &s.show_title);
  r.I32(69, &s.title_font_size);
  r.I32(69, &s.border_size);
  r.U32(90, &s.cursor_controls_cycle);
  r.U32(45, &s.legend_label);
  PlotColourScheme& c = s.scheme;
  c = PlotColourScheme{};
  r.Colour3(2, &c.plot_background);
  c.window_background = c.plot_background;
  r.Colour3(24, &c.window_background);
  r.Colour3(52, &c.legend);
  r.Colour3(52, &c.cursor);
  c.legend_background = c.plot_background;
  r.Colour3(118, &c.legend_background);
  r.Colour3(2, &c.axis);
  r.Colour3(2, &c.grid);
  uint32_t grid_style = static_cast<uint32_t>(c.grid_style);
  r.U32(2, &grid_style);
  // Style 103 was never a dash the pens could draw; the nearest is 102.
  c.grid_style = grid_style == 103 ? 102 : static_cast<int32_t>(grid_style);
  r.Text(2, &c.font_face);
  r.I32(37, &c.font_style);
  r.I32(37, &c.font_weight);
  r.I32(41, &c.font_size);
  r.Colour3(2, &c.font_colour);
  r.Colour3(3, &c.highlighter);
  r.I32(3, &c.highlighter_width);
  r.I32(3, &c.highlighter_size);
  r.I32(3, &c.highlighter_style);
  uint32_t flags = static_cast<uint32_t>(c.highlight_flags);
  r.U32(117, &flags);
  c.highlight_flags = static_cast<int32_t>(flags);
  if (r.items() == kDiagramSettingsItems) *out = s;
  return r.items();
}

bool SaveDiagram(FILE* file, int version, const PlotState& state, const PlotLayout& layout,
                 uint32_t cursor_controls_cycle) {
  if (!file) return false;
  std::lock_guard<std::recursive_mutex> lock(state.Mutex());
  if (!WriteDiagramSettings(file, version, CollectSettings(state, layout, cursor_controls_cycle))) return false;
  return SavePlotList(state.GetPlotList(), file, version, kPlotListModeDiagram);
}

void SetCursors(PlotState& state, PlotLayout& layout, int mode, float cursor_1_value, float cursor_2_value,
                int cursor_1_x, int cursor_2_x, int box_x_offset, int box_y_offset) {
  if (mode >= 0 && mode <= 3) layout.cursor_mode = mode;
  auto place = [&layout](float value, int pixel, bool middle_allowed, float* out_value, int* out_x, bool* moved) {
    if (value < kCursorValueNotGiven) {
      *out_value = value;
      *moved = false;
    } else if (pixel != kCursorPixelNotGiven) {
      if (pixel == kCursorPixelMiddle) {
        if (!middle_allowed) return;
        pixel = PlotAreaMiddle(layout);
      }
      *out_x = pixel;
      *moved = true;  // the next layout finds the value under the pixel
    }
  };
  place(cursor_1_value, cursor_1_x, layout.cursor_mode != 0, &layout.cursor_1_value, &layout.cursor_1_x,
        &layout.cursor_1_moved);
  place(cursor_2_value, cursor_2_x, layout.cursor_mode == 2, &layout.cursor_2_value, &layout.cursor_2_x,
        &layout.cursor_2_moved);
  if (box_x_offset != kBoxOffsetNotGiven) layout.cursorbox_x_offset = BoxOffset(box_x_offset, layout.x1 - layout.x0);
  if (box_y_offset != kBoxOffsetNotGiven) layout.cursorbox_y_offset = BoxOffset(box_y_offset, layout.y1 - layout.y0);
  state.MarkDirty();
}

void SetCursorMode(PlotState& state, PlotLayout& layout, int mode) {
  if (mode < 0 || mode > 2) return;
  layout.cursor_mode = mode;
  const int width = layout.x1 - layout.x0;
  if (mode == 1 && layout.cursor_1_x == kCursorNotPlaced) {
    layout.cursor_1_x = PlotAreaMiddle(layout);
    layout.cursor_1_moved = true;
  } else if (mode == 2) {
    if (layout.cursor_1_x == kCursorNotPlaced) {
      layout.cursor_1_x = layout.x0 + width / 3;
      layout.cursor_1_moved = true;
    }
    if (layout.cursor_2_x == kCursorNotPlaced) {
      layout.cursor_2_x = layout.x0 + 2 * width / 3;
      layout.cursor_2_moved = true;
    }
  }
  state.MarkDirty();
}

void SetMode(PlotState& state, PlotLayout& layout, uint32_t legend_style, uint32_t legend_label) {
  layout.legend_style = legend_style;
  layout.legend_label = legend_label;
  state.MarkDirty();
}

void SetSpectrogram(PlotState& state, PlotLayout& layout, bool on) {
  std::lock_guard<std::recursive_mutex> lock(state.Mutex());
  layout.plot_type = on ? kPlotSpectrogram : kPlotNormal;
  state.MarkDirty();
}

void SetXAxisLog(PlotState& state, const PlotLayout& layout, ClientSize client, bool on) {
  {
    std::lock_guard<std::recursive_mutex> lock(state.Mutex());
    for (PlotData* p = state.GetPlotList(); p; p = p->next)
      if (p->x_axis) p->x_axis->logarithmic = on ? 1 : 0;
    state.MarkDirty();
  }
  RescaleX(state, layout, client, false);
}

void SetYAxisLog(PlotState& state, const PlotLayout& layout, ClientSize client, bool on) {
  {
    std::lock_guard<std::recursive_mutex> lock(state.Mutex());
    for (PlotData* p = state.GetPlotList(); p; p = p->next)
      if (p->y_axis) p->y_axis->logarithmic = on ? 1 : 0;
    state.MarkDirty();
  }
  RescaleY(state, layout, client);
}

bool IsXAxisLog(const PlotState& state) {
  std::lock_guard<std::recursive_mutex> lock(state.Mutex());
  const PlotData* p = state.GetPlotList();
  return p && p->x_axis && p->x_axis->logarithmic;
}

bool IsYAxisLog(const PlotState& state) {
  std::lock_guard<std::recursive_mutex> lock(state.Mutex());
  const PlotData* p = state.GetPlotList();
  return p && p->y_axis && p->y_axis->logarithmic;
}

void SetXOverlapping(PlotState& state, const PlotLayout& layout, ClientSize client, bool on) {
  {
    std::lock_guard<std::recursive_mutex> lock(state.Mutex());
    for (PlotData* p = state.GetPlotList(); p; p = p->next) {
      PlotAxis* x = p->x_axis;
      if (!x) continue;
      x->non_overlapping = on ? 0 : 1;
      if (p->data_source && x->data_source_type == PLOT_ABSCISSA && x->analysis_type == CALC_CRANKANGLE &&
          x->abscissa_kind == ABSCISSA_CRANKANGLE)
        BuildChannel(x, p);
    }
    state.UpdateDataLengths();
    state.MarkDirty();
  }
  RescaleX(state, layout, client, false);
}

bool IsXOverlapping(const PlotState& state) {
  std::lock_guard<std::recursive_mutex> lock(state.Mutex());
  const PlotData* p = state.GetPlotList();
  return p && p->x_axis && !p->x_axis->non_overlapping;
}

void SetDefaultSteps(PlotState& state, const PlotLayout& layout, ClientSize client, bool reset_steps,
                     bool apply_styles) {
  if (reset_steps) {
    std::lock_guard<std::recursive_mutex> lock(state.Mutex());
    for (PlotData* p = state.GetPlotList(); p; p = p->next) {
      if (p->x_axis) p->x_axis->steps = 10;
      if (p->y_axis) p->y_axis->steps = 10;
    }
    state.MarkDirty();
  }
  UpdateMixedAbscissa(state);
  if (reset_steps) Rescale(state, layout, client, FromData(), FromData(), -1);
  if (apply_styles) state.AssignDefaultTraceStyles();
  // The plots' colours, chosen before this rescale, took the key's range from the axes as
  // they were then.
  if (reset_steps && state.plot_z_axis) RescaleZ(state);
}

}  // namespace kordal::plot
