// The exported C functions: each forwards to the handle's operation of the same name. A null
// handle and any exception give the function's failure result; nothing leaves the library.
#include <new>

#include "tarvex.h"
#include "tarvex_impl.h"

using tarvex::CTarvexImpl;

namespace {

// A handle is the object's own address under an opaque type, so this cast undoes the one in
// TvxInitDll. It checks nothing: the handle must come from TvxInitDll and must not yet have gone
// to TvxExitDll.
CTarvexImpl* Impl(TvxHandle handle) { return reinterpret_cast<CTarvexImpl*>(handle); }

// Result is deduced from the failure argument alone, and what the call returns is converted to it.
// That is why the callers write int64_t{0} or uint64_t{0}: a plain 0 would make Result an int and
// cut a 64-bit answer.
template <class Result, class Call>
Result Forward(TvxHandle handle, Result failure, Call call) noexcept {
  // The test must come first, because the call receives a reference and a null handle has no
  // object to refer to.
  if (!handle) return failure;
  try {
    return call(*Impl(handle));
  } catch (...) {
    // An exception gives the same answer as a null handle, so a caller can't tell the two apart.
    // Whatever the operation changed before it threw is not undone here.
    return failure;
  }
}

// Taken from the class so that a failed call and a method that has no value answer with the same
// number, and a caller has one marker to test for.
constexpr double kNoValue = CTarvexImpl::kNoValue;
// A typed null pointer. A bare nullptr would make Forward deduce std::nullptr_t as its Result, to
// which a returned text pointer does not convert.
const char16_t* const kNoText = nullptr;

}  // namespace

extern "C" {

// COM is not initialised here: the in-library COM layer needs no per-thread set-up.
TARVEX_API TvxHandle TvxInitDll(void) {
  try {
    // With std::nothrow a shortage of memory for the object itself gives null without an
    // exception. The constructor can still throw, for instance when a member allocates; the
    // language then frees the object's memory and the handler below turns that into null too.
    return reinterpret_cast<TvxHandle>(new (std::nothrow) CTarvexImpl());
  } catch (...) {
    return nullptr;
  }
}

TARVEX_API void TvxExitDll(TvxHandle handle) {
  try {
    // Deleting a null pointer does nothing, so a null handle needs no test. Texts and the pointer
    // from TvxGetMDF4File end with the object.
    delete Impl(handle);
  } catch (...) {
  }
}

TARVEX_API int TvxOpenMDF4(TvxHandle handle, const char16_t* path) {
  // Capturing by reference is enough here and below, since Forward runs the lambda before it
  // returns and keeps no copy of it.
  return Forward(handle, 0, [&](CTarvexImpl& h) { return h.OpenMDF4(path); });
}
TARVEX_API int64_t TvxGetFileTime(TvxHandle handle) {
  return Forward(handle, int64_t{0}, [](CTarvexImpl& h) { return h.GetFileTime(); });
}
TARVEX_API double TvxGetTimeFraction(TvxHandle handle) {
  return Forward(handle, 0.0, [](CTarvexImpl& h) { return h.GetTimeFraction(); });
}
TARVEX_API uint64_t TvxGetNanoTimeUTC(TvxHandle handle) {
  return Forward(handle, uint64_t{0}, [](CTarvexImpl& h) { return h.GetNanoTimeUTC(); });
}
TARVEX_API int TvxGetTimerQualityClass(TvxHandle handle) {
  return Forward(handle, 0, [](CTarvexImpl& h) { return h.GetTimerQualityClass(); });
}
TARVEX_API int TvxGetVersion(TvxHandle handle) {
  return Forward(handle, 0, [](CTarvexImpl& h) { return h.GetVersion(); });
}
TARVEX_API int Tvxget_tz_offset_min(TvxHandle handle) {
  return Forward(handle, 0, [](CTarvexImpl& h) { return h.get_tz_offset_min(); });
}
TARVEX_API int Tvxget_dst_offset_min(TvxHandle handle) {
  return Forward(handle, 0, [](CTarvexImpl& h) { return h.get_dst_offset_min(); });
}
TARVEX_API int Tvxget_time_flags(TvxHandle handle) {
  return Forward(handle, 0, [](CTarvexImpl& h) { return h.get_time_flags(); });
}
TARVEX_API void* TvxGetMDF4File(TvxHandle handle) {
  // The typed null makes Result a void*, and the lambda casts to match. The object remains the
  // handle's, so a caller must not free it.
  return Forward(handle, static_cast<void*>(nullptr),
                 [](CTarvexImpl& h) { return static_cast<void*>(h.GetMDF4File()); });
}

TARVEX_API int TvxGetNGroups(TvxHandle handle) {
  return Forward(handle, 0, [](CTarvexImpl& h) { return h.GetNGroups(); });
}
TARVEX_API const char16_t* TvxGetGroupName(TvxHandle handle, int group) {
  return Forward(handle, kNoText, [&](CTarvexImpl& h) { return h.GetGroupName(group); });
}
TARVEX_API const char16_t* TvxGetOpenWarning(TvxHandle handle) {
  return Forward(handle, kNoText, [](CTarvexImpl& h) { return h.GetOpenWarning(); });
}
TARVEX_API int TvxLoadGroup(TvxHandle handle, int group) {
  return Forward(handle, 0, [&](CTarvexImpl& h) { return h.LoadGroup(group); });
}
TARVEX_API int TvxGetNSignals(TvxHandle handle) {
  return Forward(handle, 0, [](CTarvexImpl& h) { return h.GetNSignals(); });
}
TARVEX_API int64_t TvxGetNSamples(TvxHandle handle) {
  return Forward(handle, int64_t{0}, [](CTarvexImpl& h) { return h.GetNSamples(); });
}
TARVEX_API const char16_t* TvxLoadTimeSignal(TvxHandle handle) {
  return Forward(handle, kNoText, [](CTarvexImpl& h) { return h.LoadTimeSignal(); });
}
TARVEX_API const char16_t* TvxLoadSignal(TvxHandle handle, int signal) {
  return Forward(handle, kNoText, [&](CTarvexImpl& h) { return h.LoadSignal(signal); });
}
TARVEX_API int TvxGetSignalDetail(TvxHandle handle, int* data_type, int* first_bit, int* bit_count, double* factor,
                                  double* offset, double* raw_minimum, double* raw_maximum, int* no_values,
                                  int* invalidation_bit) {
  // Null output pointers are refused inside the method. With a null handle the method does not
  // run, and the nine outputs keep what the caller had in them.
  return Forward(handle, 0, [&](CTarvexImpl& h) {
    return h.GetSignalDetail(data_type, first_bit, bit_count, factor, offset, raw_minimum, raw_maximum, no_values,
                             invalidation_bit);
  });
}

TARVEX_API int TvxGetRecordSize(TvxHandle handle) {
  return Forward(handle, -1, [](CTarvexImpl& h) { return h.GetRecordSize(); });
}
TARVEX_API int TvxGetInvalidBytes(TvxHandle handle) {
  // Zero is a true answer here, for records that carry no invalidation bytes, so failure has to be
  // -1.
  return Forward(handle, -1, [](CTarvexImpl& h) { return h.GetInvalidBytes(); });
}
TARVEX_API int TvxGetRecord(TvxHandle handle, int64_t first_record, int64_t last_record, uint8_t* buffer) {
  // The buffer comes without a length, so the caller must provide room for the records asked for.
  return Forward(handle, 0, [&](CTarvexImpl& h) { return h.GetRecord(first_record, last_record, buffer); });
}

TARVEX_API double TvxGetFirstTimestamp(TvxHandle handle) {
  // Zero is an ordinary time stamp, often that of the first sample, so failure gives the missing
  // value instead.
  return Forward(handle, kNoValue, [](CTarvexImpl& h) { return h.GetFirstTimestamp(); });
}
TARVEX_API double TvxGetLastTimestamp(TvxHandle handle) {
  return Forward(handle, kNoValue, [](CTarvexImpl& h) { return h.GetLastTimestamp(); });
}
TARVEX_API int64_t TvxTimeToIndex(TvxHandle handle, double time, int start_index) {
  // Index 0 is the first sample, which leaves -1 to say that there is no index.
  return Forward(handle, int64_t{-1}, [&](CTarvexImpl& h) { return h.TimeToIndex(time, start_index); });
}
TARVEX_API int64_t TvxGetData(TvxHandle handle, int time_flag, int first_index, int last_index, double* values) {
  return Forward(handle, int64_t{0},
                 [&](CTarvexImpl& h) { return h.GetData(time_flag, first_index, last_index, values); });
}
TARVEX_API int64_t TvxGetDataEx(TvxHandle handle, int time_flag, int first_index, int last_index, double* values) {
  return Forward(handle, int64_t{0},
                 [&](CTarvexImpl& h) { return h.GetDataEx(time_flag, first_index, last_index, values); });
}
TARVEX_API int TvxCacheData(TvxHandle handle, int time_flag, int first_index, int last_index) {
  return Forward(handle, 0, [&](CTarvexImpl& h) { return h.CacheData(time_flag, first_index, last_index); });
}
TARVEX_API double TvxGetCachedValue(TvxHandle handle, int time_flag, int index) {
  return Forward(handle, kNoValue, [&](CTarvexImpl& h) { return h.GetCachedValue(time_flag, index); });
}

TARVEX_API int TvxGetTimeSignal(TvxHandle handle, char16_t* unit, int* monotony, double* minimum, double* maximum,
                                double* raster, int* is_virtual) {
  return Forward(handle, 0,
                 [&](CTarvexImpl& h) { return h.GetTimeSignal(unit, monotony, minimum, maximum, raster, is_virtual); });
}
TARVEX_API int TvxGetSignal(TvxHandle handle, char16_t* display_name, char16_t* alias, char16_t* unit,
                            char16_t* comment, int* discrete) {
  return Forward(handle, 0, [&](CTarvexImpl& h) { return h.GetSignal(display_name, alias, unit, comment, discrete); });
}

TARVEX_API int TvxGetNoOfSRBlocks(TvxHandle handle) {
  return Forward(handle, 0, [](CTarvexImpl& h) { return h.GetNoOfSRBlocks(); });
}
TARVEX_API double TvxGetSRdt(TvxHandle handle, int block) {
  return Forward(handle, kNoValue, [&](CTarvexImpl& h) { return h.GetSRdt(block); });
}
TARVEX_API int TvxGetSRCycleCount(TvxHandle handle, int block) {
  // A reduction block may hold no cycles, so 0 can't also stand for failure.
  return Forward(handle, -1, [&](CTarvexImpl& h) { return h.GetSRCycleCount(block); });
}
TARVEX_API int TvxCacheSRData(TvxHandle handle, int block, int time_flag, int first_index, int last_index) {
  return Forward(handle, 0, [&](CTarvexImpl& h) { return h.CacheSRData(block, time_flag, first_index, last_index); });
}
TARVEX_API int TvxGetCachedSRValues(TvxHandle handle, int time_flag, int index, double* minimum, double* maximum,
                                    double* mean) {
  return Forward(handle, 0,
                 [&](CTarvexImpl& h) { return h.GetCachedSRValues(time_flag, index, minimum, maximum, mean); });
}

// Never null, so a null handle gets an empty text of its own.
TARVEX_API const char16_t* TvxGetComment(TvxHandle handle, int block_kind, int element) {
  // The literal decays to a const char16_t pointer, which gives Forward the right Result without a
  // cast. It has static storage, so this text stays valid whatever happens to the handle. An
  // exception gives it as well.
  return Forward(handle, u"", [&](CTarvexImpl& h) { return h.GetComment(block_kind, element); });
}

}  // extern "C"
