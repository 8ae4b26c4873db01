#include "app/mdi/live_dialogs.h"

namespace kordal::app {

void RefreshWhenDue(LiveModalDialog* dialog, double interval_ms) {
  if (dialog && dialog->GetMsSinceRefresh() > interval_ms) dialog->RefreshPlots();
}

}  // namespace kordal::app
