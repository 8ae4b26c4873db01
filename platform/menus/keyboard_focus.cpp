#include "platform/menus/keyboard_focus.h"

#include <gtk/gtk.h>

namespace kordal::platform {

bool HasFocusWidget(NativeWindow window) {
  auto* widget = static_cast<GtkWidget*>(window);
  if (!widget || !GTK_IS_WINDOW(widget)) return true;
  return gtk_window_get_focus(GTK_WINDOW(widget)) != nullptr;
}

}  // namespace kordal::platform
