#pragma once
// Stacking of overlapping child windows inside one container window.
//
// GTK 3 draws the children of a container in the order they were added to it, while the
// pointer goes to whichever child window lies on top in the display server's stacking.
// Raising a child therefore changes where clicks land but not what is drawn on top. The
// multiple-document client area needs both to follow its own z-order, so it hands this
// layer the order it keeps: the container then draws its children in that order, and
// RestackChildWindows brings the children's native windows into the same order.
//
// Widgets are passed as the widget library's native handles (GtkWidget* here). GUI thread
// only. Nothing here reports errors: a handle that is not a container or not a child is
// left alone.
#include <functional>
#include <vector>

namespace kordal::platform {

using NativeWidget = void*;

// The container's children, bottom first. Children of the container that the list leaves
// out are drawn below the listed ones, in the container's own order.
using ChildOrder = std::function<std::vector<NativeWidget>()>;

// From now on `container` draws its children in the order `order` returns. Returns false
// (and installs nothing) when `container` holds no container widget. Installing again
// replaces the order.
bool InstallChildDrawOrder(NativeWidget container, ChildOrder order);

// Back to the container's own drawing order; harmless when nothing is installed.
void RemoveChildDrawOrder(NativeWidget container);

// Restacks the native windows of the given children (bottom first) so that each lies above
// the ones before it. Children that have no window of their own or are not realized yet
// are skipped; the container's draw handler restacks them once they are.
void RestackChildWindows(const std::vector<NativeWidget>& bottom_first);

}  // namespace kordal::platform
