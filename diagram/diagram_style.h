#pragma once
// A diagram's look: the colour scheme that every diagram and frame holds, and the diagram
// style that the application keeps as its default (built-in scheme 2 until the user
// changes it) and from which new diagrams and plots take their colours, font, line widths
// and trace styles.
//
// Colours, fonts and styles are plain values here, free of the widget toolkit: the
// diagram widget turns them into pens, brushes and fonts. A font face is kept as stored
// ("Arial" by default, so files exchange with other installations unchanged);
// ResolveFaceName picks the face to draw with where the system lacks it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "util/trace_style.h"

// Toolkit codes the files store.
inline constexpr int32_t kFontStyleNormal = 90;
inline constexpr int32_t kFontWeightNormal = 400;
inline constexpr int32_t kPenSolid = 100;
inline constexpr int32_t kPenDot = 101;
inline constexpr int32_t kPenLongDash = 102;
inline constexpr int32_t kPenDotDash = 104;
inline constexpr int32_t kPenTransparent = 106;

inline constexpr Colour kWhite{255, 255, 255};
inline constexpr Colour kBlack{0, 0, 0};
inline constexpr Colour kYellow{255, 255, 0};
inline constexpr Colour kBlue{0, 0, 255};
inline constexpr Colour kRed{255, 0, 0};
inline constexpr Colour kLightGrey{192, 192, 192};

// The look of one diagram. A default-constructed scheme holds the values that a diagram
// block without the field gives (white plot, black axes and font, yellow legend and cursor,
// "Arial" at the default size, a blue highlighter).
struct PlotColourScheme {
  Colour window_background = kWhite;
  Colour plot_background = kWhite;
  Colour cursor = kYellow;
  Colour legend = kYellow;
  Colour legend_background = kWhite;
  Colour axis = kBlack;
  Colour grid = kLightGrey;
  int32_t grid_style = kPenSolid;  // pen-style code
  std::string font_face = "Arial";
  int32_t font_weight = kFontWeightNormal;
  int32_t font_style = kFontStyleNormal;
  Colour font_colour = kBlack;
  int32_t font_size = -1;  // points; below 1 the diagram picks a size of its own
  Colour highlighter = kBlue;
  int32_t highlighter_width = 2;
  int32_t highlighter_size = 5;
  int32_t highlighter_style = 3;  // marker shape
  // Bit 0 marks the data point under the pointer, bit 1 the markers of the current cycle.
  int32_t highlight_flags = 1;
  friend bool operator==(const PlotColourScheme&, const PlotColourScheme&) = default;
};

// Copies every field; nothing when either is null.
void CopyPlotColourScheme(const PlotColourScheme* source, PlotColourScheme* destination);
// Copies every field of one trace style, both colours included; nothing when either is null.
void CopyTraceStyle(const TraceStyle* source, TraceStyle* destination);

// A font as the files describe it.
struct FontDescription {
  std::string face;
  int32_t weight = kFontWeightNormal;
  int32_t style = kFontStyleNormal;
  int32_t point_size = -1;
  friend bool operator==(const FontDescription&, const FontDescription&) = default;
};

// Which index picks a trace's colours, line style or marker shape from the style's list.
enum class TraceVariation : uint8_t {
  kByCurve = 0,     // the plot's position in its list
  kByFile = 1,      // the file number of the plot's data source
  kByCylinder = 2,  // the plot's cylinder (cylinder 1 takes entry 0)
};

inline constexpr std::size_t kMaximumTraceStyles = 64;

// The application's default diagram style. Holds at least one trace style at all times.
class DiagramStyle {
 public:
  // Built-in scheme 2.
  DiagramStyle();

  Colour GetWindowBackgroundColour() const { return scheme_.window_background; }
  Colour GetPlotBackgroundColour() const { return scheme_.plot_background; }
  Colour GetCursorColour() const { return scheme_.cursor; }
  Colour GetLegendColour() const { return scheme_.legend; }
  Colour GetLegendBackgroundColour() const { return scheme_.legend_background; }
  Colour GetAxisColour() const { return scheme_.axis; }
  Colour GetGridColour() const { return scheme_.grid; }
  int32_t GetGridStyle() const { return scheme_.grid_style; }
  FontDescription GetFont() const;
  Colour GetFontColour() const { return scheme_.font_colour; }
  Colour GetHighlighterColour() const { return scheme_.highlighter; }
  int32_t GetHighlighterSize() const { return scheme_.highlighter_size; }
  int32_t GetHighlighterLineWidth() const { return scheme_.highlighter_width; }
  int32_t GetHighlighterStyle() const { return scheme_.highlighter_style; }
  uint8_t GetMatlabStyle() const { return matlab_style_; }
  uint8_t GetShowTitle() const { return show_title_; }
  int32_t GetTitleFontSize() const { return title_font_size_; }
  int32_t GetBorderSize() const { return border_size_; }
  uint32_t GetLegendFlags() const { return legend_flags_; }
  uint32_t GetLegendLabel() const { return legend_label_; }
  int32_t GetMeanLineWidth() const { return mean_width_; }
  int32_t GetMeanLineStyle() const { return mean_style_; }
  int32_t GetStdDevLineWidth() const { return std_dev_width_; }
  int32_t GetStdDevLineStyle() const { return std_dev_style_; }
  int32_t GetSumLineWidth() const { return sum_width_; }
  int32_t GetSumLineStyle() const { return sum_style_; }
  int32_t GetPolytropicLineWidth() const { return polytropic_width_; }
  int32_t GetPolytropicLineStyle() const { return polytropic_style_; }
  const PlotColourScheme& GetColourScheme() const { return scheme_; }

  void SetWindowBackgroundColour(const Colour& colour) { scheme_.window_background = colour; }
  void SetPlotBackgroundColour(const Colour& colour) { scheme_.plot_background = colour; }
  void SetCursorColour(const Colour& colour) { scheme_.cursor = colour; }
  void SetLegendColour(const Colour& colour) { scheme_.legend = colour; }
  void SetLegendBackgroundColour(const Colour& colour) { scheme_.legend_background = colour; }
  void SetAxisColour(const Colour& colour) { scheme_.axis = colour; }
  void SetGridColour(const Colour& colour) { scheme_.grid = colour; }
  void SetGridStyle(int32_t style) { scheme_.grid_style = style; }
  void SetFont(const FontDescription& font);
  void SetFontColour(const Colour& colour) { scheme_.font_colour = colour; }
  void SetHighlighterColour(const Colour& colour) { scheme_.highlighter = colour; }
  void SetHighlighterSize(int32_t size) { scheme_.highlighter_size = size; }
  void SetHighlighterLineWidth(int32_t width) { scheme_.highlighter_width = width; }
  void SetHighlighterStyle(int32_t shape) { scheme_.highlighter_style = shape; }
  void SetMatlabStyle(uint8_t on) { matlab_style_ = on; }
  void SetShowTitle(uint8_t on) { show_title_ = on; }
  void SetTitleFontSize(int32_t size) { title_font_size_ = size; }
  void SetBorderSize(int32_t size) { border_size_ = size; }
  void SetLegendFlags(uint32_t flags) { legend_flags_ = flags; }
  void SetLegendLabel(uint32_t label) { legend_label_ = label; }
  void SetMeanLine(int32_t width, int32_t style);
  void SetStdDevLine(int32_t width, int32_t style);
  void SetSumLine(int32_t width, int32_t style);
  void SetPolytropicLine(int32_t width, int32_t style);
  void SetColourScheme(const PlotColourScheme& scheme) { scheme_ = scheme; }

  // Trace styles. Trace n means entry n modulo the count.
  std::size_t GetTraceStyleCount() const { return traces_.size(); }
  const TraceStyle& GetTraceStyle(std::size_t n) const { return traces_[n % traces_.size()]; }
  void SetTraceStyle(std::size_t n, const TraceStyle& style) { traces_[n % traces_.size()] = style; }
  // Replaces the list; false (nothing changes) for an empty list or one longer than
  // kMaximumTraceStyles.
  bool SetTraceStyles(std::vector<TraceStyle> styles);
  // Sets the line and the marker colour of trace n.
  void SetLineColour(std::size_t n, const Colour& colour);

  TraceVariation GetColourVariation() const { return colour_variation_; }
  TraceVariation GetLineStyleVariation() const { return line_style_variation_; }
  TraceVariation GetMarkerVariation() const { return marker_variation_; }
  void SetColourVariation(TraceVariation mode) { colour_variation_ = mode; }
  void SetLineStyleVariation(TraceVariation mode) { line_style_variation_ = mode; }
  void SetMarkerVariation(TraceVariation mode) { marker_variation_ = mode; }

  // The trace style of the plot at `position` of its list: entry position modulo the
  // count, with colours, line style and marker shape taken from the entry that each
  // variation mode picks (by curve: the position; by file: `file_number`; by cylinder:
  // `cylinder` - 1, or 0 for no cylinder). Nothing when `style` is null.
  void GetTraceLineStyle(TraceStyle* style, uint32_t position, uint32_t cylinder, uint32_t file_number) const;

  friend bool operator==(const DiagramStyle&, const DiagramStyle&) = default;

 private:
  PlotColourScheme scheme_;
  uint8_t matlab_style_ = 0;
  uint8_t show_title_ = 0;
  int32_t title_font_size_ = 0;
  int32_t border_size_ = 25;
  uint32_t legend_flags_ = 0;
  uint32_t legend_label_ = 1;  // 1 channel name
  int32_t mean_width_ = 2;
  int32_t mean_style_ = kPenSolid;
  int32_t std_dev_width_ = 1;
  int32_t std_dev_style_ = kPenLongDash;
  int32_t sum_width_ = 1;
  int32_t sum_style_ = kPenDotDash;
  int32_t polytropic_width_ = 1;
  int32_t polytropic_style_ = kPenDot;
  TraceVariation colour_variation_ = TraceVariation::kByCurve;
  TraceVariation line_style_variation_ = TraceVariation::kByCurve;
  TraceVariation marker_variation_ = TraceVariation::kByCurve;
  std::vector<TraceStyle> traces_;
};

// Built-in style schemes. Scheme 2 is the default style: the values a diagram block
// without the fields gives, and 16 trace styles.
inline constexpr int kDefaultStyleScheme = 2;
// Sets the style to a built-in scheme; false (nothing changes) for an unknown scheme.
bool ApplyBuiltInStyleScheme(DiagramStyle* style, int scheme);

// The style's fields in the layout of a diagram-defaults body of the given version (1 to
// 9; docs/plot-files.md). The write returns false without a file, for a version outside
// 1..9 or when a write fails. The read returns false without a file or style, for a
// version outside 1..9 and on a short or corrupt body; the style is then unchanged.
bool WriteDiagramStyle(const DiagramStyle& style, FILE* file, int version);
bool ReadDiagramStyle(DiagramStyle* style, FILE* file, int version);

namespace kordal::diagram {

// The face to draw with: `face` when `available` says the system has it, else the first
// available stand-in of the same metrics ("Liberation Sans" for "Arial", ...), else an
// empty name, meaning the toolkit's default face. The stored face never changes.
std::string ResolveFaceName(const std::string& face, const std::function<bool(const std::string&)>& available);

// The application's default diagram style, installed by the application options so that
// new plots take their styles from it; null until installed (new plots then take built-in
// scheme 2). The style must outlive its installation.
void SetApplicationDiagramStyle(const DiagramStyle* style);
const DiagramStyle* GetApplicationDiagramStyle();

// The face name of the system's default GUI font, installed by the program from the
// toolkit; "Sans" until then.
void SetSystemGuiFaceName(const std::string& face);
std::string GetSystemGuiFaceName();

}  // namespace kordal::diagram
