#pragma once
// The ASAP2 (A2L 1.70) description of the XCP slave: the protocol and transport settings the
// XCP slave last started with, its event channels, and one MEASUREMENT for every live value a
// master may put into a DAQ list, each with its address (comms/xcp_daq_lists.h): the values of
// the one table of comms/xcp_published.h (the whole-engine parameters, for one, only with a
// cylinder-pressure group), whose addresses WRITE_DAQ takes and no others. A calibration tool loads the file to
// know what the slave publishes; the CAN database export and the VISION strategy-file builder
// write it.
//
// The writer runs on its caller's thread. It copies the connection's protocol values under the
// connection's mutex, then reads only names, units, counts and state bytes of the acquisition's
// live data file and analysis and where its values are, never live values. Lines end CR LF; the file goes through a
// temporary file that replaces the old one only when everything was written (util/file_helpers.h).
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "daq/daq_structure.h"

namespace kordal::comms {

// One collected conversion: every MEASUREMENT with these units and decimals shares it.
struct A2LCompuMethod {
  std::string units;  // at most 10 characters
  std::string name;   // "METHOD_%u" with its position in the list
  uint8_t decimals = 0;
};

// The conversions of one file, in the order they were first asked for.
class A2LCompuMethods {
 public:
  // The name of the conversion of `units` (compared over at most 10 characters) for value
  // type `value_type`: 2 and 5 (floating point) have 6 decimals, every other type 0. A new
  // conversion is appended when none matches.
  const std::string& Get(const char* units, uint32_t value_type);
  const std::vector<A2LCompuMethod>& methods() const { return methods_; }

 private:
  std::vector<A2LCompuMethod> methods_;
};

// An A2L identifier for `name`: every character but an ASCII letter, digit or underscore
// becomes an underscore, and a leading digit gets one before it. Empty when the name holds no
// letter or digit (it would name nothing), or when it would be longer than A2L allows.
std::string A2LIdentifier(const std::string& name);

// `text` as the inside of an A2L string: a backslash, a quote, CR, LF and tab as their escapes,
// other control characters dropped.
std::string A2LQuoted(const std::string& text);

// The identifiers of one file's measurements, each kept unique: a name taken before gets "_2",
// "_3", ... after it.
class A2LNames {
 public:
  // Reserves a name the file uses as it is (the engine parameters, the PAR group).
  void Reserve(const std::string& identifier);
  // A unique identifier for `name`; empty when A2LIdentifier gives none.
  std::string Unique(const std::string& name);

 private:
  std::vector<std::string> taken_;  // sorted
};

// The AML file of `protocol_version` in `folder` ("KordalRT_v1_0.aml" for 0x0100,
// "KordalRT_v1_4.aml" for 0x0104); empty for any other version or an empty folder.
std::string A2LAmlPath(const std::string& folder, uint16_t protocol_version);

// The program's data folder, where the AML files would be (wxStandardPaths' data folder);
// empty without an application object.
std::string A2LDataFolder();

// Writes the description of `daq`'s XCP slave (`connection` is its `xcp` record) to `path`,
// replacing an existing file. Channel and result names become unique A2L identifiers, and
// descriptions and units are quoted with their escapes, whatever characters they hold. False,
// with any existing file left as it was, for a null DAQStructure or connection, an empty path,
// a name that no identifier can stand for (reported at LOG_WARNING with the name), or a file
// that cannot be created or written whole (a write error is reported at LOG_WARNING with the
// path). The AML file is looked for
// in A2LDataFolder(); a missing one leaves a comment line in its place.
bool WriteA2LFile(DAQStructure* daq, XCPConnection* connection, const std::string& path);
// The same with the AML file looked for in `aml_folder`. Test seam: the program's callers use
// the overload above.
bool WriteA2LFile(DAQStructure* daq, XCPConnection* connection, const std::string& path, const std::string& aml_folder);

}  // namespace kordal::comms
