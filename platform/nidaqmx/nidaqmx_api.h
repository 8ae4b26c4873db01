#pragma once
/* The NI-DAQmx C entry points as this program uses them.
 *
 * The program never links a DAQ driver: the driver binding loads a driver library at run
 * time and looks these names up one by one. On Linux that library is our simulated driver
 * (libnidaqmx_sim.so), which exports exactly these functions with these parameter lists.
 * This header is ours, written from the calls the program makes; the numeric values of the
 * constants are the ones the program stores in its files and passes to the driver.
 *
 * Every function answers a 32-bit status: 0 for success, a negative error code on failure
 * (the outputs are then left untouched unless a function says otherwise), a positive warning
 * code when the call succeeded with a remark. DAQmxGetExtendedErrorInfo gives the text of the
 * calling thread's last error.
 *
 * String outputs follow the driver's convention: a null buffer or a size of 0 answers the
 * size needed (terminator included) as a positive number; a buffer that is too small is
 * filled as far as it goes, terminated, and the call answers DAQmxErrorBufferTooSmallForString.
 *
 * NIDAQMX_ENTRY_POINTS lists the 89 entry points in the binding's resolve order, each with
 * its required flag (1) or optional flag (0), its parameter list and its argument list, so
 * that a binding can generate its pointer table and forwarding functions from one place.
 * Define NIDAQMX_API_NO_PROTOTYPES before including this header to get the types, constants
 * and the list without the global prototypes (a binding whose forwarding functions bear the
 * same names wants that).
 */
#include <stdint.h>

typedef int32_t int32;
typedef uint32_t uInt32;
typedef uint64_t uInt64;
typedef uint8_t uInt8;
typedef double float64;
typedef uint32_t bool32;
typedef void* TaskHandle;

/* ---- Values (DAQmx_Val_*) ---- */
#define DAQmx_Val_Auto -1
#define DAQmx_Val_WaitInfinitely -1.0

/* Units */
#define DAQmx_Val_Volts 10348
#define DAQmx_Val_Hz 10373
#define DAQmx_Val_DegC 10143
#define DAQmx_Val_DegF 10144
#define DAQmx_Val_DegR 10145
#define DAQmx_Val_Kelvins 10325
#define DAQmx_Val_FromCustomScale 10065

/* Edges */
#define DAQmx_Val_Rising 10280
#define DAQmx_Val_Falling 10171

/* Sample modes */
#define DAQmx_Val_FiniteSamps 10178
#define DAQmx_Val_ContSamps 10123
#define DAQmx_Val_HWTimedSinglePoint 12522

/* Fill modes and data layouts */
#define DAQmx_Val_GroupByChannel 0
#define DAQmx_Val_GroupByScanNumber 1

/* Terminal configurations (values) and their bits in the physical channel property */
#define DAQmx_Val_Cfg_Default -1
#define DAQmx_Val_RSE 10083
#define DAQmx_Val_NRSE 10078
#define DAQmx_Val_Diff 10106
#define DAQmx_Val_PseudoDiff 12529
#define DAQmx_Val_Bit_TermCfg_RSE 1
#define DAQmx_Val_Bit_TermCfg_NRSE 2
#define DAQmx_Val_Bit_TermCfg_Diff 4
#define DAQmx_Val_Bit_TermCfg_PseudoDIFF 8

/* Data transfer mechanisms */
#define DAQmx_Val_DMA 10054
#define DAQmx_Val_Interrupts 10204
#define DAQmx_Val_ProgrammedIO 10264
#define DAQmx_Val_USBbulk 12590

/* Sample timing types */
#define DAQmx_Val_SampClk 10388
#define DAQmx_Val_OnDemand 10390
#define DAQmx_Val_PipelinedSampClk 14668
#define DAQmx_Val_Implicit 10451

/* Read wait modes */
#define DAQmx_Val_WaitForInterrupt 12523
#define DAQmx_Val_Poll 12524
#define DAQmx_Val_Yield 12525
#define DAQmx_Val_Sleep 12547

/* Read overwrite */
#define DAQmx_Val_OverwriteUnreadSamps 10252
#define DAQmx_Val_DoNotOverwriteUnreadSamps 10159

/* Write regeneration and output drive */
#define DAQmx_Val_AllowRegen 10097
#define DAQmx_Val_DoNotAllowRegen 10158
#define DAQmx_Val_ActiveDrive 12573
#define DAQmx_Val_OpenCollector 12574

/* Task control actions */
#define DAQmx_Val_Task_Start 0
#define DAQmx_Val_Task_Stop 1
#define DAQmx_Val_Task_Verify 2
#define DAQmx_Val_Task_Commit 3
#define DAQmx_Val_Task_Reserve 4
#define DAQmx_Val_Task_Unreserve 5
#define DAQmx_Val_Task_Abort 6

/* Digital line grouping */
#define DAQmx_Val_ChanPerLine 0
#define DAQmx_Val_ChanForAllLines 1

/* Counters */
#define DAQmx_Val_CountUp 10128
#define DAQmx_Val_CountDown 10124
#define DAQmx_Val_ExtControlled 10326
#define DAQmx_Val_LowFreq1Ctr 10105
#define DAQmx_Val_HighFreq2Ctr 10157
#define DAQmx_Val_LargeRng2Ctr 10205

/* Thermocouples */
#define DAQmx_Val_J_Type_TC 10072
#define DAQmx_Val_K_Type_TC 10073
#define DAQmx_Val_N_Type_TC 10077
#define DAQmx_Val_R_Type_TC 10082
#define DAQmx_Val_S_Type_TC 10085
#define DAQmx_Val_T_Type_TC 10086
#define DAQmx_Val_B_Type_TC 10047
#define DAQmx_Val_E_Type_TC 10055
#define DAQmx_Val_BuiltIn 10200
#define DAQmx_Val_ConstVal 10116
#define DAQmx_Val_Chan 10113

/* Bus types */
#define DAQmx_Val_PCI 12582
#define DAQmx_Val_PCIe 13612
#define DAQmx_Val_PXI 12583
#define DAQmx_Val_PXIe 14706
#define DAQmx_Val_USB 12586
#define DAQmx_Val_CompactDAQ 14637
#define DAQmx_Val_Unknown 12588

/* Product categories the program tells apart */
#define DAQmx_Val_ChassisCategory14637 14637
#define DAQmx_Val_ESeriesDAQ 14642
#define DAQmx_Val_MSeriesDAQ 14643
#define DAQmx_Val_SSeriesDAQ 14644
#define DAQmx_Val_DynamicSignalAcquisition 14649
#define DAQmx_Val_CompactDAQChassis 14658
#define DAQmx_Val_CSeriesModule 14659
#define DAQmx_Val_SCXIModule 14660
#define DAQmx_Val_XSeriesDAQ 15858
#define DAQmx_Val_Category16182 16182

/* ---- Status codes ---- */
#define DAQmxSuccess 0
/* Codes the program handles by value */
#define DAQmxErrorDevAbsentOrUnavailable (-88705) /* device not present */
#define DAQmxErrorDeviceRemoved (-88709)          /* device removed while in use */
#define DAQmxErrorDeviceRemovedOrReset (-88710)   /* task lost its device (removed, reset) */
#define DAQmxErrorDeviceUnreachable (-50808)
#define DAQmxErrorResourceUnavailable (-50405)
#define DAQmxErrorResourceReserved (-50103)
#define DAQmxErrorAttrNotSupported (-200197) /* property does not apply to the device */
#define DAQmxErrorSamplesNoLongerAvailable (-200279)
#define DAQmxErrorSamplesNotYetAvailable (-200284) /* read time-out */
#define DAQmxErrorInputFIFOOverflow (-200361)      /* device buffer overflow */
#define DAQmxErrorCounterOverflow (-200141)
#define DAQmxErrorADCOverrun (-200019)
#define DAQmxErrorTimeoutExceeded (-200474) /* no counter measurement within the time-out */
#define DAQmxErrorDeviceCannotBeAccessed (-201003)
#define DAQmxErrorInvalidAttributeValue (-200077)
#define DAQmxErrorAttributeNotSupportedInTaskContext (-200452)
#define DAQmxErrorFunctionNotInLibrary (-200091) /* answered by a binding whose driver lacks a function */
/* Codes of argument and state errors */
#define DAQmxErrorInvalidTask (-200088)
#define DAQmxErrorDuplicateTask (-200089)
#define DAQmxErrorPhysicalChanDoesNotExist (-200170)
#define DAQmxErrorInvalidDeviceID (-200220)
#define DAQmxErrorBufferTooSmallForString (-200228)
#define DAQmxErrorReadBufferTooSmall (-200229)
#define DAQmxErrorNullPtr (-200604)
#define DAQmxErrorTaskHasNoChannels (-200478)
#define DAQmxErrorChanNotInTask (-200486)
#define DAQmxErrorChanTypeMismatch (-200525)
#define DAQmxErrorInvalidTerminalName (-89120)
#define DAQmxErrorInvalidRange (-200082)
#define DAQmxErrorInvalidActionInControlTask (-200300)
#define DAQmxErrorReadBeyondFinalSample (-200278)

#ifdef __cplusplus
extern "C" {
#endif

/* (required, name, parameters, arguments), in the binding's resolve order. */
#define NIDAQMX_ENTRY_POINTS(X)                                                                                        \
  X(1, DAQmxCfgSampClkTiming,                                                                                          \
    (TaskHandle taskHandle, const char source[], float64 rate, int32 activeEdge, int32 sampleMode,                     \
     uInt64 sampsPerChan),                                                                                             \
    (taskHandle, source, rate, activeEdge, sampleMode, sampsPerChan))                                                  \
  X(1, DAQmxCfgDigEdgeStartTrig, (TaskHandle taskHandle, const char triggerSource[], int32 triggerEdge),               \
    (taskHandle, triggerSource, triggerEdge))                                                                          \
  X(1, DAQmxCfgInputBuffer, (TaskHandle taskHandle, uInt32 numSampsPerChan), (taskHandle, numSampsPerChan))            \
  X(1, DAQmxCfgOutputBuffer, (TaskHandle taskHandle, uInt32 numSampsPerChan), (taskHandle, numSampsPerChan))           \
  X(1, DAQmxClearTask, (TaskHandle taskHandle), (taskHandle))                                                          \
  X(1, DAQmxCreateTask, (const char taskName[], TaskHandle* taskHandle), (taskName, taskHandle))                       \
  X(1, DAQmxCreateAIThrmcplChan,                                                                                       \
    (TaskHandle taskHandle, const char physicalChannel[], const char nameToAssignToChannel[], float64 minVal,          \
     float64 maxVal, int32 units, int32 thermocoupleType, int32 cjcSource, float64 cjcVal, const char cjcChannel[]),   \
    (taskHandle, physicalChannel, nameToAssignToChannel, minVal, maxVal, units, thermocoupleType, cjcSource, cjcVal,   \
     cjcChannel))                                                                                                      \
  X(1, DAQmxCreateAIVoltageChan,                                                                                       \
    (TaskHandle taskHandle, const char physicalChannel[], const char nameToAssignToChannel[], int32 terminalConfig,    \
     float64 minVal, float64 maxVal, int32 units, const char customScaleName[]),                                       \
    (taskHandle, physicalChannel, nameToAssignToChannel, terminalConfig, minVal, maxVal, units, customScaleName))      \
  X(1, DAQmxCreateAOVoltageChan,                                                                                       \
    (TaskHandle taskHandle, const char physicalChannel[], const char nameToAssignToChannel[], float64 minVal,          \
     float64 maxVal, int32 units, const char customScaleName[]),                                                       \
    (taskHandle, physicalChannel, nameToAssignToChannel, minVal, maxVal, units, customScaleName))                      \
  X(1, DAQmxCreateCICountEdgesChan,                                                                                    \
    (TaskHandle taskHandle, const char counter[], const char nameToAssignToChannel[], int32 edge, uInt32 initialCount, \
     int32 countDirection),                                                                                            \
    (taskHandle, counter, nameToAssignToChannel, edge, initialCount, countDirection))                                  \
  X(1, DAQmxCreateCIFreqChan,                                                                                          \
    (TaskHandle taskHandle, const char counter[], const char nameToAssignToChannel[], float64 minVal, float64 maxVal,  \
     int32 units, int32 edge, int32 measMethod, float64 measTime, uInt32 divisor, const char customScaleName[]),       \
    (taskHandle, counter, nameToAssignToChannel, minVal, maxVal, units, edge, measMethod, measTime, divisor,           \
     customScaleName))                                                                                                 \
  X(1, DAQmxCreateDIChan,                                                                                              \
    (TaskHandle taskHandle, const char lines[], const char nameToAssignToLines[], int32 lineGrouping),                 \
    (taskHandle, lines, nameToAssignToLines, lineGrouping))                                                            \
  X(1, DAQmxCreateDOChan,                                                                                              \
    (TaskHandle taskHandle, const char lines[], const char nameToAssignToLines[], int32 lineGrouping),                 \
    (taskHandle, lines, nameToAssignToLines, lineGrouping))                                                            \
  X(1, DAQmxGetAIDataXferMech, (TaskHandle taskHandle, const char channel[], int32* data),                             \
    (taskHandle, channel, data))                                                                                       \
  X(1, DAQmxGetCalDevTemp, (const char deviceName[], float64* data), (deviceName, data))                               \
  X(1, DAQmxGetCIMax, (TaskHandle taskHandle, const char channel[], float64* data), (taskHandle, channel, data))       \
  X(1, DAQmxGetDevAIMaxMultiChanRate, (const char device[], float64* data), (device, data))                            \
  X(1, DAQmxGetDevAIPhysicalChans, (const char device[], char* data, uInt32 bufferSize), (device, data, bufferSize))   \
  X(1, DAQmxGetDevAISimultaneousSamplingSupported, (const char device[], bool32* data), (device, data))                \
  X(1, DAQmxGetDevAIVoltageRngs, (const char device[], float64* data, uInt32 arraySizeInElements),                     \
    (device, data, arraySizeInElements))                                                                               \
  X(1, DAQmxGetDevBusType, (const char device[], int32* data), (device, data))                                         \
  X(1, DAQmxGetDevCIMaxSize, (const char device[], uInt32* data), (device, data))                                      \
  X(1, DAQmxGetDevCIMaxTimebase, (const char device[], float64* data), (device, data))                                 \
  X(1, DAQmxGetDevCIPhysicalChans, (const char device[], char* data, uInt32 bufferSize), (device, data, bufferSize))   \
  X(1, DAQmxGetDevCompactDAQChassisDevName, (const char device[], char* data, uInt32 bufferSize),                      \
    (device, data, bufferSize))                                                                                        \
  X(1, DAQmxGetDevDILines, (const char device[], char* data, uInt32 bufferSize), (device, data, bufferSize))           \
  X(1, DAQmxGetDevDIMaxRate, (const char device[], float64* data), (device, data))                                     \
  X(1, DAQmxGetDevIsSimulated, (const char device[], bool32* data), (device, data))                                    \
  X(1, DAQmxGetDevNumDMAChans, (const char device[], uInt32* data), (device, data))                                    \
  X(1, DAQmxGetDevProductCategory, (const char device[], int32* data), (device, data))                                 \
  X(1, DAQmxGetDevProductNum, (const char device[], uInt32* data), (device, data))                                     \
  X(1, DAQmxGetDevProductType, (const char device[], char* data, uInt32 bufferSize), (device, data, bufferSize))       \
  X(1, DAQmxGetDevSerialNum, (const char device[], uInt32* data), (device, data))                                      \
  X(1, DAQmxGetExtendedErrorInfo, (char errorString[], uInt32 bufferSize), (errorString, bufferSize))                  \
  X(1, DAQmxGetMasterTimebaseRate, (TaskHandle taskHandle, float64 * data), (taskHandle, data))                        \
  X(1, DAQmxGetMasterTimebaseSrc, (TaskHandle taskHandle, char* data, uInt32 bufferSize),                              \
    (taskHandle, data, bufferSize))                                                                                    \
  X(1, DAQmxGetNthTaskChannel, (TaskHandle taskHandle, uInt32 index, char buffer[], int32 bufferSize),                 \
    (taskHandle, index, buffer, bufferSize))                                                                           \
  X(1, DAQmxGetNthTaskDevice, (TaskHandle taskHandle, uInt32 index, char buffer[], int32 bufferSize),                  \
    (taskHandle, index, buffer, bufferSize))                                                                           \
  X(1, DAQmxGetPhysicalChanAITermCfgs, (const char physicalChannel[], int32* data), (physicalChannel, data))           \
  X(1, DAQmxGetPhysicalChanDIChangeDetectSupported, (const char physicalChannel[], bool32* data),                      \
    (physicalChannel, data))                                                                                           \
  X(1, DAQmxGetPhysicalChanDISampClkSupported, (const char physicalChannel[], bool32* data), (physicalChannel, data))  \
  X(1, DAQmxGetReadAvailSampPerChan, (TaskHandle taskHandle, uInt32 * data), (taskHandle, data))                       \
  X(1, DAQmxGetReadSleepTime, (TaskHandle taskHandle, float64 * data), (taskHandle, data))                             \
  X(1, DAQmxGetReadWaitMode, (TaskHandle taskHandle, int32 * data), (taskHandle, data))                                \
  X(1, DAQmxGetRefClkRate, (TaskHandle taskHandle, float64 * data), (taskHandle, data))                                \
  X(1, DAQmxGetRefClkSrc, (TaskHandle taskHandle, char* data, uInt32 bufferSize), (taskHandle, data, bufferSize))      \
  X(1, DAQmxGetSampTimingEngine, (TaskHandle taskHandle, uInt32 * data), (taskHandle, data))                           \
  X(1, DAQmxGetSysDevNames, (char* data, uInt32 bufferSize), (data, bufferSize))                                       \
  X(1, DAQmxGetSysNIDAQMajorVersion, (uInt32 * data), (data))                                                          \
  X(1, DAQmxGetSysNIDAQMinorVersion, (uInt32 * data), (data))                                                          \
  X(1, DAQmxGetSysNIDAQUpdateVersion, (uInt32 * data), (data))                                                         \
  X(1, DAQmxGetTaskNumChans, (TaskHandle taskHandle, uInt32 * data), (taskHandle, data))                               \
  X(1, DAQmxGetTaskNumDevices, (TaskHandle taskHandle, uInt32 * data), (taskHandle, data))                             \
  X(1, DAQmxReadAnalogF64,                                                                                             \
    (TaskHandle taskHandle, int32 numSampsPerChan, float64 timeout, bool32 fillMode, float64 readArray[],              \
     uInt32 arraySizeInSamps, int32 * sampsPerChanRead, bool32 * reserved),                                            \
    (taskHandle, numSampsPerChan, timeout, fillMode, readArray, arraySizeInSamps, sampsPerChanRead, reserved))         \
  X(1, DAQmxReadCounterScalarF64, (TaskHandle taskHandle, float64 timeout, float64 * value, bool32 * reserved),        \
    (taskHandle, timeout, value, reserved))                                                                            \
  X(1, DAQmxReadCounterScalarU32, (TaskHandle taskHandle, float64 timeout, uInt32 * value, bool32 * reserved),         \
    (taskHandle, timeout, value, reserved))                                                                            \
  X(1, DAQmxReadCounterU32,                                                                                            \
    (TaskHandle taskHandle, int32 numSampsPerChan, float64 timeout, uInt32 readArray[], uInt32 arraySizeInSamps,       \
     int32 * sampsPerChanRead, bool32 * reserved),                                                                     \
    (taskHandle, numSampsPerChan, timeout, readArray, arraySizeInSamps, sampsPerChanRead, reserved))                   \
  X(1, DAQmxReadDigitalU32,                                                                                            \
    (TaskHandle taskHandle, int32 numSampsPerChan, float64 timeout, bool32 fillMode, uInt32 readArray[],               \
     uInt32 arraySizeInSamps, int32 * sampsPerChanRead, bool32 * reserved),                                            \
    (taskHandle, numSampsPerChan, timeout, fillMode, readArray, arraySizeInSamps, sampsPerChanRead, reserved))         \
  X(1, DAQmxResetDevice, (const char deviceName[]), (deviceName))                                                      \
  X(1, DAQmxSetAIConvRate, (TaskHandle taskHandle, float64 data), (taskHandle, data))                                  \
  X(1, DAQmxSetAIDataXferMech, (TaskHandle taskHandle, const char channel[], int32 data), (taskHandle, channel, data)) \
  X(1, DAQmxSetCICountEdgesDigFltrEnable, (TaskHandle taskHandle, const char channel[], bool32 data),                  \
    (taskHandle, channel, data))                                                                                       \
  X(1, DAQmxSetCICountEdgesDigFltrMinPulseWidth, (TaskHandle taskHandle, const char channel[], float64 data),          \
    (taskHandle, channel, data))                                                                                       \
  X(1, DAQmxSetCICountEdgesTerm, (TaskHandle taskHandle, const char channel[], const char* data),                      \
    (taskHandle, channel, data))                                                                                       \
  X(1, DAQmxSetCIDataXferMech, (TaskHandle taskHandle, const char channel[], int32 data), (taskHandle, channel, data)) \
  X(1, DAQmxSetCIFreqDigFltrEnable, (TaskHandle taskHandle, const char channel[], bool32 data),                        \
    (taskHandle, channel, data))                                                                                       \
  X(1, DAQmxSetCIFreqDigFltrMinPulseWidth, (TaskHandle taskHandle, const char channel[], float64 data),                \
    (taskHandle, channel, data))                                                                                       \
  X(1, DAQmxSetCIFreqTerm, (TaskHandle taskHandle, const char channel[], const char* data),                            \
    (taskHandle, channel, data))                                                                                       \
  X(1, DAQmxSetDOOutputDriveType, (TaskHandle taskHandle, const char channel[], int32 data),                           \
    (taskHandle, channel, data))                                                                                       \
  X(1, DAQmxSetReadOverWrite, (TaskHandle taskHandle, int32 data), (taskHandle, data))                                 \
  X(1, DAQmxSetReadSleepTime, (TaskHandle taskHandle, float64 data), (taskHandle, data))                               \
  X(1, DAQmxSetReadWaitMode, (TaskHandle taskHandle, int32 data), (taskHandle, data))                                  \
  X(1, DAQmxSetRefClkRate, (TaskHandle taskHandle, float64 data), (taskHandle, data))                                  \
  X(1, DAQmxSetRefClkSrc, (TaskHandle taskHandle, const char* data), (taskHandle, data))                               \
  X(1, DAQmxSetSampClkDigFltrEnable, (TaskHandle taskHandle, bool32 data), (taskHandle, data))                         \
  X(1, DAQmxSetSampClkDigFltrMinPulseWidth, (TaskHandle taskHandle, float64 data), (taskHandle, data))                 \
  X(1, DAQmxSetSampClkTimebaseSrc, (TaskHandle taskHandle, const char* data), (taskHandle, data))                      \
  X(1, DAQmxSetSyncPulseSrc, (TaskHandle taskHandle, const char* data), (taskHandle, data))                            \
  X(1, DAQmxSetMasterTimebaseRate, (TaskHandle taskHandle, float64 data), (taskHandle, data))                          \
  X(1, DAQmxSetMasterTimebaseSrc, (TaskHandle taskHandle, const char* data), (taskHandle, data))                       \
  X(1, DAQmxSetSampTimingType, (TaskHandle taskHandle, int32 data), (taskHandle, data))                                \
  X(1, DAQmxSetWriteRegenMode, (TaskHandle taskHandle, int32 data), (taskHandle, data))                                \
  X(1, DAQmxStartTask, (TaskHandle taskHandle), (taskHandle))                                                          \
  X(1, DAQmxStopTask, (TaskHandle taskHandle), (taskHandle))                                                           \
  X(1, DAQmxTaskControl, (TaskHandle taskHandle, int32 action), (taskHandle, action))                                  \
  X(1, DAQmxWriteAnalogF64,                                                                                            \
    (TaskHandle taskHandle, int32 numSampsPerChan, bool32 autoStart, float64 timeout, bool32 dataLayout,               \
     const float64 writeArray[], int32* sampsPerChanWritten, bool32* reserved),                                        \
    (taskHandle, numSampsPerChan, autoStart, timeout, dataLayout, writeArray, sampsPerChanWritten, reserved))          \
  X(1, DAQmxWriteDigitalLines,                                                                                         \
    (TaskHandle taskHandle, int32 numSampsPerChan, bool32 autoStart, float64 timeout, bool32 dataLayout,               \
     const uInt8 writeArray[], int32* sampsPerChanWritten, bool32* reserved),                                          \
    (taskHandle, numSampsPerChan, autoStart, timeout, dataLayout, writeArray, sampsPerChanWritten, reserved))          \
  X(1, DAQmxWriteDigitalU32,                                                                                           \
    (TaskHandle taskHandle, int32 numSampsPerChan, bool32 autoStart, float64 timeout, bool32 dataLayout,               \
     const uInt32 writeArray[], int32* sampsPerChanWritten, bool32* reserved),                                         \
    (taskHandle, numSampsPerChan, autoStart, timeout, dataLayout, writeArray, sampsPerChanWritten, reserved))          \
  X(0, DAQmxSelfTestDevice, (const char deviceName[]), (deviceName))

/* Pointer types: DAQmxCreateTask_fn and so on. */
#define NIDAQMX_POINTER_TYPE(required, name, params, args) typedef int32(*name##_fn) params;
NIDAQMX_ENTRY_POINTS(NIDAQMX_POINTER_TYPE)
#undef NIDAQMX_POINTER_TYPE

#ifndef NIDAQMX_API_NO_PROTOTYPES
#define NIDAQMX_PROTOTYPE(required, name, params, args) int32 name params;
NIDAQMX_ENTRY_POINTS(NIDAQMX_PROTOTYPE)
#undef NIDAQMX_PROTOTYPE
#endif

#ifdef __cplusplus
}
#endif
