#include "app/shared/crash_handler.h"

#include "app/shared/program_state.h"
#include "app/shared/startup_settings.h"
#include "platform/crash/crash_signals.h"
#include "util/version.h"

namespace kordal::app {

int ReadCrashDumpLevel(wxConfigBase& registry) {
  long value = 0;
  if (ReadRegistryInteger(registry, "CrashDumps", &value)) {
    const uint32_t level = static_cast<uint32_t>(value);
    return level <= 2 ? static_cast<int>(level) : 1;
  }
  if (ReadRegistryInteger(registry, "ExtendedMiniDumps", &value)) return static_cast<uint32_t>(value) != 0 ? 2 : 1;
  if (ReadRegistryInteger(registry, "ActiveDebugging", &value))
    return static_cast<uint32_t>(value) == kActiveDebuggingCode ? 2 : 1;
  return 1;
}

}  // namespace kordal::app

int ReadCrashDumpLevel() { return kordal::app::ReadCrashDumpLevel(*kordal::app::OpenRegistry()); }

void InstallCrashHandler() {
  const int level = ReadCrashDumpLevel();
  if (level == 0 || kordal::crash::IsDebuggerPresent()) {
    remove_crash_handler();
    return;
  }
  ProgramState* app = GetProgramState();
  const kordal::app::ProgramFolders folders = app ? app->folders : kordal::app::SystemFolders();
  kordal::crash::CrashSettings settings;
  settings.level = level;
  settings.folder = kordal::app::AppDataFolder(folders);
  settings.version[0] = GetVersionMajor();
  settings.version[1] = GetVersionMinor();
  settings.version[2] = GetVersionHotfix();
  settings.version[3] = GetVersionBuild();
  settings.notice_program = folders.program + "/" + kordal::app::kCrashNoticeProgram;
  settings.notice_caption = kordal::app::kCrashNoticeCaption;
  settings.notice_text = kordal::app::kCrashNoticeText;
  kordal::crash::Install(settings);
}

void remove_crash_handler() { kordal::crash::Remove(); }
