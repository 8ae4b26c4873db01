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

}  // namespace kordal::daq
