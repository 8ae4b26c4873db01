#include "platform/dialogs/tool_tips.h"

#include <gtk/gtk.h>

#include <functional>

namespace kordal::platform {
namespace {

// Runs `act` on every tool tip window that is on the screen.
void ForEachShownToolTip(const std::function<void(GtkWidget*)>& act) {
  GList* windows = gtk_window_list_toplevels();
  for (GList* node = windows; node != nullptr; node = node->next) {
    auto* window = static_cast<GtkWidget*>(node->data);
    if (gtk_widget_get_visible(window) &&
        gtk_window_get_type_hint(GTK_WINDOW(window)) == GDK_WINDOW_TYPE_HINT_TOOLTIP)
      act(window);
  }
  g_list_free(windows);
}

}  // namespace

int ShownToolTipCount() {
  int count = 0;
  ForEachShownToolTip([&count](GtkWidget*) { ++count; });
  return count;
}

void HideToolTips() { ForEachShownToolTip(gtk_widget_hide); }

}  // namespace kordal::platform
