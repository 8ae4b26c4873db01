#pragma once
// A menu whose items were replaced while it is being shown.
//
// The widget library tells the program that a menu of the menu bar opens only once GTK has
// measured, placed and mapped the menu's window. Items appended from that notice are not in
// that measure: the window keeps the size of the menu's earlier items (none at first) and
// the new ones are cut off. RefitShownMenu measures the menu again and fits and places its
// window for the items it holds now; a menu opened by its key keeps a lit first row, as GTK
// gives it.
//
// The menu is passed as the widget library's native handle (GtkMenu* here). GUI thread
// only. Nothing here reports errors: a handle that is not a menu, or a menu that is not
// shown, is left alone.
namespace kordal::platform {

using NativeMenu = void*;

void RefitShownMenu(NativeMenu menu);

// Whether the menu's window is on the screen now.
bool MenuIsShown(NativeMenu menu);

}  // namespace kordal::platform
