#pragma once
// The template families that ApplyHardwareTemplate (daq/hardware_templates.h) builds on a
// freshly reset DAQStructure whose channel lists it has released. Each runs on the GUI thread
// inside ResetDAQConfig with `config_mutex` held, and fills the channels, engine, clock,
// trigger, counters and, where the family has them, the VISION channels, low-speed inputs and
// outputs, CAN signals, low-speed log, alarms and simulator settings.
//
// Families built on NI hardware look their devices up in `devices` only while NI-DAQmx is
// bound (`nidaqmx_loaded`); a device that is not there is told in a box captioned "KordalRT"
// (daq/hardware_templates.h's prompts) and the template goes on without its channels. The
// QRX family asks whether to search again. A failed allocation is fatal, as in every builder.
#include <cstdint>

struct DAQDeviceInfo;
struct DAQStructure;

// ---- Simulated engines (templates 2 to 11) ---------------------------------------------

// The simulated engine of 1, 2, 3, 4, 5, 6, 8, 10, 12 or 16 cylinders for templates 2 to 11
// (any other number: 4 cylinders): a pressure and an ignition channel per cylinder on the
// simulated device's four waveforms of each, its clock, trigger and counters, and the VISION
// scalar "SPK1". Nothing without a DAQStructure.
void CreateSimulatedConfig(DAQStructure* daq, uint32_t number);

// ---- Development rig (12 to 17) and portable kit (500) ---------------------------------

// The development rig's NI device has this serial number; when `devices` has no device of
// it, the channels name "Dev7".
inline constexpr uint32_t kDevelopmentRigSerial = 0x01D3E7A5;

// Four pressure and four injector channels with the template's crank clock (12 to 17), or
// the three-cylinder portable kit with its coil channels, VISION spark advances and one
// analogue output (500). Nothing without a DAQStructure or for another number.
void CreateDevelopmentConfig(DAQStructure* daq, uint32_t number);

// ---- Dyno test cell (400 to 402) -------------------------------------------------------

// The CompactDAQ dyno cell: analogue crank sensor (400), digital crank signals (401) or the
// simulated engine's clock (402). True for 400 to 402; false, changing nothing, for another
// number or without a DAQStructure.
bool CreateDynoConfig(DAQStructure* daq, int32_t number);

// The cell's low-speed inputs of the NI 9201, NI 9213 and NI 9401 modules (`*_name` their
// device names; a serial number of 0 means the module was not found: its channels are left
// out after a box). Sets `ls_input_count`. False without a DAQStructure.
bool AddDynoLSInputs(DAQStructure* daq, const char* ni9201_name, const char* ni9213_name, const char* ni9401_name,
                     uint32_t ni9201_serial, uint32_t ni9213_serial, uint32_t ni9401_serial);
// The eight engine values the cell reads on CAN. False without a DAQStructure.
bool AddDynoCANSignals(DAQStructure* daq);
// Replaces the low-speed log by the cell's items, each added only when the live data file
// has its channel. False without a DAQStructure.
bool AddDynoLSLogChannels(DAQStructure* daq);

// ---- USB-6356 test cell (420) ----------------------------------------------------------

// The six-cylinder cell on an NI USB-6356 with the cylinder alarm presets. True for 420;
// false, changing nothing, for another number or without a DAQStructure.
bool CreateUSB6356Config(DAQStructure* daq, int32_t number);

// ---- QRX family (101 to 106) -----------------------------------------------------------

// The QRX model of templates 101 to 106. True when it built the configuration; false for
// another number or without a DAQStructure (the caller then gives the blank configuration).
bool QRX_CreateDAQConfig(DAQStructure* daq, int32_t number);

// Writes the QRX model name ("QRX-CA1/2", "QRX-CA8/12") into the `product_type` of every
// device of the list whose product category and number are those of a QRX model; other
// devices keep theirs. Nothing for an empty list.
void QRX_SetModelNames(DAQDeviceInfo* devices);
