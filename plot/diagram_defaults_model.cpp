/*
 * Connects the names of the property-grid rows to the getters and setters of a diagram style. Two
 * tables of member pointers serve the colours and the line pairs, and the remaining rows are
 * matched by name in Get and Set, so a new row has to be added to Rows and to both of them. Edits
 * stay in the working copy until Accept writes it to the defaults and runs the redraw. The link
 * and the style before the change are globals shared by every model.
 */
#include "plot/diagram_defaults_model.h"

#include <cstring>

namespace kordal::plot {

namespace {

DiagramDefaultsLink g_link;
// Points at a local of Accept, so it must not be kept beyond the redraw during which it is set.
const DiagramStyle* g_style_before_change = nullptr;

using Kind = DefaultsRowKind;

// Line rows come in width/style pairs that the style sets together.
struct LinePair {
  const char* width;
  const char* style;
  int32_t (DiagramStyle::*get_width)() const;
  int32_t (DiagramStyle::*get_style)() const;
  void (DiagramStyle::*set)(int32_t, int32_t);
};

// Both names of a pair lead to the same setter, which takes width and style together. The order of
// the entries is the order of the rows under Lines.
const LinePair kLines[] = {
    {"Mean Line Width", "Mean Line Style", &DiagramStyle::GetMeanLineWidth, &DiagramStyle::GetMeanLineStyle,
     &DiagramStyle::SetMeanLine},
    {"Std Dev Line Width", "Std Dev Line Style", &DiagramStyle::GetStdDevLineWidth, &DiagramStyle::GetStdDevLineStyle,
     &DiagramStyle::SetStdDevLine},
    {"Sum Line Width", "Sum Line Style", &DiagramStyle::GetSumLineWidth, &DiagramStyle::GetSumLineStyle,
     &DiagramStyle::SetSumLine},
    {"Polytropic Line Width", "Polytropic Line Style", &DiagramStyle::GetPolytropicLineWidth,
     &DiagramStyle::GetPolytropicLineStyle, &DiagramStyle::SetPolytropicLine},
};

struct ColourRow {
  const char* name;
  Colour (DiagramStyle::*get)() const;
  void (DiagramStyle::*set)(const Colour&);
};

// The order here is the order of the rows under Colours, as Rows walks this table.
const ColourRow kColours[] = {
    {"Window Background", &DiagramStyle::GetWindowBackgroundColour, &DiagramStyle::SetWindowBackgroundColour},
    {"Plot Background", &DiagramStyle::GetPlotBackgroundColour, &DiagramStyle::SetPlotBackgroundColour},
    {"Axis Colour", &DiagramStyle::GetAxisColour, &DiagramStyle::SetAxisColour},
    {"Grid Colour", &DiagramStyle::GetGridColour, &DiagramStyle::SetGridColour},
    {"Font Colour", &DiagramStyle::GetFontColour, &DiagramStyle::SetFontColour},
    {"Cursor Colour", &DiagramStyle::GetCursorColour, &DiagramStyle::SetCursorColour},
    {"Legend Colour", &DiagramStyle::GetLegendColour, &DiagramStyle::SetLegendColour},
    {"Legend Background", &DiagramStyle::GetLegendBackgroundColour, &DiagramStyle::SetLegendBackgroundColour},
    {"Highlighter Colour", &DiagramStyle::GetHighlighterColour, &DiagramStyle::SetHighlighterColour},
};

bool Is(const std::string& name, const char* row) { return name == row; }

// The limits of the integer rows, those of a diagram's own settings: sizes from 0, widths and
// the highlighter from 1, each up to 100; the highlighter's marker shapes are numbered 1 to 9.
constexpr long kMostSize = 100;
constexpr long kLastMarkerShape = 9;

DefaultsRow Size(const char* name) { return {name, Kind::kInteger, 0, kMostSize}; }
DefaultsRow Width(const char* name) { return {name, Kind::kInteger, 1, kMostSize}; }

}  // namespace

void InstallDiagramDefaultsLink(DiagramDefaultsLink link) { g_link = std::move(link); }
const DiagramDefaultsLink& GetDiagramDefaultsLink() { return g_link; }
const DiagramStyle* DiagramStyleBeforeChange() { return g_style_before_change; }

const std::vector<std::pair<const char*, int32_t>>& DefaultsPenStyles() {
  static const std::vector<std::pair<const char*, int32_t>> styles = {
      {"Solid", 100}, {"Dot", 101}, {"Long Dash", 102}, {"Short Dash", 103}, {"Dot Dash", 104}};
  return styles;
}

const std::vector<DefaultsRow>& DiagramDefaultsModel::Rows() {
  // Built once, on the first call; later calls return the same vector, so references to its rows
  // stay valid.
  static const std::vector<DefaultsRow> rows = [] {
    std::vector<DefaultsRow> r = {{"Colours", Kind::kCategory}};
    for (const ColourRow& colour : kColours) r.push_back({colour.name, Kind::kColour});
    r.insert(r.end(), {{"Text", Kind::kCategory},
                       {"Font", Kind::kFont},
                       {"Show Title", Kind::kFlag},
                       Size("Title Font Size"),
                       {"Layout", Kind::kCategory},
                       Size("Border Size"),
                       {"Grid Style", Kind::kPenStyle},
                       {"Matlab Style", Kind::kFlag},
                       {"Lines", Kind::kCategory}});
    for (const LinePair& line : kLines) {
      r.push_back(Width(line.width));
      r.push_back({line.style, Kind::kPenStyle});
    }
    r.insert(r.end(), {{"Highlighter", Kind::kCategory},
                       Width("Highlighter Size"),
                       Width("Highlighter Line Width"),
                       {"Highlighter Style", Kind::kInteger, 1, kLastMarkerShape}});
    return r;
  }();
  return rows;
}

DefaultsValue DiagramDefaultsModel::Get(const std::string& name) const {
  // A name that matches nothing leaves this default value to be returned.
  DefaultsValue value;
  for (const ColourRow& colour : kColours)
    if (Is(name, colour.name)) value.colour = (style_.*colour.get)();
  for (const LinePair& line : kLines) {
    if (Is(name, line.width)) value.number = (style_.*line.get_width)();
    if (Is(name, line.style)) value.number = (style_.*line.get_style)();
  }
  if (Is(name, "Font")) value.font = style_.GetFont();
  if (Is(name, "Show Title")) value.number = style_.GetShowTitle();
  if (Is(name, "Title Font Size")) value.number = style_.GetTitleFontSize();
  if (Is(name, "Border Size")) value.number = style_.GetBorderSize();
  if (Is(name, "Grid Style")) value.number = style_.GetGridStyle();
  if (Is(name, "Matlab Style")) value.number = style_.GetMatlabStyle();
  if (Is(name, "Highlighter Size")) value.number = style_.GetHighlighterSize();
  if (Is(name, "Highlighter Line Width")) value.number = style_.GetHighlighterLineWidth();
  if (Is(name, "Highlighter Style")) value.number = style_.GetHighlighterStyle();
  return value;
}

void DiagramDefaultsModel::Set(const std::string& name, const DefaultsValue& value) {
  const auto number = static_cast<int32_t>(value.number);
  for (const ColourRow& colour : kColours)
    if (Is(name, colour.name)) (style_.*colour.set)(value.colour);
  for (const LinePair& line : kLines) {
    // The half that is not being changed is read back first. With a mean line of width 2 and style
    // 101, setting "Mean Line Width" to 3 calls SetMeanLine(3, 101).
    if (Is(name, line.width)) (style_.*line.set)(number, (style_.*line.get_style)());
    if (Is(name, line.style)) (style_.*line.set)((style_.*line.get_width)(), number);
  }
  if (Is(name, "Font")) style_.SetFont(value.font);
  // A flag is stored as 0 or 1, whatever non-zero number comes in.
  if (Is(name, "Show Title")) style_.SetShowTitle(value.number ? 1 : 0);
  if (Is(name, "Title Font Size")) style_.SetTitleFontSize(number);
  if (Is(name, "Border Size")) style_.SetBorderSize(number);
  if (Is(name, "Grid Style")) style_.SetGridStyle(number);
  if (Is(name, "Matlab Style")) style_.SetMatlabStyle(value.number ? 1 : 0);
  if (Is(name, "Highlighter Size")) style_.SetHighlighterSize(number);
  if (Is(name, "Highlighter Line Width")) style_.SetHighlighterLineWidth(number);
  if (Is(name, "Highlighter Style")) style_.SetHighlighterStyle(number);
}

void DiagramDefaultsModel::Accept(DiagramDefaults* defaults, const std::function<void()>& redraw) const {
  // The copy has to be taken before the defaults are overwritten below. With null defaults it
  // equals the working copy, so a window that compares the two finds nothing changed.
  const DiagramStyle before = defaults ? defaults->style : style_;
  if (defaults) {
    defaults->style = style_;
    defaults->save_on_exit = true;
  }
  // Without a redraw function the style and the save flag are already set, and the earlier style
  // is not published.
  if (!redraw) return;
  g_style_before_change = &before;
  redraw();
  // Cleared before the local it points at goes out of scope, so no later caller finds a dangling
  // pointer.
  g_style_before_change = nullptr;
}

}  // namespace kordal::plot
