#pragma once
// Whether a top-level window holds a widget with the keyboard focus.
//
// The menus' shortcuts and the window's own accelerator keys reach the program only through
// a focused widget of the window: while none holds the focus (after a click on a tool-bar
// button, or when a dialog closed over an empty desktop), GTK hands a key straight to the
// menu items and the window's accelerator table never sees it. The widget library cannot
// tell: it still reports the window it last asked to focus.
//
// The window is passed as the widget library's native handle of a frame (GtkWindow* here).
// GUI thread only. A handle that is not a window counts as holding the focus, so that the
// caller leaves it alone.
namespace kordal::platform {

using NativeWindow = void*;

bool HasFocusWidget(NativeWindow window);

}  // namespace kordal::platform
