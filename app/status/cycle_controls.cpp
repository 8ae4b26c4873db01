#include "app/status/cycle_controls.h"

#include <algorithm>

namespace kordal::app {

int SliderCharacters(int bar_width, int char_width) {
  const int n = bar_width / std::max(char_width, 1);
  return std::clamp(std::min(n / 4, n - 73), 9, 27);
}

CycleControlPlaces PlaceCycleControls(const wxSize& bar, int char_width, int char_height,
                                      const CycleControlsPresent& present) {
  CycleControlPlaces places;
  const int cw = char_width;
  const int height = bar.GetHeight();
  int x = bar.GetWidth();
  if (present.icon) {
    x -= 20;
    places.icon = wxPoint(x, height / 2 - 8);
  }
  if (present.entry) {
    x -= 5 * cw + 4;
    places.entry = wxRect(x, 1, 5 * cw, height - 2);
  }
  if (present.slider) {
    const int n = SliderCharacters(bar.GetWidth(), cw);
    x -= n * cw + 4;
    places.slider = wxRect(x, 1, n * cw, height - 2);
  }
  if (present.label) {
    x -= 4 * cw;
    places.label = wxPoint(x, height - char_height - 3);
  }
  return places;
}

}  // namespace kordal::app
