#include "platform/menus/shortcut_text.h"

#include <gtk/gtk.h>

namespace kordal::platform {

namespace {

gboolean IsClosure(GtkAccelKey*, GClosure* closure, gpointer wanted) { return closure == wanted; }

}  // namespace

void KeepShortcutTextOnly(NativeMenuItem item) {
  auto* widget = static_cast<GtkWidget*>(item);
  if (!widget || !GTK_IS_MENU_ITEM(widget)) return;
  GtkWidget* label = gtk_bin_get_child(GTK_BIN(widget));
  GList* closures = gtk_widget_list_accel_closures(widget);
  for (GList* entry = closures; entry; entry = entry->next) {
    auto* closure = static_cast<GClosure*>(entry->data);
    GtkAccelGroup* group = gtk_accel_group_from_accel_closure(closure);
    const GtkAccelKey* key = group ? gtk_accel_group_find(group, IsClosure, closure) : nullptr;
    if (!key) continue;
    // Drawn from these values from now on, not from the binding that goes.
    if (GTK_IS_ACCEL_LABEL(label))
      gtk_accel_label_set_accel(GTK_ACCEL_LABEL(label), key->accel_key, static_cast<GdkModifierType>(key->accel_mods));
    gtk_accel_group_disconnect(group, closure);
  }
  g_list_free(closures);
}

}  // namespace kordal::platform
