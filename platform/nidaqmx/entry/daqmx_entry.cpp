// The NI-DAQmx entry points of the simulated driver (libnidaqmx_sim.so).
//
// Each function turns its C arguments into a request of the driver protocol and its answer
// back into the driver's output conventions; the simulator does the work. The property
// entry points form one table below: each names its property and its value type, and one
// definition per shape serves them all.
#include "platform/nidaqmx/entry/entry_common.h"
#include "platform/nidaqmx/nidaqmx_api.h"

using kordal::nisim::ChanKind;
using kordal::nisim::ChannelRequest;
using kordal::nisim::DriverProtocol;
using kordal::nisim::Prop;
using kordal::nisim::ReadKind;
using kordal::nisim::ReadRequest;
using kordal::nisim::Value;
using kordal::nisim::WriteKind;
using kordal::nisim::WriteRequest;
using kordal::nisim::entry::Args;
using kordal::nisim::entry::CopyOut;
using kordal::nisim::entry::Framed;

namespace {

int32 Text(int32 status, const Value& v, char* data, int64_t size) {
  return status != 0 ? status : CopyOut(v.s, data, size, DAQmxErrorBufferTooSmallForString);
}

int32 CreateChannel(const char* function, TaskHandle task, Args args, const ChannelRequest& request) {
  return Framed(function, task, request.physical, std::move(args),
                [&](DriverProtocol& d) { return d.CreateChannel(task, request); });
}

int32 ReadArray(const char* function, TaskHandle task, const ReadRequest& request, int32* read) {
  if (read) *read = 0;
  return Framed(function, task, nullptr,
                Args().I(request.samples).D(request.timeout).I(request.fill_mode).U(request.array_size),
                [&](DriverProtocol& d) { return d.Read(task, request, read); });
}

int32 WriteArray(const char* function, TaskHandle task, const WriteRequest& request, int32* written) {
  if (written) *written = 0;
  return Framed(function, task, nullptr,
                Args().I(request.samples).I(request.auto_start).D(request.timeout).I(request.layout),
                [&](DriverProtocol& d) { return d.Write(task, request, written); });
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Property table: entry point, property, shape. Each entry ends in a semicolon, which the
// macros require, so that indexers and the formatter see one definition per entry rather than
// one run-on declaration.

#define NISIM_TASK_SET(fn, prop, ctype, make, fmt)                                                        \
  extern "C" NISIM_EXPORT int32 fn(TaskHandle taskHandle, ctype data) {                                   \
    return Framed(#fn, taskHandle, nullptr, Args().fmt(data),                                             \
                  [&](DriverProtocol& d) { return d.Set(Prop::prop, taskHandle, nullptr, make(data)); }); \
  }                                                                                                       \
  static_assert(true)
#define NISIM_TASK_SET_STRING(fn, prop)                                                              \
  extern "C" NISIM_EXPORT int32 fn(TaskHandle taskHandle, const char* data) {                        \
    return Framed(#fn, taskHandle, nullptr, Args().S(data), [&](DriverProtocol& d) {                 \
      return data ? d.Set(Prop::prop, taskHandle, nullptr, Value::String(data)) : DAQmxErrorNullPtr; \
    });                                                                                              \
  }                                                                                                  \
  static_assert(true)
#define NISIM_CHAN_SET(fn, prop, ctype, make, fmt)                                                        \
  extern "C" NISIM_EXPORT int32 fn(TaskHandle taskHandle, const char channel[], ctype data) {             \
    return Framed(#fn, taskHandle, nullptr, Args().S(channel).fmt(data),                                  \
                  [&](DriverProtocol& d) { return d.Set(Prop::prop, taskHandle, channel, make(data)); }); \
  }                                                                                                       \
  static_assert(true)
#define NISIM_CHAN_SET_STRING(fn, prop)                                                              \
  extern "C" NISIM_EXPORT int32 fn(TaskHandle taskHandle, const char channel[], const char* data) {  \
    return Framed(#fn, taskHandle, nullptr, Args().S(channel).S(data), [&](DriverProtocol& d) {      \
      return data ? d.Set(Prop::prop, taskHandle, channel, Value::String(data)) : DAQmxErrorNullPtr; \
    });                                                                                              \
  }                                                                                                  \
  static_assert(true)
// Getters: scope arguments (task, name), the C output type, the field of the Value.
#define NISIM_GET_NUMBER(fn, prop, params, task, name, args, ctype, field) \
  extern "C" NISIM_EXPORT int32 fn params {                                \
    return Framed(#fn, task, name, args, [&](DriverProtocol& d) {          \
      if (!data) return static_cast<int32>(DAQmxErrorNullPtr);             \
      Value v;                                                             \
      int32 s = d.Get(Prop::prop, task, name, &v);                         \
      if (s == 0) *data = static_cast<ctype>(v.field);                     \
      return s;                                                            \
    });                                                                    \
  }                                                                        \
  static_assert(true)
#define NISIM_GET_TEXT(fn, prop, params, task, name, args)                 \
  extern "C" NISIM_EXPORT int32 fn params {                                \
    return Framed(#fn, task, name, args, [&](DriverProtocol& d) {          \
      Value v;                                                             \
      return Text(d.Get(Prop::prop, task, name, &v), v, data, bufferSize); \
    });                                                                    \
  }                                                                        \
  static_assert(true)

namespace {
Value IntValue(long long v) { return Value::Int(v); }
Value DoubleValue(double v) { return Value::Double(v); }
}  // namespace

NISIM_TASK_SET(DAQmxSetAIConvRate, kAIConvRate, float64, DoubleValue, D);
NISIM_TASK_SET(DAQmxSetReadOverWrite, kReadOverWrite, int32, IntValue, I);
NISIM_TASK_SET(DAQmxSetReadSleepTime, kReadSleepTime, float64, DoubleValue, D);
NISIM_TASK_SET(DAQmxSetReadWaitMode, kReadWaitMode, int32, IntValue, I);
NISIM_TASK_SET(DAQmxSetRefClkRate, kRefClkRate, float64, DoubleValue, D);
NISIM_TASK_SET_STRING(DAQmxSetRefClkSrc, kRefClkSrc);
NISIM_TASK_SET(DAQmxSetSampClkDigFltrEnable, kSampClkDigFltrEnable, bool32, IntValue, U);
NISIM_TASK_SET(DAQmxSetSampClkDigFltrMinPulseWidth, kSampClkDigFltrMinPulseWidth, float64, DoubleValue, D);
NISIM_TASK_SET_STRING(DAQmxSetSampClkTimebaseSrc, kSampClkTimebaseSrc);
NISIM_TASK_SET_STRING(DAQmxSetSyncPulseSrc, kSyncPulseSrc);
NISIM_TASK_SET(DAQmxSetMasterTimebaseRate, kMasterTimebaseRate, float64, DoubleValue, D);
NISIM_TASK_SET_STRING(DAQmxSetMasterTimebaseSrc, kMasterTimebaseSrc);
NISIM_TASK_SET(DAQmxSetSampTimingType, kSampTimingType, int32, IntValue, I);
NISIM_TASK_SET(DAQmxSetWriteRegenMode, kWriteRegenMode, int32, IntValue, I);

NISIM_CHAN_SET(DAQmxSetAIDataXferMech, kAIDataXferMech, int32, IntValue, I);
NISIM_CHAN_SET(DAQmxSetCICountEdgesDigFltrEnable, kCICountEdgesDigFltrEnable, bool32, IntValue, U);
NISIM_CHAN_SET(DAQmxSetCICountEdgesDigFltrMinPulseWidth, kCICountEdgesDigFltrMinPulseWidth, float64, DoubleValue, D);
NISIM_CHAN_SET_STRING(DAQmxSetCICountEdgesTerm, kCICountEdgesTerm);
NISIM_CHAN_SET(DAQmxSetCIDataXferMech, kCIDataXferMech, int32, IntValue, I);
NISIM_CHAN_SET(DAQmxSetCIFreqDigFltrEnable, kCIFreqDigFltrEnable, bool32, IntValue, U);
NISIM_CHAN_SET(DAQmxSetCIFreqDigFltrMinPulseWidth, kCIFreqDigFltrMinPulseWidth, float64, DoubleValue, D);
NISIM_CHAN_SET_STRING(DAQmxSetCIFreqTerm, kCIFreqTerm);
NISIM_CHAN_SET(DAQmxSetDOOutputDriveType, kDOOutputDriveType, int32, IntValue, I);

NISIM_GET_NUMBER(DAQmxGetAIDataXferMech, kAIDataXferMech, (TaskHandle taskHandle, const char channel[], int32* data),
                 taskHandle, channel, Args().S(channel), int32, i);
NISIM_GET_NUMBER(DAQmxGetCIMax, kCIMax, (TaskHandle taskHandle, const char channel[], float64* data), taskHandle,
                 channel, Args().S(channel), float64, d);
NISIM_GET_NUMBER(DAQmxGetMasterTimebaseRate, kMasterTimebaseRate, (TaskHandle taskHandle, float64* data), taskHandle,
                 nullptr, Args(), float64, d);
NISIM_GET_TEXT(DAQmxGetMasterTimebaseSrc, kMasterTimebaseSrc, (TaskHandle taskHandle, char* data, uInt32 bufferSize),
               taskHandle, nullptr, Args().U(bufferSize));
NISIM_GET_NUMBER(DAQmxGetReadAvailSampPerChan, kReadAvailSampPerChan, (TaskHandle taskHandle, uInt32* data), taskHandle,
                 nullptr, Args(), uInt32, i);
NISIM_GET_NUMBER(DAQmxGetReadSleepTime, kReadSleepTime, (TaskHandle taskHandle, float64* data), taskHandle, nullptr,
                 Args(), float64, d);
NISIM_GET_NUMBER(DAQmxGetReadWaitMode, kReadWaitMode, (TaskHandle taskHandle, int32* data), taskHandle, nullptr, Args(),
                 int32, i);
NISIM_GET_NUMBER(DAQmxGetRefClkRate, kRefClkRate, (TaskHandle taskHandle, float64* data), taskHandle, nullptr, Args(),
                 float64, d);
NISIM_GET_TEXT(DAQmxGetRefClkSrc, kRefClkSrc, (TaskHandle taskHandle, char* data, uInt32 bufferSize), taskHandle,
               nullptr, Args().U(bufferSize));
NISIM_GET_NUMBER(DAQmxGetSampTimingEngine, kSampTimingEngine, (TaskHandle taskHandle, uInt32* data), taskHandle,
                 nullptr, Args(), uInt32, i);
NISIM_GET_NUMBER(DAQmxGetTaskNumChans, kTaskNumChans, (TaskHandle taskHandle, uInt32* data), taskHandle, nullptr,
                 Args(), uInt32, i);
NISIM_GET_NUMBER(DAQmxGetTaskNumDevices, kTaskNumDevices, (TaskHandle taskHandle, uInt32* data), taskHandle, nullptr,
                 Args(), uInt32, i);

NISIM_GET_NUMBER(DAQmxGetCalDevTemp, kCalDevTemp, (const char deviceName[], float64* data), nullptr, deviceName,
                 Args().S(deviceName), float64, d);
NISIM_GET_NUMBER(DAQmxGetDevAIMaxMultiChanRate, kDevAIMaxMultiChanRate, (const char device[], float64* data), nullptr,
                 device, Args().S(device), float64, d);
NISIM_GET_TEXT(DAQmxGetDevAIPhysicalChans, kDevAIPhysicalChans, (const char device[], char* data, uInt32 bufferSize),
               nullptr, device, Args().S(device).U(bufferSize));
NISIM_GET_NUMBER(DAQmxGetDevAISimultaneousSamplingSupported, kDevAISimultaneousSamplingSupported,
                 (const char device[], bool32* data), nullptr, device, Args().S(device), bool32, i);
NISIM_GET_NUMBER(DAQmxGetDevBusType, kDevBusType, (const char device[], int32* data), nullptr, device, Args().S(device),
                 int32, i);
NISIM_GET_NUMBER(DAQmxGetDevCIMaxSize, kDevCIMaxSize, (const char device[], uInt32* data), nullptr, device,
                 Args().S(device), uInt32, i);
NISIM_GET_NUMBER(DAQmxGetDevCIMaxTimebase, kDevCIMaxTimebase, (const char device[], float64* data), nullptr, device,
                 Args().S(device), float64, d);
NISIM_GET_TEXT(DAQmxGetDevCIPhysicalChans, kDevCIPhysicalChans, (const char device[], char* data, uInt32 bufferSize),
               nullptr, device, Args().S(device).U(bufferSize));
NISIM_GET_TEXT(DAQmxGetDevCompactDAQChassisDevName, kDevCompactDAQChassisDevName,
               (const char device[], char* data, uInt32 bufferSize), nullptr, device, Args().S(device).U(bufferSize));
NISIM_GET_TEXT(DAQmxGetDevDILines, kDevDILines, (const char device[], char* data, uInt32 bufferSize), nullptr, device,
               Args().S(device).U(bufferSize));
NISIM_GET_NUMBER(DAQmxGetDevDIMaxRate, kDevDIMaxRate, (const char device[], float64* data), nullptr, device,
                 Args().S(device), float64, d);
NISIM_GET_NUMBER(DAQmxGetDevIsSimulated, kDevIsSimulated, (const char device[], bool32* data), nullptr, device,
                 Args().S(device), bool32, i);
NISIM_GET_NUMBER(DAQmxGetDevNumDMAChans, kDevNumDMAChans, (const char device[], uInt32* data), nullptr, device,
                 Args().S(device), uInt32, i);
NISIM_GET_NUMBER(DAQmxGetDevProductCategory, kDevProductCategory, (const char device[], int32* data), nullptr, device,
                 Args().S(device), int32, i);
NISIM_GET_NUMBER(DAQmxGetDevProductNum, kDevProductNum, (const char device[], uInt32* data), nullptr, device,
                 Args().S(device), uInt32, i);
NISIM_GET_TEXT(DAQmxGetDevProductType, kDevProductType, (const char device[], char* data, uInt32 bufferSize), nullptr,
               device, Args().S(device).U(bufferSize));
NISIM_GET_NUMBER(DAQmxGetDevSerialNum, kDevSerialNum, (const char device[], uInt32* data), nullptr, device,
                 Args().S(device), uInt32, i);

NISIM_GET_NUMBER(DAQmxGetPhysicalChanAITermCfgs, kPhysChanAITermCfgs, (const char physicalChannel[], int32* data),
                 nullptr, physicalChannel, Args().S(physicalChannel), int32, i);
NISIM_GET_NUMBER(DAQmxGetPhysicalChanDIChangeDetectSupported, kPhysChanDIChangeDetectSupported,
                 (const char physicalChannel[], bool32* data), nullptr, physicalChannel, Args().S(physicalChannel),
                 bool32, i);
NISIM_GET_NUMBER(DAQmxGetPhysicalChanDISampClkSupported, kPhysChanDISampClkSupported,
                 (const char physicalChannel[], bool32* data), nullptr, physicalChannel, Args().S(physicalChannel),
                 bool32, i);

NISIM_GET_TEXT(DAQmxGetSysDevNames, kSysDevNames, (char* data, uInt32 bufferSize), nullptr, nullptr,
               Args().U(bufferSize));
NISIM_GET_NUMBER(DAQmxGetSysNIDAQMajorVersion, kSysNIDAQMajorVersion, (uInt32 * data), nullptr, nullptr, Args(), uInt32,
                 i);
NISIM_GET_NUMBER(DAQmxGetSysNIDAQMinorVersion, kSysNIDAQMinorVersion, (uInt32 * data), nullptr, nullptr, Args(), uInt32,
                 i);
NISIM_GET_NUMBER(DAQmxGetSysNIDAQUpdateVersion, kSysNIDAQUpdateVersion, (uInt32 * data), nullptr, nullptr, Args(),
                 uInt32, i);

extern "C" NISIM_EXPORT int32 DAQmxGetDevAIVoltageRngs(const char device[], float64* data, uInt32 arraySizeInElements) {
  return Framed("DAQmxGetDevAIVoltageRngs", nullptr, device, Args().S(device).U(arraySizeInElements),
                [&](DriverProtocol& d) -> int32 {
                  Value v;
                  int32 s = d.Get(Prop::kDevAIVoltageRngs, nullptr, device, &v);
                  if (s != 0) return s;
                  if (!data || arraySizeInElements == 0) return static_cast<int32>(v.a.size());
                  size_t n = v.a.size() < arraySizeInElements ? v.a.size() : arraySizeInElements;
                  for (size_t i = 0; i < n; ++i) data[i] = v.a[i];
                  return n < v.a.size() ? DAQmxErrorBufferTooSmallForString : 0;
                });
}

// ---------------------------------------------------------------------------------------
// Tasks

extern "C" NISIM_EXPORT int32 DAQmxCreateTask(const char taskName[], TaskHandle* taskHandle) {
  return Framed("DAQmxCreateTask", nullptr, nullptr, Args().S(taskName),
                [&](DriverProtocol& d) { return d.CreateTask(taskName, taskHandle); });
}

extern "C" NISIM_EXPORT int32 DAQmxClearTask(TaskHandle taskHandle) {
  return Framed("DAQmxClearTask", taskHandle, nullptr, Args(),
                [&](DriverProtocol& d) { return d.ClearTask(taskHandle); });
}

extern "C" NISIM_EXPORT int32 DAQmxStartTask(TaskHandle taskHandle) {
  return Framed("DAQmxStartTask", taskHandle, nullptr, Args(),
                [&](DriverProtocol& d) { return d.StartTask(taskHandle); });
}

extern "C" NISIM_EXPORT int32 DAQmxStopTask(TaskHandle taskHandle) {
  return Framed("DAQmxStopTask", taskHandle, nullptr, Args(),
                [&](DriverProtocol& d) { return d.StopTask(taskHandle); });
}

extern "C" NISIM_EXPORT int32 DAQmxTaskControl(TaskHandle taskHandle, int32 action) {
  return Framed("DAQmxTaskControl", taskHandle, nullptr, Args().I(action),
                [&](DriverProtocol& d) { return d.TaskControl(taskHandle, action); });
}

extern "C" NISIM_EXPORT int32 DAQmxGetNthTaskChannel(TaskHandle taskHandle, uInt32 index, char buffer[],
                                                     int32 bufferSize) {
  return Framed("DAQmxGetNthTaskChannel", taskHandle, nullptr, Args().U(index).I(bufferSize), [&](DriverProtocol& d) {
    std::string name;
    int32 s = d.GetNthTaskItem(taskHandle, false, index, &name);
    return s != 0 ? s : CopyOut(name, buffer, bufferSize, DAQmxErrorBufferTooSmallForString);
  });
}

extern "C" NISIM_EXPORT int32 DAQmxGetNthTaskDevice(TaskHandle taskHandle, uInt32 index, char buffer[],
                                                    int32 bufferSize) {
  return Framed("DAQmxGetNthTaskDevice", taskHandle, nullptr, Args().U(index).I(bufferSize), [&](DriverProtocol& d) {
    std::string name;
    int32 s = d.GetNthTaskItem(taskHandle, true, index, &name);
    return s != 0 ? s : CopyOut(name, buffer, bufferSize, DAQmxErrorBufferTooSmallForString);
  });
}

// ---------------------------------------------------------------------------------------
// Channels

extern "C" NISIM_EXPORT int32 DAQmxCreateAIVoltageChan(TaskHandle taskHandle, const char physicalChannel[],
                                                       const char nameToAssignToChannel[], int32 terminalConfig,
                                                       float64 minVal, float64 maxVal, int32 units,
                                                       const char customScaleName[]) {
  ChannelRequest r;
  r.kind = ChanKind::kAIVoltage;
  r.physical = physicalChannel;
  r.name = nameToAssignToChannel;
  r.terminal_config = terminalConfig;
  r.minimum = minVal;
  r.maximum = maxVal;
  r.units = units;
  return CreateChannel("DAQmxCreateAIVoltageChan", taskHandle,
                       Args()
                           .S(physicalChannel)
                           .S(nameToAssignToChannel)
                           .I(terminalConfig)
                           .D(minVal)
                           .D(maxVal)
                           .I(units)
                           .S(customScaleName),
                       r);
}

extern "C" NISIM_EXPORT int32 DAQmxCreateAIThrmcplChan(TaskHandle taskHandle, const char physicalChannel[],
                                                       const char nameToAssignToChannel[], float64 minVal,
                                                       float64 maxVal, int32 units, int32 thermocoupleType,
                                                       int32 cjcSource, float64 cjcVal, const char cjcChannel[]) {
  ChannelRequest r;
  r.kind = ChanKind::kAIThermocouple;
  r.physical = physicalChannel;
  r.name = nameToAssignToChannel;
  r.minimum = minVal;
  r.maximum = maxVal;
  r.units = units;
  r.thermocouple_type = thermocoupleType;
  r.cjc_source = cjcSource;
  r.cjc_value = cjcVal;
  return CreateChannel("DAQmxCreateAIThrmcplChan", taskHandle,
                       Args()
                           .S(physicalChannel)
                           .S(nameToAssignToChannel)
                           .D(minVal)
                           .D(maxVal)
                           .I(units)
                           .I(thermocoupleType)
                           .I(cjcSource)
                           .D(cjcVal)
                           .S(cjcChannel),
                       r);
}

extern "C" NISIM_EXPORT int32 DAQmxCreateAOVoltageChan(TaskHandle taskHandle, const char physicalChannel[],
                                                       const char nameToAssignToChannel[], float64 minVal,
                                                       float64 maxVal, int32 units, const char customScaleName[]) {
  ChannelRequest r;
  r.kind = ChanKind::kAOVoltage;
  r.physical = physicalChannel;
  r.name = nameToAssignToChannel;
  r.minimum = minVal;
  r.maximum = maxVal;
  r.units = units;
  return CreateChannel(
      "DAQmxCreateAOVoltageChan", taskHandle,
      Args().S(physicalChannel).S(nameToAssignToChannel).D(minVal).D(maxVal).I(units).S(customScaleName), r);
}

extern "C" NISIM_EXPORT int32 DAQmxCreateDIChan(TaskHandle taskHandle, const char lines[],
                                                const char nameToAssignToLines[], int32 lineGrouping) {
  ChannelRequest r;
  r.kind = ChanKind::kDI;
  r.physical = lines;
  r.name = nameToAssignToLines;
  r.line_grouping = lineGrouping;
  return CreateChannel("DAQmxCreateDIChan", taskHandle, Args().S(lines).S(nameToAssignToLines).I(lineGrouping), r);
}

extern "C" NISIM_EXPORT int32 DAQmxCreateDOChan(TaskHandle taskHandle, const char lines[],
                                                const char nameToAssignToLines[], int32 lineGrouping) {
  ChannelRequest r;
  r.kind = ChanKind::kDO;
  r.physical = lines;
  r.name = nameToAssignToLines;
  r.line_grouping = lineGrouping;
  return CreateChannel("DAQmxCreateDOChan", taskHandle, Args().S(lines).S(nameToAssignToLines).I(lineGrouping), r);
}

extern "C" NISIM_EXPORT int32 DAQmxCreateCICountEdgesChan(TaskHandle taskHandle, const char counter[],
                                                          const char nameToAssignToChannel[], int32 edge,
                                                          uInt32 initialCount, int32 countDirection) {
  ChannelRequest r;
  r.kind = ChanKind::kCICountEdges;
  r.physical = counter;
  r.name = nameToAssignToChannel;
  r.edge = edge;
  r.initial_count = initialCount;
  r.direction = countDirection;
  return CreateChannel("DAQmxCreateCICountEdgesChan", taskHandle,
                       Args().S(counter).S(nameToAssignToChannel).I(edge).U(initialCount).I(countDirection), r);
}

extern "C" NISIM_EXPORT int32 DAQmxCreateCIFreqChan(TaskHandle taskHandle, const char counter[],
                                                    const char nameToAssignToChannel[], float64 minVal, float64 maxVal,
                                                    int32 units, int32 edge, int32 measMethod, float64 measTime,
                                                    uInt32 divisor, const char customScaleName[]) {
  ChannelRequest r;
  r.kind = ChanKind::kCIFreq;
  r.physical = counter;
  r.name = nameToAssignToChannel;
  r.minimum = minVal;
  r.maximum = maxVal;
  r.units = units;
  r.edge = edge;
  r.measure_method = measMethod;
  r.measure_time = measTime;
  r.divisor = divisor;
  return CreateChannel("DAQmxCreateCIFreqChan", taskHandle,
                       Args()
                           .S(counter)
                           .S(nameToAssignToChannel)
                           .D(minVal)
                           .D(maxVal)
                           .I(units)
                           .I(edge)
                           .I(measMethod)
                           .D(measTime)
                           .U(divisor)
                           .S(customScaleName),
                       r);
}

// ---------------------------------------------------------------------------------------
// Timing, triggers, buffers

extern "C" NISIM_EXPORT int32 DAQmxCfgSampClkTiming(TaskHandle taskHandle, const char source[], float64 rate,
                                                    int32 activeEdge, int32 sampleMode, uInt64 sampsPerChan) {
  return Framed("DAQmxCfgSampClkTiming", taskHandle, nullptr,
                Args().S(source).D(rate).I(activeEdge).I(sampleMode).U(sampsPerChan), [&](DriverProtocol& d) {
                  return d.CfgSampClkTiming(taskHandle, source, rate, activeEdge, sampleMode, sampsPerChan);
                });
}

extern "C" NISIM_EXPORT int32 DAQmxCfgDigEdgeStartTrig(TaskHandle taskHandle, const char triggerSource[],
                                                       int32 triggerEdge) {
  return Framed("DAQmxCfgDigEdgeStartTrig", taskHandle, nullptr, Args().S(triggerSource).I(triggerEdge),
                [&](DriverProtocol& d) { return d.CfgDigEdgeStartTrig(taskHandle, triggerSource, triggerEdge); });
}

extern "C" NISIM_EXPORT int32 DAQmxCfgInputBuffer(TaskHandle taskHandle, uInt32 numSampsPerChan) {
  return Framed("DAQmxCfgInputBuffer", taskHandle, nullptr, Args().U(numSampsPerChan),
                [&](DriverProtocol& d) { return d.CfgBuffer(taskHandle, true, numSampsPerChan); });
}

extern "C" NISIM_EXPORT int32 DAQmxCfgOutputBuffer(TaskHandle taskHandle, uInt32 numSampsPerChan) {
  return Framed("DAQmxCfgOutputBuffer", taskHandle, nullptr, Args().U(numSampsPerChan),
                [&](DriverProtocol& d) { return d.CfgBuffer(taskHandle, false, numSampsPerChan); });
}

// ---------------------------------------------------------------------------------------
// Reads and writes

extern "C" NISIM_EXPORT int32 DAQmxReadAnalogF64(TaskHandle taskHandle, int32 numSampsPerChan, float64 timeout,
                                                 bool32 fillMode, float64 readArray[], uInt32 arraySizeInSamps,
                                                 int32* sampsPerChanRead, bool32* /*reserved*/) {
  ReadRequest r{ReadKind::kAnalogF64,         numSampsPerChan, timeout,
                static_cast<int32>(fillMode), readArray,       arraySizeInSamps};
  return ReadArray("DAQmxReadAnalogF64", taskHandle, r, sampsPerChanRead);
}

extern "C" NISIM_EXPORT int32 DAQmxReadDigitalU32(TaskHandle taskHandle, int32 numSampsPerChan, float64 timeout,
                                                  bool32 fillMode, uInt32 readArray[], uInt32 arraySizeInSamps,
                                                  int32* sampsPerChanRead, bool32* /*reserved*/) {
  ReadRequest r{ReadKind::kDigitalU32,        numSampsPerChan, timeout,
                static_cast<int32>(fillMode), readArray,       arraySizeInSamps};
  return ReadArray("DAQmxReadDigitalU32", taskHandle, r, sampsPerChanRead);
}

extern "C" NISIM_EXPORT int32 DAQmxReadCounterU32(TaskHandle taskHandle, int32 numSampsPerChan, float64 timeout,
                                                  uInt32 readArray[], uInt32 arraySizeInSamps, int32* sampsPerChanRead,
                                                  bool32* /*reserved*/) {
  ReadRequest r{ReadKind::kCounterU32, numSampsPerChan, timeout, DAQmx_Val_GroupByChannel, readArray, arraySizeInSamps};
  return ReadArray("DAQmxReadCounterU32", taskHandle, r, sampsPerChanRead);
}

extern "C" NISIM_EXPORT int32 DAQmxReadCounterScalarF64(TaskHandle taskHandle, float64 timeout, float64* value,
                                                        bool32* /*reserved*/) {
  return Framed("DAQmxReadCounterScalarF64", taskHandle, nullptr, Args().D(timeout), [&](DriverProtocol& d) {
    return value ? d.ReadCounterScalar(taskHandle, timeout, value, nullptr) : static_cast<int32>(DAQmxErrorNullPtr);
  });
}

extern "C" NISIM_EXPORT int32 DAQmxReadCounterScalarU32(TaskHandle taskHandle, float64 timeout, uInt32* value,
                                                        bool32* /*reserved*/) {
  return Framed("DAQmxReadCounterScalarU32", taskHandle, nullptr, Args().D(timeout), [&](DriverProtocol& d) {
    return value ? d.ReadCounterScalar(taskHandle, timeout, nullptr, value) : static_cast<int32>(DAQmxErrorNullPtr);
  });
}

extern "C" NISIM_EXPORT int32 DAQmxWriteAnalogF64(TaskHandle taskHandle, int32 numSampsPerChan, bool32 autoStart,
                                                  float64 timeout, bool32 dataLayout, const float64 writeArray[],
                                                  int32* sampsPerChanWritten, bool32* /*reserved*/) {
  WriteRequest r{WriteKind::kAnalogF64,          numSampsPerChan, autoStart != 0, timeout,
                 static_cast<int32>(dataLayout), writeArray};
  return WriteArray("DAQmxWriteAnalogF64", taskHandle, r, sampsPerChanWritten);
}

extern "C" NISIM_EXPORT int32 DAQmxWriteDigitalLines(TaskHandle taskHandle, int32 numSampsPerChan, bool32 autoStart,
                                                     float64 timeout, bool32 dataLayout, const uInt8 writeArray[],
                                                     int32* sampsPerChanWritten, bool32* /*reserved*/) {
  WriteRequest r{WriteKind::kDigitalLines,       numSampsPerChan, autoStart != 0, timeout,
                 static_cast<int32>(dataLayout), writeArray};
  return WriteArray("DAQmxWriteDigitalLines", taskHandle, r, sampsPerChanWritten);
}

extern "C" NISIM_EXPORT int32 DAQmxWriteDigitalU32(TaskHandle taskHandle, int32 numSampsPerChan, bool32 autoStart,
                                                   float64 timeout, bool32 dataLayout, const uInt32 writeArray[],
                                                   int32* sampsPerChanWritten, bool32* /*reserved*/) {
  WriteRequest r{WriteKind::kDigitalU32,         numSampsPerChan, autoStart != 0, timeout,
                 static_cast<int32>(dataLayout), writeArray};
  return WriteArray("DAQmxWriteDigitalU32", taskHandle, r, sampsPerChanWritten);
}

// ---------------------------------------------------------------------------------------
// Devices and errors

extern "C" NISIM_EXPORT int32 DAQmxResetDevice(const char deviceName[]) {
  return Framed("DAQmxResetDevice", nullptr, deviceName, Args().S(deviceName),
                [&](DriverProtocol& d) { return d.ResetDevice(deviceName); });
}

extern "C" NISIM_EXPORT int32 DAQmxSelfTestDevice(const char deviceName[]) {
  return Framed("DAQmxSelfTestDevice", nullptr, deviceName, Args().S(deviceName),
                [&](DriverProtocol& d) { return d.SelfTestDevice(deviceName); });
}

extern "C" NISIM_EXPORT int32 DAQmxGetExtendedErrorInfo(char errorString[], uInt32 bufferSize) {
  // The text is taken before this call is framed, so that the call cannot replace it; a
  // short buffer gets the text cut short, which is no error.
  std::string text = NisimDriver()->LastErrorText();
  return Framed("DAQmxGetExtendedErrorInfo", nullptr, nullptr, Args().U(bufferSize),
                [&](DriverProtocol&) { return CopyOut(text, errorString, bufferSize, 0); });
}
