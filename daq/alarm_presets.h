#pragma once
// The cylinder-pressure and knock alarm presets of a test cell: six triggers per cylinder on
// the channels "CYLP1", "CYLP2", ... and six alarms shared by all cylinders, three warnings
// and three failures that drive a digital output line. The USB-6356 test-cell template adds
// them, and so does loading a .daq file whose alarm block has the layout of versions 151 to
// 153, which cannot be read into the present records.
#include <cstdint>

struct DAQStructure;

// Appends the presets for `cylinders` cylinders to the configuration's triggers and alarms;
// the failure alarms drive the line `output_line` (at most 255 characters kept) of the
// device with serial number `device_serial`. Nothing without a DAQStructure or for 0
// cylinders; an alarm that cannot be created is skipped. Called twice, it adds a second set.
// A line that is the configuration's crank clock or trigger input is never driven: the
// failure alarms then get no digital output, and a warning is logged.
void AddCylinderAlarmPresets(DAQStructure* daq, uint32_t cylinders, uint32_t device_serial, const char* output_line);
