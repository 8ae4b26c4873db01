/*
 * Sets and reads thread names, through pthread calls for the calling thread and through the comm
 * files under /proc for a thread given by id. Both setters pass the name through KernelThreadName
 * first, because pthread_setname_np refuses one over 15 bytes.
 */
#include "platform/threads/thread_name.h"

#include <pthread.h>
#include <unistd.h>

#include <fstream>
#include <string_view>

namespace kordal::threads {

namespace {

constexpr std::string_view kSuffix = " Thread";

std::string CommPath(int id) { return "/proc/self/task/" + std::to_string(id) + "/comm"; }

}  // namespace

// "Signal Processing Thread" (24 bytes) loses its suffix, leaving 17 bytes, and is cut to "Signal
// Processi"; "Disk Thread" fits and keeps its suffix.
std::string KernelThreadName(const std::string& name) {
  std::string shown = name;
  if (shown.size() > kMaximumNameLength && shown.size() > kSuffix.size() &&
      std::string_view(shown).substr(shown.size() - kSuffix.size()) == kSuffix)
    shown.resize(shown.size() - kSuffix.size());
  if (shown.size() <= kMaximumNameLength) return shown;
  std::size_t end = kMaximumNameLength;
  // A continuation byte (10xxxxxx) would leave half a character behind.
  while (end > 0 && (static_cast<unsigned char>(shown[end]) & 0xC0) == 0x80) --end;
  shown.resize(end);
  return shown;
}

bool NameCurrentThread(const std::string& name) {
  return pthread_setname_np(pthread_self(), KernelThreadName(name).c_str()) == 0;
}

bool NameThread(int id, const std::string& name) {
  if (id <= 0) return false;
  std::ofstream comm(CommPath(id));
  if (!comm) return false;
  comm << KernelThreadName(name);
  // The stream buffers the name, so a refused write shows in its state only after this flush.
  comm.flush();
  return static_cast<bool>(comm);
}

std::string CurrentThreadName() {
  char name[kMaximumNameLength + 1] = {};
  return pthread_getname_np(pthread_self(), name, sizeof name) == 0 ? std::string(name) : std::string();
}

std::string ThreadName(int id) {
  if (id <= 0) return {};
  std::ifstream comm(CommPath(id));
  std::string name;
  if (!comm || !std::getline(comm, name)) return {};
  return name;
}

int CurrentThreadId() { return static_cast<int>(gettid()); }

}  // namespace kordal::threads
