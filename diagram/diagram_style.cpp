/*
 * Holds the default diagram look, built as scheme 2, and moves it to and from a versioned binary
 * body. The writer and the reader walk the same fields in the same order with the same version
 * tests, so a field added to one must be added at the same place in the other. Both run through
 * the fixed fields without stopping and judge success from an item count; the reader works on a
 * copy and replaces the caller's style only at the end. The second half holds process-wide state,
 * the installed style and the system font face, and the choice of a substitute face.
 */
#include "diagram/diagram_style.h"

#include <array>
#include <atomic>
#include <mutex>
#include <utility>

#include "analysis/utils.h"
#include "diagram/item_count.h"
#include "util/binary_records.h"

namespace {

using kordal::diagram::ItemCount;

// Scheme 2's trace colours: strong hues first, so that the first plots of a diagram
// differ most.
constexpr std::array<Colour, 16> kTraceColours = {{
    {0, 0, 255},      // blue
    {255, 0, 0},      // red
    {0, 160, 0},      // green
    {255, 0, 255},    // magenta
    {0, 160, 160},    // teal
    {255, 128, 0},    // orange
    {128, 0, 255},    // violet
    {128, 64, 0},     // brown
    {0, 0, 128},      // navy
    {128, 0, 0},      // maroon
    {0, 96, 0},       // dark green
    {0, 128, 255},    // sky
    {128, 128, 0},    // olive
    {128, 128, 128},  // grey
    {255, 255, 0},    // yellow
    {255, 128, 192},  // pink
}};
constexpr int32_t kMarkerShapes = 9;

// One entry per colour, with the same colour for line and marker. A shape is stored in each entry
// although the marker type is none, so the shapes already differ if markers are switched on.
std::vector<TraceStyle> SchemeTwoTraces() {
  std::vector<TraceStyle> traces;
  for (std::size_t i = 0; i < kTraceColours.size(); ++i) {
    TraceStyle style;
    style.line_width = 1;
    style.line_style = kPenSolid;
    style.line_colour = kTraceColours[i];
    // Shape codes run from 1 to 9 and then repeat: entry 8 gets shape 9, entry 9 gets shape 1 and
    // entry 15 gets shape 7.
    style.marker_style = static_cast<int32_t>(i % kMarkerShapes) + 1;
    style.marker_type = kMarkerNone;
    style.marker_colour = kTraceColours[i];
    style.marker_size = 3;
    style.marker_rate = 1;
    traces.push_back(style);
  }
  return traces;
}

// Returns a raw index that may exceed the list; GetTraceStyle reduces it modulo the count.
std::size_t VariationIndex(TraceVariation mode, uint32_t position, uint32_t cylinder, uint32_t file_number) {
  switch (mode) {
    case TraceVariation::kByFile: return file_number;
    // Both 0 and 0xFFFFFFFF stand for no cylinder and take entry 0, which also keeps 0 - 1 from
    // wrapping. Cylinder 3 takes entry 2.
    case TraceVariation::kByCylinder: return cylinder == 0 || cylinder == 0xFFFFFFFFu ? 0 : cylinder - 1;
    case TraceVariation::kByCurve:
    default: return position;
  }
}

// ---- Diagram-defaults body ------------------------------------------------------------
constexpr int kFirstBodyVersion = 1;
constexpr int kLastBodyVersion = 9;
constexpr int kVersionWithLegendBackground = 7;  // and the highlight flags
constexpr int kVersionWithPolytropicLine = 8;
// Body versions select fields by "at least", so a version 8 body has the legend background and the
// polytropic line but no variation bytes.
constexpr int kVersionWithVariations = 9;  // and pen records with steps and marker rate
// The pen records of a body follow the layout of these project versions.
constexpr int kPenVersionBefore9 = 67;
constexpr int kPenVersionFrom9 = 132;
// Smallest pen record: width, style, colour, shape, fill, colour, size.
constexpr int64_t kSmallestPenRecord = 22;

// Writer and reader both get the pen layout from here, so they cannot disagree: body version 8
// gives 67, body version 9 gives 132.
int PenVersion(int body_version) {
  return body_version >= kVersionWithVariations ? kPenVersionFrom9 : kPenVersionBefore9;
}

bool ValidBodyVersion(int version) { return version >= kFirstBodyVersion && version <= kLastBodyVersion; }

// A code above 2 names no mode and becomes by curve instead of failing the load.
TraceVariation LoadedVariation(uint8_t code) {
  return code <= static_cast<uint8_t>(TraceVariation::kByCylinder) ? static_cast<TraceVariation>(code)
                                                                   : TraceVariation::kByCurve;
}

}  // namespace

void CopyPlotColourScheme(const PlotColourScheme* source, PlotColourScheme* destination) {
  if (source && destination) *destination = *source;
}

void CopyTraceStyle(const TraceStyle* source, TraceStyle* destination) {
  if (source && destination) *destination = *source;
}

// Only the trace list needs building; the other members take their scheme 2 values from the
// initialisers in the class.
DiagramStyle::DiagramStyle() : traces_(SchemeTwoTraces()) {}

FontDescription DiagramStyle::GetFont() const {
  return FontDescription{scheme_.font_face, scheme_.font_weight, scheme_.font_style, scheme_.font_size};
}

// The font colour is not part of a FontDescription and stays as it was.
void DiagramStyle::SetFont(const FontDescription& font) {
  scheme_.font_face = font.face;
  scheme_.font_weight = font.weight;
  scheme_.font_style = font.style;
  scheme_.font_size = font.point_size;
}

void DiagramStyle::SetMeanLine(int32_t width, int32_t style) {
  mean_width_ = width;
  mean_style_ = style;
}

void DiagramStyle::SetStdDevLine(int32_t width, int32_t style) {
  std_dev_width_ = width;
  std_dev_style_ = style;
}

void DiagramStyle::SetSumLine(int32_t width, int32_t style) {
  sum_width_ = width;
  sum_style_ = style;
}

void DiagramStyle::SetPolytropicLine(int32_t width, int32_t style) {
  polytropic_width_ = width;
  polytropic_style_ = style;
}

bool DiagramStyle::SetTraceStyles(std::vector<TraceStyle> styles) {
  // An empty list must be refused because each trace lookup takes its index modulo the list's
  // size, which would divide by zero.
  if (styles.empty() || styles.size() > kMaximumTraceStyles) return false;
  traces_ = std::move(styles);
  return true;
}

void DiagramStyle::SetLineColour(std::size_t n, const Colour& colour) {
  // Indexes wrap, so with 16 entries trace 18 recolours entry 2, which trace 2 uses too.
  TraceStyle& trace = traces_[n % traces_.size()];
  trace.line_colour = colour;
  trace.marker_colour = colour;
}

void DiagramStyle::GetTraceLineStyle(TraceStyle* style, uint32_t position, uint32_t cylinder,
                                     uint32_t file_number) const {
  if (!style) return;
  *style = GetTraceStyle(position);
  // Line width, marker type, size and rate stay those of the entry at the plot's position; just
  // the colours, the line style and the marker shape are picked again. With colours by cylinder
  // and scheme 2, the plot at position 1 for cylinder 3 is drawn green (entry 2) instead of red
  // (entry 1).
  const TraceStyle& colours = GetTraceStyle(VariationIndex(colour_variation_, position, cylinder, file_number));
  style->line_colour = colours.line_colour;
  style->marker_colour = colours.marker_colour;
  style->line_style = GetTraceStyle(VariationIndex(line_style_variation_, position, cylinder, file_number)).line_style;
  style->marker_style = GetTraceStyle(VariationIndex(marker_variation_, position, cylinder, file_number)).marker_style;
}

bool ApplyBuiltInStyleScheme(DiagramStyle* style, int scheme) {
  if (!style || scheme != kDefaultStyleScheme) return false;
  *style = DiagramStyle();
  return true;
}

bool WriteDiagramStyle(const DiagramStyle& style, FILE* file, int version) {
  if (!file || !ValidBodyVersion(version)) return false;
  const PlotColourScheme& scheme = style.GetColourScheme();
  ItemCount items;
  // A colour counts as three items when written but as one when read, following what the two
  // helpers return; an expected count that does not match would fail every save.
  const auto colour = [&](const Colour& value) { items.Add(WriteColourRGB(value, file), 3); };
  const auto i32 = [&](int32_t value) { items.Add(WriteInt32(value, file), 1); };
  const auto u32 = [&](uint32_t value) { items.Add(WriteUInt32(value, file), 1); };
  const auto byte = [&](uint8_t value) { items.Add(WriteByte(value, file), 1); };

  colour(scheme.window_background);
  colour(scheme.plot_background);
  colour(scheme.cursor);
  colour(scheme.legend);
  if (version >= kVersionWithLegendBackground) colour(scheme.legend_background);
  colour(scheme.axis);
  colour(scheme.grid);
  i32(scheme.grid_style);
  // The comparison turns any non-zero result into 1, so the string counts as a single item
  // whatever its length.
  items.Add(WriteFileString(scheme.font_face, file) != 0, 1);
  i32(scheme.font_weight);
  i32(scheme.font_style);
  colour(scheme.font_colour);
  i32(scheme.font_size);
  colour(scheme.highlighter);
  i32(scheme.highlighter_width);
  i32(scheme.highlighter_size);
  i32(scheme.highlighter_style);
  if (version >= kVersionWithLegendBackground) i32(scheme.highlight_flags);

  byte(style.GetMatlabStyle());
  byte(style.GetShowTitle());
  i32(style.GetTitleFontSize());
  i32(style.GetBorderSize());
  u32(style.GetLegendFlags());
  u32(style.GetLegendLabel());
  i32(style.GetMeanLineWidth());
  i32(style.GetMeanLineStyle());
  i32(style.GetStdDevLineWidth());
  i32(style.GetStdDevLineStyle());
  i32(style.GetSumLineWidth());
  i32(style.GetSumLineStyle());
  // An older body simply leaves these out, so the values are lost on such a save; the reader then
  // fills in a dotted line of width 1.
  if (version >= kVersionWithPolytropicLine) {
    i32(style.GetPolytropicLineWidth());
    i32(style.GetPolytropicLineStyle());
  }
  if (version >= kVersionWithVariations) {
    byte(static_cast<uint8_t>(style.GetColourVariation()));
    byte(static_cast<uint8_t>(style.GetLineStyleVariation()));
    byte(static_cast<uint8_t>(style.GetMarkerVariation()));
  }
  // The count goes before the records because the reader sizes its list from it.
  u32(static_cast<uint32_t>(style.GetTraceStyleCount()));
  for (std::size_t i = 0; i < style.GetTraceStyleCount(); ++i)
    items.Add(WritePenStyle(&style.GetTraceStyle(i), PenVersion(version), file), kPenStyleWriteItems);
  return items.Complete();
}

bool ReadDiagramStyle(DiagramStyle* style, FILE* file, int version) {
  if (!style || !file || !ValidBodyVersion(version)) return false;
  // Everything is read into this copy, so a failure at any later point leaves the caller's style
  // untouched.
  DiagramStyle read = *style;
  PlotColourScheme scheme = read.GetColourScheme();
  ItemCount items;
  const auto colour = [&](Colour* value) { items.Add(ReadColourRGB(value, file), 1); };
  const auto i32 = [&](int32_t* value) { items.Add(ReadInt32(value, file), 1); };
  const auto u32 = [&](uint32_t* value) { items.Add(ReadUInt32(value, file), 1); };
  const auto byte = [&](uint8_t* value) { items.Add(ReadByte(value, file), 1); };

  colour(&scheme.window_background);
  colour(&scheme.plot_background);
  colour(&scheme.cursor);
  colour(&scheme.legend);
  // Bodies before version 7 have no legend background and take the plot background, which must
  // therefore have been read already.
  if (version >= kVersionWithLegendBackground)
    colour(&scheme.legend_background);
  else
    scheme.legend_background = scheme.plot_background;
  colour(&scheme.axis);
  colour(&scheme.grid);
  i32(&scheme.grid_style);
  items.Add(ReadFileString(&scheme.font_face, file), 1);
  i32(&scheme.font_weight);
  i32(&scheme.font_style);
  colour(&scheme.font_colour);
  i32(&scheme.font_size);
  colour(&scheme.highlighter);
  i32(&scheme.highlighter_width);
  i32(&scheme.highlighter_size);
  i32(&scheme.highlighter_style);
  if (version >= kVersionWithLegendBackground)
    i32(&scheme.highlight_flags);
  else
    scheme.highlight_flags = 1;
  read.SetColourScheme(scheme);

  uint8_t matlab = 0, show_title = 0;
  int32_t title_size = 0, border = 0;
  uint32_t legend_flags = 0, legend_label = 0;
  // Width and style pairs for the mean, standard deviation, sum and polytropic lines, in file
  // order. The setters below use the same positions, so the order here, in the writer and there
  // must match.
  std::array<int32_t, 8> lines = {
      read.GetMeanLineWidth(), read.GetMeanLineStyle(), read.GetStdDevLineWidth(),     read.GetStdDevLineStyle(),
      read.GetSumLineWidth(),  read.GetSumLineStyle(),  read.GetPolytropicLineWidth(), read.GetPolytropicLineStyle()};
  byte(&matlab);
  byte(&show_title);
  i32(&title_size);
  i32(&border);
  u32(&legend_flags);
  u32(&legend_label);
  // A version 7 body holds six of these values; reading eight would swallow the legend's successor
  // fields and shift everything after them.
  const std::size_t line_fields = version >= kVersionWithPolytropicLine ? 8 : 6;
  for (std::size_t i = 0; i < line_fields; ++i) i32(&lines[i]);
  if (line_fields == 6) {
    lines[6] = 1;
    lines[7] = kPenDot;
  }
  // Zero is the code for by curve, which is what bodies before version 9 get.
  std::array<uint8_t, 3> variations = {0, 0, 0};
  if (version >= kVersionWithVariations)
    for (uint8_t& variation : variations) byte(&variation);
  uint32_t trace_count = 0;
  u32(&trace_count);
  // Checked before the count is used, since a body that ended early may not have delivered one.
  if (!items.Complete()) return false;

  // A corrupt count must not make the reader allocate more than the file can hold.
  const int64_t length = File_Length(file);
  const int64_t position = std::ftell(file);
  if (trace_count == 0 || trace_count > kMaximumTraceStyles) return false;
  // Refuses a count whose smallest possible records would not fit in the rest of the file: 64
  // traces need at least 1408 bytes. When the length or the position cannot be determined, the
  // test is skipped and a short file is caught by the item count.
  if (length >= 0 && position >= 0 && int64_t{trace_count} * kSmallestPenRecord > length - position) return false;
  std::vector<TraceStyle> traces(trace_count);
  for (TraceStyle& trace : traces) items.Add(ReadPenStyle(&trace, PenVersion(version), file), kPenStyleReadItems);
  if (!items.Complete()) return false;

  read.SetMatlabStyle(matlab);
  read.SetShowTitle(show_title);
  read.SetTitleFontSize(title_size);
  read.SetBorderSize(border);
  read.SetLegendFlags(legend_flags);
  read.SetLegendLabel(legend_label);
  read.SetMeanLine(lines[0], lines[1]);
  read.SetStdDevLine(lines[2], lines[3]);
  read.SetSumLine(lines[4], lines[5]);
  read.SetPolytropicLine(lines[6], lines[7]);
  read.SetColourVariation(LoadedVariation(variations[0]));
  read.SetLineStyleVariation(LoadedVariation(variations[1]));
  read.SetMarkerVariation(LoadedVariation(variations[2]));
  // Cannot be refused here, since the count was already checked to lie between 1 and the maximum.
  read.SetTraceStyles(std::move(traces));
  *style = std::move(read);
  return true;
}

namespace kordal::diagram {
namespace {

// The atomic covers the pointer alone; it gives no protection to the fields of the style it points
// to.
std::atomic<const DiagramStyle*> application_style{nullptr};

// Built on first use, so it is ready even when called while other static objects are being
// constructed.
std::mutex& FaceMutex() {
  static std::mutex mutex;
  return mutex;
}

// Returns a reference to shared text, so callers hold FaceMutex for as long as they use it.
std::string& SystemFace() {
  static std::string face = "Sans";
  return face;
}

}  // namespace

std::string ResolveFaceName(const std::string& face, const std::function<bool(const std::string&)>& available) {
  // Without a way to ask the system, the stored name is passed on unchanged.
  if (!available) return face;
  if (available(face)) return face;
  // Metric-compatible faces first, so that text keeps its width and diagrams their layout.
  static const std::array<std::pair<const char*, std::array<const char*, 3>>, 4> kStandIns = {{
      {"Arial", {"Liberation Sans", "Arimo", "DejaVu Sans"}},
      {"Helvetica", {"Liberation Sans", "Arimo", "DejaVu Sans"}},
      {"Times New Roman", {"Liberation Serif", "Tinos", "DejaVu Serif"}},
      {"Courier New", {"Liberation Mono", "Cousine", "DejaVu Sans Mono"}},
  }};
  for (const auto& [name, stand_ins] : kStandIns) {
    // The match ignores case because stored names may differ from the table in that way alone.
    if (Case_Insensitive_Match(face.c_str(), name, 256) != 1) continue;
    for (const char* stand_in : stand_ins)
      if (available(stand_in)) return stand_in;
  }
  return {};
}

void SetApplicationDiagramStyle(const DiagramStyle* style) { application_style.store(style); }

const DiagramStyle* GetApplicationDiagramStyle() { return application_style.load(); }

void SetSystemGuiFaceName(const std::string& face) {
  std::lock_guard lock(FaceMutex());
  SystemFace() = face;
}

// Returns a copy made while the lock is held, so a later change of the face cannot affect the
// caller.
std::string GetSystemGuiFaceName() {
  std::lock_guard lock(FaceMutex());
  return SystemFace();
}

}  // namespace kordal::diagram
