// The NI System Configuration entry points of the simulated driver (libnisyscfg_sim.so).
//
// Calls are framed like the NI-DAQmx ones (one call log, one set of faults); the device a
// call concerns is the resource's device, so a fault can be aimed at one chassis.
#include <cstdarg>
#include <cstring>

#include "platform/nidaqmx/entry/entry_common.h"
#include "platform/nidaqmx/nisyscfg_api.h"

using kordal::nisim::DriverProtocol;
using kordal::nisim::SysCfgProtocol;
using kordal::nisim::Value;
using kordal::nisim::entry::Args;
using kordal::nisim::entry::Framed;

namespace {

// The longest text a string property is written with (the library's simple string length).
constexpr size_t kSimpleStringLength = 1024;

void Store(const Value& v, void* out) {
  switch (v.type) {
    case Value::kDouble: *static_cast<double*>(out) = v.d; break;
    case Value::kString: {
      size_t n = v.s.size() < kSimpleStringLength - 1 ? v.s.size() : kSimpleStringLength - 1;
      std::memcpy(out, v.s.data(), n);
      static_cast<char*>(out)[n] = '\0';
      break;
    }
    default: *static_cast<int*>(out) = static_cast<int>(v.i); break;
  }
}

std::string ResourceName(void* handle) { return NisimSysCfg()->HandleName(handle); }

}  // namespace

extern "C" NISIM_EXPORT NISysCfgStatus NISysCfgInitializeSession(const char* targetName, const char* username,
                                                                 const char* password, NISysCfgLocale language,
                                                                 NISysCfgBool forcePropertyRefresh,
                                                                 unsigned int connectTimeoutMsec,
                                                                 NISysCfgEnumExpertHandle* expertEnumHandle,
                                                                 NISysCfgSessionHandle* sessionHandle) {
  // The password is not logged.
  return Framed("NISysCfgInitializeSession", nullptr, nullptr,
                Args()
                    .S(targetName)
                    .S(username)
                    .S(password ? "*" : nullptr)
                    .I(language)
                    .I(forcePropertyRefresh)
                    .U(connectTimeoutMsec),
                [&](DriverProtocol&) {
                  return NisimSysCfg()->InitializeSession(targetName, connectTimeoutMsec, expertEnumHandle,
                                                          sessionHandle);
                });
}

extern "C" NISIM_EXPORT NISysCfgStatus NISysCfgFindHardware(NISysCfgSessionHandle sessionHandle,
                                                            NISysCfgFilterMode filterMode,
                                                            NISysCfgFilterHandle /*filterHandle*/,
                                                            const char* expertNames,
                                                            NISysCfgEnumResourceHandle* resourceEnumHandle) {
  return Framed("NISysCfgFindHardware", nullptr, nullptr, Args().I(filterMode).S(expertNames), [&](DriverProtocol&) {
    return NisimSysCfg()->FindHardware(sessionHandle, filterMode, expertNames, resourceEnumHandle);
  });
}

extern "C" NISIM_EXPORT NISysCfgStatus NISysCfgNextResource(NISysCfgSessionHandle sessionHandle,
                                                            NISysCfgEnumResourceHandle resourceEnumHandle,
                                                            NISysCfgResourceHandle* resourceHandle) {
  return Framed("NISysCfgNextResource", nullptr, nullptr, Args(), [&](DriverProtocol&) {
    return NisimSysCfg()->NextResource(sessionHandle, resourceEnumHandle, resourceHandle);
  });
}

extern "C" NISIM_EXPORT NISysCfgStatus NISysCfgGetResourceProperty(NISysCfgResourceHandle resourceHandle,
                                                                   NISysCfgResourceProperty propertyID, void* value) {
  std::string device = ResourceName(resourceHandle);
  return Framed("NISysCfgGetResourceProperty", nullptr, device.c_str(), Args().X(static_cast<unsigned>(propertyID)),
                [&](DriverProtocol&) -> int32_t {
                  if (!value) return NISysCfg_InvalidArg;
                  Value v;
                  int32_t s = NisimSysCfg()->GetResourceProperty(resourceHandle, propertyID, &v);
                  if (s == 0) Store(v, value);
                  return s;
                });
}

extern "C" NISIM_EXPORT NISysCfgStatus NISysCfgGetResourceIndexedProperty(NISysCfgResourceHandle resourceHandle,
                                                                          NISysCfgIndexedProperty propertyID,
                                                                          unsigned int index, void* value) {
  std::string device = ResourceName(resourceHandle);
  return Framed("NISysCfgGetResourceIndexedProperty", nullptr, device.c_str(),
                Args().X(static_cast<unsigned>(propertyID)).U(index), [&](DriverProtocol&) -> int32_t {
                  if (!value) return NISysCfg_InvalidArg;
                  Value v;
                  int32_t s = NisimSysCfg()->GetResourceIndexedProperty(resourceHandle, propertyID, index, &v);
                  if (s == 0) Store(v, value);
                  return s;
                });
}

extern "C" NISIM_EXPORT NISysCfgStatus NISysCfgSetResourceProperty(NISysCfgResourceHandle resourceHandle,
                                                                   NISysCfgResourceProperty propertyID, ...) {
  SysCfgProtocol* syscfg = NisimSysCfg();
  Value v;
  va_list ap;
  va_start(ap, propertyID);
  switch (syscfg->PropertyType(propertyID)) {
    case Value::kDouble: v = Value::Double(va_arg(ap, double)); break;
    case Value::kString: {
      const char* s = va_arg(ap, const char*);
      v = Value::String(s ? s : "");
      break;
    }
    default: v = Value::Int(va_arg(ap, int)); break;
  }
  va_end(ap);
  Args args;
  args.X(static_cast<unsigned>(propertyID));
  if (v.type == Value::kString)
    args.S(v.s.c_str());
  else if (v.type == Value::kDouble)
    args.D(v.d);
  else
    args.I(v.i);
  std::string device = ResourceName(resourceHandle);
  return Framed("NISysCfgSetResourceProperty", nullptr, device.c_str(), std::move(args),
                [&](DriverProtocol&) { return syscfg->SetResourceProperty(resourceHandle, propertyID, v); });
}

extern "C" NISIM_EXPORT NISysCfgStatus NISysCfgSaveResourceChanges(NISysCfgResourceHandle resourceHandle,
                                                                   NISysCfgBool* changesRequireRestart,
                                                                   char** detailedResult) {
  std::string device = ResourceName(resourceHandle);
  return Framed("NISysCfgSaveResourceChanges", nullptr, device.c_str(), Args(), [&](DriverProtocol&) {
    bool restart = false;
    int32_t s = NisimSysCfg()->SaveResourceChanges(resourceHandle, &restart);
    if (changesRequireRestart) *changesRequireRestart = restart ? 1 : 0;
    if (detailedResult) *detailedResult = nullptr;
    return s;
  });
}

extern "C" NISIM_EXPORT NISysCfgStatus NISysCfgCloseHandle(void* syscfgHandle) {
  std::string device = ResourceName(syscfgHandle);
  return Framed("NISysCfgCloseHandle", nullptr, device.c_str(), Args(),
                [&](DriverProtocol&) { return NisimSysCfg()->CloseHandle(syscfgHandle); });
}
