/*
 * Binds the NI-DAQmx and NI System Configuration libraries at run time and defines the functions
 * through which the program calls them. The entry-point lists are expanded into an enumeration and
 * a name table, so that one index stands for the same function in the names, the bound pointers
 * and the forwarding functions. An initialise function takes the library's name from the settings,
 * has the process-wide pointer table filled and keeps the answer in a OnceBinding. The forwarding
 * functions read that table without a lock, so binding has to be finished before threads that call
 * them start.
 */
#include "daq/nidaqmx/driver_binding.h"

#include <cstdio>
#include <mutex>

#include "daq/can_binding.h"
#include "daq/daq_structure.h"
#include "daq/log_entry.h"
#include "util/log.h"

namespace kordal::daq {
namespace {

// ---- Entry-point tables ----------------------------------------------------------------

enum DaqmxIndex : std::size_t {
// Turns each list entry into one enumerator, numbered from 0 in list order, so that the last one,
// kDaqmxCount, is the number of entries.
#define KORDAL_INDEX(required, name, params, args) kDaqmx_##name,
  NIDAQMX_ENTRY_POINTS(KORDAL_INDEX)
#undef KORDAL_INDEX
      kDaqmxCount
};
// Ties the list to the constant in the header that sizes the pointer tables: an entry added to the
// list alone stops the build instead of shifting or overrunning a table.
static_assert(kDaqmxCount == kNIDAQmxEntryPoints);

enum SysCfgIndex : std::size_t {
#define KORDAL_INDEX(required, name, params) kSysCfg_##name,
  NISYSCFG_ENTRY_POINTS(KORDAL_INDEX)
#undef KORDAL_INDEX
      kSysCfgCount
};
static_assert(kSysCfgCount == kNISysCfgEntryPoints);

// Expanded from the same list as DaqmxIndex, so entry i here describes the pointer at g_daqmx[i].
// `#name` makes the entry point's name as text out of the function's identifier.
constexpr EntryPointSpec kDaqmxEntries[] = {
#define KORDAL_SPEC(required, name, params, args) {#name, (required) != 0},
    NIDAQMX_ENTRY_POINTS(KORDAL_SPEC)
#undef KORDAL_SPEC
};

constexpr EntryPointSpec kSysCfgEntries[] = {
#define KORDAL_SPEC(required, name, params) {#name, (required) != 0},
    NISYSCFG_ENTRY_POINTS(KORDAL_SPEC)
#undef KORDAL_SPEC
};

// ---- Reports ------------------------------------------------------------------------------

// The driver vendor's site, named in the load-failure box.
constexpr const char* kDriverVendorSite = "ni.com";
// Printed as 0x0000007E in the log line. It is the one DAQmx load error that is only logged; the
// others are told in a box.
constexpr uint32_t kModuleNotFound = 126;

void ReportDaqmxLoadFailure(uint32_t error) {
  if (error == kModuleNotFound) {
    // The driver is simply not installed: the acquisition falls back to the simulated
    // back-end without troubling the user.
    LogEntry("nicaiu.dll: Could not load DLL (0x%08X)", error);
    return;
  }
  char code[32];
  std::snprintf(code, sizeof code, "(Errorcode 0x%08X)", error);
  kordal::log::Report(LOG_ERROR,
                      std::string("Unable to load National Instruments DAQmx driver library\n\nIf you have recently "
                                  "installed the drivers try restarting the PC.  Otherwise, try updating or "
                                  "re-installing the latest drivers from the ") +
                          kDriverVendorSite + " website.  " + code);
}

void ReportSysCfgLoadFailure(uint32_t error) { LogEntry("Could not load nisyscfg.dll (0x%08X)", error); }

constexpr LibraryReports kDaqmxReports{ReportDaqmxLoadFailure, "nicaiu.dll"};
constexpr LibraryReports kSysCfgReports{ReportSysCfgLoadFailure, "nisyscfg.dll"};

// ---- Process-wide state ----------------------------------------------------------------

struct Settings {
  // Guards both names. The getters return copies made under the lock, so a caller keeps a whole
  // string even when a setter replaces the name meanwhile.
  std::mutex mutex;
  std::string daqmx = kDefaultNIDAQmxLibrary;
  std::string syscfg = kDefaultNISysCfgLibrary;
};

Settings& settings() {
  // Built at the first call, so the setters also work when they are called from the static
  // initialisation of another source file.
  static Settings instance;
  return instance;
}

// Written once by the binders, before the threads that call the forwarding functions exist.
BoundFunction g_daqmx[kNIDAQmxEntryPoints] = {};
// In both tables a null pointer means "not bound", which the forwarding functions turn into their
// error status.
BoundFunction g_syscfg[kNISysCfgEntryPoints] = {};
OnceBinding g_daqmx_binding;
OnceBinding g_syscfg_binding;

}  // namespace

// Has an effect only before the binder has run or after ForgetNIBindings; a binder that has its
// answer does not read the name again.
void SetNIDAQmxLibrary(std::string library) {
  std::lock_guard lock(settings().mutex);
  settings().daqmx = std::move(library);
}
void SetNISysCfgLibrary(std::string library) {
  std::lock_guard lock(settings().mutex);
  settings().syscfg = std::move(library);
}
std::string NIDAQmxLibrary() {
  std::lock_guard lock(settings().mutex);
  return settings().daqmx;
}
std::string NISysCfgLibrary() {
  std::lock_guard lock(settings().mutex);
  return settings().syscfg;
}

// The length is part of the parameter's type, so a table of any other size does not compile.
bool BindNIDAQmx(const std::string& library, BoundFunction (&table)[kNIDAQmxEntryPoints]) {
  return BindLibrary(library, kDaqmxEntries, kNIDAQmxEntryPoints, table, kDaqmxReports);
}

bool BindNISysCfg(const std::string& library, BoundFunction (&table)[kNISysCfgEntryPoints]) {
  return BindLibrary(library, kSysCfgEntries, kNISysCfgEntryPoints, table, kSysCfgReports);
}

// Null past the end, so a caller can count the index up from 0 until it meets null.
const char* NIDAQmxEntryPointName(std::size_t index) {
  return index < kNIDAQmxEntryPoints ? kDaqmxEntries[index].name : nullptr;
}
const char* NISysCfgEntryPointName(std::size_t index) {
  return index < kNISysCfgEntryPoints ? kSysCfgEntries[index].name : nullptr;
}

bool BindAcquisitionDrivers(DAQStructure* daq) {
  if (daq == nullptr) return false;
  const bool bound = initialise_NIDAQmx_DLL();
  // Lets callers such as NIDAQmx_GetInfo skip the driver altogether instead of collecting an error
  // from every forwarding function.
  daq->nidaqmx_loaded = bound ? 1 : 0;
  if (bound) {
    LogEntry("NIDAQmx DLL initialised OK");
  } else {
    LogEntry("NIDAQmx DLL initialisation failed");
    // Only the failure path selects a back-end here; with the driver bound, the configured
    // `vendor` is left alone.
    daq->vendor = VENDOR_SIMULATED;
  }
  // Runs whatever NI-DAQmx answered, and its outcome does not enter the return value.
  BindCANDrivers(daq);
  return bound;
}

// Afterwards the forwarding functions answer their "not bound" status until the initialise
// functions have run again.
void ForgetNIBindings() {
  g_daqmx_binding.Forget(g_daqmx, kNIDAQmxEntryPoints);
  g_syscfg_binding.Forget(g_syscfg, kNISysCfgEntryPoints);
}

}  // namespace kordal::daq

bool initialise_NIDAQmx_DLL() {
  using namespace kordal::daq;
  // The library's name is read inside the lambda, at the moment of binding, so a name set at any
  // time before the first call counts.
  return g_daqmx_binding.Answer([] { return BindNIDAQmx(NIDAQmxLibrary(), g_daqmx); });
}

bool initialise_NISysCfg_DLL() {
  using namespace kordal::daq;
  return g_syscfg_binding.Answer([] { return BindNISysCfg(NISysCfgLibrary(), g_syscfg); });
}

// ---- Forwarding functions ------------------------------------------------------------------

#define KORDAL_FORWARD(required, name, params, args)                                                  \
  int32 name params {                                                                                 \
    const auto bound = reinterpret_cast<name##_fn>(kordal::daq::g_daqmx[kordal::daq::kDaqmx_##name]); \
    return bound != nullptr ? bound args : DAQmxErrorFunctionNotInLibrary;                            \
  }
// Defines one global function for each list entry. The stored pointer is cast back to the entry's
// own function type before the call, as calling it through another type would be undefined.
// Without a pointer the arguments are dropped: DAQmxGetSysDevNames called before binding answers
// -200091, which the callers' tests for a negative status treat like any driver error.
NIDAQMX_ENTRY_POINTS(KORDAL_FORWARD)
#undef KORDAL_FORWARD

#define KORDAL_SYSCFG(name, params, args)                                                               \
  NISysCfgStatus name params {                                                                          \
    const auto bound = reinterpret_cast<name##_fn>(kordal::daq::g_syscfg[kordal::daq::kSysCfg_##name]); \
    return bound != nullptr ? bound args : NISysCfg_SysConfigAPINotInstalled;                           \
  }

KORDAL_SYSCFG(NISysCfgCloseHandle, (void* syscfgHandle), (syscfgHandle))
KORDAL_SYSCFG(NISysCfgFindHardware,
              (NISysCfgSessionHandle sessionHandle, NISysCfgFilterMode filterMode, NISysCfgFilterHandle filterHandle,
               const char* expertNames, NISysCfgEnumResourceHandle* resourceEnumHandle),
              (sessionHandle, filterMode, filterHandle, expertNames, resourceEnumHandle))
KORDAL_SYSCFG(NISysCfgGetResourceIndexedProperty,
              (NISysCfgResourceHandle resourceHandle, NISysCfgIndexedProperty propertyID, unsigned int index,
               void* value),
              (resourceHandle, propertyID, index, value))
KORDAL_SYSCFG(NISysCfgGetResourceProperty,
              (NISysCfgResourceHandle resourceHandle, NISysCfgResourceProperty propertyID, void* value),
              (resourceHandle, propertyID, value))
KORDAL_SYSCFG(NISysCfgInitializeSession,
              (const char* targetName, const char* username, const char* password, NISysCfgLocale language,
               NISysCfgBool forcePropertyRefresh, unsigned int connectTimeoutMsec,
               NISysCfgEnumExpertHandle* expertEnumHandle, NISysCfgSessionHandle* sessionHandle),
              (targetName, username, password, language, forcePropertyRefresh, connectTimeoutMsec, expertEnumHandle,
               sessionHandle))
KORDAL_SYSCFG(NISysCfgNextResource,
              (NISysCfgSessionHandle sessionHandle, NISysCfgEnumResourceHandle resourceEnumHandle,
               NISysCfgResourceHandle* resourceHandle),
              (sessionHandle, resourceEnumHandle, resourceHandle))
KORDAL_SYSCFG(NISysCfgSaveResourceChanges,
              (NISysCfgResourceHandle resourceHandle, NISysCfgBool* changesRequireRestart, char** detailedResult),
              (resourceHandle, changesRequireRestart, detailedResult))
KORDAL_SYSCFG(NISysCfgSetResourceProperty,
              (NISysCfgResourceHandle resourceHandle, NISysCfgResourceProperty propertyID, int value),
              (resourceHandle, propertyID, value))
#undef KORDAL_SYSCFG
