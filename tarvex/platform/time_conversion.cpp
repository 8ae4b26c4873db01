/*
 * Splits a 100-ns tick count into whole days, which CivilFromDays turns into a date, and the
 * milliseconds left over, which give the time of day.
 */
#include "platform/time_conversion.h"

namespace tarvex::platform {

namespace {

// Proleptic Gregorian date of a day count from 1601-01-01 (H. Hinnant's civil_from_days).
void CivilFromDays(int64_t days_since_1601, uint16_t& year, uint16_t& month, uint16_t& day) {
  // Day 0 gives z = 584694, era 4, doe 306, yoe 0 and mp 10, hence 1601-01-01.
  int64_t z = days_since_1601 - 134774 + 719468;  // shift to days since 0000-03-01
  int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  int64_t doe = z - era * 146097;
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  int64_t mp = (5 * doy + 2) / 153;
  int64_t d = doy - (153 * mp + 2) / 5 + 1;
  // Years run from March here, so the leap day comes last; mp 10 and 11 are January and February
  // of the next calendar year.
  int64_t m = mp < 10 ? mp + 3 : mp - 9;
  year = static_cast<uint16_t>(yoe + era * 400 + (m <= 2 ? 1 : 0));
  month = static_cast<uint16_t>(m);
  day = static_cast<uint16_t>(d);
}

}  // namespace

bool FileTimeToSystemTime(uint64_t file_time, SystemTime& out) {
  if (file_time >= (1ULL << 63)) return false;
  constexpr uint64_t kTicksPerMs = 10000, kMsPerDay = 86400000;
  uint64_t ms = file_time / kTicksPerMs;
  uint64_t days = ms / kMsPerDay, ms_of_day = ms % kMsPerDay;
  CivilFromDays(static_cast<int64_t>(days), out.wYear, out.wMonth, out.wDay);
  out.wDayOfWeek = static_cast<uint16_t>((days + 1) % 7);  // 1601-01-01 was a Monday
  out.wHour = static_cast<uint16_t>(ms_of_day / 3600000);
  out.wMinute = static_cast<uint16_t>(ms_of_day / 60000 % 60);
  out.wSecond = static_cast<uint16_t>(ms_of_day / 1000 % 60);
  out.wMilliseconds = static_cast<uint16_t>(ms_of_day % 1000);
  return true;
}

}  // namespace tarvex::platform
