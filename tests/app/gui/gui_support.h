#pragma once
// Helpers for the window tests: running the event loop for a while (GTK paints from its
// frame clock, which only a running loop drives) and reading back what the X server shows.
#include <gdk/gdk.h>
#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/window.h>

#include <cstdlib>
#include <functional>

namespace kordal::test {

// Runs a real event loop for `ms` milliseconds, and on until a modal dialog that something
// opened inside it has ended (only the innermost loop can be left).
inline void RunEventLoopFor(int ms) {
  wxGUIEventLoop loop;
  wxTimer timer;
  timer.Bind(wxEVT_TIMER, [&loop, &timer](wxTimerEvent&) {
    if (wxEventLoopBase::GetActive() == &loop)
      loop.Exit();
    else
      timer.StartOnce(10);
  });
  timer.StartOnce(ms);
  loop.Run();
}

// Runs the event loop until `done` holds or `ms` milliseconds have passed.
inline bool RunEventLoopUntil(const std::function<bool()>& done, int ms = 2000) {
  for (int waited = 0; waited < ms; waited += 20) {
    if (done()) return true;
    RunEventLoopFor(20);
  }
  return done();
}

// The screen's pixels in a rectangle (screen coordinates), as the X server has them.
inline wxImage CaptureScreen(const wxRect& rect) {
  GdkPixbuf* pixbuf =
      gdk_pixbuf_get_from_window(gdk_get_default_root_window(), rect.x, rect.y, rect.width, rect.height);
  if (!pixbuf) return wxImage();
  wxImage image(rect.width, rect.height);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  const int channels = gdk_pixbuf_get_n_channels(pixbuf);
  const guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
  for (int y = 0; y < rect.height; ++y)
    for (int x = 0; x < rect.width; ++x) {
      const guchar* p = pixels + y * stride + x * channels;
      image.SetRGB(x, y, p[0], p[1], p[2]);
    }
  g_object_unref(pixbuf);
  return image;
}

inline wxColour ScreenPixel(const wxPoint& screen) {
  const wxImage image = CaptureScreen(wxRect(screen, wxSize(1, 1)));
  return image.IsOk() ? wxColour(image.GetRed(0, 0), image.GetGreen(0, 0), image.GetBlue(0, 0)) : wxColour();
}

// With KORDAL_SCREENSHOT_DIR set, saves what the screen shows of `window` there as `name` (PNG).
inline void SaveScreenshot(const wxString& name, const wxWindow* window) {
  const char* folder = std::getenv("KORDAL_SCREENSHOT_DIR");
  if (!folder) return;
  const wxImage image = CaptureScreen(window->GetScreenRect());
  image.SaveFile(wxString::FromUTF8(folder) + "/" + name, wxBITMAP_TYPE_PNG);
}

// The screen centre of the title of menu `position` of `bar`, from the toolkit's own item;
// the origin when there is no such title.
inline wxPoint MenuTitleCentre(const wxMenuBar* bar, int position) {
  GList* items = gtk_container_get_children(GTK_CONTAINER(bar->GetHandle()));
  GtkWidget* item = GTK_WIDGET(g_list_nth_data(items, static_cast<guint>(position)));
  g_list_free(items);
  if (!item) return wxPoint();
  GtkAllocation area;
  gtk_widget_get_allocation(item, &area);
  int x = 0, y = 0;
  gdk_window_get_origin(gtk_widget_get_window(item), &x, &y);
  return wxPoint(x + area.x + area.width / 2, y + area.y + area.height / 2);
}

// A point of `window` (client coordinates) on the screen.
inline wxColour WindowPixel(const wxWindow* window, const wxPoint& client) {
  return ScreenPixel(window->ClientToScreen(client));
}

// Drags with the real mouse: presses the left button at `from` (a point of `window`), moves
// by `by` in four steps and releases, waiting for `tracking` to hold after the press and to
// stop holding after the release. Other test programs share the X server, so the drag is
// tried again, with `target` put back where it was and `top` raised, until `done` holds.
inline bool DragWithMouse(wxWindow* top, wxWindow* target, wxWindow* window, const wxPoint& from, const wxPoint& by,
                          const std::function<bool()>& tracking, const std::function<bool()>& done) {
  wxUIActionSimulator user;
  for (int attempt = 0; attempt < 5; ++attempt) {
    const wxRect before = target->GetRect();
    top->Raise();
    RunEventLoopFor(30);
    const wxPoint start = window->ClientToScreen(from);
    user.MouseMove(start);
    RunEventLoopFor(30);
    user.MouseDown();
    RunEventLoopUntil(tracking, 500);
    for (int i = 1; i <= 4; ++i) {
      user.MouseMove(start + wxPoint(by.x * i / 4, by.y * i / 4));
      RunEventLoopFor(30);
    }
    user.MouseUp();
    RunEventLoopUntil([&] { return !tracking(); }, 500);
    if (done()) return true;
    target->SetSize(before);
  }
  return false;
}

}  // namespace kordal::test
