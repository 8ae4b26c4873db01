#pragma once
// A run-time binding of the MDF reader library Tarvex (libtarvex.so) for code that wants to read
// MDF files through it: the library's 39 C entry points, looked up by their exported names, and
// one thin wrapper per entry point that passes the stored reader handle first. Whoever creates
// a TarvexLibrary owns it; the program itself creates none. One thread at a time, as the
// library's reader handle allows.
//
// The library is loaded only from an absolute path (platform/loader/), so it is never picked
// up from the working folder or a folder the environment adds. The function types are declared
// here from the library's documented interface: the program shares no code with Tarvex.
//
// Load reports nothing: the caller tests `module` (null: not loaded) and, where it matters, the
// entry points it needs. A wrapper called while its entry point is missing, before Load or
// after Unload never reaches the library and returns the library's own failure value for that
// call: 0, -1, a null text or kNoValue (1e308).
#include <cstdint>
#include <string>
#include <vector>

class TarvexLibrary {
 public:
  using Handle = void*;
  // The library's missing value of the value functions.
  static constexpr double kNoValue = 1e308;

  using InitDllFn = Handle (*)();
  using ExitDllFn = void (*)(Handle);
  using OpenMDF4Fn = int (*)(Handle, const char16_t* path);
  using GetFileTimeFn = int64_t (*)(Handle);
  using GetTimeFractionFn = double (*)(Handle);
  using GetNanoTimeUTCFn = int64_t (*)(Handle);
  using GetNGroupsFn = int (*)(Handle);
  using GetGroupNameFn = const char16_t* (*)(Handle, int group);
  using LoadGroupFn = int (*)(Handle, int group);
  using GetNSignalsFn = int (*)(Handle);
  using GetNSamplesFn = int64_t (*)(Handle);
  using GetFirstTimestampFn = double (*)(Handle);
  using GetLastTimestampFn = double (*)(Handle);
  using TimeToIndexFn = int64_t (*)(Handle, double time, int start_index);
  using LoadTimeSignalFn = const char16_t* (*)(Handle);
  using LoadSignalFn = const char16_t* (*)(Handle, int signal);
  using GetTimeSignalFn = int (*)(Handle, char16_t* unit, int* monotony, double* minimum, double* maximum,
                                  double* raster, int* is_virtual);
  using GetSignalFn = int (*)(Handle, char16_t* display_name, char16_t* alias, char16_t* unit, char16_t* comment,
                              int* discrete);
  using GetDataFn = int64_t (*)(Handle, int time_flag, unsigned first_index, int last_index, double* values);
  using CacheDataFn = int (*)(Handle, int time_flag, int first_index, int last_index);
  using GetCachedValueFn = double (*)(Handle, int time_flag, unsigned index);
  using GetCommentFn = const char16_t* (*)(Handle, int block, int element);
  using GetNoOfSRBlocksFn = int (*)(Handle);
  using GetSRdtFn = double (*)(Handle, int block);
  using GetSRCycleCountFn = int (*)(Handle, int block);
  using CacheSRDataFn = int (*)(Handle, int block, int time_flag, int first_index, int last_index);
  using GetCachedSRValuesFn = int (*)(Handle, int time_flag, unsigned index, double* minimum, double* maximum,
                                      double* mean);
  using GetMDF4FileFn = void* (*)(Handle);
  using GetSignalDetailFn = int (*)(Handle, int* data_type, int* first_bit, int* bit_count, double* factor,
                                    double* offset, double* raw_minimum, double* raw_maximum, int* no_values,
                                    int* invalidation_bit);
  using GetRecordSizeFn = int (*)(Handle);
  using GetRecordFn = int (*)(Handle, int64_t first_record, int64_t last_record, uint8_t* buffer);
  using GetInvalidBytesFn = int (*)(Handle);
  using GetTimerQualityClassFn = int (*)(Handle);
  using GetVersionFn = int (*)(Handle);
  using GetTzOffsetMinFn = int (*)(Handle);
  using GetDstOffsetMinFn = int (*)(Handle);
  using GetTimeFlagsFn = int (*)(Handle);
  using GetDataExFn = int64_t (*)(Handle, int time_flag, unsigned first_index, int last_index, void* values);
  using GetOpenWarningFn = const char16_t* (*)(Handle);

  // The loaded library; null when not loaded.
  void* module = nullptr;
  // What InitDll returned; every other entry point takes it first.
  Handle reader = nullptr;

  // The entry points in binding order; null where the library lacks the name.
  InitDllFn TvxInitDll = nullptr;
  ExitDllFn TvxExitDll = nullptr;
  OpenMDF4Fn TvxOpenMDF4 = nullptr;
  GetFileTimeFn TvxGetFileTime = nullptr;
  GetTimeFractionFn TvxGetTimeFraction = nullptr;
  GetNanoTimeUTCFn TvxGetNanoTimeUTC = nullptr;
  GetNGroupsFn TvxGetNGroups = nullptr;
  GetGroupNameFn TvxGetGroupName = nullptr;
  LoadGroupFn TvxLoadGroup = nullptr;
  GetNSignalsFn TvxGetNSignals = nullptr;
  GetNSamplesFn TvxGetNSamples = nullptr;
  GetFirstTimestampFn TvxGetFirstTimestamp = nullptr;
  GetLastTimestampFn TvxGetLastTimestamp = nullptr;
  TimeToIndexFn TvxTimeToIndex = nullptr;
  LoadTimeSignalFn TvxLoadTimeSignal = nullptr;
  LoadSignalFn TvxLoadSignal = nullptr;
  GetTimeSignalFn TvxGetTimeSignal = nullptr;
  GetSignalFn TvxGetSignal = nullptr;
  GetDataFn TvxGetData = nullptr;
  CacheDataFn TvxCacheData = nullptr;
  GetCachedValueFn TvxGetCachedValue = nullptr;
  GetCommentFn TvxGetComment = nullptr;
  GetNoOfSRBlocksFn TvxGetNoOfSRBlocks = nullptr;
  GetSRdtFn TvxGetSRdt = nullptr;
  GetSRCycleCountFn TvxGetSRCycleCount = nullptr;
  CacheSRDataFn TvxCacheSRData = nullptr;
  GetCachedSRValuesFn TvxGetCachedSRValues = nullptr;
  GetMDF4FileFn TvxGetMDF4File = nullptr;
  GetSignalDetailFn TvxGetSignalDetail = nullptr;
  GetRecordSizeFn TvxGetRecordSize = nullptr;
  GetRecordFn TvxGetRecord = nullptr;
  GetInvalidBytesFn TvxGetInvalidBytes = nullptr;
  GetTimerQualityClassFn TvxGetTimerQualityClass = nullptr;
  GetVersionFn TvxGetVersion = nullptr;
  GetTzOffsetMinFn Tvxget_tz_offset_min = nullptr;
  GetDstOffsetMinFn Tvxget_dst_offset_min = nullptr;
  GetTimeFlagsFn Tvxget_time_flags = nullptr;
  GetDataExFn TvxGetDataEx = nullptr;
  // Later than the others: a library without it leaves it null.
  GetOpenWarningFn TvxGetOpenWarning = nullptr;

  // The exported names in binding order, and the entry points as stored in the same order.
  static std::vector<const char*> EntryPointNames();
  std::vector<void*> EntryPoints() const;

  // Loads the library at `path`, which must be absolute (a relative path or bare name is refused
  // without looking for it), and looks every entry point up by name. A record that holds a
  // library gives it back first. On failure `module` is null and nothing else is touched.
  TarvexLibrary& Load(const std::u16string& path);
  // Gives the library back when one is loaded; the reader handle and entry points stay as they
  // were (no TvxExitDll), but no wrapper reaches them any more.
  void Unload();

  // Calls TvxInitDll and stores its result as the reader handle; null when it fails.
  Handle InitDll();
  // The reader handle stays stored.
  void ExitDll();
  int OpenMDF4(const char16_t* path);
  int64_t GetFileTime();
  double GetTimeFraction();
  int64_t GetNanoTimeUTC();
  int GetNGroups();
  const char16_t* GetGroupName(int group);
  int LoadGroup(int group);
  int GetNSignals();
  int64_t GetNSamples();
  double GetFirstTimestamp();
  double GetLastTimestamp();
  int64_t TimeToIndex(double time, int start_index);
  const char16_t* LoadTimeSignal();
  const char16_t* LoadSignal(int signal);
  int GetTimeSignal(char16_t* unit, int* monotony, double* minimum, double* maximum, double* raster, int* is_virtual);
  int GetSignal(char16_t* display_name, char16_t* alias, char16_t* unit, char16_t* comment, int* discrete);
  int64_t GetData(int time_flag, unsigned first_index, int last_index, double* values);
  int CacheData(int time_flag, int first_index, int last_index);
  double GetCachedValue(int time_flag, unsigned index);
  // Never null: an empty text when the library cannot be reached, as the library itself gives.
  const char16_t* GetComment(int block, int element);
  int GetNoOfSRBlocks();
  double GetSRdt(int block);
  int GetSRCycleCount(int block);
  int CacheSRData(int block, int time_flag, int first_index, int last_index);
  int GetCachedSRValues(int time_flag, unsigned index, double* minimum, double* maximum, double* mean);
  void* GetMDF4File();
  int GetSignalDetail(int* data_type, int* first_bit, int* bit_count, double* factor, double* offset,
                      double* raw_minimum, double* raw_maximum, int* no_values, int* invalidation_bit);
  int GetRecordSize();
  int GetRecord(int64_t first_record, int64_t last_record, uint8_t* buffer);
  int GetInvalidBytes();
  int GetTimerQualityClass();
  int GetVersion();
  int get_tz_offset_min();
  int get_dst_offset_min();
  int get_time_flags();
  int64_t GetDataEx(int time_flag, unsigned first_index, int last_index, void* values);
  // What the last open could not read of a damaged file; null when it read the whole file,
  // or when the library is older than this call.
  const char16_t* GetOpenWarning();

 private:
  // Hands `visit` each exported name with its slot, in binding order.
  template <typename Self, typename Visit>
  static void VisitEntryPoints(Self& self, Visit visit);

  // Calls `entry` with the reader handle first, or answers `failure` when it cannot be reached.
  template <typename Result, typename... Params, typename... Args>
  Result Call(Result (*entry)(Handle, Params...), Result failure, Args... args) const {
    if (module == nullptr || entry == nullptr) return failure;
    return entry(reader, args...);
  }
};
