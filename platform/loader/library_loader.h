#pragma once
// Run-time loading of driver libraries: the system's library loader as the driver binding
// expects it (load by name, look an entry point up by its exported name, an error code on
// failure).
//
// A library is named either by an absolute path, which is loaded as it stands, or by a bare
// file name ("libnidaqmx.so"), which is looked for only in the system library folders
// (SystemLibraryFolders) and then loaded by the absolute path found there. A relative path
// with a folder part is refused, so nothing is ever loaded from the working directory or a
// folder that the environment adds to the search. The driver bindings never unload what they
// loaded, so their handles stay valid until the process ends; a caller that owns its handle
// alone may give it back with UnloadLibrary.
//
// Errors use the numbers that the binding reports, those of the original platform's loader:
// kModuleNotFound when no such file exists, kAccessDenied when it cannot be read, and
// kBadExeFormat when it exists but does not load (not a library of this machine, a missing
// dependency, an undefined symbol). Any thread may call these; loading is serialised by the
// system loader.
#include <cstdint>
#include <string>
#include <vector>

namespace kordal::loader {

inline constexpr uint32_t kModuleNotFound = 126;
inline constexpr uint32_t kAccessDenied = 5;
inline constexpr uint32_t kBadExeFormat = 193;

struct LoadResult {
  void* handle = nullptr;  // null when the load failed
  uint32_t error = 0;      // one of the codes above when it failed
  std::string detail;      // the system loader's own words on a failure, for diagnostics
  std::string path;        // the absolute path loaded or tried; empty when none was found
};

// Loads a library (see above). Never throws; a failure is only the result.
LoadResult LoadLibrary(const std::string& name);

// The address of an exported entry point, or null when the library does not export it (or
// the handle is null).
void* FindEntryPoint(void* handle, const char* name);

// Gives a handle of LoadLibrary back to the system loader; the library's code and data are
// gone once its last handle is given back. A null handle is ignored.
void UnloadLibrary(void* handle);

// The folders a bare library name is searched in, in search order.
const std::vector<std::string>& SystemLibraryFolders();

}  // namespace kordal::loader
