#pragma once
// The NI-DAQmx and NI System Configuration drivers, bound at run time.
//
// The program links neither driver. `initialise_NIDAQmx_DLL` and `initialise_NISysCfg_DLL`
// load the driver library named by the library setting below and bind its entry points in
// the resolve order of platform/nidaqmx's entry-point lists (89 for NI-DAQmx, of which
// DAQmxSelfTestDevice is optional; 8 for NI System Configuration, all required). Everywhere
// else the program calls the driver through the forwarding functions declared here, which
// bear the driver's names and parameters (C++ functions in the global namespace, so they
// never collide with the driver's own C symbols) and pass every argument through unchanged.
//
// Every forwarding function tests its bound pointer first: while its entry point is not
// bound (library absent, entry point missing, binder not yet run) an NI-DAQmx function answers
// DAQmxErrorFunctionNotInLibrary (-200091) and an NI System Configuration function answers
// NISysCfg_SysConfigAPINotInstalled (0x80040474), without calling anything. Callers still
// test the DAQStructure's `nidaqmx_loaded` before they use NI-DAQmx.
//
// Each binder runs once per process, on the main thread during start-up, before any thread
// that calls a forwarding function exists; a later call answers the first call's result and
// binds nothing (until ForgetNIBindings, for hosts that start up several times). The pointers are read without a lock
// afterwards. Libraries are never unloaded.
//
// Reports (log entries at the "message" severity; boxes as LOG_ERROR reports):
// - NI-DAQmx library not found: the log line "nicaiu.dll: Could not load DLL (0x0000007E)";
//   present but not loadable: a box with the error code, no log line.
// - NI System Configuration library not loaded: the log line "Could not load nisyscfg.dll
//   (0x%08X)".
// - Each missing entry point: "Could not load DLL function %s"; missing required ones: one
//   box "<library>: Could not load %u required functions\n" and their names.
#include <cstddef>
#include <cstdint>
#include <string>

#include "daq/library_binding.h"

#define NIDAQMX_API_NO_PROTOTYPES
#define NISYSCFG_API_NO_PROTOTYPES
#include "platform/nidaqmx/nidaqmx_api.h"
#include "platform/nidaqmx/nisyscfg_api.h"

struct DAQStructure;

// Binds NI-DAQmx; true only when the library loaded and all 88 required entry points were
// found (a missing DAQmxSelfTestDevice is only logged).
bool initialise_NIDAQmx_DLL();
// Binds NI System Configuration; true only when the library loaded and all 8 were found.
bool initialise_NISysCfg_DLL();

// ---- Forwarding functions ------------------------------------------------------------

#define KORDAL_NIDAQMX_FORWARDING(required, name, params, args) int32 name params;
NIDAQMX_ENTRY_POINTS(KORDAL_NIDAQMX_FORWARDING)
#undef KORDAL_NIDAQMX_FORWARDING

NISysCfgStatus NISysCfgCloseHandle(void* syscfgHandle);
NISysCfgStatus NISysCfgFindHardware(NISysCfgSessionHandle sessionHandle, NISysCfgFilterMode filterMode,
                                    NISysCfgFilterHandle filterHandle, const char* expertNames,
                                    NISysCfgEnumResourceHandle* resourceEnumHandle);
NISysCfgStatus NISysCfgGetResourceIndexedProperty(NISysCfgResourceHandle resourceHandle,
                                                  NISysCfgIndexedProperty propertyID, unsigned int index, void* value);
NISysCfgStatus NISysCfgGetResourceProperty(NISysCfgResourceHandle resourceHandle, NISysCfgResourceProperty propertyID,
                                           void* value);
NISysCfgStatus NISysCfgInitializeSession(const char* targetName, const char* username, const char* password,
                                         NISysCfgLocale language, NISysCfgBool forcePropertyRefresh,
                                         unsigned int connectTimeoutMsec, NISysCfgEnumExpertHandle* expertEnumHandle,
                                         NISysCfgSessionHandle* sessionHandle);
NISysCfgStatus NISysCfgNextResource(NISysCfgSessionHandle sessionHandle, NISysCfgEnumResourceHandle resourceEnumHandle,
                                    NISysCfgResourceHandle* resourceHandle);
NISysCfgStatus NISysCfgSaveResourceChanges(NISysCfgResourceHandle resourceHandle, NISysCfgBool* changesRequireRestart,
                                           char** detailedResult);
// The driver's function is variadic; the program writes only integer properties (LED
// states), so the forwarding function takes the int value and passes it on.
NISysCfgStatus NISysCfgSetResourceProperty(NISysCfgResourceHandle resourceHandle, NISysCfgResourceProperty propertyID,
                                           int value);

namespace kordal::daq {

// The driver libraries as the system installs them; a bare name is searched only in the
// system library folders (platform/loader/).
inline constexpr const char* kDefaultNIDAQmxLibrary = "libnidaqmx.so";
inline constexpr const char* kDefaultNISysCfgLibrary = "libnisyscfg.so";

// The library each binder loads: an absolute path or a bare name. Set before the binder
// runs (start-up, tests); the default is the system library above.
void SetNIDAQmxLibrary(std::string library);
void SetNISysCfgLibrary(std::string library);
std::string NIDAQmxLibrary();
std::string NISysCfgLibrary();

// The driver step of the acquisition initialisation: binds NI-DAQmx, stores the answer in
// `nidaqmx_loaded`, logs "NIDAQmx DLL initialised OK" or "NIDAQmx DLL initialisation
// failed", and without NI-DAQmx selects the simulated back-end (`vendor` 8); then binds the
// CAN vendors' libraries (BindCANDrivers, daq/can_binding.h). Returns the NI-DAQmx answer;
// false for a null record (nothing bound).
bool BindAcquisitionDrivers(DAQStructure* daq);

// Forgets the NI-DAQmx and NI System Configuration binders' answers and bound pointers
// (OnceBinding::Forget), so the next binder call binds again from the library settings;
// the libraries stay loaded. Only while no thread calls an NI forwarding function.
void ForgetNIBindings();

// Binder internals, for tests: bind the named library into a table of one pointer per
// entry point in resolve order, with the reports of the real binder. The process-wide
// table is bound only by the initialise functions above.
inline constexpr std::size_t kNIDAQmxEntryPoints = 89;
inline constexpr std::size_t kNISysCfgEntryPoints = 8;
bool BindNIDAQmx(const std::string& library, BoundFunction (&table)[kNIDAQmxEntryPoints]);
bool BindNISysCfg(const std::string& library, BoundFunction (&table)[kNISysCfgEntryPoints]);
// The entry-point names in resolve order.
const char* NIDAQmxEntryPointName(std::size_t index);
const char* NISysCfgEntryPointName(std::size_t index);

}  // namespace kordal::daq
