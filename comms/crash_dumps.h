#pragma once
// The crash reports waiting in the dump folder, as the status bar and the housekeeping thread
// count them, and the step the upload of one of them has reached.
//
// A crash report is a file of the dump folder (the program's application-data folder, where
// the crash handler writes) whose name starts with one of the crash handler's six prefixes:
// "KordalRT32_MiniDump", "KordalRT32_FullDump", "KordalRT32.exe" and their 64-bit forms. A raw
// report ends in ".dmp"; a compressed one matches "*.dmp.*z" (gzip adds ".gz" to the raw name).
// Files with other names are never counted.
//
// Any thread; nothing here takes a lock or reports.
#include <atomic>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

// Files of 1 GiB or more are too large to upload and are not counted as waiting.
inline constexpr uint64_t kCrashDumpSizeLimit = 0x40000000u;

// The compressed crash reports of `folder` (hidden files included, folders not) smaller than
// 1 GiB; -1 when the folder cannot be listed.
int32_t CountCrashDumps(const std::string& folder);

// The step the latest crash-report upload has reached, 0 to 19 (0 at process start; kept
// after the upload until the next one begins). Written by the uploader only, read by the
// status bar.
inline std::atomic<uint32_t> UploadStep{0};

namespace kordal::comms {

// Whether `name` starts with one of the six crash-report prefixes (case counts).
bool IsCrashDumpName(const std::string& name);
// Whether `name` matches "*.dmp.*z".
bool IsCompressedDumpName(const std::string& name);
// Whether `name` matches "*.dmp".
bool IsRawDumpName(const std::string& name);

// The regular files of `folder` (hidden ones too) whose names `matches`, sorted by name, with
// their 64-bit sizes; false when the folder cannot be listed.
struct DumpFile {
  std::string name;
  uint64_t size = 0;
};
bool ListDumpFiles(const std::string& folder, bool (*matches)(const std::string& name), std::vector<DumpFile>* files);

// Raw and compressed crash reports of `folder` counted by kind (a report in both forms counts
// twice); false, counts untouched, when the folder cannot be listed.
struct CrashDumpCounts {
  uint32_t mini32 = 0, full32 = 0, mini64 = 0, full64 = 0;
};
bool CountCrashDumpsByKind(const std::string& folder, CrashDumpCounts* counts);

// Compresses the first raw crash report of `folder` (by name) that is not in *failed: an
// empty one is deleted, any other is gzipped (mode 0600) and the raw file deleted once that
// worked; one that fails to compress joins *failed, so that later calls of this run walk past
// it. Files with other names stay untouched. True while another such raw report waits.
bool CompressCrashDumps(const std::string& folder, std::set<std::string>* failed);

// Deletes the raw and compressed crash reports of the 64-bit and/or the 32-bit program.
void PruneCrashDumps(const std::string& folder, bool delete_64bit, bool delete_32bit);

}  // namespace kordal::comms
