// The COM server: registration into the class registry, creation by ProgID through the shared
// library, the module counts, the interface slots and the value hand-over to the caller's array.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "com/class_registry.h"
#include "com/ctarvex.h"
#include "com/itarvex.h"
#include "com/registration.h"
#include "tests/support/build_paths.h"

namespace {

using namespace tarvex::com;

using EntryPoint = HRESULT (*)();
using GetClassObject = HRESULT (*)(const CLSID&, const IID&, void**);

// The shared library as a client loads it, with the registry in a folder of the test's own.
class ComServer : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's registry
    // file.
    folder_ = std::filesystem::temp_directory_path() / ("tarvex_com_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
    registry_path_ = folder_ / "classes.reg";
    // A file left by an earlier run with the same process id would give the test keys it did not
    // write.
    std::filesystem::remove(registry_path_);
    ::setenv("TARVEX_CLASS_REGISTRY", registry_path_.c_str(), 1);
    // RTLD_NOW makes a missing symbol fail here and not in the middle of a test. RTLD_LOCAL keeps
    // the library's symbols out of other lookups, so the entry points are fetched through the
    // handle.
    library_ = dlopen(TARVEX_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library_, nullptr) << dlerror();
    register_ = Entry<EntryPoint>("DllRegisterServer");
    unregister_ = Entry<EntryPoint>("DllUnregisterServer");
    can_unload_ = Entry<EntryPoint>("DllCanUnloadNow");
    get_class_object_ = Entry<GetClassObject>("DllGetClassObject");
  }
  void TearDown() override {
    ::unsetenv("TARVEX_CLASS_REGISTRY");
    std::filesystem::remove_all(folder_);
  }

  template <class F>
  F Entry(const char* name) {
    // dlsym knows no types: F has to match the exported function's signature, and a wrong one
    // would only show when it is called.
    auto f = reinterpret_cast<F>(dlsym(library_, name));
    // An ASSERT would need a function returning void, so a missing entry is reported here and the
    // null pointer still returned.
    EXPECT_NE(f, nullptr) << name;
    return f;
  }

  ClassRegistry::Keys Stored() {
    // A new ClassRegistry reads the file again, so the tests compare what was really saved and not
    // what some object holds in memory.
    ClassRegistry registry(registry_path_);
    EXPECT_TRUE(registry.Load());
    return registry.AllKeys();
  }

  std::filesystem::path folder_, registry_path_;
  void* library_ = nullptr;
  EntryPoint register_ = nullptr, unregister_ = nullptr, can_unload_ = nullptr;
  GetClassObject get_class_object_ = nullptr;
};

// Canonical makes the path absolute and resolves symbolic links, the form in which registration is
// expected to store it.
std::string LibraryPath() { return std::filesystem::canonical(TARVEX_LIBRARY).string(); }

TEST_F(ComServer, RegistrationWritesTheKeyTableAndUnregistrationKeepsTheRoots) {
  {  // another server's class must survive both
    ClassRegistry other(registry_path_);
    other.SetValue("CLSID\\{00000000-0000-0000-0000-000000000001}", "", "Other Class");
    ASSERT_TRUE(other.Save());
  }
  ASSERT_EQ(register_(), S_OK);
  ASSERT_EQ(register_(), S_OK);  // registering twice changes nothing

  const std::string app = "{A2FC49B9-FCAA-4F78-9472-AFAE5862404A}";
  const std::string clsid = "{ABCD552C-73CE-436A-98FE-DAEA8B013D6A}";
  const std::string class_key = "CLSID\\" + clsid;
  const ClassRegistry::Keys other = {{"CLSID\\{00000000-0000-0000-0000-000000000001}", {{"", "Other Class"}}}};
  // Each key maps to its values, the empty name being the key's default value. The whole map is
  // compared, so an extra key fails the test as much as a missing one.
  ClassRegistry::Keys expected = {
      {"AppID", {}},
      {"AppID\\" + app, {{"", "Tarvex"}}},
      {"AppID\\Tarvex.DLL", {{"AppID", app}}},
      {"TarvexLib.1", {{"", "Tarvex Class"}}},
      {"TarvexLib.1\\CLSID", {{"", clsid}}},
      {"TarvexLib", {{"", "Tarvex Class"}}},
      {"TarvexLib\\CurVer", {{"", "TarvexLib.1"}}},
      {"CLSID", {}},
      {class_key, {{"", "Tarvex Class"}}},
      {class_key + "\\Programmable", {}},
      {class_key + "\\InprocServer32", {{"", LibraryPath()}, {"ThreadingModel", "Apartment"}}},
      {class_key + "\\TypeLib", {{"", "{57CEFC36-71DC-4405-899A-77755C9EDCDE}"}}},
      {class_key + "\\Version", {{"", "1.0"}}},
  };
  expected.insert(other.begin(), other.end());
  EXPECT_EQ(Stored(), expected);

  ASSERT_EQ(unregister_(), S_OK);
  // AppID and CLSID are shared with other servers, so they stay even when nothing of this class is
  // left; the keys under TarvexLib go completely.
  ClassRegistry::Keys roots = {{"AppID", {}}, {"CLSID", {}}};
  roots.insert(other.begin(), other.end());
  EXPECT_EQ(Stored(), roots);
}

TEST_F(ComServer, MalformedRegistryIsLeftUntouched) {
  const std::string garbage = "[CLSID]\nnot a value line\n";
  // The temporary stream closes at the end of this statement, so the text is on disk before
  // registration reads it.
  std::ofstream(registry_path_) << garbage;
  // Both calls have to fail: saving after an incomplete read would replace content that could not
  // be understood.
  EXPECT_NE(register_(), S_OK);
  EXPECT_NE(unregister_(), S_OK);
  std::stringstream kept;
  kept << std::ifstream(registry_path_).rdbuf();
  EXPECT_EQ(kept.str(), garbage);
}

TEST_F(ComServer, ValuesWithQuotesAndBackslashesRoundTrip) {
  ClassRegistry registry(registry_path_);
  // Quotes, backslashes and a line break are the characters that could end a value early in a text
  // file of lines; a plain value would not test the escaping.
  registry.SetValue("Key", "name \"q\"", "C:\\path \"x\"\nline");
  ASSERT_TRUE(registry.Save());
  ClassRegistry again(registry_path_);
  ASSERT_TRUE(again.Load());
  EXPECT_EQ(again.AllKeys(), registry.AllKeys());
}

TEST_F(ComServer, ObjectByProgIdOpensAFileAndHoldsTheServer) {
  ASSERT_EQ(register_(), S_OK);
  // Registration by itself leaves no object behind, so the module may be unloaded.
  EXPECT_EQ(can_unload_(), S_OK);
  // The name without a version and the one with it must lead to the same class.
  for (const char* prog_id : {"TarvexLib", "TarvexLib.1"}) {
    ITarvex* tarvex = nullptr;
    ASSERT_EQ(CreateObjectByProgId(prog_id, IID_ITarvex, reinterpret_cast<void**>(&tarvex)), S_OK) << prog_id;
    ASSERT_NE(tarvex, nullptr);
    // S_FALSE means that the live object keeps the library loaded; it has to turn back to S_OK
    // after the last Release.
    EXPECT_EQ(can_unload_(), S_FALSE);

    const std::u16string path =
        std::filesystem::path(std::string(TARVEX_TEST_DATA) + "/handle/signals.mf4").u16string();
    BSTR bstr_path = SysAllocString(path.c_str());
    EXPECT_EQ(tarvex->OpenMDF4(bstr_path), S_OK);
    SysFreeString(bstr_path);
    BSTR name = nullptr;
    EXPECT_EQ(tarvex->GetGroupName(&name, -1), E_FAIL);
    EXPECT_EQ(name, nullptr);
    LONG version = 0;
    EXPECT_EQ(tarvex->get_Version(&version), S_OK);
    EXPECT_GE(version, 400);

    IUnknown* unknown = nullptr;
    ASSERT_EQ(tarvex->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
    // Release returns the references left: the one from QueryInterface is gone and the one held
    // through tarvex remains.
    EXPECT_EQ(unknown->Release(), 1u);
    // Starts as a non-null pointer, so the test can see that a refused QueryInterface sets it to
    // null.
    void* none = &none;
    EXPECT_EQ(tarvex->QueryInterface(IID_IClassFactory, &none), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);

    EXPECT_EQ(tarvex->Release(), 0u);
    EXPECT_EQ(can_unload_(), S_OK);
  }
}

TEST_F(ComServer, LockServerHoldsTheServer) {
  IClassFactory* factory = nullptr;
  ASSERT_EQ(get_class_object_(CLSID_Tarvex, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
  ASSERT_EQ(factory->LockServer(1), S_OK);
  EXPECT_EQ(can_unload_(), S_FALSE);
  ASSERT_EQ(factory->LockServer(0), S_OK);
  // The factory is still held here, yet unloading is allowed: only the lock counted, not the
  // reference to the factory.
  EXPECT_EQ(can_unload_(), S_OK);
  factory->Release();
}

// Stands for a client object that aggregates a Tarvex object and adds an interface of its own.
class Outer final : public IUnknown {
 public:
  static constexpr IID kOwnInterface = {0x11111111, 0x2222, 0x3333, {4, 5, 6, 7, 8, 9, 10, 11}};
  HRESULT QueryInterface(const IID& iid, void** object) override {
    // IUnknown is answered with the outer object itself, which is what gives the pair a single
    // identity.
    if (iid == IID_IUnknown || iid == kOwnInterface) {
      *object = this;
      AddRef();
      return S_OK;
    }
    // Tarvex interfaces come from the inner object. This has to go through the IUnknown that
    // CreateInstance returned, because an inner interface would hand the question back to the
    // outer.
    if (iid == IID_ITarvex || iid == IID_IDispatch) return inner->QueryInterface(iid, object);
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++references; }
  // Only counts and does not delete: the object lives on the test's stack.
  ULONG Release() override { return --references; }

  // Filled in by CreateInstance; a Tarvex interface can be asked for only after that.
  IUnknown* inner = nullptr;
  // The 1 is the test's own reference, so the count should return to 1 when the interfaces are
  // released.
  ULONG references = 1;
};

// The outer object and the Tarvex object inside it are one object to a client: one identity,
// one reference count, every interface reachable from every other.
TEST_F(ComServer, ObjectCanBeAggregated) {
  IClassFactory* factory = nullptr;
  ASSERT_EQ(get_class_object_(CLSID_Tarvex, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
  Outer outer;
  void* refused = &refused;
  // When aggregating, only IUnknown may be asked for, since the outer needs the inner object's own
  // IUnknown to control its life. The out pointer is nulled on refusal.
  EXPECT_EQ(factory->CreateInstance(&outer, IID_ITarvex, &refused), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(refused, nullptr);

  ASSERT_EQ(factory->CreateInstance(&outer, IID_IUnknown, reinterpret_cast<void**>(&outer.inner)), S_OK);
  ASSERT_NE(outer.inner, nullptr);
  // An aggregated object holds the module like a separate one.
  EXPECT_EQ(can_unload_(), S_FALSE);
  EXPECT_EQ(outer.references, 1u) << "the inner object holds no reference on its outer";

  ITarvex* tarvex = nullptr;
  ASSERT_EQ(outer.QueryInterface(IID_ITarvex, reinterpret_cast<void**>(&tarvex)), S_OK);
  EXPECT_EQ(outer.references, 2u) << "references to the inner interfaces count on the outer";
  IUnknown* identity = nullptr;
  // The inner interface passes the question to the outer. The outer's count goes 2, 3 with
  // identity, 2 after its release, 3 with own, and 2 again after outer.Release().
  ASSERT_EQ(tarvex->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
  EXPECT_EQ(identity, static_cast<IUnknown*>(&outer));
  identity->Release();
  void* own = nullptr;
  EXPECT_EQ(tarvex->QueryInterface(Outer::kOwnInterface, &own), S_OK);
  EXPECT_EQ(own, static_cast<void*>(&outer));
  // Gives back the reference that the successful query for own added.
  outer.Release();

  const std::u16string path = std::filesystem::path(std::string(TARVEX_TEST_DATA) + "/handle/signals.mf4").u16string();
  BSTR bstr_path = SysAllocString(path.c_str());
  EXPECT_EQ(tarvex->OpenMDF4(bstr_path), S_OK);
  SysFreeString(bstr_path);
  LONG groups = 0;
  EXPECT_EQ(tarvex->get_NGroups(&groups), S_OK);
  EXPECT_EQ(groups, 2);
  tarvex->Release();
  EXPECT_EQ(outer.references, 1u);

  // The outer's own handle is the inner IUnknown, which does not delegate.
  IUnknown* inner_again = nullptr;
  ASSERT_EQ(outer.inner->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&inner_again)), S_OK);
  EXPECT_EQ(inner_again, outer.inner);
  inner_again->Release();
  // This is the inner object's own count, apart from the outer's. At 0 the inner object is gone,
  // so outer.inner must not be used after this line.
  EXPECT_EQ(outer.inner->Release(), 0u);
  EXPECT_EQ(can_unload_(), S_OK);
  factory->Release();
}

TEST_F(ComServer, UnknownClassesAndProgIds) {
  // A non-null start value makes the nulling on failure visible.
  void* object = &object;
  const CLSID unknown = {0x12345678, 0x1234, 0x1234, {1, 2, 3, 4, 5, 6, 7, 8}};
  EXPECT_EQ(get_class_object_(unknown, IID_IClassFactory, &object), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(object, nullptr);
  // SetUp removed the registry file, so the name cannot be resolved yet; the last check repeats
  // the result with a filled registry and a name that is not in it.
  EXPECT_EQ(CreateObjectByProgId("TarvexLib", IID_ITarvex, &object), CO_E_CLASSSTRING);  // not registered
  ASSERT_EQ(register_(), S_OK);
  EXPECT_EQ(CreateObjectByProgId("NoSuch.Class", IID_ITarvex, &object), CO_E_CLASSSTRING);
}

TEST(ComServerRegistry, RelativeLibraryPathIsNotSearchedFor) {
  const auto path = std::filesystem::temp_directory_path() / ("tarvex_rel_" + std::to_string(::getpid()) + ".reg");
  ClassRegistry registry(path);
  // Registers the class with a bare file name in place of a full path.
  ApplyClassScript(registry, true, "libtarvex.so.1");
  ASSERT_TRUE(registry.Save());
  ::setenv("TARVEX_CLASS_REGISTRY", path.c_str(), 1);
  void* object = nullptr;
  // The class is found but its library is refused. Passed on to dlopen, a name without a slash
  // would be looked up in the system's library folders and could load some other file.
  EXPECT_EQ(CreateObjectByProgId("TarvexLib", IID_ITarvex, &object), CO_E_DLLNOTFOUND);
  ::unsetenv("TARVEX_CLASS_REGISTRY");
  std::filesystem::remove(path);
}

// Itanium C++ ABI: a virtual member pointer holds 1 + the byte offset of its vtable entry.
template <class Member>
size_t Slot(Member member) {
  // Mirrors the two words of a member pointer, which no cast can turn into numbers. With pointers
  // of 8 bytes, slot 7 is stored as 57, and (57 - 1) / 8 gives 7 again.
  struct {
    uintptr_t pointer;
    ptrdiff_t adjust;
  } raw;
  // Stops the build where member pointers have another size and the copy below would be wrong.
  static_assert(sizeof raw == sizeof member);
  std::memcpy(&raw, &member, sizeof raw);
  return (raw.pointer - 1) / sizeof(void*);
}

TEST(ComInterface, MethodsTakeTheirSlots) {
  // IUnknown takes slots 0 to 2 and IDispatch 3 to 6, so ITarvex begins at 7, while IClassFactory
  // follows IUnknown directly and begins at 3. Clients compiled against the interface call by
  // these positions, so a method inserted or moved would make them call another one.
  EXPECT_EQ(Slot(&IUnknown::QueryInterface), 0u);
  EXPECT_EQ(Slot(&IUnknown::Release), 2u);
  EXPECT_EQ(Slot(&IDispatch::GetTypeInfoCount), 3u);
  EXPECT_EQ(Slot(&IDispatch::Invoke), 6u);
  EXPECT_EQ(Slot(&ITarvex::OpenMDF4), 7u);
  EXPECT_EQ(Slot(&ITarvex::GetGroupName), 11u);
  EXPECT_EQ(Slot(&ITarvex::GetData), 22u);
  EXPECT_EQ(Slot(&ITarvex::CachedSRValues), 30u);
  EXPECT_EQ(Slot(&ITarvex::get_MDF4File), 32u);
  EXPECT_EQ(Slot(&ITarvex::GetRecord), 35u);
  EXPECT_EQ(Slot(&ITarvex::get_time_flags), 42u);
  EXPECT_EQ(Slot(&ITarvex::GetDataEx), 43u);
  EXPECT_EQ(Slot(&IClassFactory::CreateInstance), 3u);
  EXPECT_EQ(Slot(&IClassFactory::LockServer), 4u);
}

TEST(ComTypes, NullTextIsNotEmptyText) {
  EXPECT_EQ(SysAllocString(nullptr), nullptr);
  BSTR empty = SysAllocString(u"");
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(SysStringLen(empty), 0u);
  EXPECT_EQ(empty[0], u'\0');
  SysFreeString(empty);
  BSTR text = SysAllocStringLen(u"a\0b", 3);  // the length, not a zero, ends the text
  EXPECT_EQ(SysStringLen(text), 3u);
  // The four bytes before the text hold its length in bytes without the ending zero: 3 units of 2
  // bytes give 6.
  EXPECT_EQ(reinterpret_cast<uint32_t*>(text)[-1], 6u);
  EXPECT_EQ(text[2], u'b');
  EXPECT_EQ(text[3], u'\0');
  SysFreeString(text);
  // A null text may be freed and has length 0, so callers need no test of their own.
  SysFreeString(nullptr);
  EXPECT_EQ(SysStringLen(nullptr), 0u);
}

TEST(ComTypes, GuidTextRoundTrips) {
  EXPECT_EQ(GuidText(CLSID_Tarvex), "{ABCD552C-73CE-436A-98FE-DAEA8B013D6A}");
  GUID parsed{};
  // Lower-case digits are read as well, although GuidText writes upper case.
  ASSERT_TRUE(ParseGuid("{abcd552c-73ce-436a-98fe-daea8b013d6a}", parsed));
  EXPECT_TRUE(parsed == CLSID_Tarvex);
  // In order: no text at all, no braces, a G as the last digit, and a D where the last hyphen
  // belongs.
  for (const char* bad : {"", "ABCD552C-73CE-436A-98FE-DAEA8B013D6A", "{ABCD552C-73CE-436A-98FE-DAEA8B013D6G}",
                          "{ABCD552C-73CE-436A-98FEDDAEA8B013D6A}"})
    EXPECT_FALSE(ParseGuid(bad, parsed)) << bad;
}

// Values handed to the caller's array: value i at index i, the rest skipped, and the count of
// values stored reported.
TEST(ComValues, StoredIntoTheCallersArray) {
  const double values[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  // The array's own indices decide, not its positions: lower bound 2 with 5 elements covers 2 to 6
  // and takes the values 2 to 6. Lower bound -3 covers -3 to 1, so only the last two places are
  // filled and 2 is reported. Lower bound 20 lies past the 10 values and stores none, which still
  // succeeds.
  struct Case {
    LONG lower_bound;
    ULONG elements;
    int64_t n;
    LONG stored;
    std::vector<double> contents;
  };
  for (const Case& c :
       {Case{0, 5, 10, 5, {0, 1, 2, 3, 4}}, Case{0, 4, 2, 2, {0, 1, -1, -1}}, Case{2, 5, 10, 5, {2, 3, 4, 5, 6}},
        Case{20, 2, 10, 0, {-1, -1}}, Case{-3, 5, 10, 2, {-1, -1, -1, 0, 1}}}) {
    SAFEARRAY* array = SafeArrayCreateVector(VT_R8, c.lower_bound, c.elements);
    ASSERT_NE(array, nullptr);
    auto* data = static_cast<double*>(array->data);
    // No value in the test is -1, so places that StoreValues skipped can be recognised.
    std::fill(data, data + c.elements, -1.0);
    VARIANT buffer{};
    buffer.vt = VT_ARRAY | VT_R8;
    buffer.parray = array;
    // Differs from each expected count, so a call that stores nothing must still write its 0.
    LONG stored = -7;
    EXPECT_EQ(StoreValues(values, c.n, &buffer, &stored), S_OK);
    EXPECT_EQ(stored, c.stored) << c.lower_bound << " " << c.elements;
    EXPECT_EQ(std::vector<double>(data, data + c.elements), c.contents) << c.lower_bound << " " << c.elements;
    // A lock left on the array would also make SafeArrayDestroy fail.
    EXPECT_EQ(array->locks, 0u);
    EXPECT_EQ(SafeArrayDestroy(array), S_OK);
  }
}

TEST(ComValues, ByReferenceArrayAndWrongBuffers) {
  const double values[3] = {7, 8, 9};
  SAFEARRAY* array = SafeArrayCreateVector(VT_R8, 0, 3);
  VARIANT buffer{};
  buffer.vt = VT_BYREF | VT_ARRAY | VT_R8;
  // With VT_BYREF the VARIANT holds the address of the array pointer, one step more than in the
  // test above.
  buffer.pparray = &array;
  LONG stored = 0;
  EXPECT_EQ(StoreValues(values, 3, &buffer, &stored), S_OK);
  EXPECT_EQ(stored, 3);
  EXPECT_EQ(static_cast<double*>(array->data)[2], 9.0);

  VARIANT number{};
  number.vt = VT_I4;
  EXPECT_EQ(StoreValues(values, 3, &number, &stored), E_INVALIDARG);
  EXPECT_EQ(StoreValues(values, 3, nullptr, &stored), E_INVALIDARG);
  // The type says array but the zeroed VARIANT holds a null array pointer, so the type alone is
  // not enough.
  VARIANT missing{};
  missing.vt = VT_ARRAY | VT_R8;
  EXPECT_EQ(StoreValues(values, 3, &missing, &stored), E_INVALIDARG);
  // Now the VARIANT claims doubles while the array says VT_I4. The array's own element type has to
  // be checked, or doubles of 8 bytes would be written into elements declared as 4.
  array->element_type = VT_I4;
  buffer.vt = VT_ARRAY | VT_R8;
  buffer.parray = array;
  EXPECT_EQ(StoreValues(values, 3, &buffer, &stored), E_INVALIDARG);
  // The true type is put back before the array is destroyed.
  array->element_type = VT_R8;
  EXPECT_EQ(SafeArrayDestroy(array), S_OK);
}

TEST(ComObject, RawAddressesAreNotHandedOut) {
  auto* tarvex = new CTarvex();
  // Takes the test's reference, which the Release at the end gives back.
  tarvex->AddRef();
  // A recognisable start value shows that the refusal wrote nothing, as does the first byte of the
  // record below.
  uint64_t address = 42;
  EXPECT_EQ(tarvex->get_MDF4File(&address), E_NOTIMPL);
  EXPECT_EQ(address, 42u);
  uint8_t record[4] = {1, 2, 3, 4};
  EXPECT_EQ(tarvex->GetRecord(0, 0, record), E_NOTIMPL);
  EXPECT_EQ(record[0], 1);
  tarvex->Release();
}

TEST(ComObject, WithoutAFileEveryReadFails) {
  auto* tarvex = new CTarvex();
  tarvex->AddRef();
  LONG count = -5;
  double value = -5;
  // The group count is the exception: without a file it succeeds and reports 0.
  EXPECT_EQ(tarvex->get_NGroups(&count), S_OK);
  EXPECT_EQ(count, 0);
  // The call before wrote 0, so the mark is set again; the failing calls that follow must leave it
  // at -5.
  count = -5;
  EXPECT_EQ(tarvex->get_NSamples(&count), E_FAIL);
  EXPECT_EQ(tarvex->get_FirstTimestamp(&value), E_FAIL);
  EXPECT_EQ(tarvex->get_RecordSize(&count), E_FAIL);
  EXPECT_EQ(tarvex->LoadGroup(0), E_FAIL);
  EXPECT_EQ(tarvex->OpenMDF4(nullptr), E_FAIL);
  BSTR name = nullptr;
  EXPECT_EQ(tarvex->LoadTimeSignal(&name), E_FAIL);
  EXPECT_EQ(name, nullptr);
  SAFEARRAY* array = SafeArrayCreateVector(VT_R8, 0, 5);
  VARIANT buffer{};
  buffer.vt = VT_ARRAY | VT_R8;
  buffer.parray = array;
  EXPECT_EQ(tarvex->GetData(0, 0, 10, &buffer, &count), E_FAIL);
  // Here the last index is below the first, and the call fails in the same way as with a proper
  // range.
  EXPECT_EQ(tarvex->GetData(0, 5, 4, &buffer, &count), E_FAIL);
  EXPECT_EQ(tarvex->GetDataEx(0, 0, 0, &buffer, &count), E_FAIL);
  EXPECT_EQ(count, -5);
  SafeArrayDestroy(array);
  // A missing out pointer is reported as E_POINTER, even for the property that succeeds without a
  // file.
  EXPECT_EQ(tarvex->get_NGroups(nullptr), E_POINTER);
  tarvex->Release();
}

}  // namespace
