#include "platform/menus/shown_menu.h"

#include <gtk/gtk.h>

namespace kordal::platform {

namespace {

// Whether the window GTK placed for the menu is smaller or larger than its items now ask.
bool WindowMisfits(GtkWidget* menu) {
  GtkWidget* toplevel = gtk_widget_get_toplevel(menu);
  GdkWindow* window = toplevel ? gtk_widget_get_window(toplevel) : nullptr;
  if (!window) return false;
  GtkRequisition natural;
  gtk_widget_get_preferred_size(toplevel, nullptr, &natural);
  return natural.width != gdk_window_get_width(window) || natural.height != gdk_window_get_height(window);
}

// Set on a menu while it is opened again, so that the opening that follows is left as it
// is: a menu taller than the screen never fits its window, and each opening rebuilds it.
constexpr const char* kReopening = "kordal-menu-reopening";

// Closes the menu and opens it again from its item in the menu bar, so that GTK measures
// and places it for its present items. Runs when the opening that changed them is over.
gboolean ReopenMenu(gpointer data) {
  auto* menu = static_cast<GtkWidget*>(data);
  GtkWidget* item = gtk_menu_get_attach_widget(GTK_MENU(menu));
  GtkWidget* shell = item ? gtk_widget_get_parent(item) : nullptr;
  if (gtk_widget_get_mapped(menu) && GTK_IS_MENU_SHELL(shell) && WindowMisfits(menu)) {
    // Opened by its key, the menu had its first row lit; opened again from here it would
    // have none, and Return or Down would seem dead to the user.
    const bool lit = gtk_menu_shell_get_selected_item(GTK_MENU_SHELL(menu)) != nullptr;
    g_object_set_data(G_OBJECT(menu), kReopening, menu);
    gtk_menu_shell_deselect(GTK_MENU_SHELL(shell));
    gtk_menu_shell_select_item(GTK_MENU_SHELL(shell), item);
    if (lit && gtk_widget_get_mapped(menu)) gtk_menu_shell_select_first(GTK_MENU_SHELL(menu), TRUE);
    // Not opened again after all (the menu bar let go meanwhile): the next opening is the user's.
    g_object_set_data(G_OBJECT(menu), kReopening, nullptr);
  }
  g_object_unref(menu);
  return G_SOURCE_REMOVE;
}

}  // namespace

void RefitShownMenu(NativeMenu menu) {
  if (!menu || !GTK_IS_MENU(menu)) return;
  GtkWidget* widget = GTK_WIDGET(menu);
  if (g_object_get_data(G_OBJECT(widget), kReopening)) {
    g_object_set_data(G_OBJECT(widget), kReopening, nullptr);
    return;
  }
  if (!gtk_widget_get_mapped(widget) || !WindowMisfits(widget)) return;
  g_idle_add(ReopenMenu, g_object_ref(widget));
}

bool MenuIsShown(NativeMenu menu) { return menu && GTK_IS_WIDGET(menu) && gtk_widget_get_mapped(GTK_WIDGET(menu)); }

}  // namespace kordal::platform
