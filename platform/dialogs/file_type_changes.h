#pragma once
// The file-type choice of a file dialog, as the native dialog tells of it.
//
// The widget library's GTK file dialog lets its customisation hook know of a new selection
// only, not of another file type chosen in the type list. NotifyFileTypeChanges connects
// `changed` to the chooser's own notice of its filter, so that it runs each time the type
// changes, until the dialog is destroyed (which frees it).
//
// The dialog is passed as the widget library's native handle (GtkFileChooser* here). GUI
// thread only. Nothing here reports errors: a handle that is not a file chooser is left alone.
#include <functional>

namespace kordal::platform {

using NativeFileDialog = void*;

void NotifyFileTypeChanges(NativeFileDialog dialog, std::function<void()> changed);

}  // namespace kordal::platform
