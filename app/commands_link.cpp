#include "app/commands_link.h"

#include "app/main_frame.h"

namespace kordal::app {

void CommandsLink::SetSmallBorders(bool small) { frame_.Windows().SetSmallBorders(small); }
void CommandsLink::SetInterfaceHidden(bool hidden) { frame_.SetInterfaceHidden(hidden); }
DataSource* CommandsLink::DataSources() const { return frame_.Projects().GetDataSources(); }
kordal::gui::StatusSink* CommandsLink::ProgressSink() { return &frame_; }
void CommandsLink::Load_Virtual_Engine() { frame_.Load_Virtual_Engine(); }
void CommandsLink::ApplyMinimumDisplayUpdate(kordal::acquisition::DisplayThread* display) {
  frame_.ApplyMinimumDisplayUpdate(display);
}

}  // namespace kordal::app
