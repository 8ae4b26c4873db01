#pragma once
// The DAQ configuration file (".daq"): every stored member of the DAQStructure in a
// little-endian binary file without magic. It opens with the version word and its
// complement, then the two CAN bus settings, then the sections in their fixed order, and
// from version 39 on ends with the Adler-32 of every earlier byte masked with the .daq
// mask (util/file_checksum.h). Files of every version from 1 to kDAQFileVersion load and
// are migrated; a configuration can be written in the layout of any of those versions.
//
// Loading reads the whole file into memory and fills a scratch copy of the configuration;
// the live DAQStructure changes only when the file was read to its end, corrected and its
// trailer checked, and then it takes the scratch record's stored half whole (under its
// `device_mutex` and `config_mutex`). A failed load leaves the record exactly as it was.
// Saving builds the whole image first, writes it to a temporary file beside the target,
// reads that back, makes the ".bak" copy of the file it replaces (only of a file that passes
// its own check) and then renames it over the target. A file in the way that this release
// cannot read (it fails its check, or is of a later version), or such a ".bak", is never
// overwritten: it is moved aside as "<name>.unreadable" (or ".unreadable.001" on) first.
//
// Both run on the calling thread (the GUI thread, or a worker serving a remote command).
// Every log line carries the function's name; the boxes are captioned "KordalRT" with the
// OK button and the error icon (kordal::log::ShowErrorBox).
#include <cstdint>
#include <string>

#include "daq/daq_file_io.h"

struct DAQStructure;

// Why a load refused its file, for the box that tells the user: the message (the box's first
// line), the reason in words, whether the file was opened and refused for what it holds (a
// file the program may set aside) and whether the plain load shows a box for it.
struct DAQLoadRefusal {
  std::string message;
  std::string reason;
  bool content = false;
  bool boxed = false;
  explicit operator bool() const { return !message.empty(); }
};

// Loads `file_name` into the configuration. False, with the record unchanged, for a null
// record; a file that cannot be opened (logged "Could not open file '%s'"); a version word
// without its complement or of 0 (box "Config file format not recognised"); a version above
// `newest_version` (box "The DAQ configuration file is for a later version of KordalRT (%u)");
// a count that disagrees with its complement or exceeds its limit, or any other field the
// reader refuses, in a file that passes its own check (logged with its message, no box); from
// version 39, a file that fails its own check (changed, damaged or cut short: box "DAQ
// configuration file checksum error", whichever field the damage reached first), a trailer
// that is missing ("DAQ configuration file could not be reloaded for checksum check") or
// wrong ("DAQ configuration file checksum error"); before version 39, a file that ends early
// (box "DAQ configuration file is truncated"). Each box names the file and says the reason in
// words below the message. Bytes after the checksum, where the sections end, are no part of
// the configuration: they are logged ("%lu bytes after the end of the configuration ignored")
// and left. Every caller passes kDAQFileVersion as the newest version. A
// loaded file's numeric engine, analysis and channel setting that is not finite or out of its
// range (analysis/setting_ranges.h) is reported at LOG_WARNING with its keyword and keeps the
// record's value (a channel's: a fresh channel's); so does an engine stroke count other than
// 2 or 4, as it is read.
bool LoadDAQConfig(DAQStructure* daq, const std::string& file_name, uint32_t newest_version);
// The same without any box: a refusal is described in *refusal (left empty on success, and
// for a null record), for a caller that tells the user itself what it did with the file.
bool LoadDAQConfig(DAQStructure* daq, const std::string& file_name, uint32_t newest_version,
                   DAQLoadRefusal* refusal);
// The box of a refusal: its message, then the file and the reason, then `outcome` (what the
// program did with the file) when there is one.
std::string DAQRefusalText(const DAQLoadRefusal& refusal, const std::string& file_name,
                           const std::string& outcome = {});

// Saves the configuration in the layout of file version `version` (1 to kDAQFileVersion).
// True when the file was written completely, read back equal and renamed over `file_name`
// (whose folders are created). False, with `file_name` and its ".bak" as they were, for a
// null record, a version this release cannot write, or any failure to create, write, sync,
// read back or rename the file, or an unreadable file in the way that cannot be moved aside;
// the reason is logged. A file in the way (the target or its ".bak") is unreadable when
// LoadDAQConfig would refuse it: the save and the loader share one rule.
bool SaveDAQConfig(DAQStructure* daq, const std::string& file_name, uint32_t version);

// The .daq file version that a program release reads, from its major and minor parts: the
// version of each quarterly release from 12.03 (29) to 19.12 (216), and kDAQFileVersion for
// 20.03 to the running release and for anything that is not such a release.
uint32_t ReleaseToDAQFileVersion(uint32_t major, uint32_t minor, uint32_t build, uint32_t revision);

namespace kordal::daq {

// Whether the file passes its own check: a version word other than 0 with its complement and, from
// version 39 on, a last word equal to the masked checksum of every byte before it.
bool DAQFilePassesCheck(const std::string& file_name);

// The corrections a load applies to a configuration read from a file of `version` after
// its last section: codes and ranges that older releases stored otherwise. `block_origin` is
// the abscissa origin of the file's last channel record (90 before version 274): block starts
// measured from 90 degrees are moved to the present origin of 180.
void ApplyDAQLoadCorrections(DAQStructure* daq, uint32_t version, uint32_t block_origin = 180);

// Replaces each numeric engine, analysis and channel setting of `loaded` that the settings'
// ranges refuse by the value `before` held (a channel's by a fresh channel's), reporting each.
void RefuseUnusableSettings(DAQStructure& loaded, const DAQStructure& before);

}  // namespace kordal::daq
