#pragma once
// What choosing a channel type in the Edit DAQ Channel dialog's modes 1 and 2 brings at once:
// the type's default filter, offset-correction, digital-conversion and start-of-combustion
// settings written into the edited record, and the description the page then proposes.
//
// Plain data and functions.
#include <cstdint>
#include <string>

#include "daq/channel_records.h"
#include "daq/daq_structure.h"
#include "dialogs/shared/daq_setup_environment.h"

namespace kordal::dialogs {

// The cylinder the defaults speak of: the Cylinder choice's position + 1, kept within 1 and
// the engine's cylinder count.
uint32_t DefaultsCylinder(int cylinder_selection, uint32_t cylinders);

// Writes the type's defaults into the record; fields a type does not name keep their values.
// Cylinder pressure: FIR low pass at 25000 Hz, two-point polytropic offset correction (index
// 1.37 on a diesel engine, else 1.32, window -100 to -65, size 5), no digital conversion, start
// of combustion fixed at the configuration's default angle. Block acceleration: FIR band pass
// 5000 to 25000 Hz. Crank and camshaft position sensors: threshold conversion (filter 0.2)
// with the record's latch levels, 2.0 and 1.0 when they are equal. Needle lift: the rise of
// the channel itself from -60 to 60; injection, ignition and injector types: its falling
// edge. Any other type: automatic conversion where the type is digitised.
void ApplyChannelTypeDefaults(uint32_t type, const DAQStructure& daq, DAQChannel* record);

// The description a newly chosen type proposes: "%s for Cylinder %u" with the type's
// description, the description alone for a position sensor, "Unknown" for no known type.
std::string ChannelTypeDescription(uint32_t type, uint32_t cylinder, const Translate& translate);

// The description after a cylinder was chosen under a firing order: always "%s for Cylinder
// %u" (a type of code 0 gives that type's description).
std::string CylinderDescription(uint32_t type, uint32_t cylinder, const Translate& translate);

}  // namespace kordal::dialogs
