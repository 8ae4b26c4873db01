#include "util/gui/gui_init.h"

#include <cstdlib>

namespace kordal::gui {
bool HasDisplay() {
  const char* display = std::getenv("DISPLAY");
  return display && *display;
}
}  // namespace kordal::gui
