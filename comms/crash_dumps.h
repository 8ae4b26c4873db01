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
#include <string>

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

}  // namespace kordal::comms
