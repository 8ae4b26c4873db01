#include "comms/update_check.h"

#include <wx/intl.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "util/log.h"
#include "util/version.h"

namespace kordal::comms {
namespace {

std::string Hex(const char* format, uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

uint32_t LittleEndianWord(const std::string& bytes, size_t at) {
  uint32_t word = 0;
  for (int i = 3; i >= 0; --i) word = (word << 8) | static_cast<uint8_t>(bytes[at + size_t(i)]);
  return word;
}

ReleaseVersion Words(const UpdateReplyWords& w, size_t first) {
  return {w[first], w[first + 1], w[first + 2], w[first + 3]};
}

wxString LaterReleaseText(const UpdateReplyWords& w, const ReleaseVersion& own) {
  if (w[20] == own.major && w[21] == own.minor) {
    if (w[22] == own.hotfix)
      return wxString::Format(_("This beta version of KordalRT has been replaced by a final release.\n\nLatest "
                                "release is %u.%u.%u.%u"),
                              w[20], w[21], w[22], w[23]);
    return wxString::Format(_("There is a later hotfix available.\n\nLatest release is %u.%u Hotfix %u"), w[20], w[21],
                            w[22]);
  }
  if (w[22] != 0)
    return wxString::Format(_("There is a later version of KordalRT available.\n\nLatest release is %u.%u Hotfix "
                              "%u\nCurrent version is %u.%u.%u"),
                            w[20], w[21], w[22], own.major, own.minor, own.hotfix);
  return wxString::Format(_("There is a later version of KordalRT available.\n\nLatest release is %u.%u\nCurrent "
                            "version is %u.%u"),
                          w[20], w[21], own.major, own.minor);
}

wxString NIDriverText(const UpdateReplyWords& w, const std::optional<DriverVersion>& installed) {
  if (!installed) return wxString();
  const ReleaseVersion have{installed->major, installed->minor, installed->update, 0};
  const ReleaseVersion latest{w[16], w[17], w[19], 0};
  if (!IsLater(latest, have)) return wxString();
  if (w[19] != 0) return wxString::Format(_("\n\nLater NI drivers are available (%u.%u.%u)"), w[16], w[17], w[19]);
  return wxString::Format(_("\n\nLater NI drivers are available (%u.%u)"), w[16], w[17]);
}

long ReadNumber(wxConfigBase& registry, const char* key) {
  long value = -1;
  return registry.Read(key, &value) ? value : -1;
}

CollectionSettings ReadCollectionSettings(wxConfigBase& registry, const UpdateCheckContext& context) {
  const long level = context.crashDumpLevel ? context.crashDumpLevel(registry) : ReadNumber(registry, "CrashDumps");
  return {level, ReadNumber(registry, "UploadCrashReports"), ReadNumber(registry, "ActiveDebugging")};
}

// Applies the changes; true when "CrashDumps" or "ActiveDebugging" changed.
bool ApplyChanges(const std::vector<SettingChange>& changes, wxConfigBase& registry, const std::string& folder) {
  bool crash_settings = false;
  for (const SettingChange& change : changes) {
    switch (change.kind) {
      case SettingChange::kPrune32: PruneCrashDumps(folder, false, true); break;
      case SettingChange::kPrune64: PruneCrashDumps(folder, true, false); break;
      case SettingChange::kCrashDumps:
        registry.Write("CrashDumps", change.value);
        crash_settings = true;
        break;
      case SettingChange::kUploadCrashReports: registry.Write("UploadCrashReports", change.value); break;
      case SettingChange::kActiveDebugging:
        registry.Write("ActiveDebugging", change.value);
        crash_settings = true;
        break;
      case SettingChange::kDeleteActiveDebugging:
        registry.DeleteEntry("ActiveDebugging", true);
        crash_settings = true;
        break;
    }
  }
  registry.Flush();
  return crash_settings;
}

struct Query {
  std::string path;
  uint32_t key = kDefaultUpdateCheckKey;
};

Query BuildQuery(const UpdateCheckContext& context, const std::optional<CrashDumpCounts>& counts) {
  long start = 0, stop = 0;
  Query query;
  if (context.withRegistry)
    context.withRegistry([&](wxConfigBase& registry) {
      registry.Read("Start", &start);
      registry.Read("Stop", &stop);
      query.key = ReadUpdateCheckKey(registry);
    });
  query.path = UpdateQueryPath(counts, start, stop, query.key);
  return query;
}

}  // namespace

ReleaseVersion ProgramVersion() {
  return {GetVersionMajor(), GetVersionMinor(), GetVersionHotfix(), GetVersionBuild()};
}

bool IsLater(const ReleaseVersion& a, const ReleaseVersion& b) {
  if (a.major != b.major) return a.major > b.major;
  if (a.minor != b.minor) return a.minor > b.minor;
  if (a.hotfix != b.hotfix) return a.hotfix > b.hotfix;
  return a.build > b.build;
}

bool IsLaterThanProgram(const ReleaseVersion& version) { return IsLater(version, ProgramVersion()); }

uint32_t ReadUpdateCheckKey(wxConfigBase& registry) {
  wxString text;
  unsigned long key = 0;
  if (registry.Read("WebServices/CheckKey", &text) && text.length() == 8 && text.ToULong(&key, 16))
    return static_cast<uint32_t>(key);
  return kDefaultUpdateCheckKey;
}

uint32_t FoldCheckValue(uint32_t seed, const uint32_t* numbers, size_t count) {
  uint32_t h = seed;
  for (size_t i = 0; i < count; ++i) {
    h = ((h << 5) | (h >> 27)) ^ numbers[i];
    h *= 0x01000193u;
  }
  return h;
}

std::string UpdateQueryPath(const std::optional<CrashDumpCounts>& counts, long start, long stop, uint32_t key) {
  const ReleaseVersion own = ProgramVersion();
  auto cap = [](uint32_t n) { return std::min<uint32_t>(n, 0xFE); };
  const uint32_t dumps[4] = {counts ? cap(counts->mini32) : 0xFFu, counts ? cap(counts->full32) : 0xFFu,
                             counts ? cap(counts->mini64) : 0xFFu, counts ? cap(counts->full64) : 0xFFu};
  const uint32_t starts = start > 0 ? static_cast<uint32_t>(start) : 0, stops = stop > 0 ? static_cast<uint32_t>(stop) : 0;
  const uint32_t numbers[] = {own.major, own.minor, own.hotfix, own.build, dumps[0], dumps[1],
                              dumps[2],  dumps[3],  64,         starts,    stops};
  std::string path = "/cgi-bin/update?version=" + std::to_string(own.major) + "." + std::to_string(own.minor) + "." +
                     std::to_string(own.hotfix) + "." + std::to_string(own.build) + "&dumps=";
  for (uint32_t d : dumps) path += Hex("%02X", d);
  path += "&platform=64&success=" + std::to_string(starts) + "-" + std::to_string(stops);
  return path + "&checksum=" + Hex("%08X", FoldCheckValue(key, numbers, std::size(numbers)));
}

bool ParseUpdateReply(const std::string& body, uint32_t key, UpdateReplyWords* words) {
  if (body.size() < kUpdateReplySize) return false;
  UpdateReplyWords read{};
  for (size_t i = 0; i < read.size(); ++i) read[i] = LittleEndianWord(body, i * 4);
  if (read[25] != FoldCheckValue(key ^ 0xFFFFFFFFu, read.data(), 25)) return false;
  *words = read;
  return true;
}

wxString UpdateMessage(const UpdateReplyWords& w, const std::optional<DriverVersion>& installed_ni) {
  const ReleaseVersion own = ProgramVersion();
  wxString text;
  if (Words(w, 8) == own)
    text = _("This is the latest version of KordalRT");
  else if (IsLaterThanProgram(Words(w, 20)))
    text = LaterReleaseText(w, own);
  else if (IsLaterThanProgram(Words(w, 12)))
    text = wxString::Format(_("There is a later beta version available.\n\nCurrent version is %u.%u.%u.%u\nLatest "
                              "version is %u.%u.%u.%u"),
                            own.major, own.minor, own.hotfix, own.build, w[0], w[1], w[2], w[3]);
  else
    text = _("This is the latest beta version of KordalRT");
  return text + NIDriverText(w, installed_ni);
}

std::vector<SettingChange> SettingChanges(uint32_t bits, const CollectionSettings& current) {
  std::vector<SettingChange> changes;
  auto refuse = [](const char* what) { logmessage(LOG_NOTICE, "Update service setting refused: %s\n", what); };
  if (bits & 0x80000000u) changes.push_back({SettingChange::kPrune32});
  if (bits & 0x40000000u) changes.push_back({SettingChange::kPrune64});
  for (const auto& [bit, level] : {std::pair{0x08000000u, 1L}, std::pair{0x04000000u, 2L}}) {
    if (!(bits & bit)) continue;
    if (level > std::max(current.crashDumps, 0L))
      refuse("the service may not raise \"CrashDumps\"");
    else
      changes.push_back({SettingChange::kCrashDumps, level});
  }
  for (const auto& [bit, level] : {std::pair{0x02000000u, 0L}, std::pair{0x01000000u, 1L}, std::pair{0x00800000u, 2L}}) {
    if (!(bits & bit)) continue;
    if (level > std::max(current.uploadCrashReports, 0L))
      refuse("the service may not raise \"UploadCrashReports\"");
    else
      changes.push_back({SettingChange::kUploadCrashReports, level});
  }
  if (bits & 0x00400000u) refuse("the service may not set \"ActiveDebugging\"");
  if (bits & 0x00200000u) changes.push_back({SettingChange::kDeleteActiveDebugging});
  return changes;
}

bool CheckForUpdate(bool quiet, const UpdateCheckContext& context) {
  CrashDumpCounts counted;
  std::optional<CrashDumpCounts> counts;
  if (CountCrashDumpsByKind(context.dumpFolder, &counted)) counts = counted;
  const Query query = BuildQuery(context, counts);
  std::string body;
  WebRequest request;
  request.url = ServerUrl(context.access.server, query.path);
  request.userAgent = "KordalRT Update Service/1.3";
  request.mayAsk = !quiet;
  request.startResponse = [&body] { body.clear(); };
  request.writeBody = [&body](const char* data, size_t size) {
    body.append(data, std::min(size, kUpdateReplySize - std::min(body.size(), kUpdateReplySize)));
    return true;
  };
  const WebResult result = RunWebExchange(request, context.access);
  UpdateReplyWords words{};
  if (!result.ok || result.status != 200 || !ParseUpdateReply(body, query.key, &words)) return false;
  bool crash_settings = false;
  if (context.withRegistry)
    context.withRegistry([&](wxConfigBase& registry) {
      crash_settings = ApplyChanges(SettingChanges(words[24], ReadCollectionSettings(registry, context)), registry,
                                    context.dumpFolder);
    });
  if (crash_settings && context.crashSettingsChanged) context.crashSettingsChanged();
  if (!quiet && context.popup)
    context.popup(UpdateMessage(words, context.installedNIVersion ? context.installedNIVersion() : std::nullopt));
  return true;
}

}  // namespace kordal::comms
