#pragma once
// What every simulated driver entry point shares: the text of its input arguments for the
// call log, the framing of the call (log, faults) around the simulator's work, and the
// driver's conventions for text outputs.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/nidaqmx/driver_protocol.h"

#define NISIM_EXPORT __attribute__((visibility("default")))

namespace kordal::nisim::entry {

// Input arguments, comma separated: strings quoted (null as null), numbers as written.
class Args {
 public:
  Args& S(const char* s) {
    Sep();
    if (!s) {
      text_ += "null";
    } else {
      text_ += '"';
      text_ += s;
      text_ += '"';
    }
    return *this;
  }
  Args& I(long long v) {
    Sep();
    text_ += std::to_string(v);
    return *this;
  }
  Args& U(unsigned long long v) {
    Sep();
    text_ += std::to_string(v);
    return *this;
  }
  Args& X(unsigned long long v) {
    char b[24];
    std::snprintf(b, sizeof b, "0x%llX", v);
    Sep();
    text_ += b;
    return *this;
  }
  Args& D(double v) {
    char b[40];
    std::snprintf(b, sizeof b, "%.9g", v);
    Sep();
    text_ += b;
    return *this;
  }
  std::string Take() { return std::move(text_); }

 private:
  void Sep() {
    if (!text_.empty()) text_ += ", ";
  }
  std::string text_;
};

// Frames one call: a negative fault answers instead of the call, a positive fault is a
// warning answered after a successful call.
template <class Body>
int32_t Framed(const char* function, const void* task, const char* device, Args args, Body&& body) {
  DriverProtocol* driver = NisimDriver();
  DriverProtocol::Ticket ticket = driver->BeginCall(function, task, device, args.Take());
  int32_t status;
  if (ticket.fault < 0) {
    status = ticket.fault;
  } else {
    status = body(*driver);
    if (ticket.fault > 0 && status == 0) status = ticket.fault;
  }
  driver->EndCall(ticket, status);
  return status;
}

// Text into a caller's buffer: a null buffer or size 0 answers the size needed (terminator
// included); a short buffer is filled, terminated and answered with 'too_small'.
inline int32_t CopyOut(const std::string& text, char* buffer, int64_t size, int32_t too_small) {
  const int64_t needed = static_cast<int64_t>(text.size()) + 1;
  if (!buffer || size <= 0) return static_cast<int32_t>(needed);
  if (size < needed) {
    std::memcpy(buffer, text.data(), static_cast<size_t>(size - 1));
    buffer[size - 1] = '\0';
    return too_small;
  }
  std::memcpy(buffer, text.c_str(), static_cast<size_t>(needed));
  return 0;
}

}  // namespace kordal::nisim::entry
