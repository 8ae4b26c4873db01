#pragma once
// The sections of the .daq file, in file order, as the loader and the saver walk them. A
// reader fills the scratch record of a load (its stored half a copy of the live record's,
// with the lists the file replaces already empty) and returns false once its reader has
// failed; a writer writes the layout of its writer's version. What a section hands on past
// the record (the application options of old files, the abscissa origin of the channel
// records) goes through the load's or the save's DAQFileContext.
#include <cstddef>
#include <cstdint>
#include <span>

#include "analysis/analysis_settings.h"
#include "daq/app_options_link.h"
#include "daq/batch_templates.h"
#include "daq/daq_file_io.h"

struct DAQChannelInfo;
struct DAQStructure;
struct LSLogChannel;

namespace kordal::daq {

// The abscissa origin word of the channel records from version 274, and what older files
// were measured from.
inline constexpr uint32_t kBlockOrigin = 180;
inline constexpr uint32_t kOldBlockOrigin = 90;

struct DAQFileContext {
  DAQFileContext() = default;
  DAQFileContext(const DAQFileContext&) = delete;
  DAQFileContext& operator=(const DAQFileContext&) = delete;
  ~DAQFileContext() { FreePlotListSet(&batch_templates); }

  // Load: the options in force, then what a file of version 207 or older carries. Save: the
  // options a file of version 207 or older is given.
  DAQFileAppOptions options;
  uint32_t block_origin = kBlockOrigin;                     // load: the last channel record's origin
  BatchTemplateSet batch_templates;                         // load: the set a file of version 207 or older carries
  const BatchTemplateSet* saved_batch_templates = nullptr;  // save: the application's set, if any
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
// A list of them: its count under `rule` (records of at least `record_bytes`), then the
// records, appended to `*list`. ReadLogChannels is false on a refused count, a failed
// allocation or a failed reader, with the records read so far left in the list.
bool ReadLogChannels(DAQFileReader& in, LSLogChannel** list, const DAQCountRule& rule, std::size_t record_bytes);
void WriteLogChannels(DAQFileWriter& out, const LSLogChannel* list, const DAQCountRule& rule);
bool ReadAcquisitionSettings(DAQFileReader& in, DAQStructure& daq);

// The analysis methods a file too old to hold them takes: IMEP, motored pressure, start of
// combustion threshold, TLA, smoothed pressure and pressure rise.
void SetOldFileMethodDefaults(AnalysisSettings& a);
void WriteAcquisitionSettings(DAQFileWriter& out, DAQStructure& daq);
// Section 7: standard channels, time-outs, NI-DAQmx tuning, synchronisation, AK and XCP
// settings (and application options of old files).
bool ReadChannelInfoSection(DAQFileReader& in, DAQStructure& daq, DAQFileContext& context);
void WriteChannelInfoSection(DAQFileWriter& out, DAQStructure& daq, const DAQFileContext& context);
// Section 8: the acquisition's analysis settings.
bool ReadAnalysisSection(DAQFileReader& in, DAQStructure& daq);
void WriteAnalysisSection(DAQFileWriter& out, DAQStructure& daq);

// Section 9: the live data file's resolutions and the engine simulator.
bool ReadSimulatorSection(DAQFileReader& in, DAQStructure& daq);
void WriteSimulatorSection(DAQFileWriter& out, DAQStructure& daq);
// Section 10: the alarm triggers and the alarms (the presets for files 151 to 153).
bool ReadAlarmSection(DAQFileReader& in, DAQStructure& daq);
void WriteAlarmSection(DAQFileWriter& out, DAQStructure& daq);
// Section 11: the remote logging channels (and the AK protocol of files 164 to 188).
bool ReadRemoteSection(DAQFileReader& in, DAQStructure& daq);
void WriteRemoteSection(DAQFileWriter& out, DAQStructure& daq);
// Section 12: the device backup block.
bool ReadBackupSection(DAQFileReader& in, DAQStructure& daq);
void WriteBackupSection(DAQFileWriter& out, DAQStructure& daq);
// Section 13: the batch templates of files up to version 207, read into the context.
bool ReadBatchSection(DAQFileReader& in, DAQStructure& daq, DAQFileContext& context);
void WriteBatchSection(DAQFileWriter& out, DAQStructure& daq, const DAQFileContext& context);

// The device backup block (files from version 186): the device count (at most 100) and each
// device with its five terminal lists. ReadBackupDevices replaces `backup_devices` (every
// device marked as taken from the backup) and is false for a count above 100 (logged "Number
// of backup devices excessive", the reader failed) or a short block; files before 186 leave
// the list as it was. A terminal list
// is its entry count and each entry's name and attribute; ReadDeviceInfoList replaces the
// list and returns the entries read, WriteDeviceInfoList the entries written.
bool ReadBackupDevices(DAQStructure& daq, DAQFileReader& in);
bool WriteBackupDevices(DAQStructure& daq, DAQFileWriter& out);
uint32_t ReadDeviceInfoList(DAQChannelInfo** head, DAQFileReader& in);
uint32_t WriteDeviceInfoList(const DAQChannelInfo* head, DAQFileWriter& out);

// A clock type other than crank angle (1) or time (3) becomes crank angle: as section 6 reads
// it, before the channels take it as their abscissa type, and again after the last section.
void CorrectClockType(DAQStructure& daq);

// After the last section: files whose channel records were measured from the old origin get
// every block start moved by the crank samples of a quarter of the engine's strokes.
void ShiftOldBlockStarts(DAQStructure& daq, uint32_t block_origin);

}  // namespace kordal::daq
