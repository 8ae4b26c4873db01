#pragma once
// The update check: asks the maker's update service whether a later program exists, applies
// the settings its 104-byte reply carries and tells the user the outcome in one pop-up.
//
// The query, the reply layout and the two check formulas are in docs/web-services.md; the
// formulas share one key with the service, the setting "WebServices/CheckKey". The reply is
// trusted only over the verified TLS of comms/web_exchange.h, and the service may only narrow
// what is collected and sent: settings bits that would widen it are refused and logged.
//
// Runs on the housekeeping thread; every call is independent. What outlives it is in the
// settings (through the caller's `withRegistry`) and in the dump folder (pruning).
#include <wx/config.h>
#include <wx/string.h>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "comms/crash_dumps.h"
#include "comms/web_exchange.h"

namespace kordal::comms {

struct ReleaseVersion {
  uint32_t major = 0, minor = 0, hotfix = 0, build = 0;
  bool operator==(const ReleaseVersion&) const = default;
};
// The program's own version (util/version.h).
ReleaseVersion ProgramVersion();
// Later part by part, major first, unsigned.
bool IsLater(const ReleaseVersion& a, const ReleaseVersion& b);
bool IsLaterThanProgram(const ReleaseVersion& version);

// The key both check formulas start from, when the settings name no other.
inline constexpr uint32_t kDefaultUpdateCheckKey = 0x4B524E54u;
// "WebServices/CheckKey" (eight hexadecimal digits), or the default.
uint32_t ReadUpdateCheckKey(wxConfigBase& registry);
// The formula of docs/web-services.md over `numbers` from `seed`.
uint32_t FoldCheckValue(uint32_t seed, const uint32_t* numbers, size_t count);

// "/cgi-bin/update?version=...&dumps=...&platform=64&success=...&checksum=...". `counts`
// empty: the counting failed (all four FF). Counts above 254 go as FE; negative start and
// stop counters as 0.
std::string UpdateQueryPath(const std::optional<CrashDumpCounts>& counts, long start, long stop, uint32_t key);

inline constexpr size_t kUpdateReplySize = 104;
using UpdateReplyWords = std::array<uint32_t, 26>;
// The first 104 bytes of `body` as little-endian words; false when there are fewer or word
// 25 is not the check value of words 0 to 24.
bool ParseUpdateReply(const std::string& body, uint32_t key, UpdateReplyWords* words);

// The installed NI-DAQmx driver's version (major, minor, update), when it can be asked.
struct DriverVersion {
  uint32_t major = 0, minor = 0, update = 0;
};
// The one message of a valid reply; `installed_ni` empty leaves out the NI line.
wxString UpdateMessage(const UpdateReplyWords& words, const std::optional<DriverVersion>& installed_ni);

// What the reply's word 24 asks, after the refusals: applied in the bits' order.
struct SettingChange {
  enum Kind { kPrune32, kPrune64, kCrashDumps, kUploadCrashReports, kActiveDebugging, kDeleteActiveDebugging } kind;
  long value = 0;
};
// The user's values the refusals compare with (-1: missing): the crash-dump level in force,
// "UploadCrashReports" and "ActiveDebugging".
struct CollectionSettings {
  long crashDumps = -1, uploadCrashReports = -1, activeDebugging = -1;
};
// The changes to apply; a refused bit is logged ("... refused: the service may not ...").
std::vector<SettingChange> SettingChanges(uint32_t bits, const CollectionSettings& current);

// Runs `work` with the program's settings on the thread that may touch them; false when it
// could not run.
using RegistryAccess = std::function<bool(const std::function<void(wxConfigBase& registry)>& work)>;

struct UpdateCheckContext {
  WebAccess access;
  RegistryAccess withRegistry;
  std::string dumpFolder;
  // The installed NI-DAQmx version, or empty (no driver bound, or its queries failed).
  std::function<std::optional<DriverVersion>()> installedNIVersion;
  // Shows the information pop-up (the program's wxUserPopupMessage).
  std::function<void(const wxString& text)> popup;
  // Called after "CrashDumps" or "ActiveDebugging" changed (the crash handler caches them).
  std::function<void()> crashSettingsChanged;
  // The crash-dump level the settings give (null: the "CrashDumps" value).
  std::function<long(wxConfigBase& registry)> crashDumpLevel;
};

// The check: true when a valid reply arrived and was applied. Quiet: no credential prompt
// and no message.
bool CheckForUpdate(bool quiet, const UpdateCheckContext& context);

}  // namespace kordal::comms
