#pragma once
// The Diagram Defaults dialog without its window: the rows of its property grid over the
// application's default diagram style, and a working copy of the style that the rows read
// and write. Only Accept touches the application's defaults: the copy replaces their style,
// they are flagged for saving, and the main window is asked to redraw every diagram with
// it. A model that is dropped (Cancel) leaves them as they were.
//
// The program installs where the defaults live and how the main window redraws
// (InstallDiagramDefaultsLink). Nothing is reported to the user. GUI thread only.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "diagram/diagram_defaults.h"
#include "diagram/diagram_style.h"

namespace kordal::plot {

struct DiagramDefaultsLink {
  DiagramDefaults* defaults = nullptr;        // the application options' record
  std::function<void()> redraw_all_diagrams;  // re-applies the style to every diagram
};
void InstallDiagramDefaultsLink(DiagramDefaultsLink link);
const DiagramDefaultsLink& GetDiagramDefaultsLink();

// While the redraw an OK asks for runs: the style the defaults held before that OK, so that a
// window with colours of its own (a data list) takes only the defaults the OK changed; null at
// any other time.
const DiagramStyle* DiagramStyleBeforeChange();

enum class DefaultsRowKind { kCategory, kColour, kInteger, kFlag, kFont, kPenStyle };

// One row of the grid: `name` is the internal name (the untranslated label). An integer row
// takes `minimum` to `maximum`, as the diagram's own settings do.
struct DefaultsRow {
  const char* name;
  DefaultsRowKind kind;
  long minimum = 0;
  long maximum = 0;
};

// A row's value; the member the row's kind names is meaningful.
struct DefaultsValue {
  Colour colour;
  long number = 0;
  FontDescription font;
};

// The pen styles a line-style row offers: label and pen-style code.
const std::vector<std::pair<const char*, int32_t>>& DefaultsPenStyles();

class DiagramDefaultsModel {
 public:
  explicit DiagramDefaultsModel(const DiagramStyle& style) : style_(style) {}

  static const std::vector<DefaultsRow>& Rows();
  // The value of a row of the working copy; an unknown name or a category gives a default
  // value. Set ignores unknown names and categories.
  DefaultsValue Get(const std::string& name) const;
  void Set(const std::string& name, const DefaultsValue& value);
  const DiagramStyle& Style() const { return style_; }

  // OK: the copy becomes the defaults' style, the defaults are flagged for saving and the
  // redraw is asked for, DiagramStyleBeforeChange giving the style before while it runs.
  // Nothing for null defaults (the redraw is still asked for).
  void Accept(DiagramDefaults* defaults, const std::function<void()>& redraw) const;

 private:
  DiagramStyle style_;
};

}  // namespace kordal::plot
