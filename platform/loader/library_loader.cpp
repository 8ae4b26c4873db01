#include "platform/loader/library_loader.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace kordal::loader {

namespace {

bool IsRegularOrLink(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

LoadResult Failure(uint32_t error, std::string detail, std::string path) {
  LoadResult result;
  result.error = error;
  result.detail = std::move(detail);
  result.path = std::move(path);
  return result;
}

LoadResult LoadAbsolute(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    const int code = errno;
    if (code == ENOENT || code == ENOTDIR) return Failure(kModuleNotFound, path + ": no such file", path);
    return Failure(kAccessDenied, path + ": cannot be examined", path);
  }
  if (::access(path.c_str(), R_OK) != 0) return Failure(kAccessDenied, path + ": not readable", path);
  // RTLD_LOCAL keeps the driver's symbols out of the global scope, so two drivers that export
  // the same names never resolve to each other.
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = ::dlerror();
    return Failure(kBadExeFormat, why != nullptr ? why : path + ": does not load", path);
  }
  LoadResult result;
  result.handle = handle;
  result.path = path;
  return result;
}

}  // namespace

const std::vector<std::string>& SystemLibraryFolders() {
  static const std::vector<std::string> folders = [] {
    std::vector<std::string> list;
    const std::string arch = KORDAL_LIBRARY_ARCHITECTURE;
    list.push_back("/usr/local/lib");
    if (!arch.empty()) {
      list.push_back("/usr/lib/" + arch);
      list.push_back("/lib/" + arch);
    }
    for (const char* folder : {"/usr/lib64", "/lib64", "/usr/lib", "/lib"}) list.push_back(folder);
    return list;
  }();
  return folders;
}

LoadResult LoadLibrary(const std::string& name) {
  if (name.empty()) return Failure(kModuleNotFound, "no library named", "");
  if (name.front() == '/') return LoadAbsolute(name);
  if (name.find('/') != std::string::npos)
    return Failure(kModuleNotFound, name + ": a relative path is never searched", "");
  for (const std::string& folder : SystemLibraryFolders()) {
    const std::string path = folder + "/" + name;
    if (IsRegularOrLink(path)) return LoadAbsolute(path);
  }
  return Failure(kModuleNotFound, name + ": not found in the system library folders", "");
}

void* FindEntryPoint(void* handle, const char* name) {
  if (handle == nullptr || name == nullptr) return nullptr;
  return ::dlsym(handle, name);
}

void UnloadLibrary(void* handle) {
  if (handle != nullptr) ::dlclose(handle);
}

}  // namespace kordal::loader
