#include "platform/dialogs/file_type_changes.h"

#include <gtk/gtk.h>

namespace kordal::platform {

namespace {

void OnFilterNotice(GObject*, GParamSpec*, gpointer data) { (*static_cast<std::function<void()>*>(data))(); }

void FreeCallback(gpointer data, GClosure*) { delete static_cast<std::function<void()>*>(data); }

}  // namespace

void NotifyFileTypeChanges(NativeFileDialog dialog, std::function<void()> changed) {
  if (!dialog || !changed || !GTK_IS_FILE_CHOOSER(dialog)) return;
  g_signal_connect_data(G_OBJECT(dialog), "notify::filter", G_CALLBACK(OnFilterNotice),
                        new std::function<void()>(std::move(changed)), FreeCallback, GConnectFlags(0));
}

}  // namespace kordal::platform
