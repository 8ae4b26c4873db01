// Walks a file through the exported functions as a reading program would: every group, its
// time signal and first signals, their values at both ends, sample reduction and comments.
// Shared by the damaged-file tests and the reader fuzz target; output buffers are sized to
// what each call may write, so the address sanitizer sees any write past them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "tarvex.h"

namespace tvxtest {

// Buffers of the property functions hold 256 characters.
struct TextBuffers {
  char16_t a[256], b[256], c[256], d[256];
};

inline void ReadRange(TvxHandle h, int time_flag, int first, int last) {
  if (first < 0 || last < first) return;
  // The caller's array holds last - first + 1 values, and at least 2 for GetDataEx.
  std::vector<double> values(static_cast<size_t>(last - first + 1));
  TvxGetData(h, time_flag, first, last, values.data());
  std::vector<double> values_ex(static_cast<size_t>(std::max(last - first + 1, 2)));
  TvxGetDataEx(h, time_flag, first, last, values_ex.data());
  if (TvxCacheData(h, time_flag, first, last) > 0)
    for (int i = first - 1; i <= last + 1; ++i) TvxGetCachedValue(h, time_flag, i);
}

inline void ReadSignalValues(TvxHandle h, int time_flag, int64_t samples) {
  // A damaged file may state any count, INT64_MIN too: no arithmetic before the clamp.
  const int last = samples > 0 ? static_cast<int>(std::min<int64_t>(samples - 1, 1 << 30)) : 0;
  ReadRange(h, time_flag, 0, std::min(last, 3));
  ReadRange(h, time_flag, std::max(last - 3, 0), last);
  ReadRange(h, time_flag, last, last + 2);
  // A reader caches the whole signal: the count the file states must not size the cache.
  TvxCacheData(h, time_flag, 0, last);
}

inline void ReadCurrentSignal(TvxHandle h, int time_flag, int64_t samples) {
  int data_type, first_bit, bit_count, no_values, invalidation_bit;
  double factor, offset, raw_minimum, raw_maximum;
  TvxGetSignalDetail(h, &data_type, &first_bit, &bit_count, &factor, &offset, &raw_minimum, &raw_maximum, &no_values,
                     &invalidation_bit);
  TextBuffers t;
  int flag;
  double minimum, maximum, raster;
  if (time_flag) {
    TvxGetTimeSignal(h, t.a, &flag, &minimum, &maximum, &raster, &flag);
    TvxGetFirstTimestamp(h);
    const double last_time = TvxGetLastTimestamp(h);
    for (double time : {-1e300, -1.0, 0.0, 0.5, last_time, 1e300}) TvxTimeToIndex(h, time, 0);
    TvxTimeToIndex(h, 0.0, -1);
    TvxTimeToIndex(h, 0.0, static_cast<int>(std::clamp<int64_t>(samples, 0, 1 << 30)));
  } else {
    TvxGetSignal(h, t.a, t.b, t.c, t.d, &flag);
  }
  ReadSignalValues(h, time_flag, samples);
}

inline void ReadReduction(TvxHandle h) {
  const int blocks = std::min(TvxGetNoOfSRBlocks(h), 4);
  for (int block = -1; block <= blocks; ++block) {
    TvxGetSRdt(h, block);
    // The count is cut to 32 bits, so a large one may read negative.
    const int cycles = std::clamp(TvxGetSRCycleCount(h, block), 0, 1 << 30);
    const int last = std::max(cycles - 1, 0);
    for (int time_flag : {0, 1}) {
      for (auto [first, end] : {std::pair{0, std::min(last, 3)}, std::pair{std::max(last - 3, 0), last + 1}}) {
        if (TvxCacheSRData(h, block, time_flag, first, end) <= 0) continue;
        double minimum, maximum, mean;
        for (int i = first - 1; i <= end + 1; ++i) TvxGetCachedSRValues(h, time_flag, i, &minimum, &maximum, &mean);
      }
    }
  }
}

inline void ReadComments(TvxHandle h) {
  for (int kind = 0; kind <= 9; ++kind)
    for (int element : {-1, 0, 1, 2, 5, 7}) TvxGetComment(h, kind, element);
}

inline void ReadRecords(TvxHandle h, int64_t samples) {
  const int size = TvxGetRecordSize(h);
  TvxGetInvalidBytes(h);
  if (size <= 0 || size > (1 << 20) || samples <= 0) return;
  for (int64_t first : {int64_t{0}, samples - 1}) {
    std::vector<uint8_t> buffer(static_cast<size_t>(size) * 2);
    TvxGetRecord(h, first, first + 1, buffer.data());
  }
}

// Opens the file and reads everything reachable; at most max_signals signals per group.
inline bool ExerciseApi(const std::string& path, int max_signals = 16) {
  TvxHandle h = TvxInitDll();
  if (!h) return false;
  const std::u16string wide(path.begin(), path.end());
  const bool opened = TvxOpenMDF4(h, wide.c_str()) == 1;
  TvxGetOpenWarning(h);
  if (opened) {
    TvxGetFileTime(h);
    TvxGetTimeFraction(h);
    TvxGetNanoTimeUTC(h);
    TvxGetTimerQualityClass(h);
    TvxGetVersion(h);
    ReadComments(h);
    const int groups = std::min(TvxGetNGroups(h), 64);
    for (int g = -1; g <= groups; ++g) {
      TvxGetGroupName(h, g);
      if (TvxLoadGroup(h, g) != 1) continue;
      const int64_t samples = TvxGetNSamples(h);
      ReadRecords(h, samples);
      if (TvxLoadTimeSignal(h)) ReadCurrentSignal(h, 1, samples);
      const int signals = std::min(TvxGetNSignals(h), max_signals);
      for (int s = 0; s <= signals; ++s) {
        if (!TvxLoadSignal(h, s)) continue;
        ReadCurrentSignal(h, 0, samples);
        ReadReduction(h);
        ReadComments(h);
      }
    }
  }
  TvxExitDll(h);
  return opened;
}

}  // namespace tvxtest
