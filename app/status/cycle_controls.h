#pragma once
// Where the status bar's cycle controls go, as plain arithmetic: the status panel reads its
// controls into these records and applies the answer; tests ask without a display.
#include <wx/gdicmn.h>

#include <optional>

namespace kordal::app {

// Which cycle controls exist; a missing one takes no room.
struct CycleControlsPresent {
  bool icon = true;
  bool entry = true;
  bool slider = true;
  bool label = true;
};

// Places in the status bar's coordinates; a control that does not exist has no place. The
// label keeps its own size, so only its position is given.
struct CycleControlPlaces {
  std::optional<wxPoint> icon;
  std::optional<wxRect> entry;
  std::optional<wxRect> slider;
  std::optional<wxPoint> label;
};

// Slider width in characters of "M" for a bar `bar_width` wide: a quarter of the characters
// that fit, but never more than the room beyond 73 characters, kept within 9 to 27. A
// character width of 0 or less counts as 1.
int SliderCharacters(int bar_width, int char_width);

// The controls from the bar's right end leftwards: icon, entry, slider, label.
CycleControlPlaces PlaceCycleControls(const wxSize& bar, int char_width, int char_height,
                                      const CycleControlsPresent& present);

}  // namespace kordal::app
