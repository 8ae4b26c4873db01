// Windows time in the library's interface: FILETIME counts and their calendar breakdown.
#pragma once

#include <cstdint>

namespace tarvex::platform {

// 100-ns intervals from 1601-01-01 to 1970-01-01.
inline constexpr uint64_t kFileTimeUnixEpoch = 116444736000000000ULL;

// Calendar fields as the Windows SYSTEMTIME holds them (UTC, day of week 0 = Sunday).
struct SystemTime {
  uint16_t wYear = 0;
  uint16_t wMonth = 0;
  uint16_t wDayOfWeek = 0;
  uint16_t wDay = 0;
  uint16_t wHour = 0;
  uint16_t wMinute = 0;
  uint16_t wSecond = 0;
  uint16_t wMilliseconds = 0;
};

// False for counts of 2^63 or more, which Windows refuses as well.
bool FileTimeToSystemTime(uint64_t file_time, SystemTime& out);

}  // namespace tarvex::platform
