#pragma once
// The CAN output messages of a DAQStructure described for other tools: a CAN database in
// Vector's DBC format (read back by can/dbc_reader.h) and an NI-CAN database in National
// Instruments' XML form (version 2.0). Both write the stored list (`can_output_messages`),
// lines ending CR LF, numbers in the "C" form, through a temporary file that replaces an
// existing one only when the whole file was written (util/file_helpers.h). Texts are escaped
// where the format needs it: a double quote or backslash in a DBC string gets a backslash,
// XML's special characters in the NI-CAN file become entities. Nothing is reported: a
// false answer means the file could not be created or written, and the old one is unchanged.
// Any thread that may read the message list.
#include <ctime>
#include <string>

#include "daq/daq_structure.h"

namespace kordal::can {

// DBC text of one string: a double quote or backslash escaped with a backslash.
std::string DbcQuoted(const std::string& text);
// XML text with &, <, >, " and ' as entities.
std::string XmlEscaped(const std::string& text);

// One DBC signal line (" SG_ ..." without the line end).
std::string DbcSignalLine(const CANSignal& signal);

bool can_write_dbc(const DAQStructure* daq, const std::string& path);
// `saved` is the local time written as the file's save time.
bool can_write_nican_xml(const DAQStructure* daq, const std::string& path, const std::tm& saved);
// The same at the present local time.
bool can_write_nican_xml(const DAQStructure* daq, const std::string& path);

}  // namespace kordal::can
