#pragma once
// The CAN vendors' driver libraries, bound at run time: Kvaser CANlib, Vector XL, PEAK
// PCAN-Basic and ETAS BOA (two files, OCI and CSI).
//
// The program links none of them. Each binder loads its library (the library settings below)
// once per process and binds the entry points of platform/can/can_vendor_api.h in resolve
// order through daq/library_binding.h. Where no file of the vendor's library loads (none is
// installed), the binder binds the program's own layer for that vendor instead (platform/can:
// the host's SocketCAN interfaces of the vendor's kernel drivers, through raw CAN sockets) and
// logs "%s is not installed: using KordalRT's SocketCAN layer" with the vendor's name, without
// the vendor's load reports below, which name the vendor's files of another platform; a vendor
// library that loads but lacks entry points keeps its answer. The rest of the program calls the vendors through the
// forwarding functions declared here, which bear the vendors' names and parameters (C++
// functions in the global namespace, so they never collide with the vendors' own C symbols)
// and pass every argument and result through unchanged.
//
// The binders answer true exactly when the library (for ETAS both files, the vendor's or the
// program's own) loaded and no required entry point is missing; Kvaser's canSetBusParamsFd and canEnumHardwareEx are
// optional and only logged when missing. A library that does not load gives one log line
// with the loader's error code and no box: "Could not load canlib32.dll (0x%08X)", "Could not
// load vxlapi.dll (0x%08X)", "Could not load PCANBasic.dll (0x%08X)", and for ETAS "Could not
// load dll-ocdProxy.dll (0x%08X)" and "Could not load dll-csiBind.dll (0x%08X)" (the second
// file is tried whatever became of the first). Missing required entry points give one box
// "<library>: Could not load %u required functions\n" with their names, each on its own line,
// in resolve order; for ETAS only when both files loaded. Entry points that were found stay
// bound when the answer is false.
//
// Every forwarding function tests its bound pointer first: while its entry point is not bound
// it answers the vendor's "not bound" value of can_vendor_api.h (canERR_NOT_IMPLEMENTED -32
// for Kvaser, which the CAN layer relies on for canSetBusParamsFd and canEnumHardwareEx;
// XL_ERROR, PCAN_ERROR_NODRIVER, OCI_NOT_BOUND; 0 for canGetVersionEx and xlGetChannelMask)
// and calls nothing. Callers still test the DAQStructure's bound flag of the vendor first.
//
// Each binder runs once per process, on the main thread during start-up, before any thread
// that calls a forwarding function exists; a later call answers the first call's result and
// binds nothing. Libraries are never unloaded.
#include <cstddef>
#include <cstdint>
#include <string>

#include "daq/library_binding.h"
#include "platform/can/can_vendor_api.h"

struct DAQStructure;

bool initialise_canlib32_DLL();
bool initialise_vxlapi_DLL();
bool initialise_PCANBasic_DLL();
bool initialise_ETAS_DLL();

// ---- Forwarding functions ------------------------------------------------------------

#define KORDAL_CAN_FORWARDING(required, Result, unbound, name, params, args) Result name params;
KORDAL_KVASER_ENTRY_POINTS(KORDAL_CAN_FORWARDING)
KORDAL_VECTOR_ENTRY_POINTS(KORDAL_CAN_FORWARDING)
KORDAL_PEAK_ENTRY_POINTS(KORDAL_CAN_FORWARDING)
KORDAL_ETAS_ENTRY_POINTS(KORDAL_CAN_FORWARDING)
#undef KORDAL_CAN_FORWARDING

namespace kordal::daq {

// The library files, one setting each.
enum class CANLibrary { kKvaser, kVector, kPeak, kEtasOci, kEtasCsi };

// The libraries as the vendors install them; a bare name is searched only in the system
// library folders (platform/loader/).
inline constexpr const char* kDefaultKvaserLibrary = "libcanlib.so";
inline constexpr const char* kDefaultVectorLibrary = "libvxlapi64.so";
inline constexpr const char* kDefaultPeakLibrary = "libpcanbasic.so";
inline constexpr const char* kDefaultEtasOciLibrary = "libocdproxy.so";
inline constexpr const char* kDefaultEtasCsiLibrary = "libcsibind.so";

// The library a binder loads: an absolute path or a bare name. Set before the binder runs
// (start-up, tests).
void SetCANLibrary(CANLibrary which, std::string library);
std::string CANLibraryPath(CANLibrary which);

// The program's own layer for a library file: the absolute path of the library built with the
// program. Set before the binder runs, only by tests of a program that lacks it.
void SetOwnCANLayer(CANLibrary which, std::string library);
std::string OwnCANLayer(CANLibrary which);
// The file a binder loaded its entry points from (the vendor's library or the program's own
// layer); empty before binding and when neither loaded.
std::string BoundCANLibrary(CANLibrary which);
// Whether the binder bound the program's own layer because no vendor library loaded.
bool OwnCANLayerBound(CANLibrary which);

// 0 when the bound CAN layers of the program can open raw CAN sockets, or when none of them
// is bound; otherwise the errno of the attempt (EAFNOSUPPORT: the kernel has no SocketCAN).
int SocketCANError();

// The vendor whose driver library lists the host's SocketCAN interfaces of a kernel driver no
// vendor owns (vcan, gs_usb, slcan, ...): the setting "CAN/SocketCANVendor", Kvaser (2) by
// default. Set before BindCANDrivers, which hands it to every bound library that takes it
// (the entry point CansimSetSocketCANVendor; a vendor's own library has none and lists its
// own hardware).
void SetSocketCANVendor(uint32_t vendor);
uint32_t SocketCANVendor();

// The CAN step of the acquisition initialisation, after NI-DAQmx: the Kvaser, Vector, PEAK and
// ETAS binders in this order, each answer stored in its bound flag (`kvaser_loaded`,
// `vector_loaded`, `peak_loaded`, `etas_loaded`), then the SocketCAN vendor and the program's
// log (CansimSetLog: the layer's reports become log entries) handed to the bound libraries. A false answer is only logged by its binder; the next vendor is bound as
// usual. Nothing for a null record.
void BindCANDrivers(DAQStructure* daq);

// Forgets the four CAN binders' answers and bound pointers (OnceBinding::Forget), so the
// next binder call binds again from the library settings; the libraries stay loaded. Only
// while no thread calls a CAN forwarding function.
void ForgetCANBindings();

// Binder internals, for tests: bind the named libraries into a table of one pointer per entry
// point in resolve order, with the reports of the real binder. The process-wide tables are
// bound only by the initialise functions above.
inline constexpr std::size_t kKvaserEntryPoints = 15;
inline constexpr std::size_t kVectorEntryPoints = 14;
inline constexpr std::size_t kPeakEntryPoints = 10;
inline constexpr std::size_t kEtasEntryPoints = 17;
bool BindKvaser(const std::string& library, BoundFunction (&table)[kKvaserEntryPoints]);
bool BindVector(const std::string& library, BoundFunction (&table)[kVectorEntryPoints]);
bool BindPeak(const std::string& library, BoundFunction (&table)[kPeakEntryPoints]);
bool BindEtas(const std::string& oci_library, const std::string& csi_library, BoundFunction (&table)[kEtasEntryPoints]);
// The entry-point names in resolve order (null past the end).
const char* KvaserEntryPointName(std::size_t index);
const char* VectorEntryPointName(std::size_t index);
const char* PeakEntryPointName(std::size_t index);
const char* EtasEntryPointName(std::size_t index);

}  // namespace kordal::daq
