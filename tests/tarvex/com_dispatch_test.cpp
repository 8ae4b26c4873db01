// Late binding: a client that knows only names (a scripting host) reads a file through
// IDispatch, with arguments as such hosts pass them.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "com/ctarvex.h"
#include "com/dispatch.h"
#include "tests/support/build_paths.h"

namespace {

using namespace tarvex::com;

// Starts from a zeroed VARIANT, tags it and lets the setter fill the union. Nothing checks that
// the setter writes the member that belongs to the tag, so each helper below must pair them
// correctly.
template <class Set>
VARIANT Of(VARTYPE type, Set set) {
  VARIANT v{};
  v.vt = type;
  set(v);
  return v;
}
VARIANT Long(LONG value) {
  return Of(VT_I4, [&](VARIANT& v) { v.lVal = value; });
}
VARIANT Short(int16_t value) {
  return Of(VT_I2, [&](VARIANT& v) { v.iVal = value; });
}
VARIANT Double(double value) {
  return Of(VT_R8, [&](VARIANT& v) { v.dblVal = value; });
}
// Wraps the text without copying it: the caller still owns it and frees it after the call.
VARIANT Text(BSTR text) {
  return Of(VT_BSTR, [&](VARIANT& v) { v.bstrVal = text; });
}
// Passes a script variable by reference. The callee writes both the type and the value through the
// pointer, so the target must outlive the call and be cleared by its owner.
VARIANT RefTo(VARIANT* target) {
  return Of(VT_BYREF | VT_VARIANT, [&](VARIANT& v) { v.pvarVal = target; });
}
// Passes a typed variable by reference. The pointer goes into the untyped byref member, so the
// compiler does not compare it with the tag; the refusal test uses this to offer a LONG as a
// VT_R8.
template <class T>
VARIANT Ref(VARTYPE type, T* target) {
  return Of(static_cast<VARTYPE>(VT_BYREF | type), [&](VARIANT& v) { v.byref = target; });
}

// The length comes from the BSTR itself, so zeros inside the text are kept, and a null text shows
// up as different from an empty one.
std::u16string Str(BSTR text) { return text ? std::u16string(text, SysStringLen(text)) : u"<null>"; }

// A client that calls by name: it asks for the DISPID once and passes its arguments in the
// order it writes them (IDispatch wants them reversed).
class LateBound : public ::testing::Test {
 protected:
  // The test owns one reference, the one QueryInterface gives. object_ is a plain pointer to the
  // same object for early-bound calls; it is not released by itself and is not to be used after
  // TearDown.
  void SetUp() override {
    object_ = new CTarvex();
    ASSERT_EQ(object_->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch_)), S_OK);
  }
  void TearDown() override {
    // The last result may own a text, which has to be freed here.
    VariantClear(&result_);
    dispatch_->Release();
  }

  DISPID Id(const char16_t* name) {
    // GetIDsOfNames takes pointers to writable characters, so the literal is copied first.
    std::u16string copy = name;
    char16_t* names[] = {copy.data()};
    // A value the table does not use, so an id left unset by a failed lookup cannot pass for a
    // real member.
    DISPID id = 12345;
    EXPECT_EQ(dispatch_->GetIDsOfNames(IID_NULL, names, 1, 0x409, &id), S_OK) << std::string(copy.begin(), copy.end());
    return id;
  }
  // Named arguments follow the positional ones in the client's call; in rgvarg they come first.
  HRESULT Call(const char16_t* name, std::vector<VARIANT> arguments, uint16_t flags = DISPATCH_METHOD,
               std::vector<std::pair<DISPID, VARIANT>> named = {}) {
    // Example: GetGroupName with the out variable by position and {1, Long(0)} by name gives
    // rgvarg = {Long(0), out}, ids = {1}, two arguments of which one is named. Positional
    // arguments a, b, c go in as c, b, a.
    std::vector<VARIANT> rgvarg;
    std::vector<DISPID> ids;
    for (auto& [id, value] : named) {
      ids.push_back(id);
      rgvarg.push_back(value);
    }
    rgvarg.insert(rgvarg.end(), arguments.rbegin(), arguments.rend());
    DISPPARAMS parameters{rgvarg.data(), ids.data(), static_cast<uint32_t>(rgvarg.size()),
                          static_cast<uint32_t>(ids.size())};
    // The previous call's result may own a text; it is released before Invoke fills the variable
    // again.
    VariantClear(&result_);
    // No call here has that many arguments, so 999 afterwards means Invoke set no argument index,
    // which 0 could not show.
    argument_error_ = 999;
    return dispatch_->Invoke(Id(name), IID_NULL, 0x409, flags, &parameters, &result_, nullptr, &argument_error_);
  }
  HRESULT Get(const char16_t* name, std::vector<VARIANT> arguments = {}) {
    return Call(name, std::move(arguments), DISPATCH_PROPERTYGET);
  }
  void Open() {
    const std::u16string path =
        std::filesystem::path(std::string(TARVEX_TEST_DATA) + "/handle/signals.mf4").u16string();
    BSTR text = SysAllocString(path.c_str());
    ASSERT_EQ(Call(u"OpenMDF4", {Text(text)}), S_OK);
    // An in argument stays the caller's, so the text is freed here after the call.
    SysFreeString(text);
  }

  CTarvex* object_ = nullptr;
  IDispatch* dispatch_ = nullptr;
  VARIANT result_{};
  uint32_t argument_error_ = 0;
};

TEST(DispatchTable, EveryMethodOfTheInterfaceBySlot) {
  const std::vector<DispatchMember>& table = DispatchTable();
  ASSERT_EQ(table.size(), 37u);
  std::set<std::u16string> names;
  for (size_t i = 0; i < table.size(); ++i) {
    // IUnknown and IDispatch take slots 0 to 6, so entry i is slot 7 + i, while ids count from 1.
    // GetData at index 15 thus has slot 22 and id 16, and the last entry, index 36, has slot 43
    // and id 37.
    EXPECT_EQ(table[i].slot, 7 + i);
    EXPECT_EQ(table[i].id, static_cast<DISPID>(1 + i));
    // The set drops duplicates, so its size matches the table's only if no two members share a
    // name.
    names.insert(table[i].name);
    if (table[i].property) {
      EXPECT_FALSE(table[i].parameters.empty()) << "the value is the last parameter";
    }
  }
  EXPECT_EQ(names.size(), table.size());
  EXPECT_EQ(std::u16string(table[0].name), u"OpenMDF4");
  EXPECT_EQ(std::u16string(table[15].name), u"GetData");
  EXPECT_EQ(std::u16string(table[36].name), u"GetDataEx");
}

TEST_F(LateBound, NamesAreFoundWhateverTheirCase) {
  std::u16string member = u"getdata", first = u"LFIRSTINDEX", buffer = u"pBuffer", unknown = u"lMiddle";
  char16_t* names[] = {member.data(), first.data(), buffer.data()};
  DISPID ids[3] = {};
  // The first name is the member and gives its id; the names after it are its parameters and give
  // their positions counted from 0, so lFirstIndex is 1 and pBuffer is 3.
  ASSERT_EQ(dispatch_->GetIDsOfNames(IID_NULL, names, 3, 0, ids), S_OK);
  EXPECT_EQ(ids[0], 16);
  EXPECT_EQ(ids[1], 1);
  EXPECT_EQ(ids[2], 3);

  // One unknown parameter fails the call, yet the other names are still resolved and its own place
  // is overwritten with DISPID_UNKNOWN.
  names[1] = unknown.data();
  EXPECT_EQ(dispatch_->GetIDsOfNames(IID_NULL, names, 3, 0, ids), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(ids[0], 16);
  EXPECT_EQ(ids[1], DISPID_UNKNOWN);
  EXPECT_EQ(ids[2], 3);

  std::u16string none = u"Close";
  char16_t* missing[] = {none.data()};
  EXPECT_EQ(dispatch_->GetIDsOfNames(IID_NULL, missing, 1, 0, ids), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(ids[0], DISPID_UNKNOWN);
  // The interface argument must be IID_NULL; another one is refused before the name matters.
  EXPECT_EQ(dispatch_->GetIDsOfNames(IID_ITarvex, missing, 1, 0, ids), DISP_E_UNKNOWNINTERFACE);
  uint32_t count = 9;
  EXPECT_EQ(dispatch_->GetTypeInfoCount(&count), S_OK);
  EXPECT_EQ(count, 0u) << "no type library is needed";
}

// signals.mf4: group "Engine" with master "t" (0, 0.01, 0.02, 0.03 s), "Speed" (1000 to 1003)
// and "Torque"; an empty group; an unnamed group of 3 records.
TEST_F(LateBound, ReadsAFileAsAScriptingHostWould) {
  Open();
  ASSERT_EQ(Get(u"NGroups"), S_OK);
  EXPECT_EQ(result_.vt, VT_I4);
  EXPECT_EQ(result_.lVal, 2);
  // Hosts that cannot tell a property from a method ask for both.
  ASSERT_EQ(Call(u"Version", {}, DISPATCH_METHOD | DISPATCH_PROPERTYGET), S_OK);
  EXPECT_GE(result_.lVal, 400);

  VARIANT name{};  // an out text into the host's own variable
  ASSERT_EQ(Call(u"GetGroupName", {RefTo(&name), Short(0)}), S_OK);
  EXPECT_EQ(name.vt, VT_BSTR);
  EXPECT_EQ(Str(name.bstrVal), u"Engine");
  // Frees the text and makes the variable VT_EMPTY again, so the failing call that follows can be
  // seen to leave it alone.
  VariantClear(&name);
  EXPECT_EQ(Call(u"GetGroupName", {RefTo(&name), Long(-1)}), E_FAIL);
  EXPECT_EQ(name.vt, VT_EMPTY) << "out values are written on success only";

  ASSERT_EQ(Call(u"LoadGroup", {Double(0.0)}), S_OK);  // a host's number may be a double
  // With a typed reference the text lands directly in this variable, and the test has to free it.
  BSTR time_name = nullptr;
  ASSERT_EQ(Call(u"LoadTimeSignal", {Ref(VT_BSTR, &time_name)}), S_OK);
  EXPECT_EQ(Str(time_name), u"t");
  SysFreeString(time_name);
  ASSERT_EQ(Get(u"NSamples"), S_OK);
  EXPECT_EQ(result_.lVal, 4);

  SAFEARRAY* array = SafeArrayCreateVector(VT_R8, 0, 4);
  VARIANT buffer{};
  // The VARIANT only points at the array. It is not cleared afterwards; SafeArrayDestroy frees the
  // array once the values are compared.
  buffer.vt = VT_ARRAY | VT_R8;
  buffer.parray = array;
  LONG read = 0;
  // The last index of an MDF 4 read is not read.
  ASSERT_EQ(Call(u"GetData", {Long(1), Long(0), Long(4), RefTo(&buffer), Ref(VT_I4, &read)}), S_OK);
  EXPECT_EQ(read, 4);
  const auto* values = static_cast<const double*>(array->data);
  EXPECT_EQ(std::vector<double>(values, values + 4), (std::vector<double>{0, 0.01, 0.02, 0.03}));
  SafeArrayDestroy(array);

  // TimeStamp by position, then lIndex and lStartIndex by name.
  LONG index = -1;
  // Invoke gets {index, 0, 0.02} with the ids {2, 1}: the ids are parameter positions, and 0.02
  // fills position 0. The time signal holds 0.02 at index 2.
  ASSERT_EQ(Call(u"TimeToIndex", {Double(0.02)}, DISPATCH_METHOD, {{2, Ref(VT_I4, &index)}, {1, Long(0)}}), S_OK);
  EXPECT_EQ(index, 2);

  // An empty script variable takes the type of the out value, here VT_I4 for the count of values
  // cached.
  VARIANT cached{};
  ASSERT_EQ(Call(u"CacheData", {Long(1), Long(0), Long(4), RefTo(&cached)}), S_OK);
  EXPECT_EQ(cached.vt, VT_I4);
  EXPECT_EQ(cached.lVal, 4);
  // A property may take arguments: the time flag and index 3 of the values cached by the call
  // before.
  ASSERT_EQ(Get(u"CachedValue", {Long(1), Long(3)}), S_OK);
  EXPECT_EQ(result_.vt, VT_R8);
  EXPECT_EQ(result_.dblVal, 0.03);
  ASSERT_EQ(Get(u"NSamples64"), S_OK);
  EXPECT_EQ(result_.vt, VT_UI8);
  EXPECT_EQ(result_.ullVal, 4u);
}

TEST_F(LateBound, LateAndEarlyBindingAgree) {
  Open();
  // Both ways of calling share one object, so the group loaded here is also the one the late-bound
  // calls read from.
  ASSERT_EQ(object_->LoadGroup(0), S_OK);
  BSTR early = nullptr;
  ASSERT_EQ(object_->LoadSignal(&early, 0), S_OK);
  VARIANT late{};
  ASSERT_EQ(Call(u"LoadSignal", {RefTo(&late), Long(0)}), S_OK);
  EXPECT_EQ(Str(late.bstrVal), Str(early));
  SysFreeString(early);
  VariantClear(&late);

  BSTR unit = nullptr;
  LONG monotony = 0, is_virtual = 0;
  double minimum = 0, maximum = 0, raster = 0;
  // The last load chose signal 0, so the time signal is loaded before GetTimeSignal is called in
  // either way.
  ASSERT_EQ(Call(u"LoadTimeSignal", {RefTo(&late)}), S_OK);
  VariantClear(&late);
  ASSERT_EQ(Call(u"GetTimeSignal", {Ref(VT_BSTR, &unit), Ref(VT_I4, &monotony), Ref(VT_R8, &minimum),
                                    Ref(VT_R8, &maximum), Ref(VT_R8, &raster), Ref(VT_I4, &is_virtual)}),
            S_OK);
  BSTR early_unit = nullptr;
  LONG early_monotony = 0, early_virtual = 0;
  double early_minimum = 0, early_maximum = 0, early_raster = 0;
  ASSERT_EQ(object_->GetTimeSignal(&early_unit, &early_monotony, &early_minimum, &early_maximum, &early_raster,
                                   &early_virtual),
            S_OK);
  EXPECT_EQ(Str(unit), Str(early_unit));
  EXPECT_EQ(monotony, early_monotony);
  // The doubles are compared exactly, because both calls should hand over the same stored numbers
  // and not merely close ones.
  EXPECT_EQ(minimum, early_minimum);
  EXPECT_EQ(maximum, early_maximum);
  EXPECT_EQ(raster, early_raster);
  EXPECT_EQ(is_virtual, early_virtual);
  SysFreeString(unit);
  SysFreeString(early_unit);
}

TEST_F(LateBound, CallsThatDoNotFitAreRefused) {
  Open();
  BSTR text = SysAllocString(u"zero");
  LONG number = 0;
  VARIANT in{};
  // argument_error is an index into rgvarg, so it counts from the last argument: in
  // GetGroupName(out, index) a bad index is 0 and a bad out value is 1. Refusals that concern the
  // member or the argument count set no index. 1e20 has the right kind of type but does not fit a
  // LONG, hence overflow and not a type mismatch.
  struct Case {
    const char* what;
    const char16_t* name;
    std::vector<VARIANT> arguments;
    uint16_t flags;
    HRESULT expected;
    uint32_t argument_error;  // 999: not set
  } cases[] = {
      {"too few arguments", u"LoadGroup", {}, DISPATCH_METHOD, DISP_E_BADPARAMCOUNT, 999},
      {"too many arguments", u"NGroups", {Long(1)}, DISPATCH_PROPERTYGET, DISP_E_BADPARAMCOUNT, 999},
      {"a text for a number", u"GetGroupName", {RefTo(&in), Text(text)}, DISPATCH_METHOD, DISP_E_TYPEMISMATCH, 0},
      {"a number out of range", u"LoadGroup", {Double(1e20)}, DISPATCH_METHOD, DISP_E_OVERFLOW, 0},
      {"an out value not by reference", u"GetGroupName", {Long(0), Long(0)}, DISPATCH_METHOD, DISP_E_TYPEMISMATCH, 1},
      {"a property called as a method", u"NGroups", {}, DISPATCH_METHOD, DISP_E_MEMBERNOTFOUND, 999},
      {"a method read as a property", u"LoadGroup", {Long(0)}, DISPATCH_PROPERTYGET, DISP_E_MEMBERNOTFOUND, 999},
      {"a property set", u"NGroups", {Long(3)}, DISPATCH_PROPERTYPUT, DISP_E_MEMBERNOTFOUND, 999},
      {"a wrong reference",
       u"CacheData",
       {Long(0), Long(0), Long(1), Ref(VT_R8, &number)},
       DISPATCH_METHOD,
       DISP_E_TYPEMISMATCH,
       0},
  };
  for (Case& c : cases) {
    EXPECT_EQ(Call(c.name, c.arguments, c.flags), c.expected) << c.what;
    EXPECT_EQ(argument_error_, c.argument_error) << c.what;
  }
  SysFreeString(text);

  DISPPARAMS none{nullptr, nullptr, 0, 0};
  // Ids run from 1 to 37, so 999 names no member.
  EXPECT_EQ(dispatch_->Invoke(999, IID_NULL, 0, DISPATCH_METHOD, &none, &result_, nullptr, nullptr),
            DISP_E_MEMBERNOTFOUND);
  // Id 10 is in the table; it is the interface argument that is refused.
  EXPECT_EQ(dispatch_->Invoke(10, IID_ITarvex, 0, DISPATCH_PROPERTYGET, &none, &result_, nullptr, nullptr),
            DISP_E_UNKNOWNINTERFACE);
  // A named argument that names no parameter, or one already given by position.
  VARIANT out{};
  // Position 7 does not exist. The error index is 0 because named arguments stand first in rgvarg.
  EXPECT_EQ(Call(u"GetGroupName", {RefTo(&out)}, DISPATCH_METHOD, {{7, Long(0)}}), DISP_E_PARAMNOTFOUND);
  EXPECT_EQ(argument_error_, 0u);
  // Position 0 is already filled by the out variable; the same value named as position 1 completes
  // the call below.
  EXPECT_EQ(Call(u"GetGroupName", {RefTo(&out)}, DISPATCH_METHOD, {{0, Long(0)}}), DISP_E_PARAMNOTFOUND);
  EXPECT_EQ(Call(u"GetGroupName", {RefTo(&out)}, DISPATCH_METHOD, {{1, Long(0)}}), S_OK);
  EXPECT_EQ(Str(out.bstrVal), u"Engine");
  VariantClear(&out);
}

}  // namespace
