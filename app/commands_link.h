#pragma once
// The commands' link: implements the commands' host by forwarding to the main window and
// its units, so that the commands include no header of the window.
#include "app/commands/main_commands_host.h"

class MainFrame;

namespace kordal::app {

class CommandsLink : public MainCommandsHost {
 public:
  explicit CommandsLink(MainFrame& frame) : frame_(frame) {}

  void SetSmallBorders(bool small) override;
  void SetInterfaceHidden(bool hidden) override;
  DataSource* DataSources() const override;
  kordal::gui::StatusSink* ProgressSink() override;
  void Load_Virtual_Engine() override;
  void ApplyMinimumDisplayUpdate(kordal::acquisition::DisplayThread* display) override;

 private:
  MainFrame& frame_;
};

}  // namespace kordal::app
