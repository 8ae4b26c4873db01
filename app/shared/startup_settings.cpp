#include "app/shared/startup_settings.h"

#include <wx/base64.h>
#include <wx/fileconf.h>
#include <wx/filefn.h>
#include <wx/intl.h>
#include <wx/stdpaths.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "platform/secret/secret_store.h"
#include "util/version.h"

namespace kordal::app {
namespace {

std::string registry_file_override;

std::string EnvironmentFolder(const char* variable, const char* below_home) {
  if (const char* value = std::getenv(variable); value && *value) return value;
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : ".") + below_home;
}

bool FileExists(const std::string& path) {
  std::error_code error;
  return !path.empty() && std::filesystem::is_regular_file(path, error);
}

// Reads an integer value; false when it is missing or not a number.
bool ReadInteger(wxConfigBase& registry, const wxString& key, long* value) {
  if (!registry.HasEntry(key)) return false;
  wxString text;
  if (!registry.Read(key, &text)) return false;
  return text.Trim().Trim(false).ToLong(value);
}

std::string ReadPath(wxConfigBase& registry, const wxString& key, const std::string& fallback) {
  wxString value;
  if (registry.Read(key, &value) && !value.empty()) return value.utf8_string();
  registry.Write(key, wxString::FromUTF8(fallback));
  return fallback;
}

// Characters beyond 7-bit become "_", which the strict decoder refuses, so such a text
// decodes to nothing rather than to something else.
wxString DecodeBase64Text(const wxString& text) {
  std::string seven_bit;
  for (wxUniChar c : text) seven_bit.push_back(c.GetValue() < 0x80 ? static_cast<char>(c.GetValue()) : '_');
  const wxMemoryBuffer bytes = wxBase64Decode(seven_bit.data(), seven_bit.size(), wxBase64DecodeMode_Strict);
  if (bytes.GetDataLen() == 0) return wxString();
  return wxString(static_cast<const char*>(bytes.GetData()), *wxConvCurrent, bytes.GetDataLen());
}

// A flag value: missing is 0, and 0 is written.
long ReadLaunchFlag(wxConfigBase& registry, const wxString& key) {
  long value = 0;
  if (!ReadInteger(registry, key, &value)) {
    registry.Write(key, 0L);
    return 0;
  }
  return value;
}

}  // namespace

ProgramFolders SystemFolders() {
  ProgramFolders folders;
  folders.userConfig = EnvironmentFolder("XDG_DATA_HOME", "/.local/share");
  folders.documents = wxStandardPaths::Get().GetDocumentsDir().utf8_string();
  std::error_code error;
  const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  folders.program = error ? std::string(".") : executable.parent_path().string();
  return folders;
}

std::string AppDataFolder(const ProgramFolders& folders) { return folders.userConfig + "/Meridel/KordalRT"; }

bool ReadRegistryInteger(wxConfigBase& registry, const wxString& key, long* value) {
  long number = 0;
  if (!ReadInteger(registry, key, &number)) return false;
  *value = number;
  return true;
}

void SetRegistryFile(std::string path) { registry_file_override = std::move(path); }

std::string RegistryFile() {
  if (!registry_file_override.empty()) return registry_file_override;
  return EnvironmentFolder("XDG_CONFIG_HOME", "/.config") + "/Meridel/KordalRT/KordalRT.conf";
}

std::shared_ptr<wxConfigBase> OpenRegistry() {
  // One object for every holder at a time: two file-backed objects would each write back
  // their own view of the file, and the last one would drop the other's changes.
  static std::mutex mutex;
  static std::weak_ptr<wxConfigBase> shared;
  static std::string shared_file;
  std::lock_guard<std::mutex> lock(mutex);
  const std::string file = RegistryFile();
  if (auto registry = shared.lock(); registry && shared_file == file) return registry;
  std::error_code error;
  std::filesystem::create_directories(std::filesystem::path(file).parent_path(), error);
  std::shared_ptr<wxConfigBase> registry =
      std::make_shared<wxFileConfig>("KordalRT", "Meridel", wxString::FromUTF8(file), wxEmptyString,
                                     wxCONFIG_USE_LOCAL_FILE | wxCONFIG_USE_GLOBAL_FILE);
  shared = registry;
  shared_file = file;
  return registry;
}

void UpdateCounter(wxConfigBase& registry, const wxString& key) {
  long value = 0;
  if (!ReadInteger(registry, key, &value) || value < 0)
    value = 1;
  else
    ++value;
  registry.Write(key, value);
}

void RepairRegistryOptions(wxConfigBase& registry, wxString* languageName) {
  long value = 0;
  if (!ReadInteger(registry, "CrashDumps", &value)) {
    if (registry.HasEntry("ExtendedMiniDumps")) registry.DeleteEntry("ExtendedMiniDumps", false);
    registry.Write("CrashDumps", 2L);
  }
  long updates = 1;
  if (!ReadInteger(registry, "CheckForUpdates", &updates) || updates < 0 || updates > 1) {
    updates = 1;
    registry.Write("CheckForUpdates", updates);
  }
  if (!ReadInteger(registry, "CheckForNIUpdates", &value) || value < 0 || value > 1)
    registry.Write("CheckForNIUpdates", updates);
  wxString language;
  if (!registry.Read("Language", &language)) {
    language = "en";
    registry.Write("Language", language);
  }
  if (languageName) *languageName = language;
  if (!ReadInteger(registry, "UploadCrashReports", &value)) registry.Write("UploadCrashReports", 1L);
}

namespace {

// A stored size that is no size takes the default; none is larger than the screens together (a
// huge one asks the window system for a window it cannot show). Without a screen size the
// stored size stands.
wxSize ClampToScreen(wxSize size, const wxSize& fallback, const wxSize& screen) {
  if (size.GetWidth() < 1) size.SetWidth(fallback.GetWidth());
  if (size.GetHeight() < 1) size.SetHeight(fallback.GetHeight());
  if (screen.GetWidth() > 0) size.SetWidth(std::min(size.GetWidth(), screen.GetWidth()));
  if (screen.GetHeight() > 0) size.SetHeight(std::min(size.GetHeight(), screen.GetHeight()));
  return size;
}

}  // namespace

WindowGeometry ReadWindowGeometry(wxConfigBase& registry, wxString* text, const wxSize& virtual_screen) {
  WindowGeometry geometry;
  wxString value;
  if (!registry.Read("GUI", &value)) {
    registry.Write("GUI", wxString("0 0 640 480 1"));
    if (text) text->clear();
    return geometry;
  }
  if (text) *text = value;
  std::string seven_bit;
  for (wxUniChar c : value) seven_bit.push_back(c.GetValue() < 0x80 ? static_cast<char>(c.GetValue()) : '?');
  int x = 0, y = 0, width = 0, height = 0, state = 0;
  if (std::sscanf(seven_bit.c_str(), "%6d %6d %6d %6d %6d", &x, &y, &width, &height, &state) < 5) return geometry;
  if (x >= -1000 && x <= 9999 && y >= -1000 && y <= 9999) {
    if (x > virtual_screen.GetWidth()) x = 0;
    if (y > virtual_screen.GetHeight()) y = 0;
    geometry.position = wxPoint(x, y);
  } else {
    geometry.position = wxDefaultPosition;
  }
  geometry.size = ClampToScreen(wxSize(width, height), geometry.size, virtual_screen);
  geometry.state = state == 1 ? kWindowMaximised : state == -1 ? kWindowMinimised : kWindowNormal;
  return geometry;
}

wxString MainWindowTitle() {
  wxString title = wxString::Format("KordalRT %u.%u", GetVersionMajor(), GetVersionMinor());
  if (GetVersionHotfix() != 0) title += wxString::Format(" Hotfix %u", GetVersionHotfix());
  return title;
}

StartupPaths ReadStartupPaths(wxConfigBase& registry, const ProgramFolders& folders) {
  const std::string data = AppDataFolder(folders);
  StartupPaths paths;
  paths.appConfig = ReadPath(registry, "AppConfig", data + "/config.app");
  paths.daqConfig = ReadPath(registry, "Config", data + "/config.daq");
  paths.remoteConfig = ReadPath(registry, "RemoteConfig", data + "/remote.daq");

  const std::string default_project = folders.documents + "/KordalRT/Projects/Default.kpj";
  paths.project = ReadPath(registry, "Project", default_project);
  if (paths.project == data + "/kordalrt.kpj" && FileExists(paths.project) &&
      wxCopyFile(wxString::FromUTF8(paths.project), wxString::FromUTF8(default_project), true)) {
    paths.project = default_project;
    registry.Write("Project", wxString::FromUTF8(default_project));
  }

  const std::string default_engine = folders.program + "/virtual_engine.dat";
  paths.virtualEngine = ReadPath(registry, "VirtualEngine", default_engine);
  if (paths.virtualEngine == data + "/virtual_engine.dat" || !FileExists(paths.virtualEngine)) {
    paths.virtualEngine = default_engine;
    registry.Write("VirtualEngine", wxString::FromUTF8(default_engine));
  }
  return paths;
}

namespace {

void RecallProxyCredentials(ProxyCredentials* credentials, const SecretStoreAccess& store) {
  if (!store.usable || !store.lookup || !store.usable()) return;
  std::string user, password;
  if (!store.lookup(kProxySecretService, &user, &password)) return;
  credentials->Set({wxString::FromUTF8(user), wxString::FromUTF8(password), true, true});
}

}  // namespace

void MoveProxyCredentials(wxConfigBase& registry, ProxyCredentials* credentials, const SecretStoreAccess& store) {
  if (!credentials) return;
  wxString user_text;
  if (!registry.Read("ProxyUsername", &user_text)) return RecallProxyCredentials(credentials, store);
  kordal::comms::ProxyCredentialValues values = credentials->Get();
  values.userName = DecodeBase64Text(user_text);
  wxString password_text;
  if (!registry.Read("ProxyPassword", &password_text)) {
    credentials->Set(values);
    return RecallProxyCredentials(credentials, store);
  }
  values.password = DecodeBase64Text(password_text);
  values.remember = true;
  values.available = true;
  credentials->Set(values);
  if (!store.usable || !store.store || !store.usable()) return;
  if (!store.store(kProxySecretService, values.userName.utf8_string(), values.password.utf8_string())) return;
  registry.DeleteEntry("ProxyUsername", true);
  registry.DeleteEntry("ProxyPassword", true);
}

bool RunAcquisitionStep(wxConfigBase& registry, const std::string& daq_config_path, const AskQuestion& ask,
                        const Discard& discard, const std::function<bool()>& initialise) {
  const long flag = ReadLaunchFlag(registry, "LaunchDAQFailed");
  if (flag != 0 && FileExists(daq_config_path) && ask &&
      ask(_("The last time KordalRT started it failed to load the default DAQ configuration successfully.  Do you "
            "want to delete the config?")) == wxYES &&
      discard)
    discard(daq_config_path);
  registry.Write("LaunchDAQFailed", 1L);
  registry.Flush();
  const bool ok = initialise ? initialise() : false;
  if (ok) registry.Write("LaunchDAQFailed", 0L);
  registry.Flush();
  return ok;
}

void RunProjectStep(wxConfigBase& registry, const std::string& project_path, const AskQuestion& ask,
                    const Discard& discard, const std::function<void()>& load) {
  long flag = ReadLaunchFlag(registry, "LaunchFailed");
  if (flag != 0) {
    if (FileExists(project_path)) {
      const int answer =
          ask ? ask(_("The last time KordalRT started it failed to load the default project successfully.  Do you "
                      "want to delete the project?"))
              : wxNO;
      if (answer == wxYES) {
        if (discard) discard(project_path);
      } else {
        flag = 0;
      }
    }
  }
  if (flag == 0) {
    registry.Write("LaunchFailed", 1L);
    registry.Flush();
    if (load) load();
  }
  registry.Write("LaunchFailed", 0L);
  registry.Flush();
}

}  // namespace kordal::app
