// The main window's data-file tools: the CAN log decoding and the I-File survey of
// app/commands/data_file_tools.h over this window's dialogs, the registry and the documents folder.
#include "app/mdi/child_windows.h"
#include "app/projects/project_controller.h"
#include "app/commands/data_file_tools.h"
#include "app/shared/program_state.h"
#include "app/commands/main_commands.h"
#include "app/mdi/mdi.h"
#include "app/shared/startup_settings.h"

namespace kordal::app {

namespace {

std::string DocumentsFolder() {
  const ProgramState* app = GetProgramState();
  return app != nullptr ? app->folders.documents : kordal::app::SystemFolders().documents;
}

}  // namespace

void MainCommands::OpenCANLog() {
  if (!dataToolsUi_) dataToolsUi_ = kordal::app::MakeDataToolsUi(&window_);
  const std::shared_ptr<wxConfigBase> registry = kordal::app::OpenRegistry();
  kordal::app::OpenCANLog(*dataToolsUi_, *registry, DocumentsFolder());
}

std::size_t MainCommands::AnalyseIFiles() {
  if (!dataToolsUi_) dataToolsUi_ = kordal::app::MakeDataToolsUi(&window_);
  const std::shared_ptr<wxConfigBase> registry = kordal::app::OpenRegistry();
  return kordal::app::AnalyseIFiles(*dataToolsUi_, *registry, DocumentsFolder());
}

}  // namespace kordal::app
