#include "daq/library_binding.h"

#include "daq/log_entry.h"
#include "platform/loader/library_loader.h"
#include "util/log.h"

namespace kordal::daq {

void MissingEntryPoints::Add(const char* name) {
  ++count_;
  const std::string line = std::string(name) + "\n";
  // The list is a fixed buffer in the driver's terms; names that would overflow it are still
  // counted.
  if (names_.size() + line.size() < kMissingNamesCapacity) names_ += line;
}

BoundFunction LookUpEntryPoint(void* handle, const EntryPointSpec& entry, MissingEntryPoints* missing) {
  // Converting an object address to a function pointer is what the system loader's interface
  // is built on; POSIX guarantees it.
  const auto pointer = reinterpret_cast<BoundFunction>(loader::FindEntryPoint(handle, entry.name));
  if (pointer != nullptr) return pointer;
  LogEntry("Could not load DLL function %s", entry.name);
  if (entry.required && missing != nullptr) missing->Add(entry.name);
  return nullptr;
}

bool ReportMissingEntryPoints(const char* label, const MissingEntryPoints& missing) {
  if (missing.count() == 0) return true;
  kordal::log::Report(LOG_ERROR, std::string(label) + ": Could not load " + std::to_string(missing.count()) +
                                     " required functions\n" + missing.names());
  return false;
}

bool BindLibrary(const std::string& library, const EntryPointSpec* entries, std::size_t count, BoundFunction* pointers,
                 const LibraryReports& reports) {
  const loader::LoadResult loaded = loader::LoadLibrary(library);
  if (loaded.handle == nullptr) {
    if (reports.load_failed != nullptr) reports.load_failed(loaded.error);
    for (std::size_t i = 0; i < count; ++i) pointers[i] = nullptr;
    return false;
  }
  MissingEntryPoints missing;
  for (std::size_t i = 0; i < count; ++i) pointers[i] = LookUpEntryPoint(loaded.handle, entries[i], &missing);
  return ReportMissingEntryPoints(reports.label, missing);
}

void OnceBinding::Forget(BoundFunction* pointers, std::size_t count) {
  std::lock_guard lock(mutex_);
  for (std::size_t i = 0; i < count; ++i) pointers[i] = nullptr;
  done_ = false;
  answer_ = false;
}

}  // namespace kordal::daq
