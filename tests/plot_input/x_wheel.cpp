// One wheel notch through XTest (button 4 forward, 5 backward): Xlib's macros clash with
// GoogleTest's names, so this lives apart from the tests.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>

namespace kordal::test {

void FakeWheelNotch(bool forward) {
  Display* display = gdk_x11_display_get_xdisplay(gdk_display_get_default());
  const unsigned button = forward ? 4 : 5;
  XTestFakeButtonEvent(display, button, True, CurrentTime);
  XTestFakeButtonEvent(display, button, False, CurrentTime);
  XFlush(display);
}

}  // namespace kordal::test
