#pragma once
// A menu item that shows a shortcut another item of its menu answers.
//
// Two items of one menu may carry the same shortcut in their labels; the key belongs to the
// first. GTK binds every label's shortcut and, when the first item is disabled, hands the
// key on to the second. KeepShortcutTextOnly takes the item's key binding away and keeps
// the shortcut drawn beside its label.
//
// The item is passed as the widget library's native handle of a menu item (GtkMenuItem*
// here). GUI thread only. Nothing is reported: a handle that is not a menu item, or one
// without a binding, is left alone.
namespace kordal::platform {

using NativeMenuItem = void*;

void KeepShortcutTextOnly(NativeMenuItem item);

}  // namespace kordal::platform
