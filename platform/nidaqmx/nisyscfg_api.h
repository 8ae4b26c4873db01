#pragma once
/* The NI System Configuration C entry points as this program uses them.
 *
 * The binding loads the System Configuration library at run time (on Linux our simulated
 * libnisyscfg_sim.so) and looks these eight names up. The program opens a session, searches
 * the hardware with one expert, takes the first resource (a CompactDAQ chassis) and reads or
 * writes its user LED and user switch properties. This header is ours, written from those
 * calls.
 *
 * Every function answers an NISysCfgStatus: 0 (NISysCfg_OK) for success, NISysCfg_EndOfEnum
 * (1) when an enumeration has no further item, a negative (HRESULT-like) value on failure.
 * Handles are opaque; every handle that a function gives out is released with
 * NISysCfgCloseHandle.
 *
 * NISysCfgSetResourceProperty takes its value through the variadic part: an int for the
 * integer properties below (the LED states), a double or a const char* for properties of
 * those types. An indexed property is written by adding the element index to its identifier.
 *
 * NISYSCFG_ENTRY_POINTS lists the eight entry points in the binding's resolve order (all
 * required). NISYSCFG_API_NO_PROTOTYPES suppresses the global prototypes.
 */
#include <stdint.h>

typedef int32_t NISysCfgStatus;
typedef void* NISysCfgSessionHandle;
typedef void* NISysCfgEnumResourceHandle;
typedef void* NISysCfgResourceHandle;
typedef void* NISysCfgFilterHandle;
typedef void* NISysCfgEnumExpertHandle;
typedef int NISysCfgBool;
typedef int NISysCfgLocale;
typedef int NISysCfgFilterMode;
typedef int NISysCfgResourceProperty;
typedef int NISysCfgIndexedProperty;

#define NISysCfg_OK 0
#define NISysCfg_EndOfEnum 1
#define NISysCfg_InvalidArg ((NISysCfgStatus)0x80070057)
#define NISysCfg_NotImplemented ((NISysCfgStatus)0x80004001)
#define NISysCfg_Timeout ((NISysCfgStatus)0x800705B4)
#define NISysCfg_SysConfigAPINotInstalled ((NISysCfgStatus)0x80040474) /* answered while unbound */
#define NISysCfg_PropDoesNotExist ((NISysCfgStatus)0x80040390)
#define NISysCfg_ReadOnlyProperty ((NISysCfgStatus)0x80040391)
#define NISysCfg_ResourceNotPresent ((NISysCfgStatus)0x80040392)
#define NISysCfg_InvalidTarget ((NISysCfgStatus)0x80040393)

#define NISysCfgLocaleDefault 0
#define NISysCfgFilterModeMatchValuesAll 1
#define NISysCfgFilterModeMatchValuesAny 2
#define NISysCfgFilterModeMatchValuesNone 3
#define NISysCfgFilterModeAllPropertiesExist 4

/* Chassis front panel */
#define NISysCfgResourcePropertyNumberOfUserLedIndicators 0x107B000
#define NISysCfgIndexedPropertyUserLedIndicatorState 0x107D000
#define NISysCfgResourcePropertyNumberOfUserSwitches 0x107E000
#define NISysCfgIndexedPropertyUserSwitchState 0x1080000

#define NISysCfgLedStateOff 0
#define NISysCfgLedStateSolidGreen 1
#define NISysCfgLedStateSolidYellow 2
#define NISysCfgLedStateBlinkingGreen 4
#define NISysCfgLedStateBlinkingYellow 8

#define NISysCfgSwitchStateReleased 0
#define NISysCfgSwitchStatePressed 1

#ifdef __cplusplus
extern "C" {
#endif

/* (required, name, parameters). NISysCfgSetResourceProperty is variadic, so no argument list
 * can forward it: a forwarding function takes the value and passes it on itself. */
#define NISYSCFG_ENTRY_POINTS(X)                                                                                     \
  X(1, NISysCfgCloseHandle, (void* syscfgHandle))                                                                    \
  X(1, NISysCfgFindHardware,                                                                                         \
    (NISysCfgSessionHandle sessionHandle, NISysCfgFilterMode filterMode, NISysCfgFilterHandle filterHandle,          \
     const char* expertNames, NISysCfgEnumResourceHandle* resourceEnumHandle))                                       \
  X(1, NISysCfgGetResourceIndexedProperty,                                                                           \
    (NISysCfgResourceHandle resourceHandle, NISysCfgIndexedProperty propertyID, unsigned int index, void* value))    \
  X(1, NISysCfgGetResourceProperty,                                                                                  \
    (NISysCfgResourceHandle resourceHandle, NISysCfgResourceProperty propertyID, void* value))                       \
  X(1, NISysCfgInitializeSession,                                                                                    \
    (const char* targetName, const char* username, const char* password, NISysCfgLocale language,                    \
     NISysCfgBool forcePropertyRefresh, unsigned int connectTimeoutMsec, NISysCfgEnumExpertHandle* expertEnumHandle, \
     NISysCfgSessionHandle* sessionHandle))                                                                          \
  X(1, NISysCfgNextResource,                                                                                         \
    (NISysCfgSessionHandle sessionHandle, NISysCfgEnumResourceHandle resourceEnumHandle,                             \
     NISysCfgResourceHandle * resourceHandle))                                                                       \
  X(1, NISysCfgSaveResourceChanges,                                                                                  \
    (NISysCfgResourceHandle resourceHandle, NISysCfgBool * changesRequireRestart, char** detailedResult))            \
  X(1, NISysCfgSetResourceProperty, (NISysCfgResourceHandle resourceHandle, NISysCfgResourceProperty propertyID, ...))

#define NISYSCFG_POINTER_TYPE(required, name, params) typedef NISysCfgStatus(*name##_fn) params;
NISYSCFG_ENTRY_POINTS(NISYSCFG_POINTER_TYPE)
#undef NISYSCFG_POINTER_TYPE

#ifndef NISYSCFG_API_NO_PROTOTYPES
#define NISYSCFG_PROTOTYPE(required, name, params) NISysCfgStatus name params;
NISYSCFG_ENTRY_POINTS(NISYSCFG_PROTOTYPE)
#undef NISYSCFG_PROTOTYPE
#endif

#ifdef __cplusplus
}
#endif
