#pragma once
// The sections of the .daq file, in file order, as the loader and the saver walk them. A
// reader fills the scratch record of a load (its stored half a copy of the live record's,
// with the lists the file replaces already empty) and returns false once its reader has
// failed; a writer writes the layout of its writer's version.
#include <cstdint>
#include <span>

#include "daq/daq_file_io.h"

struct DAQStructure;

namespace kordal::daq {

struct DAQFileSection {
  const char* loaded;    // logged by LoadDAQConfig after the section
  uint32_t logged_from;  // first file version whose load logs it
  bool (*read)(DAQFileReader& in, DAQStructure& daq);
  void (*write)(DAQFileWriter& out, DAQStructure& daq);
};

std::span<const DAQFileSection> DAQFileSections();

// A CAN identifier as sections 1 and 3 store it: the flag of a 29-bit identifier is bit 31
// of the word from version 233, a byte after the word (bit 31 clear) in versions 123 to 232,
// and not stored before.
void ReadCANIdentifier(DAQFileReader& in, uint32_t* identifier);
void WriteCANIdentifier(DAQFileWriter& out, uint32_t identifier);

// Section 1: the CAN output messages with their signals.
bool ReadCANOutputSection(DAQFileReader& in, DAQStructure& daq);
void WriteCANOutputSection(DAQFileWriter& out, DAQStructure& daq);
// Section 2: the ATI VISION channels.
bool ReadVisionSection(DAQFileReader& in, DAQStructure& daq);
void WriteVisionSection(DAQFileWriter& out, DAQStructure& daq);
// Section 3: the CAN input channels (files from version 58).
bool ReadCANInputSection(DAQFileReader& in, DAQStructure& daq);
void WriteCANInputSection(DAQFileWriter& out, DAQStructure& daq);
// Section 4: the low-speed inputs and outputs, AK over CAN and the statistic names.
bool ReadLowSpeedSection(DAQFileReader& in, DAQStructure& daq);
void WriteLowSpeedSection(DAQFileWriter& out, DAQStructure& daq);

}  // namespace kordal::daq
