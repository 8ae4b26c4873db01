#include "comms/crash_dumps.h"

#include <filesystem>
#include <system_error>

namespace kordal::comms {

bool IsCrashDumpName(const std::string& name) {
  static constexpr const char* kPrefixes[] = {"KordalRT32_MiniDump", "KordalRT32_FullDump", "KordalRT64_MiniDump",
                                              "KordalRT64_FullDump", "KordalRT32.exe",      "KordalRT64.exe"};
  for (const char* prefix : kPrefixes)
    if (name.rfind(prefix, 0) == 0) return true;
  return false;
}

bool IsCompressedDumpName(const std::string& name) {
  // The wildcard's ".dmp." must end before the final "z".
  if (name.empty() || name.back() != 'z') return false;
  const std::size_t at = name.find(".dmp.");
  return at != std::string::npos && at + 5 <= name.size() - 1;
}

}  // namespace kordal::comms

int32_t CountCrashDumps(const std::string& folder) {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::directory_iterator it(folder, error);
  if (error) return -1;
  int32_t count = 0;
  for (const fs::directory_iterator end; it != end; it.increment(error)) {
    if (error) break;
    const std::string name = it->path().filename().string();
    if (!kordal::comms::IsCompressedDumpName(name) || !kordal::comms::IsCrashDumpName(name)) continue;
    std::error_code file_error;
    if (!it->is_regular_file(file_error) || file_error) continue;
    const uintmax_t size = it->file_size(file_error);
    if (!file_error && size < kCrashDumpSizeLimit) ++count;
  }
  return count;
}
