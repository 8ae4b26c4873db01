/*
 * Binds the drivers of four CAN vendors at run time and forwards calls to them. An initialise
 * function asks its once-only binding, which on the first call tries the vendor's library and then
 * the program's own layer, and fills that vendor's table of function pointers. The forwarding
 * functions at the end read those tables without a lock, so binding and forgetting must not
 * overlap with their calls. Paths, results and the SocketCAN vendor sit in one record behind a
 * mutex. BindCANDrivers runs all four binders and then passes the SocketCAN vendor and the log
 * function to the bound libraries.
 */
#include "daq/can_binding.h"

#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>
#include <mutex>
#include <utility>

#include "daq/daq_structure.h"
#include "daq/log_entry.h"
#include "platform/loader/library_loader.h"

namespace kordal::daq {

namespace {

// ---- Entry points ---------------------------------------------------------------------------

enum KvaserIndex {
// The enumerators, the entry specifications and the forwarding functions all expand from the same
// list, so an enumerator is the table slot of its function. Reordering the list moves all of them
// together.
#define KORDAL_INDEX(required, Result, unbound, name, params, args) kKvaser_##name,
  KORDAL_KVASER_ENTRY_POINTS(KORDAL_INDEX)
#undef KORDAL_INDEX
};
enum VectorIndex {
#define KORDAL_INDEX(required, Result, unbound, name, params, args) kVector_##name,
  KORDAL_VECTOR_ENTRY_POINTS(KORDAL_INDEX)
#undef KORDAL_INDEX
};
enum PeakIndex {
#define KORDAL_INDEX(required, Result, unbound, name, params, args) kPeak_##name,
  KORDAL_PEAK_ENTRY_POINTS(KORDAL_INDEX)
#undef KORDAL_INDEX
};
enum EtasIndex {
#define KORDAL_INDEX(file, Result, unbound, name, params, args) kEtas_##name,
  KORDAL_ETAS_ENTRY_POINTS(KORDAL_INDEX)
#undef KORDAL_INDEX
};

// `#name` turns the function's name into the string that is looked up in the library, so the names
// in the list must match the exported symbols exactly.
#define KORDAL_SPEC(required, Result, unbound, name, params, args) {#name, (required) != 0},
constexpr EntryPointSpec kKvaserEntries[] = {KORDAL_KVASER_ENTRY_POINTS(KORDAL_SPEC)};
constexpr EntryPointSpec kVectorEntries[] = {KORDAL_VECTOR_ENTRY_POINTS(KORDAL_SPEC)};
constexpr EntryPointSpec kPeakEntries[] = {KORDAL_PEAK_ENTRY_POINTS(KORDAL_SPEC)};
#undef KORDAL_SPEC
// Every ETAS entry point is required; the list's first column says which file holds it.
#define KORDAL_SPEC(file, Result, unbound, name, params, args) {#name, true},
constexpr EntryPointSpec kEtasEntries[] = {KORDAL_ETAS_ENTRY_POINTS(KORDAL_SPEC)};
#undef KORDAL_SPEC
#define KORDAL_FILE(file, Result, unbound, name, params, args) file,
// Runs parallel to kEtasEntries: 0 means the entry point is looked up in the OCI file, any other
// value in the CSI file.
constexpr int kEtasFiles[] = {KORDAL_ETAS_ENTRY_POINTS(KORDAL_FILE)};
#undef KORDAL_FILE

// The header's constants size the tables, while the lists fill them. An entry added to a list
// without raising its constant stops the build here instead of running past a table.
static_assert(std::size(kKvaserEntries) == kKvaserEntryPoints);
static_assert(std::size(kVectorEntries) == kVectorEntryPoints);
static_assert(std::size(kPeakEntries) == kPeakEntryPoints);
static_assert(std::size(kEtasEntries) == kEtasEntryPoints);

// ---- Reports ------------------------------------------------------------------------------

// The texts name the vendors' own files, whatever this platform's library is called; both
// Vector texts name "vxlapi.dll".
void ReportKvaserLoadFailure(uint32_t error) { LogEntry("Could not load canlib32.dll (0x%08X)", error); }
void ReportVectorLoadFailure(uint32_t error) { LogEntry("Could not load vxlapi.dll (0x%08X)", error); }
void ReportPeakLoadFailure(uint32_t error) { LogEntry("Could not load PCANBasic.dll (0x%08X)", error); }

constexpr LibraryReports kKvaserReports{ReportKvaserLoadFailure, "canlib32.dll"};
constexpr LibraryReports kVectorReports{ReportVectorLoadFailure, "vxlapi.dll"};
constexpr LibraryReports kPeakReports{ReportPeakLoadFailure, "PCANBasic.dll"};
constexpr const char* kEtasLabel = "dll-csiBind/ocdProxy.dll";

// ---- Process-wide state ----------------------------------------------------------------

struct Settings {
  // The five-element arrays below are indexed by the value of CANLibrary, so their initialisers
  // must follow the enumerators' order, with ETAS taking the last two places. `paths` and `own`
  // are what to load; `bound` and `own_bound` are what a binder did load.
  std::mutex mutex;
  uint32_t socketcan_vendor = 2;
  std::string paths[5] = {kDefaultKvaserLibrary, kDefaultVectorLibrary, kDefaultPeakLibrary, kDefaultEtasOciLibrary,
                          kDefaultEtasCsiLibrary};
  std::string own[5] = {KORDAL_OWN_KVASER_LAYER, KORDAL_OWN_VECTOR_LAYER, KORDAL_OWN_PEAK_LAYER,
                        KORDAL_OWN_ETAS_OCI_LAYER, KORDAL_OWN_ETAS_CSI_LAYER};
  std::string bound[5];
  bool own_bound[5] = {};
};

// The vendors' libraries by name, as the log names them where the program's own layer stands in.
constexpr const char* kVendorNames[5] = {"Kvaser CANlib", "Vector XL", "PEAK PCAN-Basic", "ETAS BOA", "ETAS BOA"};

Settings& settings() {
  static Settings instance;
  return instance;
}

// Written once by the binders, before the threads that call the forwarding functions exist.
BoundFunction g_kvaser[kKvaserEntryPoints] = {};
BoundFunction g_vector[kVectorEntryPoints] = {};
BoundFunction g_peak[kPeakEntryPoints] = {};
BoundFunction g_etas[kEtasEntryPoints] = {};
// There is one binding per vendor, not per file: the two ETAS files share one table and one
// answer.
OnceBinding g_kvaser_binding;
OnceBinding g_vector_binding;
OnceBinding g_peak_binding;
OnceBinding g_etas_binding;

}  // namespace

// A path set after the vendor's binder has run changes nothing until ForgetCANBindings, because
// the binder repeats its first answer.
void SetCANLibrary(CANLibrary which, std::string library) {
  std::lock_guard lock(settings().mutex);
  settings().paths[static_cast<int>(which)] = std::move(library);
}

// The string is copied while the lock is held, so the caller's copy stays valid when another
// thread replaces the setting.
std::string CANLibraryPath(CANLibrary which) {
  std::lock_guard lock(settings().mutex);
  return settings().paths[static_cast<int>(which)];
}

void SetOwnCANLayer(CANLibrary which, std::string library) {
  std::lock_guard lock(settings().mutex);
  settings().own[static_cast<int>(which)] = std::move(library);
}

std::string OwnCANLayer(CANLibrary which) {
  std::lock_guard lock(settings().mutex);
  return settings().own[static_cast<int>(which)];
}

std::string BoundCANLibrary(CANLibrary which) {
  std::lock_guard lock(settings().mutex);
  return settings().bound[static_cast<int>(which)];
}

bool OwnCANLayerBound(CANLibrary which) {
  std::lock_guard lock(settings().mutex);
  return settings().own_bound[static_cast<int>(which)];
}

namespace {

// Called by BindVendorOrOwnLayer after a bind attempt, once per file; the path and its origin
// change under one lock.
void SetBound(CANLibrary which, std::string library, bool own) {
  std::lock_guard lock(settings().mutex);
  settings().bound[static_cast<int>(which)] = std::move(library);
  settings().own_bound[static_cast<int>(which)] = own;
}

// The handle is dropped, but the library stays loaded; the binder gets a handle by loading the
// same name again.
bool Loads(const std::string& library) { return loader::LoadLibrary(library).handle != nullptr; }

// The vendor's library, or, when none of its files loads, the program's own layer: `bind` binds
// the table from the given files (one, or ETAS's two) with the vendor's reports. A vendor that
// is not installed is no failure here: its load reports, which name its files on another
// platform, are left out, and the log says which layer stands in.
template <typename Bind>
bool BindVendorOrOwnLayer(std::initializer_list<CANLibrary> files, Bind bind) {
  // Both lists run parallel to `files`: index i means the same library in all three, which the
  // SetBound calls below rely on.
  std::vector<std::string> vendor, own;
  for (CANLibrary file : files) {
    vendor.push_back(CANLibraryPath(file));
    own.push_back(OwnCANLayer(file));
  }
  // Part of an installation (one of ETAS's two files) is the vendor's, broken or not.
  bool installed = false;
  // Stops probing at the first file that loads. If ETAS's OCI file is absent but its CSI file
  // loads, the vendor counts as installed: BindEtas then logs the OCI failure and answers false,
  // and the own layer is not tried.
  for (const std::string& library : vendor) installed = installed || Loads(library);
  const char* name = kVendorNames[static_cast<int>(*files.begin())];
  if (installed) {
    const bool answer = bind(vendor);
    // Recorded even when the answer is false, since a library that lacks some required functions
    // keeps the others bound.
    for (std::size_t i = 0; i < files.size(); ++i) SetBound(files.begin()[i], vendor[i], false);
    return answer;
  }
  // All files of the own layer must load before one is bound. If ETAS's second file fails, the
  // function returns with the table untouched and no bound path recorded, so the forwarding
  // functions go on giving their unbound values.
  for (std::size_t i = 0; i < files.size(); ++i) {
    const loader::LoadResult layer = loader::LoadLibrary(own[i]);
    if (layer.handle == nullptr) {
      LogEntry("%s is not installed, and KordalRT's SocketCAN layer for it did not load: %s (0x%08X)", name,
               own[i].c_str(), layer.error);
      return false;
    }
  }
  LogEntry("%s is not installed: using KordalRT's SocketCAN layer", name);
  // The own layer goes through the same binder as the vendor's library, so it has to export the
  // same required entry points to get a true answer.
  const bool own_answer = bind(own);
  for (std::size_t i = 0; i < files.size(); ++i) SetBound(files.begin()[i], own[i], true);
  return own_answer;
}

}  // namespace

// The table is passed as a reference to an array of fixed size, so handing over another vendor's
// table of a different length does not compile.
bool BindKvaser(const std::string& library, BoundFunction (&table)[kKvaserEntryPoints]) {
  return BindLibrary(library, kKvaserEntries, kKvaserEntryPoints, table, kKvaserReports);
}

bool BindVector(const std::string& library, BoundFunction (&table)[kVectorEntryPoints]) {
  return BindLibrary(library, kVectorEntries, kVectorEntryPoints, table, kVectorReports);
}

bool BindPeak(const std::string& library, BoundFunction (&table)[kPeakEntryPoints]) {
  return BindLibrary(library, kPeakEntries, kPeakEntryPoints, table, kPeakReports);
}

// Loads both files whatever happens to the first, then fills the table slot by slot, each from the
// file that kEtasFiles names. This is why it does not use BindLibrary, which takes a single
// library.
bool BindEtas(const std::string& oci_library, const std::string& csi_library,
              BoundFunction (&table)[kEtasEntryPoints]) {
  const loader::LoadResult oci = loader::LoadLibrary(oci_library);
  if (oci.handle == nullptr) LogEntry("Could not load dll-ocdProxy.dll (0x%08X)", oci.error);
  const loader::LoadResult csi = loader::LoadLibrary(csi_library);
  if (csi.handle == nullptr) LogEntry("Could not load dll-csiBind.dll (0x%08X)", csi.error);
  MissingEntryPoints missing;
  for (std::size_t i = 0; i < kEtasEntryPoints; ++i) {
    void* handle = kEtasFiles[i] == 0 ? oci.handle : csi.handle;
    // An entry point of a file that did not load is simply unbound; its failure was logged.
    table[i] = handle != nullptr ? LookUpEntryPoint(handle, kEtasEntries[i], &missing) : nullptr;
  }
  // With one file absent, the entry points found in the other stay in the table, but the answer is
  // false and the missing names are not reported, as the load failure has been logged already.
  if (oci.handle == nullptr || csi.handle == nullptr) return false;
  return ReportMissingEntryPoints(kEtasLabel, missing);
}

// Valid indexes are 0 to 14 for Kvaser's 15 entry points; 15 and above give null, so a caller can
// loop until null.
const char* KvaserEntryPointName(std::size_t index) {
  return index < kKvaserEntryPoints ? kKvaserEntries[index].name : nullptr;
}
const char* VectorEntryPointName(std::size_t index) {
  return index < kVectorEntryPoints ? kVectorEntries[index].name : nullptr;
}
const char* PeakEntryPointName(std::size_t index) {
  return index < kPeakEntryPoints ? kPeakEntries[index].name : nullptr;
}
const char* EtasEntryPointName(std::size_t index) {
  return index < kEtasEntryPoints ? kEtasEntries[index].name : nullptr;
}

// Clears only results. The library paths, the own layers and the SocketCAN vendor keep their
// values and serve the next binding.
void ForgetCANBindings() {
  {
    // The inner block releases the settings lock before the tables are cleared; the lock guards
    // the settings record, not the tables.
    std::lock_guard lock(settings().mutex);
    for (std::string& bound : settings().bound) bound.clear();
    for (bool& own : settings().own_bound) own = false;
  }
  g_kvaser_binding.Forget(g_kvaser, kKvaserEntryPoints);
  g_vector_binding.Forget(g_vector, kVectorEntryPoints);
  g_peak_binding.Forget(g_peak, kPeakEntryPoints);
  g_etas_binding.Forget(g_etas, kEtasEntryPoints);
}

// This only stores the number. A library learns it when BindCANDrivers next runs, which hands it
// over again even if the binders merely repeat their earlier answers.
void SetSocketCANVendor(uint32_t vendor) {
  std::lock_guard lock(settings().mutex);
  settings().socketcan_vendor = vendor;
}

uint32_t SocketCANVendor() {
  std::lock_guard lock(settings().mutex);
  return settings().socketcan_vendor;
}

namespace {

// The line is passed as an argument and not as the format, so a percent sign in a layer's report
// is printed as it stands.
void LogLayerReport(const char* line) { LogEntry("%s", line); }

// The library is loaded already: this only finds its handle again.
void HandSocketCANVendor(CANLibrary which) {
  // The path is copied and the lock released before SocketCANVendor is called below. The mutex is
  // not recursive, so holding it across that call would deadlock.
  const std::string bound = BoundCANLibrary(which);
  if (bound.empty()) return;
  const loader::LoadResult library = loader::LoadLibrary(bound);
  using Set = void (*)(uint32_t);
  // Both entry points are optional: a library without them, such as a vendor's own, is passed over
  // without a log line.
  if (auto set = reinterpret_cast<Set>(loader::FindEntryPoint(library.handle, "CansimSetSocketCANVendor")))
    set(SocketCANVendor());
  using SetLog = void (*)(void (*)(const char*));
  // LogLayerReport is a plain function, so the pointer the library receives stays valid for as
  // long as the program runs.
  if (auto set_log = reinterpret_cast<SetLog>(loader::FindEntryPoint(library.handle, "CansimSetLog")))
    set_log(LogLayerReport);
}

}  // namespace

// The first bound library that exports the probe gives the answer, and the ones after it are not
// asked. With Kvaser's own driver and the program's PEAK layer bound, the Kvaser library has no
// probe, so the loop moves on and returns PEAK's result.
int SocketCANError() {
  for (CANLibrary which : {CANLibrary::kKvaser, CANLibrary::kVector, CANLibrary::kPeak, CANLibrary::kEtasOci}) {
    const std::string bound = BoundCANLibrary(which);
    if (bound.empty()) continue;
    using Probe = int (*)();
    if (auto probe = reinterpret_cast<Probe>(
            loader::FindEntryPoint(loader::LoadLibrary(bound).handle, "CansimSocketCANError")))
      return probe();
  }
  return 0;
}

// Each binder runs whatever the one before it answered, so a machine with only PEAK hardware still
// gets its driver. The flags are stored as 1 or 0.
void BindCANDrivers(DAQStructure* daq) {
  if (daq == nullptr) return;
  daq->kvaser_loaded = initialise_canlib32_DLL() ? 1 : 0;
  daq->vector_loaded = initialise_vxlapi_DLL() ? 1 : 0;
  daq->peak_loaded = initialise_PCANBasic_DLL() ? 1 : 0;
  daq->etas_loaded = initialise_ETAS_DLL() ? 1 : 0;
  // Only vendors whose binder answered true are handed the settings; a library that is bound but
  // lacks required functions is skipped.
  if (daq->kvaser_loaded) HandSocketCANVendor(CANLibrary::kKvaser);
  if (daq->vector_loaded) HandSocketCANVendor(CANLibrary::kVector);
  if (daq->peak_loaded) HandSocketCANVendor(CANLibrary::kPeak);
  if (daq->etas_loaded) {
    HandSocketCANVendor(CANLibrary::kEtasOci);
    HandSocketCANVendor(CANLibrary::kEtasCsi);
  }
}

}  // namespace kordal::daq

using kordal::daq::CANLibrary;
using kordal::daq::CANLibraryPath;

using Files = std::vector<std::string>;

// The outer lambda does the binding and runs on the first call only; later calls get the stored
// answer. The inner one receives either the vendor's path or the own layer's as files[0],
// depending on which was chosen.
bool initialise_canlib32_DLL() {
  using namespace kordal::daq;
  return g_kvaser_binding.Answer([] {
    return BindVendorOrOwnLayer({CANLibrary::kKvaser}, [](const Files& files) { return BindKvaser(files[0], g_kvaser); });
  });
}

bool initialise_vxlapi_DLL() {
  using namespace kordal::daq;
  return g_vector_binding.Answer([] {
    return BindVendorOrOwnLayer({CANLibrary::kVector}, [](const Files& files) { return BindVector(files[0], g_vector); });
  });
}

bool initialise_PCANBasic_DLL() {
  using namespace kordal::daq;
  return g_peak_binding.Answer([] {
    return BindVendorOrOwnLayer({CANLibrary::kPeak}, [](const Files& files) { return BindPeak(files[0], g_peak); });
  });
}

// The order of this list decides what files[0] and files[1] are. BindEtas takes OCI first, so
// swapping the two would look up each function in the wrong file.
bool initialise_ETAS_DLL() {
  using namespace kordal::daq;
  return g_etas_binding.Answer([] {
    return BindVendorOrOwnLayer({CANLibrary::kEtasOci, CANLibrary::kEtasCsi},
                                [](const Files& files) { return BindEtas(files[0], files[1], g_etas); });
  });
}

// ---- Forwarding functions ------------------------------------------------------------

#define KORDAL_FORWARD(table, prefix, Result, unbound, name, params, args)                  \
  Result name params {                                                                      \
    using Function = Result(*) params;                                                      \
    const kordal::daq::BoundFunction bound = kordal::daq::table[kordal::daq::prefix##name]; \
    if (bound == nullptr) return unbound;                                                   \
    return reinterpret_cast<Function>(bound) args;                                          \
  }
// These adapters drop the list's first column, which matters only for binding, and add the
// vendor's table and enumerator prefix.
#define KORDAL_FORWARD_KVASER(required, Result, unbound, name, params, args) \
  KORDAL_FORWARD(g_kvaser, kKvaser_, Result, unbound, name, params, args)
#define KORDAL_FORWARD_VECTOR(required, Result, unbound, name, params, args) \
  KORDAL_FORWARD(g_vector, kVector_, Result, unbound, name, params, args)
#define KORDAL_FORWARD_PEAK(required, Result, unbound, name, params, args) \
  KORDAL_FORWARD(g_peak, kPeak_, Result, unbound, name, params, args)
#define KORDAL_FORWARD_ETAS(file, Result, unbound, name, params, args) \
  KORDAL_FORWARD(g_etas, kEtas_, Result, unbound, name, params, args)
// Each line defines one global function per list entry. Calling canSetBusParamsFd, for instance,
// reads slot kKvaser_canSetBusParamsFd of g_kvaser; if it is null, the call returns
// canERR_NOT_IMPLEMENTED and its arguments go unused. The slot is read once into a local, so the
// pointer tested is the pointer called. The cast back to a function type relies on the list's
// parameters matching the library's real signature, which the compiler cannot check.
KORDAL_KVASER_ENTRY_POINTS(KORDAL_FORWARD_KVASER)
KORDAL_VECTOR_ENTRY_POINTS(KORDAL_FORWARD_VECTOR)
KORDAL_PEAK_ENTRY_POINTS(KORDAL_FORWARD_PEAK)
KORDAL_ETAS_ENTRY_POINTS(KORDAL_FORWARD_ETAS)
#undef KORDAL_FORWARD_KVASER
#undef KORDAL_FORWARD_VECTOR
#undef KORDAL_FORWARD_PEAK
#undef KORDAL_FORWARD_ETAS
#undef KORDAL_FORWARD
