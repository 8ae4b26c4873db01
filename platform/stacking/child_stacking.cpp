#include "platform/stacking/child_stacking.h"

#include <gtk/gtk.h>

#include <algorithm>

namespace kordal::platform {

namespace {

constexpr const char* kOrderKey = "kordal-child-order";

struct Installed {
  ChildOrder order;
  gulong handler = 0;
};

// The widget that holds the children: the handle itself, or the drawing area inside a
// scrolled window when the container scrolls.
GtkWidget* ChildHolder(NativeWidget handle) {
  if (!handle || !GTK_IS_WIDGET(handle)) return nullptr;
  GtkWidget* widget = GTK_WIDGET(handle);
  if (GTK_IS_SCROLLED_WINDOW(widget)) widget = gtk_bin_get_child(GTK_BIN(widget));
  return widget && GTK_IS_CONTAINER(widget) ? widget : nullptr;
}

bool HasOwnWindow(GtkWidget* child) { return gtk_widget_get_has_window(child) && gtk_widget_get_realized(child); }

// The listed children of `container`, bottom first, without strangers or duplicates.
std::vector<GtkWidget*> Listed(GtkWidget* container, const ChildOrder& order) {
  std::vector<GtkWidget*> listed;
  if (!order) return listed;
  for (NativeWidget handle : order()) {
    if (!handle || !GTK_IS_WIDGET(handle)) continue;
    GtkWidget* child = GTK_WIDGET(handle);
    if (gtk_widget_get_parent(child) != container) continue;
    if (std::find(listed.begin(), listed.end(), child) == listed.end()) listed.push_back(child);
  }
  return listed;
}

// Whether the listed children's windows already stack in the listed order.
bool StackingMatches(GtkWidget* container, const std::vector<GtkWidget*>& listed) {
  GdkWindow* parent = gtk_widget_get_window(container);
  if (!parent) return true;
  std::vector<GdkWindow*> wanted;  // top first, as GDK lists them
  for (auto it = listed.rbegin(); it != listed.rend(); ++it)
    if (HasOwnWindow(*it)) wanted.push_back(gtk_widget_get_window(*it));
  size_t next = 0;
  for (GList* l = gdk_window_peek_children(parent); l && next < wanted.size(); l = l->next) {
    auto* window = static_cast<GdkWindow*>(l->data);
    if (std::find(wanted.begin(), wanted.end(), window) == wanted.end()) continue;
    if (window != wanted[next]) return false;
    ++next;
  }
  return true;
}

void Restack(const std::vector<GtkWidget*>& bottom_first) {
  for (GtkWidget* child : bottom_first)
    if (HasOwnWindow(child)) gdk_window_raise(gtk_widget_get_window(child));
}

// Runs after the widget library has painted the container itself; draws the children in
// the installed order and stops the container's default drawing, which would draw them
// again in the order they were added.
gboolean DrawChildren(GtkWidget* container, cairo_t* cr, gpointer data) {
  const auto* installed = static_cast<Installed*>(data);
  const std::vector<GtkWidget*> listed = Listed(container, installed->order);
  if (!StackingMatches(container, listed)) Restack(listed);
  GList* children = gtk_container_get_children(GTK_CONTAINER(container));
  for (GList* l = children; l; l = l->next) {
    auto* child = static_cast<GtkWidget*>(l->data);
    if (std::find(listed.begin(), listed.end(), child) == listed.end())
      gtk_container_propagate_draw(GTK_CONTAINER(container), child, cr);
  }
  g_list_free(children);
  for (GtkWidget* child : listed) gtk_container_propagate_draw(GTK_CONTAINER(container), child, cr);
  return TRUE;
}

void FreeInstalled(gpointer data) { delete static_cast<Installed*>(data); }

}  // namespace

bool InstallChildDrawOrder(NativeWidget container, ChildOrder order) {
  GtkWidget* holder = ChildHolder(container);
  if (!holder) return false;
  RemoveChildDrawOrder(container);
  auto* installed = new Installed{std::move(order)};
  installed->handler = g_signal_connect(holder, "draw", G_CALLBACK(DrawChildren), installed);
  g_object_set_data_full(G_OBJECT(holder), kOrderKey, installed, FreeInstalled);
  gtk_widget_queue_draw(holder);
  return true;
}

void RemoveChildDrawOrder(NativeWidget container) {
  GtkWidget* holder = ChildHolder(container);
  if (!holder) return;
  auto* installed = static_cast<Installed*>(g_object_get_data(G_OBJECT(holder), kOrderKey));
  if (!installed) return;
  g_signal_handler_disconnect(holder, installed->handler);
  g_object_set_data(G_OBJECT(holder), kOrderKey, nullptr);  // frees it
  gtk_widget_queue_draw(holder);
}

void RestackChildWindows(const std::vector<NativeWidget>& bottom_first) {
  std::vector<GtkWidget*> children;
  for (NativeWidget handle : bottom_first)
    if (handle && GTK_IS_WIDGET(handle)) children.push_back(GTK_WIDGET(handle));
  Restack(children);
}

}  // namespace kordal::platform
