#pragma once
// What the main window's commands ask of the window itself: the Properties dialog's targets,
// the channel dialogs' data sources, where progress shows, the virtual engine and the display
// thread's pace. The units beside the commands they reach directly.
#include "app/commands/options_dialog.h"

struct DataSource;

namespace kordal::acquisition {
class DisplayThread;
}
namespace kordal::gui {
class StatusSink;
}

namespace kordal::app {

class MainCommandsHost : public PropertiesTarget {
 public:
  ~MainCommandsHost() override = default;

  // The list of open data sources (the acquisition's own among them); null when empty. The
  // channel dialogs, which outlive no window, read it at each selection.
  virtual DataSource* DataSources() const = 0;
  // Where the commands' progress reports show (the status bar's).
  virtual kordal::gui::StatusSink* ProgressSink() = 0;
  virtual void Load_Virtual_Engine() = 0;
  // Hands the options' "Minimum Display Update" to the display thread.
  virtual void ApplyMinimumDisplayUpdate(kordal::acquisition::DisplayThread* display) = 0;
};

}  // namespace kordal::app
