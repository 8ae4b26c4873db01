// The COM object: a reader handle behind ITarvex. Apartment-threaded: one thread uses an
// object, so its reference count is plain.
#pragma once

#include "com/itarvex.h"
#include "tarvex_impl.h"

namespace tarvex::com {

// Copies n values into the caller's one-dimensional array of doubles in buffer (directly or by
// reference), value i at array index i; indices outside the array are skipped. stored gets the
// number of values that landed in the array. E_INVALIDARG when buffer holds no such array.
HRESULT StoreValues(const double* values, int64_t n, VARIANT* buffer, LONG* stored);

// The object can be aggregated: created with an outer (controlling) unknown, it hands that
// outer its own, non-delegating IUnknown (Inner()), and the IUnknown methods of its ITarvex
// delegate to the outer, so that the two make one object to their clients.
class CTarvex final : public CTarvexImpl, public ITarvex {
 public:
  explicit CTarvex(IUnknown* outer = nullptr);
  ~CTarvex();

  // The object's own IUnknown: its identity when it stands alone, the outer's handle on it
  // when aggregated.
  IUnknown* Inner() { return &inner_; }

  HRESULT QueryInterface(const IID& iid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;

  // No type library: GetTypeInfoCount gives 0; names and calls come from the table of
  // com/dispatch.h.
  HRESULT GetTypeInfoCount(uint32_t* count) override;
  HRESULT GetTypeInfo(uint32_t index, uint32_t locale, void** type_info) override;
  HRESULT GetIDsOfNames(const IID& iid, char16_t** names, uint32_t count, uint32_t locale, DISPID* ids) override;
  HRESULT Invoke(DISPID id, const IID& iid, uint32_t locale, uint16_t flags, DISPPARAMS* parameters, VARIANT* result,
                 void* exception, uint32_t* argument_error) override;

  HRESULT OpenMDF4(BSTR strPathName) override;
  HRESULT get_FileTime(LONG* lDate) override;
  HRESULT get_TimeFraction(double* pVal) override;
  HRESULT get_NGroups(LONG* pVal) override;
  HRESULT GetGroupName(BSTR* strGroupName, LONG iGroupIndex) override;
  HRESULT LoadGroup(LONG iGroupIndex) override;
  HRESULT get_NSignals(LONG* pVal) override;
  HRESULT get_NSamples(LONG* pVal) override;
  HRESULT get_FirstTimestamp(double* pVal) override;
  HRESULT get_LastTimestamp(double* pVal) override;
  HRESULT TimeToIndex(double TimeStamp, LONG lStartIndex, LONG* lIndex) override;
  HRESULT LoadTimeSignal(BSTR* strTimeName) override;
  HRESULT LoadSignal(BSTR* strName, LONG iSignalIndex) override;
  HRESULT GetTimeSignal(BSTR* strUnit, LONG* monotony, double* rmin, double* rmax, double* raster,
                        LONG* bIsVirtual) override;
  HRESULT GetSignal(BSTR* strDisplayName, BSTR* strAliasName, BSTR* strUnit, BSTR* strComment, LONG* discrete) override;
  HRESULT GetData(LONG bTime, LONG lFirstIndex, LONG lLastIndex, VARIANT* pBuffer, LONG* nValuesRead) override;
  HRESULT CacheData(LONG bTime, LONG lFirstIndex, LONG lLastIndex, LONG* nValuesCached) override;
  HRESULT get_CachedValue(LONG bTime, LONG lIndex, double* pVal) override;
  HRESULT get_Comment(LONG nBlock, LONG nElement, BSTR* pVal) override;
  HRESULT get_NoOfSRBlocks(LONG* pVal) override;
  HRESULT get_SRdt(LONG nBlock, double* pVal) override;
  HRESULT get_SRCycleCount(LONG nBlock, LONG* pVal) override;
  HRESULT CacheSRData(LONG nBlock, LONG bTime, LONG lFirstIndex, LONG lLastIndex, LONG* nValuesCached) override;
  HRESULT CachedSRValues(LONG bTime, LONG lIndex, double* Min, double* Max, double* Mean) override;
  HRESULT get_NSamples64(uint64_t* pVal) override;
  HRESULT get_MDF4File(uint64_t* pVal) override;
  HRESULT GetSignalDetail(LONG* lDataType, LONG* nFirstBit, LONG* nBits, double* Factor, double* Offset, double* RawMin,
                          double* RawMax, LONG* bHasNoValues, LONG* invalPos) override;
  HRESULT get_RecordSize(LONG* pVal) override;
  HRESULT GetRecord(int64_t i64StartIndex, int64_t i64EndIndex, uint8_t* pBuffer) override;
  HRESULT get_InvalidBytes(LONG* pVal) override;
  HRESULT get_TimerQualityClass(LONG* pVal) override;
  HRESULT get_Version(LONG* pVal) override;
  HRESULT get_NanoTimeUTC(int64_t* iNanoTimeUTC) override;
  HRESULT get_tz_offset_min(LONG* pVal) override;
  HRESULT get_dst_offset_min(LONG* pVal) override;
  HRESULT get_time_flags(LONG* pVal) override;
  HRESULT GetDataEx(LONG bTime, LONG lFirstIndex, LONG lLastIndex, VARIANT* pBuffer, LONG* nValuesRead) override;

 private:
  bool GroupLoaded() const { return GetNSamples() > 0; }
  bool TimeSignalLoaded() const { return time_signal_loaded_ && GroupLoaded(); }
  template <class Read>
  HRESULT ReadValues(LONG first, LONG last, int64_t minimum, VARIANT* buffer, LONG* read, Read read_values);

  class InnerUnknown final : public IUnknown {
   public:
    explicit InnerUnknown(CTarvex& owner) : owner_(owner) {}
    HRESULT QueryInterface(const IID& iid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;

   private:
    CTarvex& owner_;
  };

  InnerUnknown inner_{*this};
  IUnknown* const outer_;  // null when the object stands alone
  ULONG references_ = 0;
  // Set by a successful LoadTimeSignal; a group load drops the time signal.
  bool time_signal_loaded_ = false;
};

}  // namespace tarvex::com
