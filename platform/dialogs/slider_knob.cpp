#include "platform/dialogs/slider_knob.h"

#include <gtk/gtk.h>

namespace kordal::platform {

void PlaceSliderKnob(NativeSlider slider) {
  if (!slider || !GTK_IS_RANGE(slider)) return;
  auto* widget = static_cast<GtkWidget*>(slider);
  // Before it is shown the slider has no place of its own to be laid out in.
  if (!gtk_widget_get_mapped(widget)) return;
  GtkAllocation place;
  gtk_widget_get_allocation(widget, &place);
  // GTK measures a widget before it allocates it.
  gtk_widget_get_preferred_size(widget, nullptr, nullptr);
  gtk_widget_size_allocate(widget, &place);
}

}  // namespace kordal::platform
