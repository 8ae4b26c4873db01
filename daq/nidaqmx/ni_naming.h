#pragma once
// NI device naming and serial numbers: terminal paths to device names, device names to
// product types and serial numbers, serial numbers back to device names, the stable pseudo
// serial number of a device that NI-DAQmx simulates, the timing-engine prefix and start-
// trigger device of a task, and which DAQ channels share one physical input of a task.
//
// A terminal path is a slash, the device name, a slash and the rest ("/Dev1/ai0"); device
// names and product types hold at most 255 characters and their terminator. The functions
// call NI-DAQmx through the forwarding functions of driver_binding.h (their callers test
// `nidaqmx_loaded`; while the driver is not bound every query fails with -200091, which
// reads as "not available"). They answer every failure by their result as stated: false, 0,
// an empty text or a negative status (NI-DAQmx's, or -1 for a bad argument); nothing is
// logged. They take no lock: callers that may race a rebuild of the device list hold the
// DAQStructure's `device_mutex`.
#include <cstdint>

#include "daq/nidaqmx/driver_binding.h"

struct DAQStructure;
struct DAQChannel;

// Size of the device-name and product-type texts, terminator included.
inline constexpr uint32_t kNIDeviceNameSize = 256;

// The device's product type with "NI " put in front unless it already begins with "NI", cut
// to `capacity` characters with the terminator. Answers DAQmxGetDevProductType's status; a
// failed query leaves the empty text. -1 for a null argument or a capacity of 0.
int32_t ni_product_type_name(const char* device, char* destination, uint32_t capacity);

// The product type (as above) of the device that a terminal path names; true when both the
// device name and the product type were found.
bool ni_channel_product_type(const char* path, char* destination, uint32_t capacity);

// The device name of a terminal path into `destination` (kNIDeviceNameSize bytes): the text
// between the leading slash and the next. False, leaving the destination as it was, for a
// path without a leading slash, without a second slash, of two characters or fewer, or
// whose device name is empty or longer than 255 characters.
bool ni_device_from_channel(const char* path, char* destination);

// The name (kNIDeviceNameSize bytes) of the first device of the DAQStructure's `devices`
// with that serial number; false when none has it or an argument is null.
bool ni_device_name_from_serial(const DAQStructure* daq, char* destination, uint32_t serial);

// Rewrites the device part of the terminal path in `path` (a buffer of `capacity` bytes) to
// the current name of the device with `serial`: "/Dev1/PFI0" becomes "/Dev3/PFI0". False,
// leaving the path, when no device has the serial, an argument is missing or the path has no
// first or second slash; false with the path emptied when the result does not fit.
bool ni_rename_terminal_device(const DAQStructure* daq, char* path, uint32_t capacity, uint32_t serial);

// The pseudo serial number of a device that NI-DAQmx simulates: bytes 0, 2, 4 and 6 of the
// MD5 digest of "%08X_%s_%08X_%s" (product number, product type, product category, device
// name), byte 0 lowest. Failed queries contribute 0 or the empty text. 0 for a null name.
uint32_t ni_simulated_serial_number(const char* device);

// The name of the CompactDAQ chassis that holds `device` into `destination`
// (kNIDeviceNameSize bytes); the device's own name when the query fails or answers nothing.
// False (destination emptied) for a null or empty device name.
bool ni_chassis_name(const char* device, char* destination);

// The serial number that identifies a terminal path's hardware: the device's, or that of the
// CompactDAQ chassis holding the module, or the pseudo serial number of a simulated device;
// 0 when the path names no device or the driver does not answer.
uint32_t ni_channel_serial_number(const char* path);

// The first device of the task that is neither a C Series nor an SCXI module gives
// "/<device>/<terminal>" in `destination` (for a CompactDAQ task the chassis, so
// "ai/StartTrigger" becomes "/cDAQ1/ai/StartTrigger"). Answers the status of the failing
// driver call, else 0; the destination is untouched when no device qualifies. -1 for a null
// argument or capacity 0, and -1 with the destination emptied when the text does not fit.
int32_t ni_find_device_in_task(TaskHandle task, const char* terminal, char* destination, uint32_t capacity);

// The terminal prefix of the task's sample timing engine into `destination` (at least 4
// bytes): "te0", "te1" or, for engine 2, any larger value and a failed query, "ai". Answers
// DAQmxGetSampTimingEngine's status; -1 for a null argument (destination untouched).
int32_t ni_get_timing_engine(TaskHandle task, char* destination);

// True when no channel before `channel` in `list` has the same physical channel (the channel
// is the first of its input); false for null arguments.
bool ni_first_channel_of_name(const DAQChannel* list, const DAQChannel* channel);

// Gives every other channel of the list in the same task on the same physical channel the
// `daq_position` of `channel`, so that several DAQ channels read one input.
void ni_share_task_channel_index(DAQChannel* list, const DAQChannel* channel);
