/*
 * Passes application options and batch templates between a file being loaded or saved and the
 * callbacks the application installed. One process-wide record holds the callbacks, and each of
 * them is called with that record's mutex held. A load ends in the two Take functions, which
 * ignore versions above 207; a save reads through CurrentDAQAppOptions and a BatchTemplateLease. A
 * missing getter means default options, and a missing template hook means a null set.
 */
#include "daq/app_options_link.h"

#include <mutex>
#include <utility>

#include "daq/batch_templates.h"
#include "daq/daq_file_io.h"

namespace kordal::daq {

namespace {

constexpr uint32_t kLastOptionsVersion = 207;

// The mutex is recursive because hooks run while it is held: a hook that calls
// CurrentDAQAppOptions on the same thread would deadlock on a plain mutex.
struct Link {
  std::recursive_mutex mutex;
  DAQAppOptionsHooks hooks;
};

Link& link() {
  static Link instance;
  return instance;
}

}  // namespace

bool RemoteOptionsDiffer(const DAQFileAppOptions& a, const DAQFileAppOptions& b) {
  return a.headless != b.headless || a.remote_daq != b.remote_daq || a.remote_host != b.remote_host ||
         a.remote_port != b.remote_port;
}

void SetDAQAppOptionsHooks(DAQAppOptionsHooks hooks) {
  std::lock_guard lock(link().mutex);
  link().hooks = std::move(hooks);
}

DAQFileAppOptions CurrentDAQAppOptions() {
  std::lock_guard lock(link().mutex);
  return link().hooks.get ? link().hooks.get() : DAQFileAppOptions{};
}

void TakeDAQAppOptions(const DAQFileAppOptions& pending, uint32_t version, const std::string& file,
                       const char* function) {
  if (version > kLastOptionsVersion) return;
  std::lock_guard lock(link().mutex);
  const DAQAppOptionsHooks& hooks = link().hooks;
  const DAQFileAppOptions current = hooks.get ? hooks.get() : DAQFileAppOptions{};
  DAQFileAppOptions taken = pending;
  if (RemoteOptionsDiffer(pending, current)) {
    // These decide whether the program shows its window and which unit and file it uses:
    // a file from elsewhere must not change them behind the user's back.
    const bool confirmed = hooks.confirm && hooks.confirm(pending, file);
    if (!confirmed) {
      LogDAQFile(function, "The headless and remote options of '%s' were not taken: %s", file.c_str(),
                 hooks.confirm ? "the user declined them" : "nobody could be asked");
      // Only these four return to the values in force. `taken` keeps the file's display options,
      // so declining a remote host still lets a changed frame-rate setting through.
      taken.headless = current.headless;
      taken.remote_daq = current.remote_daq;
      taken.remote_host = current.remote_host;
      taken.remote_port = current.remote_port;
    }
  }
  // A file that changes nothing ends here, without a call to the set hook and without a log line
  // when that hook is missing.
  if (taken == current) return;
  if (!hooks.set) {
    LogDAQFile(function, "The application options of '%s' were not taken: no options record", file.c_str());
    return;
  }
  hooks.set(taken);
}

void TakeDAQBatchTemplates(BatchTemplateSet* pending, uint32_t version, const std::string& file, const char* function) {
  if (version > kLastOptionsVersion || pending == nullptr) return;
  std::lock_guard lock(link().mutex);
  BatchTemplateSet* set = link().hooks.batch_templates ? link().hooks.batch_templates() : nullptr;
  if (set == nullptr) {
    LogDAQFile(function, "The batch templates of '%s' were not taken: no options record", file.c_str());
    return;
  }
  // Swapping hands over the list without copying a node; the old templates now hang on `pending`,
  // whose owner has to free them.
  std::swap(set->templates, pending->templates);
  std::swap(set->text, pending->text);
  std::swap(set->option, pending->option);
}

// The lock outlives the constructor, so the lease must be destroyed on the thread that created it.
BatchTemplateLease::BatchTemplateLease() {
  link().mutex.lock();
  set_ = link().hooks.batch_templates ? link().hooks.batch_templates() : nullptr;
}

BatchTemplateLease::~BatchTemplateLease() { link().mutex.unlock(); }

}  // namespace kordal::daq
