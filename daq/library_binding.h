#pragma once
// Binding a vendor driver library at run time: the mechanism every driver binder shares
// (NI-DAQmx and NI System Configuration in daq/nidaqmx/, the CAN vendors above).
//
// A binder names its library, lists its entry points in resolve order with their required
// flags, and gets one bound pointer per entry point. The library is loaded through the
// platform loader (platform/loader/: an absolute path, or a bare name searched only in the
// system library folders) and never unloaded. Each entry point is looked up by its exported
// name; a missing one is logged ("Could not load DLL function %s"), and a missing required
// one is counted and listed. After the last entry point, missing required ones raise one box
// with the library's missing-functions text, and the answer is false; the entry points that
// were found stay bound. When the library does not load, every pointer is null and the
// binder's own load-failure report runs with the loader's error code.
//
// Log lines are kordal::log entries at the "message" severity; boxes are LOG_ERROR reports,
// which the program shows as message boxes. Binding runs on the main thread during start-up,
// before any thread that calls a forwarding function exists; the pointers are read-only
// afterwards.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

namespace kordal::daq {

// A bound entry point, cast back to its own type by the forwarding function that calls it.
using BoundFunction = void (*)();

struct EntryPointSpec {
  const char* name;  // exported name, logged and listed when missing
  bool required;
};

struct LibraryReports {
  // Reports that the library did not load, given the loader's error code.
  void (*load_failed)(uint32_t error);
  // Prefix of the missing-functions box: "<label>: Could not load %u required functions\n%s".
  const char* label;
};

// The capacity of the missing-name list, terminator included.
inline constexpr std::size_t kMissingNamesCapacity = 10000;

// The required entry points a binding call found missing, in resolve order.
class MissingEntryPoints {
 public:
  // Counts the name and appends it with a newline while the list has room.
  void Add(const char* name);
  uint32_t count() const { return count_; }
  const std::string& names() const { return names_; }

 private:
  uint32_t count_ = 0;
  std::string names_;
};

// Looks `entry` up in a loaded library: the address, or null after the log line (and, for a
// required entry point, an entry in `missing`).
BoundFunction LookUpEntryPoint(void* handle, const EntryPointSpec& entry, MissingEntryPoints* missing);

// After the last entry point: with missing required ones, the box "<label>: Could not load %u
// required functions\n" and their names, and false; otherwise true.
bool ReportMissingEntryPoints(const char* label, const MissingEntryPoints& missing);

// Binds `count` entry points of `library` into `pointers` (see above). True only when the
// library loaded and every required entry point was found.
bool BindLibrary(const std::string& library, const EntryPointSpec* entries, std::size_t count, BoundFunction* pointers,
                 const LibraryReports& reports);

// A binder's process-wide answer: the first Answer runs the binding and every later one
// answers the same without binding again, until Forget. Forget serves a host that runs
// several start-ups in one process (the test programs): it empties the binder's table and
// lets the next Answer bind again, from the library setting of that moment. It must not run
// while any thread may call the binder's forwarding functions.
class OnceBinding {
 public:
  template <typename Bind>
  bool Answer(Bind&& bind) {
    std::lock_guard lock(mutex_);
    if (!done_) {
      answer_ = bind();
      done_ = true;
    }
    return answer_;
  }
  void Forget(BoundFunction* pointers, std::size_t count);

 private:
  std::mutex mutex_;
  bool done_ = false;
  bool answer_ = false;
};

}  // namespace kordal::daq
