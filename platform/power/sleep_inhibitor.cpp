#include "platform/power/sleep_inhibitor.h"

#include <errno.h>
#include <fcntl.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cstring>
#include <mutex>

namespace kordal::power {

namespace {

// A reply that does not come within this leaves the run without the inhibitor rather than
// holding up its start (sd-bus would wait 25 s).
constexpr uint64_t kCallTimeoutMicroseconds = 2'000'000;

std::mutex inhibitor_mutex;
int held_descriptor = -1;  // under inhibitor_mutex
std::string bus_address;   // under inhibitor_mutex; empty: the system bus

std::string Reason(const char* what, int code) { return std::string(what) + ": " + std::strerror(-code); }

// Connects to the bus the inhibitor is asked on; null with the reason on failure.
sd_bus* OpenBus(std::string* error) {
  sd_bus* bus = nullptr;
  int code = 0;
  if (bus_address.empty()) {
    code = sd_bus_open_system(&bus);
  } else if ((code = sd_bus_new(&bus)) >= 0 && (code = sd_bus_set_address(bus, bus_address.c_str())) >= 0 &&
             (code = sd_bus_set_bus_client(bus, 1)) >= 0) {
    code = sd_bus_start(bus);
  }
  if (code < 0) {
    *error = Reason("no system bus", code);
    sd_bus_unref(bus);
    return nullptr;
  }
  sd_bus_set_method_call_timeout(bus, kCallTimeoutMicroseconds);
  return bus;
}

// Asks logind for the inhibitor; its descriptor (a copy that outlives the reply), or -1.
int AskLogind(sd_bus* bus, const std::string& who, const std::string& why, std::string* error) {
  sd_bus_error bus_error = SD_BUS_ERROR_NULL;
  sd_bus_message* reply = nullptr;
  int descriptor = -1;
  int code =
      sd_bus_call_method(bus, "org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                         "Inhibit", &bus_error, &reply, "ssss", "sleep", who.c_str(), why.c_str(), "block");
  if (code < 0) {
    *error =
        std::string("logind refused the inhibitor: ") + (bus_error.message ? bus_error.message : std::strerror(-code));
  } else if ((code = sd_bus_message_read(reply, "h", &descriptor)) < 0) {
    *error = Reason("logind's answer holds no descriptor", code);
  } else {
    // The reply owns the descriptor it carries.
    descriptor = fcntl(descriptor, F_DUPFD_CLOEXEC, 3);
    if (descriptor < 0) *error = Reason("the inhibitor could not be kept", -errno);
  }
  sd_bus_error_free(&bus_error);
  sd_bus_message_unref(reply);
  return code < 0 ? -1 : descriptor;
}

}  // namespace

bool HoldSleepInhibitor(const std::string& who, const std::string& why, std::string* error) {
  std::string reason;
  std::lock_guard lock(inhibitor_mutex);
  if (held_descriptor < 0) {
    if (sd_bus* bus = OpenBus(&reason)) {
      held_descriptor = AskLogind(bus, who, why, &reason);
      sd_bus_flush_close_unref(bus);
    }
  }
  if (error && held_descriptor < 0) *error = reason;
  return held_descriptor >= 0;
}

void ReleaseSleepInhibitor() {
  std::lock_guard lock(inhibitor_mutex);
  if (held_descriptor < 0) return;
  close(held_descriptor);
  held_descriptor = -1;
}

bool IsSleepInhibitorHeld() {
  std::lock_guard lock(inhibitor_mutex);
  return held_descriptor >= 0;
}

void SetInhibitorBusAddress(const std::string& address) {
  std::lock_guard lock(inhibitor_mutex);
  bus_address = address;
}

}  // namespace kordal::power
