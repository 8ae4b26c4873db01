#include "daq/library_binding.h"

#include "daq/log_entry.h"
#include "platform/loader/library_loader.h"
#include "util/log.h"

namespace kordal::daq {

bool BindLibrary(const std::string& library, const EntryPointSpec* entries, std::size_t count, BoundFunction* pointers,
                 const LibraryReports& reports) {
  std::string missing_names;
  uint32_t missing = 0;

  const loader::LoadResult loaded = loader::LoadLibrary(library);
  if (loaded.handle == nullptr) {
    if (reports.load_failed != nullptr) reports.load_failed(loaded.error);
    for (std::size_t i = 0; i < count; ++i) pointers[i] = nullptr;
    return false;
  }

  for (std::size_t i = 0; i < count; ++i) {
    // Converting an object address to a function pointer is what the system loader's
    // interface is built on; POSIX guarantees it.
    pointers[i] = reinterpret_cast<BoundFunction>(loader::FindEntryPoint(loaded.handle, entries[i].name));
    if (pointers[i] != nullptr) continue;
    LogEntry("Could not load DLL function %s", entries[i].name);
    if (!entries[i].required) continue;
    ++missing;
    const std::string line = std::string(entries[i].name) + "\n";
    // The list is a fixed buffer in the driver's terms; names that would overflow it are
    // still counted.
    if (missing_names.size() + line.size() < kMissingNamesCapacity) missing_names += line;
  }

  if (missing > 0) {
    kordal::log::Report(LOG_ERROR, std::string(reports.label) + ": Could not load " + std::to_string(missing) +
                                       " required functions\n" + missing_names);
    return false;
  }
  return true;
}

}  // namespace kordal::daq
