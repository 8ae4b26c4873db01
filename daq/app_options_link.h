#pragma once
// The application options that .daq files up to version 207 carry, and the link through
// which the configuration file reaches the application's options record.
//
// The options record belongs to the application shell, above this folder; the program
// installs the link at start-up. Saving a file of version 207 or older writes the options the
// link gives (the defaults below without a link). Loading such a file takes the options into
// a pending record, and only a load that succeeds hands them on: the display options at once,
// and the four that decide how the program starts and whom it talks to (headless operation,
// the remote-configuration flag, the remote unit's address and port) only when they differ
// from the options in force and the confirmation callback says yes. Without a confirmation
// callback those four are not taken, and a log line says so. Files of version 208 and later
// carry no options and leave them as they are.
//
// Files up to version 207 also carry the application's batch templates; a successful load of
// such a file replaces them and a save writes them.
//
// The hooks run on the thread that loads or saves (the GUI thread, or a worker that serves a
// remote command); installing and calling are serialised by one recursive mutex, so a hook
// must not install hooks itself.
#include <cstdint>
#include <functional>
#include <string>

struct BatchTemplateSet;

namespace kordal::daq {

struct DAQFileAppOptions {
  uint8_t analyse_loaded_data = 1;        // "Analyse Loaded Data"
  uint8_t reload_data_at_start = 0;       // "Reload Data At Start"
  uint8_t show_frame_rate = 0;            // "Show Frame Rate"
  int32_t acquisition_information = -1;   // "Acquisition Information", -1 to 50
  uint32_t minimum_display_update = 10;   // "Minimum Display Update", ms
  uint8_t anti_aliasing = 0;              // "Enable Anti-Aliasing"
  uint8_t headless = 0;                   // "Headless"
  uint8_t remote_daq = 0;                 // use the remote unit's configuration file
  std::string remote_host = "127.0.0.1";  // "Remote IP Address"
  uint32_t remote_port = 22221;           // "Remote Port"

  bool operator==(const DAQFileAppOptions&) const = default;
};

// Whether two records differ in the options that need the user's confirmation.
bool RemoteOptionsDiffer(const DAQFileAppOptions& a, const DAQFileAppOptions& b);

struct DAQAppOptionsHooks {
  std::function<DAQFileAppOptions()> get;             // the options in force
  std::function<void(const DAQFileAppOptions&)> set;  // takes these options
  // Asks whether the headless, remote-configuration, address and port options of `pending`,
  // read from `file`, replace the ones in force; true takes them.
  std::function<bool(const DAQFileAppOptions& pending, const std::string& file)> confirm;
  // The application's batch-template set (it stays the application's): a save of a file up to
  // version 207 writes it, a load of such a file replaces its content.
  std::function<BatchTemplateSet*()> batch_templates;
};

// Installs the link (empty hooks remove it).
void SetDAQAppOptionsHooks(DAQAppOptionsHooks hooks);

// The options in force: the link's, or the defaults without one.
DAQFileAppOptions CurrentDAQAppOptions();

// Hands on the options a file of `version` carried (nothing for files of version 208 and
// later), as the header says; every option not taken is logged under `function`.
void TakeDAQAppOptions(const DAQFileAppOptions& pending, uint32_t version, const std::string& file,
                       const char* function);

// Gives the application's batch-template set the content of `pending` (which gets the old
// content) after a load of a file up to version 207; without a set in the link the file's
// templates are dropped with a log line under `function`. Nothing for later files.
void TakeDAQBatchTemplates(BatchTemplateSet* pending, uint32_t version, const std::string& file, const char* function);

// The application's batch-template set for as long as a save writes it, with the link locked
// so that nothing replaces it meanwhile; null without a set in the link.
class BatchTemplateLease {
 public:
  BatchTemplateLease();
  ~BatchTemplateLease();
  BatchTemplateLease(const BatchTemplateLease&) = delete;
  BatchTemplateLease& operator=(const BatchTemplateLease&) = delete;
  const BatchTemplateSet* set() const { return set_; }

 private:
  const BatchTemplateSet* set_ = nullptr;
};

}  // namespace kordal::daq
