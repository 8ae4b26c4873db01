// The dual interface ITarvex of the coclass Tarvex: slots 0 to 2 are IUnknown, 3 to 6
// IDispatch, 7 to 43 the reader methods in the order declared here.
#pragma once

#include "com/com_base.h"

namespace tarvex::com {

// These ids identify the class to clients and in registry entries already written, so changing one
// cuts both off.
extern const CLSID CLSID_Tarvex;
extern const IID IID_ITarvex;
extern const GUID LIBID_Tarvex;
extern const GUID APPID_Tarvex;

// The order of declarations fixes the binary layout that compiled clients call through, and the
// DISPIDs of the dispatch table are derived from it. A new method therefore goes after the last
// one and needs its own table entry; a parameter type not used before also needs a Param
// specialization in dispatch.cpp.
class ITarvex : public IDispatch {
 public:
  virtual HRESULT OpenMDF4(BSTR strPathName) = 0;
  virtual HRESULT get_FileTime(LONG* lDate) = 0;
  virtual HRESULT get_TimeFraction(double* pVal) = 0;
  virtual HRESULT get_NGroups(LONG* pVal) = 0;
  virtual HRESULT GetGroupName(BSTR* strGroupName, LONG iGroupIndex) = 0;
  virtual HRESULT LoadGroup(LONG iGroupIndex) = 0;
  virtual HRESULT get_NSignals(LONG* pVal) = 0;
  virtual HRESULT get_NSamples(LONG* pVal) = 0;
  virtual HRESULT get_FirstTimestamp(double* pVal) = 0;
  virtual HRESULT get_LastTimestamp(double* pVal) = 0;
  virtual HRESULT TimeToIndex(double TimeStamp, LONG lStartIndex, LONG* lIndex) = 0;
  // A group load drops the time signal, so this has to be called again after LoadGroup.
  virtual HRESULT LoadTimeSignal(BSTR* strTimeName) = 0;
  virtual HRESULT LoadSignal(BSTR* strName, LONG iSignalIndex) = 0;
  virtual HRESULT GetTimeSignal(BSTR* strUnit, LONG* monotony, double* rmin, double* rmax, double* raster,
                                LONG* bIsVirtual) = 0;
  virtual HRESULT GetSignal(BSTR* strDisplayName, BSTR* strAliasName, BSTR* strUnit, BSTR* strComment,
                            LONG* discrete) = 0;
  virtual HRESULT GetData(LONG bTime, LONG lFirstIndex, LONG lLastIndex, VARIANT* pBuffer, LONG* nValuesRead) = 0;
  virtual HRESULT CacheData(LONG bTime, LONG lFirstIndex, LONG lLastIndex, LONG* nValuesCached) = 0;
  // In a property the value to return stands last, as late binding takes the last parameter as the
  // return value; the indices before it are passed as arguments.
  virtual HRESULT get_CachedValue(LONG bTime, LONG lIndex, double* pVal) = 0;
  virtual HRESULT get_Comment(LONG nBlock, LONG nElement, BSTR* pVal) = 0;
  virtual HRESULT get_NoOfSRBlocks(LONG* pVal) = 0;
  virtual HRESULT get_SRdt(LONG nBlock, double* pVal) = 0;
  virtual HRESULT get_SRCycleCount(LONG nBlock, LONG* pVal) = 0;
  virtual HRESULT CacheSRData(LONG nBlock, LONG bTime, LONG lFirstIndex, LONG lLastIndex, LONG* nValuesCached) = 0;
  virtual HRESULT CachedSRValues(LONG bTime, LONG lIndex, double* Min, double* Max, double* Mean) = 0;
  virtual HRESULT get_NSamples64(uint64_t* pVal) = 0;
  virtual HRESULT get_MDF4File(uint64_t* pVal) = 0;
  virtual HRESULT GetSignalDetail(LONG* lDataType, LONG* nFirstBit, LONG* nBits, double* Factor, double* Offset,
                                  double* RawMin, double* RawMax, LONG* bHasNoValues, LONG* invalPos) = 0;
  virtual HRESULT get_RecordSize(LONG* pVal) = 0;
  // Late-bound callers can pass pBuffer only as a reference to VT_UI1.
  virtual HRESULT GetRecord(int64_t i64StartIndex, int64_t i64EndIndex, uint8_t* pBuffer) = 0;
  virtual HRESULT get_InvalidBytes(LONG* pVal) = 0;
  virtual HRESULT get_TimerQualityClass(LONG* pVal) = 0;
  virtual HRESULT get_Version(LONG* pVal) = 0;
  virtual HRESULT get_NanoTimeUTC(int64_t* iNanoTimeUTC) = 0;
  virtual HRESULT get_tz_offset_min(LONG* pVal) = 0;
  virtual HRESULT get_dst_offset_min(LONG* pVal) = 0;
  virtual HRESULT get_time_flags(LONG* pVal) = 0;
  virtual HRESULT GetDataEx(LONG bTime, LONG lFirstIndex, LONG lLastIndex, VARIANT* pBuffer, LONG* nValuesRead) = 0;

 protected:
  // Not virtual, since a virtual destructor would add entries to the method table, and protected,
  // so that clients cannot delete an object through the interface: they give it up with Release.
  ~ITarvex() = default;
};

}  // namespace tarvex::com
