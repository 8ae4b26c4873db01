#include "app/shared/setup_environment.h"

#include <wx/config.h>
#include <wx/intl.h>

#include "app/shared/app_options.h"
#include "app/shared/program_state.h"
#include "app/shared/startup_settings.h"

namespace kordal::app {

kordal::dialogs::DAQSetupEnvironment ProgramSetupEnvironment() {
  kordal::dialogs::DAQSetupEnvironment environment;
  if (const ProgramState* app = GetProgramState()) {
    environment.virtual_engine_path = app->virtualEnginePath.utf8_string();
    environment.app_data_folder = AppDataFolder(app->folders);
  }
  environment.read_setting = [](const std::string& key) -> std::optional<std::string> {
    wxString value;
    if (!OpenRegistry()->Read(wxString::FromUTF8(key), &value)) return std::nullopt;
    return value.utf8_string();
  };
  environment.write_setting = [](const std::string& key, const std::string& value) {
    auto registry = OpenRegistry();
    registry->Write(wxString::FromUTF8(key), wxString::FromUTF8(value));
    registry->Flush();
  };
  environment.translate = [](const char* text) { return wxGetTranslation(wxString::FromUTF8(text)).utf8_string(); };
  if (AppOptions* options = GetAppOptions()) environment.engine_database = &options->engineDatabase;
  return environment;
}

}  // namespace kordal::app
