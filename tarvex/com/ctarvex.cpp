#include "com/ctarvex.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <new>

#include "com/dispatch.h"
#include "com/server.h"

namespace tarvex::com {

const CLSID CLSID_Tarvex = {0xABCD552C, 0x73CE, 0x436A, {0x98, 0xFE, 0xDA, 0xEA, 0x8B, 0x01, 0x3D, 0x6A}};
const IID IID_ITarvex = {0x06998573, 0x0122, 0x4F73, {0xAA, 0x2C, 0xE7, 0x73, 0x7B, 0x8E, 0x44, 0x34}};
const GUID LIBID_Tarvex = {0x57CEFC36, 0x71DC, 0x4405, {0x89, 0x9A, 0x77, 0x75, 0x5C, 0x9E, 0xDC, 0xDE}};
const GUID APPID_Tarvex = {0xA2FC49B9, 0xFCAA, 0x4F78, {0x94, 0x72, 0xAF, 0xAE, 0x58, 0x62, 0x40, 0x4A}};

namespace {

constexpr double kNoValue = CTarvexImpl::kNoValue;
constexpr int kBufferCapacity = CTarvexImpl::kTextCapacity;

// No exception leaves a method: any that escapes the reader is a failure.
template <class Body>
HRESULT Guard(Body body) noexcept {
  try {
    return body();
  } catch (...) {
    return E_FAIL;
  }
}

// Writes an out parameter that the caller must supply.
template <class T, class V>
HRESULT Put(T* out, V value) {
  if (!out) return E_POINTER;
  *out = static_cast<T>(value);
  return S_OK;
}

HRESULT PutText(BSTR* out, const char16_t* text) {
  if (!out) return E_POINTER;
  BSTR copy = SysAllocString(text);
  if (text && !copy) return E_OUTOFMEMORY;
  *out = copy;
  return S_OK;
}

LONG Cut32(int64_t value) { return static_cast<LONG>(static_cast<uint32_t>(static_cast<uint64_t>(value))); }

// A name of a loaded signal, or E_FAIL when the reader found none.
HRESULT PutName(BSTR* out, const char16_t* name) {
  if (!out) return E_POINTER;
  if (!name || !*name) return E_FAIL;
  return PutText(out, name);
}

SAFEARRAY* ArrayOf(VARIANT* buffer) {
  if (!buffer) return nullptr;
  if (buffer->vt == (VT_ARRAY | VT_R8)) return buffer->parray;
  if (buffer->vt == (VT_BYREF | VT_ARRAY | VT_R8)) return buffer->pparray ? *buffer->pparray : nullptr;
  return nullptr;
}

}  // namespace

HRESULT StoreValues(const double* values, int64_t n, VARIANT* buffer, LONG* stored) {
  SAFEARRAY* array = ArrayOf(buffer);
  if (!array || array->dimensions != 1 || array->element_type != VT_R8 || (!array->data && array->bound.elements))
    return E_INVALIDARG;
  SafeArrayLock(array);
  auto* data = static_cast<double*>(array->data);
  const int64_t lower = array->bound.lower_bound;
  const int64_t upper = lower + array->bound.elements;  // exclusive
  const int64_t begin = std::max<int64_t>(0, lower);
  const int64_t end = std::min<int64_t>(n, upper);
  LONG count = 0;
  for (int64_t i = begin; i < end; ++i, ++count) data[i - lower] = values[i];
  SafeArrayUnlock(array);
  if (stored) *stored = count;
  return S_OK;
}

CTarvex::CTarvex(IUnknown* outer) : outer_(outer) { ObjectCreated(); }
CTarvex::~CTarvex() { ObjectDestroyed(); }

HRESULT CTarvex::InnerUnknown::QueryInterface(const IID& iid, void** object) {
  if (!object) return E_POINTER;
  if (iid == IID_IUnknown) {
    // Standing alone, the object's identity is its ITarvex, as it always was.
    *object = owner_.outer_ ? static_cast<IUnknown*>(this) : static_cast<IUnknown*>(static_cast<ITarvex*>(&owner_));
  } else if (iid == IID_IDispatch || iid == IID_ITarvex) {
    *object = static_cast<ITarvex*>(&owner_);
  } else {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  static_cast<IUnknown*>(*object)->AddRef();
  return S_OK;
}

ULONG CTarvex::InnerUnknown::AddRef() { return ++owner_.references_; }

ULONG CTarvex::InnerUnknown::Release() {
  const ULONG left = --owner_.references_;
  if (left == 0) delete &owner_;
  return left;
}

HRESULT CTarvex::QueryInterface(const IID& iid, void** object) {
  return outer_ ? outer_->QueryInterface(iid, object) : inner_.QueryInterface(iid, object);
}

ULONG CTarvex::AddRef() { return outer_ ? outer_->AddRef() : inner_.AddRef(); }

ULONG CTarvex::Release() { return outer_ ? outer_->Release() : inner_.Release(); }

HRESULT CTarvex::GetTypeInfoCount(uint32_t* count) { return Put(count, 0); }
HRESULT CTarvex::GetTypeInfo(uint32_t, uint32_t, void** type_info) {
  if (type_info) *type_info = nullptr;
  return E_NOTIMPL;
}

HRESULT CTarvex::GetIDsOfNames(const IID& iid, char16_t** names, uint32_t count, uint32_t, DISPID* ids) {
  if (!(iid == IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
  return DispatchIdsOfNames(names, count, ids);
}

HRESULT CTarvex::Invoke(DISPID id, const IID& iid, uint32_t, uint16_t flags, DISPPARAMS* parameters, VARIANT* result,
                        void*, uint32_t* argument_error) {
  if (!(iid == IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
  return Guard([&] { return DispatchInvoke(*this, id, flags, parameters, result, argument_error); });
}

HRESULT CTarvex::OpenMDF4(BSTR strPathName) {
  return Guard([&] { return CTarvexImpl::OpenMDF4(strPathName ? strPathName : u"") == 1 ? S_OK : E_FAIL; });
}

HRESULT CTarvex::get_FileTime(LONG* lDate) { return Put(lDate, Cut32(GetFileTime())); }
HRESULT CTarvex::get_TimeFraction(double* pVal) { return Put(pVal, GetTimeFraction()); }
HRESULT CTarvex::get_NGroups(LONG* pVal) { return Put(pVal, GetNGroups()); }

HRESULT CTarvex::GetGroupName(BSTR* strGroupName, LONG iGroupIndex) {
  return Guard([&] {
    if (!strGroupName) return E_POINTER;
    if (iGroupIndex < 0 || iGroupIndex >= GetNGroups()) return E_FAIL;
    return PutText(strGroupName, CTarvexImpl::GetGroupName(iGroupIndex));  // null for MDF 3
  });
}

HRESULT CTarvex::LoadGroup(LONG iGroupIndex) {
  return Guard([&] {
    if (iGroupIndex >= 0 && iGroupIndex < GetNGroups()) time_signal_loaded_ = false;
    return CTarvexImpl::LoadGroup(iGroupIndex) == 1 ? S_OK : E_FAIL;
  });
}

HRESULT CTarvex::get_NSignals(LONG* pVal) { return Put(pVal, GetNSignals()); }

HRESULT CTarvex::get_NSamples(LONG* pVal) {
  if (!GroupLoaded()) return E_FAIL;
  return Put(pVal, Cut32(GetNSamples()));
}

HRESULT CTarvex::get_FirstTimestamp(double* pVal) {
  return Guard([&] { return TimeSignalLoaded() ? Put(pVal, GetFirstTimestamp()) : E_FAIL; });
}

HRESULT CTarvex::get_LastTimestamp(double* pVal) {
  return Guard([&] { return TimeSignalLoaded() ? Put(pVal, GetLastTimestamp()) : E_FAIL; });
}

HRESULT CTarvex::TimeToIndex(double TimeStamp, LONG lStartIndex, LONG* lIndex) {
  return Guard([&] {
    if (!lIndex) return E_POINTER;
    const int64_t index = CTarvexImpl::TimeToIndex(TimeStamp, lStartIndex);
    if (index < 0) return E_FAIL;
    return Put(lIndex, std::min<int64_t>(index, INT32_MAX));
  });
}

HRESULT CTarvex::LoadTimeSignal(BSTR* strTimeName) {
  return Guard([&] {
    if (!strTimeName) return E_POINTER;
    const char16_t* name = CTarvexImpl::LoadTimeSignal();
    time_signal_loaded_ = name != nullptr;
    return PutName(strTimeName, name);
  });
}

HRESULT CTarvex::LoadSignal(BSTR* strName, LONG iSignalIndex) {
  return Guard([&] {
    if (!strName) return E_POINTER;
    return PutName(strName, CTarvexImpl::LoadSignal(iSignalIndex));
  });
}

HRESULT CTarvex::GetTimeSignal(BSTR* strUnit, LONG* monotony, double* rmin, double* rmax, double* raster,
                               LONG* bIsVirtual) {
  return Guard([&] {
    if (!strUnit || !monotony || !rmin || !rmax || !raster || !bIsVirtual) return E_POINTER;
    char16_t unit[kBufferCapacity] = {};
    int monotony_value = 0, is_virtual = 0;
    double minimum = 0, maximum = 0, step = 0;
    if (CTarvexImpl::GetTimeSignal(unit, &monotony_value, &minimum, &maximum, &step, &is_virtual) == 0) return E_FAIL;
    unit[kBufferCapacity - 1] = 0;
    const HRESULT hr = PutText(strUnit, unit);
    if (hr != S_OK) return hr;
    *monotony = monotony_value;
    *rmin = minimum;
    *rmax = maximum;
    *raster = step;
    *bIsVirtual = is_virtual;
    return S_OK;
  });
}

HRESULT CTarvex::GetSignal(BSTR* strDisplayName, BSTR* strAliasName, BSTR* strUnit, BSTR* strComment, LONG* discrete) {
  return Guard([&] {
    if (!strDisplayName || !strAliasName || !strUnit || !strComment || !discrete) return E_POINTER;
    char16_t texts[4][kBufferCapacity] = {};
    int is_discrete = 0;
    if (CTarvexImpl::GetSignal(texts[0], texts[1], texts[2], texts[3], &is_discrete) == 0) return E_FAIL;
    BSTR* outs[4] = {strDisplayName, strAliasName, strUnit, strComment};
    BSTR copies[4] = {};
    for (int i = 0; i < 4; ++i) {
      texts[i][kBufferCapacity - 1] = 0;
      if (!texts[i][0]) continue;  // an empty text leaves its parameter unwritten
      copies[i] = SysAllocString(texts[i]);
      if (!copies[i]) {
        for (BSTR copy : copies) SysFreeString(copy);
        return E_OUTOFMEMORY;
      }
    }
    for (int i = 0; i < 4; ++i)
      if (copies[i]) *outs[i] = copies[i];
    *discrete = is_discrete;
    return S_OK;
  });
}

template <class Read>
HRESULT CTarvex::ReadValues(LONG first, LONG last, int64_t minimum, VARIANT* buffer, LONG* read, Read read_values) {
  return Guard([&] {
    const int64_t requested = int64_t{last} - first + 1;
    const int64_t size = std::max(requested, minimum);
    if (size <= 0) return E_FAIL;
    std::unique_ptr<double[]> values(new (std::nothrow) double[static_cast<size_t>(size)]());
    if (!values) return E_FAIL;
    const int64_t n = std::min(read_values(values.get()), size);
    if (n <= 0) return E_FAIL;
    LONG stored = 0;
    const HRESULT hr = StoreValues(values.get(), n, buffer, &stored);
    if (hr != S_OK) return hr;
    // The count of values that reached the caller's array, not the count the reader produced.
    if (read) *read = stored;
    return S_OK;
  });
}

HRESULT CTarvex::GetData(LONG bTime, LONG lFirstIndex, LONG lLastIndex, VARIANT* pBuffer, LONG* nValuesRead) {
  return ReadValues(lFirstIndex, lLastIndex, 0, pBuffer, nValuesRead,
                    [&](double* values) { return CTarvexImpl::GetData(bTime, lFirstIndex, lLastIndex, values); });
}

HRESULT CTarvex::GetDataEx(LONG bTime, LONG lFirstIndex, LONG lLastIndex, VARIANT* pBuffer, LONG* nValuesRead) {
  return ReadValues(lFirstIndex, lLastIndex, 2, pBuffer, nValuesRead,
                    [&](double* values) { return CTarvexImpl::GetDataEx(bTime, lFirstIndex, lLastIndex, values); });
}

HRESULT CTarvex::CacheData(LONG bTime, LONG lFirstIndex, LONG lLastIndex, LONG* nValuesCached) {
  return Guard([&] {
    if (!nValuesCached) return E_POINTER;
    const int count = CTarvexImpl::CacheData(bTime, lFirstIndex, lLastIndex);
    return count < 0 ? E_FAIL : Put(nValuesCached, count);
  });
}

HRESULT CTarvex::get_CachedValue(LONG bTime, LONG lIndex, double* pVal) {
  return Guard([&] {
    const double value = GetCachedValue(bTime, lIndex);
    return value == kNoValue ? E_FAIL : Put(pVal, value);
  });
}

HRESULT CTarvex::get_Comment(LONG nBlock, LONG nElement, BSTR* pVal) {
  return Guard([&] {
    if (!pVal) return E_POINTER;
    const char16_t* text = GetComment(nBlock, nElement);
    return PutText(pVal, text ? text : u"");
  });
}

HRESULT CTarvex::get_NoOfSRBlocks(LONG* pVal) {
  return Guard([&] { return Put(pVal, GetNoOfSRBlocks()); });
}

HRESULT CTarvex::get_SRdt(LONG nBlock, double* pVal) {
  return Guard([&] {
    const double dt = GetSRdt(nBlock);
    return dt == kNoValue ? E_FAIL : Put(pVal, dt);
  });
}

HRESULT CTarvex::get_SRCycleCount(LONG nBlock, LONG* pVal) {
  return Guard([&] {
    const int count = GetSRCycleCount(nBlock);
    return count == -1 ? E_FAIL : Put(pVal, count);
  });
}

HRESULT CTarvex::CacheSRData(LONG nBlock, LONG bTime, LONG lFirstIndex, LONG lLastIndex, LONG* nValuesCached) {
  return Guard([&] {
    if (!nValuesCached) return E_POINTER;
    return Put(nValuesCached, CTarvexImpl::CacheSRData(nBlock, bTime, lFirstIndex, lLastIndex));
  });
}

HRESULT CTarvex::CachedSRValues(LONG bTime, LONG lIndex, double* Min, double* Max, double* Mean) {
  return Guard([&] {
    if (!Min || !Max || !Mean) return E_POINTER;
    double minimum = 0, maximum = 0, mean = 0;
    if (GetCachedSRValues(bTime, lIndex, &minimum, &maximum, &mean) != 1) return E_FAIL;
    *Min = minimum;
    *Max = maximum;
    *Mean = mean;
    return S_OK;
  });
}

HRESULT CTarvex::get_NSamples64(uint64_t* pVal) {
  if (!GroupLoaded()) return E_FAIL;
  return Put(pVal, GetNSamples());
}

// The reader's address would let a scripting client treat any number as writable memory;
// C callers that work on the block model have TvxGetMDF4File.
HRESULT CTarvex::get_MDF4File(uint64_t*) { return E_NOTIMPL; }

HRESULT CTarvex::GetSignalDetail(LONG* lDataType, LONG* nFirstBit, LONG* nBits, double* Factor, double* Offset,
                                 double* RawMin, double* RawMax, LONG* bHasNoValues, LONG* invalPos) {
  return Guard([&] {
    if (!lDataType || !nFirstBit || !nBits || !Factor || !Offset || !RawMin || !RawMax || !bHasNoValues || !invalPos)
      return E_POINTER;
    int type = 0, first_bit = 0, bits = 0, no_values = 0, invalidation = 0;
    double factor = 0, offset = 0, raw_min = 0, raw_max = 0;
    if (CTarvexImpl::GetSignalDetail(&type, &first_bit, &bits, &factor, &offset, &raw_min, &raw_max, &no_values,
                                     &invalidation) != 1)
      return E_FAIL;
    *lDataType = type;
    *nFirstBit = first_bit;
    *nBits = bits;
    *Factor = factor;
    *Offset = offset;
    *RawMin = raw_min;
    *RawMax = raw_max;
    *bHasNoValues = no_values;
    *invalPos = invalidation;
    return S_OK;
  });
}

HRESULT CTarvex::get_RecordSize(LONG* pVal) {
  return Guard([&] {
    const int size = ChannelGroup4() ? GetRecordSize() : -1;
    return size < 0 ? E_FAIL : Put(pVal, size);
  });
}

// A caller's raw pointer would let a scripting client have records written to any address;
// C callers read records through TvxGetRecord.
HRESULT CTarvex::GetRecord(int64_t, int64_t, uint8_t*) { return E_NOTIMPL; }

HRESULT CTarvex::get_InvalidBytes(LONG* pVal) {
  return Guard([&] {
    const int bytes = ChannelGroup4() ? GetInvalidBytes() : -1;
    return bytes < 0 ? E_FAIL : Put(pVal, bytes);
  });
}

HRESULT CTarvex::get_TimerQualityClass(LONG* pVal) {
  return Guard([&] { return Put(pVal, GetTimerQualityClass()); });
}
HRESULT CTarvex::get_Version(LONG* pVal) { return Put(pVal, GetVersion()); }
HRESULT CTarvex::get_NanoTimeUTC(int64_t* iNanoTimeUTC) { return Put(iNanoTimeUTC, GetNanoTimeUTC()); }
HRESULT CTarvex::get_tz_offset_min(LONG* pVal) {
  return Guard([&] { return Put(pVal, CTarvexImpl::get_tz_offset_min()); });
}
HRESULT CTarvex::get_dst_offset_min(LONG* pVal) {
  return Guard([&] { return Put(pVal, CTarvexImpl::get_dst_offset_min()); });
}
HRESULT CTarvex::get_time_flags(LONG* pVal) {
  return Guard([&] { return Put(pVal, CTarvexImpl::get_time_flags()); });
}

}  // namespace tarvex::com
