#pragma once
// The sections of the .daq file, in file order, as the loader and the saver walk them. A
// reader fills the scratch record of a load (its stored half a copy of the live record's,
// with the lists the file replaces already empty) and returns false once its reader has
// failed; a writer writes the layout of its writer's version. What a section hands on past
// the record (the application options of old files, the abscissa origin of the channel
// records) goes through the load's or the save's DAQFileContext.
#include <cstdint>
#include <span>

#include "daq/app_options_link.h"
#include "daq/daq_file_io.h"

struct DAQStructure;
struct LSLogChannel;

namespace kordal::daq {

// The abscissa origin word of the channel records from version 274, and what older files
// were measured from.
inline constexpr uint32_t kBlockOrigin = 180;
inline constexpr uint32_t kOldBlockOrigin = 90;

struct DAQFileContext {
  // Load: the options in force, then what a file of version 207 or older carries. Save: the
  // options a file of version 207 or older is given.
  DAQFileAppOptions options;
  uint32_t block_origin = kBlockOrigin;  // load: the last channel record's origin
};

struct DAQFileSection {
  const char* loaded;    // logged by LoadDAQConfig after the section
  uint32_t logged_from;  // first file version whose load logs it
  bool (*read)(DAQFileReader& in, DAQStructure& daq, DAQFileContext& context);
  void (*write)(DAQFileWriter& out, DAQStructure& daq, const DAQFileContext& context);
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
// Section 5: channel and cycle counts, back-end, realtime statistics, the analysis selection,
// thread priorities and acquisition scalars (and the display options of old files).
bool ReadDAQSection(DAQFileReader& in, DAQStructure& daq, DAQFileContext& context);
void WriteDAQSection(DAQFileWriter& out, DAQStructure& daq, const DAQFileContext& context);
// Section 6: the DAQ channel records, then the clock, trigger, engine, recording and
// low-speed log settings with the log's channels.
bool ReadChannelRecords(DAQFileReader& in, DAQStructure& daq, DAQFileContext& context);
void WriteChannelRecords(DAQFileWriter& out, DAQStructure& daq);
// One low-speed log channel record (the remote logging channels of section 11 share its
// layout from version 113 on).
void ReadLogChannel(DAQFileReader& in, LSLogChannel& channel);
void WriteLogChannel(DAQFileWriter& out, const LSLogChannel& channel);
bool ReadAcquisitionSettings(DAQFileReader& in, DAQStructure& daq);
void WriteAcquisitionSettings(DAQFileWriter& out, DAQStructure& daq);
// Section 7: standard channels, time-outs, NI-DAQmx tuning, synchronisation, AK and XCP
// settings (and application options of old files).
bool ReadChannelInfoSection(DAQFileReader& in, DAQStructure& daq, DAQFileContext& context);
void WriteChannelInfoSection(DAQFileWriter& out, DAQStructure& daq, const DAQFileContext& context);
// Section 8: the acquisition's analysis settings.
bool ReadAnalysisSection(DAQFileReader& in, DAQStructure& daq);
void WriteAnalysisSection(DAQFileWriter& out, DAQStructure& daq);

// After the last section: files whose channel records were measured from the old origin get
// every block start moved by the crank samples of a quarter of the engine's strokes.
void ShiftOldBlockStarts(DAQStructure& daq, uint32_t block_origin);

}  // namespace kordal::daq
