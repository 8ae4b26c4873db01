#include "platform/dialogs/typed_spin_text.h"

#include <gtk/gtk.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace kordal::platform {
namespace {

// Whether the button's text is a whole number within its range, and which.
bool ReadsInRange(GtkSpinButton* spin, double* value) {
  const char* text = gtk_entry_get_text(GTK_ENTRY(spin));
  char* end = nullptr;
  errno = 0;
  const long long whole = std::strtoll(text, &end, 10);
  if (end == text || *end != '\0' || errno == ERANGE) return false;
  double lowest = 0, highest = 0;
  gtk_spin_button_get_range(spin, &lowest, &highest);
  *value = static_cast<double>(whole);
  return *value >= lowest && *value <= highest;
}

// The text the button's reading refused last: kept as typed until a readable one replaces it.
constexpr char kRefusedText[] = "kordal-refused-text";

gint OnInput(GtkSpinButton* spin, gdouble* value, gpointer) {
  if (ReadsInRange(spin, value)) {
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

void KeepTypedSpinText(NativeSpinButton spin) {
  if (spin == nullptr || !GTK_IS_SPIN_BUTTON(spin)) return;
  auto* button = GTK_SPIN_BUTTON(spin);
  gtk_spin_button_set_numeric(button, FALSE);
  // An unreadable text leaves the value as it was instead of the lowest one.
  gtk_spin_button_set_update_policy(button, GTK_UPDATE_IF_VALID);
  // After the widget library's own handlers, so that these decide.
  g_signal_connect(button, "input", G_CALLBACK(OnInput), nullptr);
  g_signal_connect(button, "output", G_CALLBACK(OnOutput), nullptr);
}

}  // namespace kordal::platform
