/*
 * Binds a reader library at run time and forwards calls to it through function pointers.
 * VisitEntryPoints holds the one list that pairs exported names with slots; Load fills the slots
 * through it, and the two listing functions read it. The wrappers go through Call, which tests
 * `module` and the slot before it passes the stored reader handle. The order of use is Load,
 * InitDll, the wrappers, ExitDll, Unload: InitDll supplies the handle the wrappers pass, and
 * ExitDll does nothing once Unload has cleared `module`.
 */
#include "project/tarvex_library.h"

#include <type_traits>

#include "platform/loader/library_loader.h"
#include "util/text_encoding.h"

// Self is deduced as const or non-const, so one list serves both reading and filling the slots. A
// new entry point must be added here as well as in the class; otherwise its slot stays null and
// its wrapper always answers with the failure value.
template <typename Self, typename Visit>
void TarvexLibrary::VisitEntryPoints(Self& self, Visit visit) {
  visit("TvxInitDll", self.TvxInitDll);
  visit("TvxExitDll", self.TvxExitDll);
  visit("TvxOpenMDF4", self.TvxOpenMDF4);
  visit("TvxGetFileTime", self.TvxGetFileTime);
  visit("TvxGetTimeFraction", self.TvxGetTimeFraction);
  visit("TvxGetNanoTimeUTC", self.TvxGetNanoTimeUTC);
  visit("TvxGetNGroups", self.TvxGetNGroups);
  visit("TvxGetGroupName", self.TvxGetGroupName);
  visit("TvxLoadGroup", self.TvxLoadGroup);
  visit("TvxGetNSignals", self.TvxGetNSignals);
  visit("TvxGetNSamples", self.TvxGetNSamples);
  visit("TvxGetFirstTimestamp", self.TvxGetFirstTimestamp);
  visit("TvxGetLastTimestamp", self.TvxGetLastTimestamp);
  visit("TvxTimeToIndex", self.TvxTimeToIndex);
  visit("TvxLoadTimeSignal", self.TvxLoadTimeSignal);
  visit("TvxLoadSignal", self.TvxLoadSignal);
  visit("TvxGetTimeSignal", self.TvxGetTimeSignal);
  visit("TvxGetSignal", self.TvxGetSignal);
  visit("TvxGetData", self.TvxGetData);
  visit("TvxCacheData", self.TvxCacheData);
  visit("TvxGetCachedValue", self.TvxGetCachedValue);
  visit("TvxGetComment", self.TvxGetComment);
  visit("TvxGetNoOfSRBlocks", self.TvxGetNoOfSRBlocks);
  visit("TvxGetSRdt", self.TvxGetSRdt);
  visit("TvxGetSRCycleCount", self.TvxGetSRCycleCount);
  visit("TvxCacheSRData", self.TvxCacheSRData);
  visit("TvxGetCachedSRValues", self.TvxGetCachedSRValues);
  visit("TvxGetMDF4File", self.TvxGetMDF4File);
  visit("TvxGetSignalDetail", self.TvxGetSignalDetail);
  visit("TvxGetRecordSize", self.TvxGetRecordSize);
  visit("TvxGetRecord", self.TvxGetRecord);
  visit("TvxGetInvalidBytes", self.TvxGetInvalidBytes);
  visit("TvxGetTimerQualityClass", self.TvxGetTimerQualityClass);
  visit("TvxGetVersion", self.TvxGetVersion);
  visit("Tvxget_tz_offset_min", self.Tvxget_tz_offset_min);
  visit("Tvxget_dst_offset_min", self.Tvxget_dst_offset_min);
  visit("Tvxget_time_flags", self.Tvxget_time_flags);
  visit("TvxGetDataEx", self.TvxGetDataEx);
  visit("TvxGetOpenWarning", self.TvxGetOpenWarning);
}

std::vector<const char*> TarvexLibrary::EntryPointNames() {
  std::vector<const char*> names;
  // An unloaded instance is enough, because the visitor takes the names and ignores the slots.
  TarvexLibrary none;
  VisitEntryPoints(none, [&names](const char* name, auto&) { names.push_back(name); });
  return names;
}

// Entry i belongs to name i of EntryPointNames. The pointers are copied as stored, so after Unload
// they still show the addresses of the library given back; test `module` first.
std::vector<void*> TarvexLibrary::EntryPoints() const {
  std::vector<void*> entries;
  VisitEntryPoints(*this, [&entries](const char*, auto slot) { entries.push_back(reinterpret_cast<void*>(slot)); });
  return entries;
}

TarvexLibrary& TarvexLibrary::Load(const std::u16string& path) {
  // Comes before the path check, so a refused path also leaves the record without its former
  // library.
  Unload();
  // Only an absolute path: the loader would otherwise search the system folders for a bare name.
  if (path.empty() || path.front() != u'/') return *this;
  const kordal::loader::LoadResult loaded = kordal::loader::LoadLibrary(kordal::text::Utf16ToUtf8(path));
  if (loaded.handle == nullptr) return *this;
  // Set before the visit, because the lookup in the visitor reads `module`.
  module = loaded.handle;
  VisitEntryPoints(*this, [this](const char* name, auto& slot) {
    // `slot` is a reference, so its type must lose the reference before it can name the pointer
    // type to cast to. Every slot is written, so no pointer from an earlier library survives a
    // successful load. The reader handle is not renewed here: InitDll has to run again.
    slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(kordal::loader::FindEntryPoint(module, name));
  });
  return *this;
}

void TarvexLibrary::Unload() {
  kordal::loader::UnloadLibrary(module);
  // This null is what stops the wrappers, since the slots keep their old addresses.
  module = nullptr;
}

// Does not use Call, because this entry point takes no handle. Call does not test the reader, so
// the caller checks this result before using the wrappers. A second InitDll overwrites the stored
// handle, so ExitDll belongs before it.
TarvexLibrary::Handle TarvexLibrary::InitDll() {
  if (module == nullptr || TvxInitDll == nullptr) return nullptr;
  reader = TvxInitDll();
  return reader;
}

// Call needs a failure value to return, which a void entry point cannot have, so the two tests are
// repeated here.
void TarvexLibrary::ExitDll() {
  if (module != nullptr && TvxExitDll != nullptr) TvxExitDll(reader);
}

int TarvexLibrary::OpenMDF4(const char16_t* path) { return Call(TvxOpenMDF4, 0, path); }
// Call deduces its result type from both the entry point and the failure value, so the two must
// agree exactly; a plain 0 would be an int and would not compile here.
int64_t TarvexLibrary::GetFileTime() { return Call(TvxGetFileTime, int64_t{0}); }
double TarvexLibrary::GetTimeFraction() { return Call(TvxGetTimeFraction, 0.0); }
int64_t TarvexLibrary::GetNanoTimeUTC() { return Call(TvxGetNanoTimeUTC, int64_t{0}); }
// With 0 as the failure value, a loop over the groups simply does not run when the library is out
// of reach. GetNSignals and GetNoOfSRBlocks behave alike.
int TarvexLibrary::GetNGroups() { return Call(TvxGetNGroups, 0); }
const char16_t* TarvexLibrary::GetGroupName(int group) {
  return Call(TvxGetGroupName, static_cast<const char16_t*>(nullptr), group);
}
// To tell a library without this call from a file read whole, test the slot TvxGetOpenWarning, as
// both give null.
const char16_t* TarvexLibrary::GetOpenWarning() {
  return Call(TvxGetOpenWarning, static_cast<const char16_t*>(nullptr));
}
int TarvexLibrary::LoadGroup(int group) { return Call(TvxLoadGroup, 0, group); }
int TarvexLibrary::GetNSignals() { return Call(TvxGetNSignals, 0); }
int64_t TarvexLibrary::GetNSamples() { return Call(TvxGetNSamples, int64_t{0}); }
// 0.0 can be a real timestamp, so failure is kNoValue here; compare with that before calculating
// with the result.
double TarvexLibrary::GetFirstTimestamp() { return Call(TvxGetFirstTimestamp, kNoValue); }
double TarvexLibrary::GetLastTimestamp() { return Call(TvxGetLastTimestamp, kNoValue); }
// Index 0 is a valid answer, so failure is -1.
int64_t TarvexLibrary::TimeToIndex(double time, int start_index) {
  return Call(TvxTimeToIndex, int64_t{-1}, time, start_index);
}
const char16_t* TarvexLibrary::LoadTimeSignal() {
  return Call(TvxLoadTimeSignal, static_cast<const char16_t*>(nullptr));
}
const char16_t* TarvexLibrary::LoadSignal(int signal) {
  return Call(TvxLoadSignal, static_cast<const char16_t*>(nullptr), signal);
}
// When the library is not reached, the outputs are left as they were, so read them only after
// checking the result. The same holds for the other wrappers with output pointers.
int TarvexLibrary::GetTimeSignal(char16_t* unit, int* monotony, double* minimum, double* maximum, double* raster,
                                 int* is_virtual) {
  return Call(TvxGetTimeSignal, 0, unit, monotony, minimum, maximum, raster, is_virtual);
}
// No buffer sizes are passed on; the caller has to supply text buffers large enough for what the
// library writes.
int TarvexLibrary::GetSignal(char16_t* display_name, char16_t* alias, char16_t* unit, char16_t* comment,
                             int* discrete) {
  return Call(TvxGetSignal, 0, display_name, alias, unit, comment, discrete);
}
int64_t TarvexLibrary::GetData(int time_flag, unsigned first_index, int last_index, double* values) {
  return Call(TvxGetData, int64_t{0}, time_flag, first_index, last_index, values);
}
// Failure is -1 here but 0 in CacheSRData, so one test does not fit both.
int TarvexLibrary::CacheData(int time_flag, int first_index, int last_index) {
  return Call(TvxCacheData, -1, time_flag, first_index, last_index);
}
double TarvexLibrary::GetCachedValue(int time_flag, unsigned index) {
  return Call(TvxGetCachedValue, kNoValue, time_flag, index);
}
const char16_t* TarvexLibrary::GetComment(int block, int element) {
  return Call(TvxGetComment, static_cast<const char16_t*>(u""), block, element);
}
int TarvexLibrary::GetNoOfSRBlocks() { return Call(TvxGetNoOfSRBlocks, 0); }
double TarvexLibrary::GetSRdt(int block) { return Call(TvxGetSRdt, kNoValue, block); }
int TarvexLibrary::GetSRCycleCount(int block) { return Call(TvxGetSRCycleCount, -1, block); }
int TarvexLibrary::CacheSRData(int block, int time_flag, int first_index, int last_index) {
  return Call(TvxCacheSRData, 0, block, time_flag, first_index, last_index);
}
int TarvexLibrary::GetCachedSRValues(int time_flag, unsigned index, double* minimum, double* maximum, double* mean) {
  return Call(TvxGetCachedSRValues, 0, time_flag, index, minimum, maximum, mean);
}
void* TarvexLibrary::GetMDF4File() { return Call(TvxGetMDF4File, static_cast<void*>(nullptr)); }
int TarvexLibrary::GetSignalDetail(int* data_type, int* first_bit, int* bit_count, double* factor, double* offset,
                                   double* raw_minimum, double* raw_maximum, int* no_values, int* invalidation_bit) {
  return Call(TvxGetSignalDetail, 0, data_type, first_bit, bit_count, factor, offset, raw_minimum, raw_maximum,
              no_values, invalidation_bit);
}
// Test for -1 before sizing a buffer with this: converted to an unsigned size it becomes a huge
// number.
int TarvexLibrary::GetRecordSize() { return Call(TvxGetRecordSize, -1); }
int TarvexLibrary::GetRecord(int64_t first_record, int64_t last_record, uint8_t* buffer) {
  return Call(TvxGetRecord, 0, first_record, last_record, buffer);
}
int TarvexLibrary::GetInvalidBytes() { return Call(TvxGetInvalidBytes, -1); }
int TarvexLibrary::GetTimerQualityClass() { return Call(TvxGetTimerQualityClass, 0); }
int TarvexLibrary::GetVersion() { return Call(TvxGetVersion, 0); }
// 0 is also a genuine offset, so the result alone does not show that the library was missing.
int TarvexLibrary::get_tz_offset_min() { return Call(Tvxget_tz_offset_min, 0); }
int TarvexLibrary::get_dst_offset_min() { return Call(Tvxget_dst_offset_min, 0); }
int TarvexLibrary::get_time_flags() { return Call(Tvxget_time_flags, 0); }
int64_t TarvexLibrary::GetDataEx(int time_flag, unsigned first_index, int last_index, void* values) {
  return Call(TvxGetDataEx, int64_t{0}, time_flag, first_index, last_index, values);
}
