#include "platform/dialogs/typed_spin_text.h"

#include <gtk/gtk.h>

#include <cstring>

namespace kordal::platform {
namespace {

// The caller's reading of the button's text, kept for the button's life.
struct Reading {
  ReadSpinText read;
};

// Whether the caller's reading takes the button's text within its range, and as which value.
bool ReadsInRange(GtkSpinButton* spin, const Reading& reading, double* value) {
  double lowest = 0, highest = 0;
  gtk_spin_button_get_range(spin, &lowest, &highest);
  const std::optional<double> read = reading.read(gtk_entry_get_text(GTK_ENTRY(spin)), lowest, highest);
  if (read) *value = *read;
  return read.has_value();
}

// The text the button's reading refused last: kept as typed until a readable one replaces it.
constexpr char kRefusedText[] = "kordal-refused-text";

gint OnInput(GtkSpinButton* spin, gdouble* value, gpointer data) {
  if (ReadsInRange(spin, *static_cast<const Reading*>(data), value)) {
    g_object_set_data(G_OBJECT(spin), kRefusedText, nullptr);
    return TRUE;
  }
  g_object_set_data_full(G_OBJECT(spin), kRefusedText, g_strdup(gtk_entry_get_text(GTK_ENTRY(spin))), g_free);
  return GTK_INPUT_ERROR;
}

// True keeps the text shown: the one the reading refused, which the program reads and refuses
// itself. Any other text (one the program set) gives way to the value.
gboolean OnOutput(GtkSpinButton* spin, gpointer) {
  const auto* refused = static_cast<const char*>(g_object_get_data(G_OBJECT(spin), kRefusedText));
  return refused != nullptr && std::strcmp(refused, gtk_entry_get_text(GTK_ENTRY(spin))) == 0;
}

}  // namespace

void KeepTypedSpinText(NativeSpinButton spin, ReadSpinText read) {
  if (spin == nullptr || read == nullptr || !GTK_IS_SPIN_BUTTON(spin)) return;
  auto* button = GTK_SPIN_BUTTON(spin);
  gtk_spin_button_set_numeric(button, FALSE);
  // An unreadable text leaves the value as it was instead of the lowest one.
  gtk_spin_button_set_update_policy(button, GTK_UPDATE_IF_VALID);
  // After the widget library's own handlers, so that these decide.
  g_signal_connect_data(
      button, "input", G_CALLBACK(OnInput), new Reading{read},
      [](gpointer data, GClosure*) { delete static_cast<Reading*>(data); }, GConnectFlags(0));
  g_signal_connect(button, "output", G_CALLBACK(OnOutput), nullptr);
}

}  // namespace kordal::platform
