#include "comms/crash_dumps.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "util/file_helpers.h"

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

bool IsRawDumpName(const std::string& name) {
  return name.size() > 4 && name.compare(name.size() - 4, 4, ".dmp") == 0;
}

bool ListDumpFiles(const std::string& folder, bool (*matches)(const std::string& name), std::vector<DumpFile>* files) {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::directory_iterator it(folder, error);
  if (error) return false;
  files->clear();
  for (const fs::directory_iterator end; it != end; it.increment(error)) {
    if (error) break;
    const std::string name = it->path().filename().string();
    std::error_code file_error;
    if (!matches(name) || !it->is_regular_file(file_error) || file_error) continue;
    const uintmax_t size = it->file_size(file_error);
    if (!file_error) files->push_back({name, static_cast<uint64_t>(size)});
  }
  std::sort(files->begin(), files->end(), [](const DumpFile& a, const DumpFile& b) { return a.name < b.name; });
  return true;
}

namespace {

bool StartsWith(const std::string& name, const char* prefix) { return name.rfind(prefix, 0) == 0; }

bool Is32BitDumpName(const std::string& name) {
  return StartsWith(name, "KordalRT32_MiniDump") || StartsWith(name, "KordalRT32_FullDump") ||
         StartsWith(name, "KordalRT32.exe");
}

bool Is64BitDumpName(const std::string& name) {
  return StartsWith(name, "KordalRT64_MiniDump") || StartsWith(name, "KordalRT64_FullDump") ||
         StartsWith(name, "KordalRT64.exe");
}

void CountByKind(const std::string& name, CrashDumpCounts* counts) {
  if (StartsWith(name, "KordalRT32_MiniDump"))
    ++counts->mini32;
  else if (StartsWith(name, "KordalRT32_FullDump") || StartsWith(name, "KordalRT32.exe"))
    ++counts->full32;
  else if (StartsWith(name, "KordalRT64_MiniDump"))
    ++counts->mini64;
  else if (StartsWith(name, "KordalRT64_FullDump") || StartsWith(name, "KordalRT64.exe"))
    ++counts->full64;
}

// The raw and compressed files of the folder, raw ones first.
bool ListRawThenCompressed(const std::string& folder, std::vector<DumpFile>* files) {
  std::vector<DumpFile> compressed;
  if (!ListDumpFiles(folder, IsRawDumpName, files) || !ListDumpFiles(folder, IsCompressedDumpName, &compressed))
    return false;
  files->insert(files->end(), compressed.begin(), compressed.end());
  return true;
}

}  // namespace

bool CountCrashDumpsByKind(const std::string& folder, CrashDumpCounts* counts) {
  std::vector<DumpFile> files;
  if (!counts || !ListRawThenCompressed(folder, &files)) return false;
  CrashDumpCounts found;
  for (const DumpFile& file : files) CountByKind(file.name, &found);
  *counts = found;
  return true;
}

bool CompressCrashDumps(const std::string& folder, std::set<std::string>* failed) {
  std::vector<DumpFile> raw;
  if (!ListDumpFiles(folder, IsRawDumpName, &raw)) return false;
  std::vector<DumpFile> waiting;
  for (const DumpFile& file : raw)
    if (IsCrashDumpName(file.name) && !(failed && failed->count(file.name))) waiting.push_back(file);
  if (waiting.empty()) return false;
  const std::string path = folder + "/" + waiting.front().name;
  if (waiting.front().size == 0)
    ::unlink(path.c_str());
  else if (GzipFile(path, 0600))
    ::unlink(path.c_str());
  else if (failed)
    failed->insert(waiting.front().name);
  return waiting.size() > 1;
}

void PruneCrashDumps(const std::string& folder, bool delete_64bit, bool delete_32bit) {
  std::vector<DumpFile> files;
  if (!ListRawThenCompressed(folder, &files)) return;
  for (const DumpFile& file : files) {
    const bool doomed = Is32BitDumpName(file.name) ? delete_32bit : Is64BitDumpName(file.name) && delete_64bit;
    if (doomed) ::unlink((folder + "/" + file.name).c_str());
  }
}

}  // namespace kordal::comms

int32_t CountCrashDumps(const std::string& folder) {
  std::vector<kordal::comms::DumpFile> files;
  if (!kordal::comms::ListDumpFiles(folder, kordal::comms::IsCompressedDumpName, &files)) return -1;
  int32_t count = 0;
  for (const kordal::comms::DumpFile& file : files)
    if (kordal::comms::IsCrashDumpName(file.name) && file.size < kCrashDumpSizeLimit) ++count;
  return count;
}
