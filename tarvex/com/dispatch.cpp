/*
 * Turns a late-bound call, a DISPID with an array of VARIANTs, into a typed call on ITarvex.
 * DispatchTable pairs each member's names with an instance of Invoke made for its method pointer,
 * and both lookups read that table. DispatchInvoke checks the flags and the argument count, sorts
 * the arguments into parameter order in a DispatchCall and hands it to that instance. CallMember
 * then makes three passes over one Param object per parameter: Bind reads or locates the argument,
 * the method runs on the Get values, and Finish writes results back.
 */
#include "com/dispatch.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <tuple>
#include <type_traits>

namespace tarvex::com {

// Where each parameter's argument is, in parameter order.
struct DispatchCall {
  std::vector<VARIANT*> arguments;  // null for a property's return value
  std::vector<uint32_t> positions;  // index into rgvarg, for argument_error
  VARIANT* result = nullptr;
  uint32_t* argument_error = nullptr;

  bool IsReturnValue(size_t i) const { return arguments[i] == nullptr; }
};

namespace {

// ---- Arguments ----------------------------------------------------------------------------

// The value a VARIANT stands for, with references followed; false for a null reference.
bool Dereference(const VARIANT* v, VARIANT& value) {
  // The limit ends a chain of references that leads back to itself. A null pvarVal stops the loop
  // through its condition and gives false.
  for (int depth = 0; v && depth < 4; ++depth) {
    if (v->vt == (VT_BYREF | VT_VARIANT)) {
      v = v->pvarVal;
      continue;
    }
    if (!(v->vt & VT_BYREF)) {
      value = *v;
      return true;
    }
    if (!v->byref) return false;
    // The union members share one address, so copying by width is enough: the four bytes of a
    // VT_R4 land in lVal and are read later through fltVal. A BSTR is copied as a pointer, so the
    // text stays the caller's and this copy must not be cleared.
    value = VARIANT{};
    value.vt = static_cast<VARTYPE>(v->vt & ~VT_BYREF);
    switch (value.vt) {
      case VT_I1:
      case VT_UI1: std::memcpy(&value.bVal, v->byref, 1); break;
      case VT_I2:
      case VT_UI2:
      case VT_BOOL: std::memcpy(&value.iVal, v->byref, 2); break;
      case VT_I4:
      case VT_UI4:
      case VT_INT:
      case VT_UINT:
      case VT_R4: std::memcpy(&value.lVal, v->byref, 4); break;
      case VT_I8:
      case VT_UI8:
      case VT_R8:
      case VT_BSTR: std::memcpy(&value.llVal, v->byref, 8); break;
      default: return false;
    }
    return true;
  }
  return false;
}

// A number argument (references followed) as an integer or a double; false for anything
// that is not a number.
struct Number {
  bool integral = true;
  int64_t integer = 0;
  double real = 0;
};

bool ReadNumber(const VARIANT* argument, Number& n) {
  VARIANT v;
  if (!Dereference(argument, v)) return false;
  switch (v.vt) {
    case VT_I1: n.integer = v.cVal; return true;
    case VT_UI1: n.integer = v.bVal; return true;
    case VT_I2:
    // VARIANT_TRUE is -1, so a true argument arrives as -1 rather than 1.
    case VT_BOOL: n.integer = v.iVal; return true;
    case VT_UI2: n.integer = v.uiVal; return true;
    case VT_I4:
    case VT_INT: n.integer = v.lVal; return true;
    case VT_UI4:
    case VT_UINT: n.integer = v.ulVal; return true;
    case VT_I8: n.integer = v.llVal; return true;
    case VT_UI8:
      if (v.ullVal > static_cast<uint64_t>(INT64_MAX)) return false;
      n.integer = static_cast<int64_t>(v.ullVal);
      return true;
    case VT_R4: n.real = v.fltVal; break;
    case VT_R8: n.real = v.dblVal; break;
    default: return false;
  }
  n.integral = false;
  return true;
}

// An integer parameter: a floating argument is rounded as automation rounds (half to even).
template <class T>
HRESULT ToInteger(const VARIANT* argument, T& out) {
  Number n;
  if (!ReadNumber(argument, n)) return DISP_E_TYPEMISMATCH;
  if (!n.integral) {
    const double rounded = std::nearbyint(n.real);
    // The bounds are -2^63 and 2^63; the upper one is excluded because int64_t ends one below it.
    // The test is negated so that NaN, for which both comparisons are false, is refused before the
    // cast, which would be undefined for it.
    if (!(rounded >= -9.2233720368547758e18 && rounded < 9.2233720368547758e18)) return DISP_E_OVERFLOW;
    n.integer = static_cast<int64_t>(rounded);
  }
  if (n.integer < std::numeric_limits<T>::min() || n.integer > std::numeric_limits<T>::max()) return DISP_E_OVERFLOW;
  out = static_cast<T>(n.integer);
  return S_OK;
}

HRESULT ToDouble(const VARIANT* argument, double& out) {
  Number n;
  if (!ReadNumber(argument, n)) return DISP_E_TYPEMISMATCH;
  out = n.integral ? static_cast<double>(n.integer) : n.real;
  return S_OK;
}

// ---- Parameters ---------------------------------------------------------------------------
// Each binds one argument, hands the method its value and writes an out value back.

template <class T>
struct Param;

template <class T>
struct IntegerParam {
  T value = 0;
  HRESULT Bind(const DispatchCall& call, size_t i) { return ToInteger(call.arguments[i], value); }
  T Get() { return value; }
  void Finish(HRESULT) {}
};
template <>
struct Param<LONG> : IntegerParam<LONG> {};
template <>
struct Param<int64_t> : IntegerParam<int64_t> {};

template <>
struct Param<double> {
  double value = 0;
  HRESULT Bind(const DispatchCall& call, size_t i) { return ToDouble(call.arguments[i], value); }
  double Get() { return value; }
  void Finish(HRESULT) {}
};

template <>
struct Param<BSTR> {
  BSTR value = nullptr;
  HRESULT Bind(const DispatchCall& call, size_t i) {
    VARIANT v;
    if (!Dereference(call.arguments[i], v) || (v.vt != VT_BSTR && v.vt != VT_EMPTY)) return DISP_E_TYPEMISMATCH;
    value = v.vt == VT_BSTR ? v.bstrVal : nullptr;  // still the caller's text
    return S_OK;
  }
  BSTR Get() { return value; }
  void Finish(HRESULT) {}
};

// The buffer of GetData: the caller's array, held by the argument or by a VARIANT it refers to.
template <>
struct Param<VARIANT*> {
  VARIANT* value = nullptr;
  HRESULT Bind(const DispatchCall& call, size_t i) {
    VARIANT* v = call.arguments[i];
    // Unlike Dereference, this hands on the caller's own VARIANT and not a copy, since the method
    // stores values into the array it holds. One reference is followed.
    value = v->vt == (VT_BYREF | VT_VARIANT) ? v->pvarVal : v;
    return value ? S_OK : DISP_E_TYPEMISMATCH;
  }
  VARIANT* Get() { return value; }
  void Finish(HRESULT) {}
};

template <>
struct Param<uint8_t*> {
  uint8_t* value = nullptr;
  HRESULT Bind(const DispatchCall& call, size_t i) {
    const VARIANT* v = call.arguments[i];
    if (v->vt != (VT_BYREF | VT_UI1)) return DISP_E_TYPEMISMATCH;
    value = v->pbVal;
    return S_OK;
  }
  uint8_t* Get() { return value; }
  void Finish(HRESULT) {}
};

// The overload chosen by the value's type sets the matching tag. Store overwrites without freeing,
// so the VARIANT must be cleared first; with a BSTR, ownership passes to the VARIANT.
void Store(VARIANT& v, LONG value) { v.vt = VT_I4, v.lVal = value; }
void Store(VARIANT& v, double value) { v.vt = VT_R8, v.dblVal = value; }
void Store(VARIANT& v, int64_t value) { v.vt = VT_I8, v.llVal = value; }
void Store(VARIANT& v, uint64_t value) { v.vt = VT_UI8, v.ullVal = value; }
void Store(VARIANT& v, BSTR value) { v.vt = VT_BSTR, v.bstrVal = value; }

// An out parameter: a reference to its own type, a reference to a VARIANT, or the return value.
template <class T, VARTYPE kType>
struct OutParam {
  T value{};
  // Points either at the caller's own variable or at `value` above. In the second case it points
  // into this object, which must therefore not be moved or copied between Bind and Finish;
  // CallMember keeps it in a local tuple.
  T* target = nullptr;
  VARIANT* variant = nullptr;  // written from `value` on success
  bool discard = false;        // a return value nobody asked for

  HRESULT Bind(const DispatchCall& call, size_t i) {
    if (call.IsReturnValue(i)) {
      variant = call.result;
      discard = variant == nullptr;
      target = &value;
      return S_OK;
    }
    VARIANT* v = call.arguments[i];
    // The type must match exactly, because the method writes through this pointer itself: a
    // reference to VT_I2 given for a LONG would be overrun.
    if (v->vt == (VT_BYREF | kType)) {
      target = static_cast<T*>(v->byref);
      return S_OK;
    }
    if (v->vt == (VT_BYREF | VT_VARIANT) && v->pvarVal) {
      variant = v->pvarVal;
      target = &value;
      return S_OK;
    }
    return DISP_E_TYPEMISMATCH;
  }
  T* Get() { return target; }
  void Finish(HRESULT hr) {
    // Success codes other than S_OK, such as S_FALSE, also leave the VARIANT untouched. When
    // target is the caller's variable, the method has written there already and nothing is left to
    // do.
    if (hr != S_OK || target != &value) return;
    if (discard) {
      if constexpr (std::is_same_v<T, BSTR>) SysFreeString(value);
      return;
    }
    // Frees what the VARIANT held, such as the text of an earlier call, before it is overwritten.
    VariantClear(variant);
    Store(*variant, value);
  }
};

template <>
struct Param<LONG*> : OutParam<LONG, VT_I4> {};
template <>
struct Param<double*> : OutParam<double, VT_R8> {};
template <>
struct Param<int64_t*> : OutParam<int64_t, VT_I8> {};
template <>
struct Param<uint64_t*> : OutParam<uint64_t, VT_UI8> {};

// A text out parameter may be left unwritten on success (GetSignal's empty texts): then the
// VARIANT it refers to is left alone too.
char16_t unwritten_text[1];

template <>
struct Param<BSTR*> : OutParam<BSTR, VT_BSTR> {
  HRESULT Bind(const DispatchCall& call, size_t i) {
    // The address of a static array, which no allocation returns, marks the text as unwritten; a
    // null written by the method differs from it and is stored as a null BSTR.
    value = unwritten_text;
    return OutParam::Bind(call, i);
  }
  void Finish(HRESULT hr) {
    // Also taken when the caller's own BSTR was the target, and keeps the marker, which was never
    // allocated, away from SysFreeString in the base.
    if (value == unwritten_text) return;
    OutParam::Finish(hr);
  }
};

// ---- Calls --------------------------------------------------------------------------------

template <class Method>
struct Arity;
template <class... Args>
struct Arity<HRESULT (ITarvex::*)(Args...)> : std::integral_constant<size_t, sizeof...(Args)> {};

template <class... Args>
HRESULT CallMember(ITarvex& object, HRESULT (ITarvex::*method)(Args...), const DispatchCall& call) {
  std::tuple<Param<Args>...> params;
  HRESULT hr = S_OK;
  size_t i = 0;
  std::apply(
      [&](auto&... p) {
        (
            [&](auto& param) {
              // The comma fold runs left to right, so i matches the parameter. After the first
              // failure later arguments are not bound, and argument_error keeps the index of that
              // first one.
              if (Succeeded(hr)) {
                hr = param.Bind(call, i);
                if (!Succeeded(hr) && call.argument_error) *call.argument_error = call.positions[i];
              }
              ++i;
            }(p),
            ...);
      },
      params);
  if (!Succeeded(hr)) return hr;
  hr = std::apply([&](auto&... p) { return (object.*method)(p.Get()...); }, params);
  std::apply([&](auto&... p) { (p.Finish(hr), ...); }, params);
  return hr;
}

template <auto Method>
HRESULT Invoke(ITarvex& object, const DispatchCall& call) {
  return CallMember(object, Method, call);
}

constexpr bool kMethod = false;
constexpr bool kProperty = true;

template <auto Method, class... Names>
DispatchMember Entry(const char16_t* name, uint32_t slot, bool property, Names... parameters) {
  static_assert(sizeof...(Names) == Arity<decltype(Method)>::value, "one name for every parameter");
  return {name, slot, static_cast<DISPID>(slot - 6), property, {parameters...}, &Invoke<Method>};
}

bool SameName(const char16_t* a, const char16_t* b) {
  auto fold = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; };
  for (; *a && *b; ++a, ++b)
    if (fold(*a) != fold(*b)) return false;
  // At least one text has ended here, so they are equal only if both have: NSamples does not match
  // NSamples64.
  return *a == *b;
}

}  // namespace

const std::vector<DispatchMember>& DispatchTable() {
  using T = ITarvex;
  // The slots are written by hand and must follow the declaration order of ITarvex, since the
  // DISPIDs derive from them. Parameter names must stand in the order of the method's parameters:
  // the static_assert in Entry checks their number, not their order.
  static const std::vector<DispatchMember> table = {
      Entry<&T::OpenMDF4>(u"OpenMDF4", 7, kMethod, u"strPathName"),
      Entry<&T::get_FileTime>(u"FileTime", 8, kProperty, u"lDate"),
      Entry<&T::get_TimeFraction>(u"TimeFraction", 9, kProperty, u"pVal"),
      Entry<&T::get_NGroups>(u"NGroups", 10, kProperty, u"pVal"),
      Entry<&T::GetGroupName>(u"GetGroupName", 11, kMethod, u"strGroupName", u"iGroupIndex"),
      Entry<&T::LoadGroup>(u"LoadGroup", 12, kMethod, u"iGroupIndex"),
      Entry<&T::get_NSignals>(u"NSignals", 13, kProperty, u"pVal"),
      Entry<&T::get_NSamples>(u"NSamples", 14, kProperty, u"pVal"),
      Entry<&T::get_FirstTimestamp>(u"FirstTimestamp", 15, kProperty, u"pVal"),
      Entry<&T::get_LastTimestamp>(u"LastTimestamp", 16, kProperty, u"pVal"),
      Entry<&T::TimeToIndex>(u"TimeToIndex", 17, kMethod, u"TimeStamp", u"lStartIndex", u"lIndex"),
      Entry<&T::LoadTimeSignal>(u"LoadTimeSignal", 18, kMethod, u"strTimeName"),
      Entry<&T::LoadSignal>(u"LoadSignal", 19, kMethod, u"strName", u"iSignalIndex"),
      Entry<&T::GetTimeSignal>(u"GetTimeSignal", 20, kMethod, u"strUnit", u"monotony", u"rmin", u"rmax", u"raster",
                               u"bIsVirtual"),
      Entry<&T::GetSignal>(u"GetSignal", 21, kMethod, u"strDisplayName", u"strAliasName", u"strUnit", u"strComment",
                           u"discrete"),
      Entry<&T::GetData>(u"GetData", 22, kMethod, u"bTime", u"lFirstIndex", u"lLastIndex", u"pBuffer", u"nValuesRead"),
      Entry<&T::CacheData>(u"CacheData", 23, kMethod, u"bTime", u"lFirstIndex", u"lLastIndex", u"nValuesCached"),
      Entry<&T::get_CachedValue>(u"CachedValue", 24, kProperty, u"bTime", u"lIndex", u"pVal"),
      Entry<&T::get_Comment>(u"Comment", 25, kProperty, u"nBlock", u"nElement", u"pVal"),
      Entry<&T::get_NoOfSRBlocks>(u"NoOfSRBlocks", 26, kProperty, u"pVal"),
      Entry<&T::get_SRdt>(u"SRdt", 27, kProperty, u"nBlock", u"pVal"),
      Entry<&T::get_SRCycleCount>(u"SRCycleCount", 28, kProperty, u"nBlock", u"pVal"),
      Entry<&T::CacheSRData>(u"CacheSRData", 29, kMethod, u"nBlock", u"bTime", u"lFirstIndex", u"lLastIndex",
                             u"nValuesCached"),
      Entry<&T::CachedSRValues>(u"CachedSRValues", 30, kMethod, u"bTime", u"lIndex", u"Min", u"Max", u"Mean"),
      Entry<&T::get_NSamples64>(u"NSamples64", 31, kProperty, u"pVal"),
      Entry<&T::get_MDF4File>(u"MDF4File", 32, kProperty, u"pVal"),
      Entry<&T::GetSignalDetail>(u"GetSignalDetail", 33, kMethod, u"lDataType", u"nFirstBit", u"nBits", u"Factor",
                                 u"Offset", u"RawMin", u"RawMax", u"bHasNoValues", u"invalPos"),
      Entry<&T::get_RecordSize>(u"RecordSize", 34, kProperty, u"pVal"),
      Entry<&T::GetRecord>(u"GetRecord", 35, kMethod, u"i64StartIndex", u"i64EndIndex", u"pBuffer"),
      Entry<&T::get_InvalidBytes>(u"InvalidBytes", 36, kProperty, u"pVal"),
      Entry<&T::get_TimerQualityClass>(u"TimerQualityClass", 37, kProperty, u"pVal"),
      Entry<&T::get_Version>(u"Version", 38, kProperty, u"pVal"),
      Entry<&T::get_NanoTimeUTC>(u"NanoTimeUTC", 39, kProperty, u"iNanoTimeUTC"),
      Entry<&T::get_tz_offset_min>(u"tz_offset_min", 40, kProperty, u"pVal"),
      Entry<&T::get_dst_offset_min>(u"dst_offset_min", 41, kProperty, u"pVal"),
      Entry<&T::get_time_flags>(u"time_flags", 42, kProperty, u"pVal"),
      Entry<&T::GetDataEx>(u"GetDataEx", 43, kMethod, u"bTime", u"lFirstIndex", u"lLastIndex", u"pBuffer",
                           u"nValuesRead"),
  };
  return table;
}

// For GetGroupName with iGroupIndex the ids are 5 (slot 11 less 6) and 1 (the second parameter).
// Parameter names have a meaning only within their member, so when names[0] is unknown the rest
// are unknown too.
HRESULT DispatchIdsOfNames(char16_t** names, uint32_t count, DISPID* ids) {
  if (!names || !ids) return E_POINTER;
  if (count == 0) return S_OK;
  const DispatchMember* member = nullptr;
  for (const DispatchMember& m : DispatchTable())
    if (names[0] && SameName(m.name, names[0])) member = &m;
  ids[0] = member ? member->id : DISPID_UNKNOWN;
  HRESULT hr = member ? S_OK : DISP_E_UNKNOWNNAME;
  for (uint32_t n = 1; n < count; ++n) {
    ids[n] = DISPID_UNKNOWN;
    // A property's return value is found here as well, though DispatchInvoke refuses it as a named
    // argument: pVal of CachedValue gets 2, while only 0 and 1 can be passed.
    for (size_t p = 0; member && names[n] && p < member->parameters.size(); ++p)
      if (SameName(member->parameters[p], names[n])) ids[n] = static_cast<DISPID>(p);
    if (ids[n] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
  }
  return hr;
}

HRESULT DispatchInvoke(ITarvex& object, DISPID id, uint16_t flags, const DISPPARAMS* parameters, VARIANT* result,
                       uint32_t* argument_error) {
  const DispatchMember* member = nullptr;
  for (const DispatchMember& m : DispatchTable())
    if (m.id == id) member = &m;
  // Every member is a method or a read-only property.
  if (!member || (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) ||
      !(flags & (member->property ? DISPATCH_PROPERTYGET : DISPATCH_METHOD)))
    return DISP_E_MEMBERNOTFOUND;
  const uint32_t given = parameters ? parameters->cArgs : 0;
  const uint32_t named = parameters ? parameters->cNamedArgs : 0;
  if ((given && !parameters->rgvarg) || (named && !parameters->rgdispidNamedArgs) || named > given) return E_INVALIDARG;
  const size_t count = member->parameters.size();
  // A property's return value travels in result and is not counted, so NGroups takes 0 arguments
  // and CachedValue 2. No parameter is optional.
  const size_t passed = member->property ? count - 1 : count;
  if (given != passed) return DISP_E_BADPARAMCOUNT;

  DispatchCall call;
  call.arguments.assign(count, nullptr);
  call.positions.assign(count, 0);
  // rgvarg holds the named arguments first, then the positional ones with the last first. For
  // three arguments with one named, given - 1 - p places parameter 0 at index 2 and parameter 1 at
  // index 1; index 0 belongs to the named one.
  for (uint32_t p = 0; p < given - named; ++p) {
    call.positions[p] = given - 1 - p;
    call.arguments[p] = &parameters->rgvarg[call.positions[p]];
  }
  for (uint32_t n = 0; n < named; ++n) {
    const DISPID p = parameters->rgdispidNamedArgs[n];
    // An entry already filled means the parameter was given twice. As the count equals passed and
    // each argument takes a different parameter, after this loop no entry but a property's return
    // value is still null, which is what IsReturnValue and the Bind methods rely on.
    if (p < 0 || static_cast<size_t>(p) >= passed || call.arguments[p]) {
      if (argument_error) *argument_error = n;
      return DISP_E_PARAMNOTFOUND;
    }
    call.arguments[p] = &parameters->rgvarg[n];
    call.positions[p] = n;
  }
  // result counts as uninitialized memory, so it is emptied without VariantClear. After the call
  // of a method, as opposed to a property, it stays empty.
  if (result) *result = VARIANT{};
  call.result = result;
  call.argument_error = argument_error;
  return member->invoke(object, call);
}

}  // namespace tarvex::com
