#pragma once
// AppOptions: the one record of application-wide options, owned by the application object
// (KordalRT::options) and reached through it; nobody keeps a copy.
//
// Start-up creates it and fills it at once (KordalRT::InitialiseAppConfig: from config.app,
// or ApplyAppOptionDefaults); the options dialog and a few commands change it on the GUI
// thread, and the main window's close writes it back. Worker threads read single words while
// they run (the display thread `minimumDisplayUpdate`, the watchdog and the message boxes
// `headless`, the CAN output thread `acquisitionInformation`): those words are atomic. The
// remote unit's address is text, so it is read and written under its own lock
// (RemoteAddress, SetRemoteAddress).
//
// Code that may run while the record is absent (before start-up made it, after exit freed
// it) treats every flag as false.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "daq/batch_templates.h"
#include "diagram/diagram_defaults.h"
#include "dialogs/engine/engine_database.h"

struct AppOptions {
  // The batch-template set first: the batch routines take it as a whole. Its `templates`,
  // `text` and `option` are the batch templates, the current template's name and the batch
  // output format.
  BatchTemplateSet batchTemplates;
  bool analyseLoadedData = true;
  bool reloadDataAtStart = false;
  std::atomic<bool> showFrameRate{false};
  std::atomic<int32_t> acquisitionInformation{-1};  // -1 rotate, 0 to 32 one item
  std::atomic<int32_t> minimumDisplayUpdate{10};    // ms
  std::atomic<bool> antiAliasing{false};
  uint8_t renderingEngine = 0;  // stored and edited only
  std::atomic<bool> headless{false};
  bool remoteDAQ = false;
  std::atomic<uint32_t> remotePort{22221};  // its low 16 bits are the port; the remote-unit thread reads it
  EngineDatabase engineDatabase;
  DiagramDefaults diagramDefaults;

  std::string RemoteAddress() const;
  void SetRemoteAddress(std::string address);

 private:
  mutable std::mutex remoteAddressMutex_;
  std::string remoteAddress_ = "127.0.0.1";
};

// The option defaults: batch output format 2, `analyseLoadedData` true, `acquisitionInformation`
// -1, `minimumDisplayUpdate` 10, `remoteAddress` "127.0.0.1", `remotePort` 22221, every other
// flag and number false or 0. The batch templates, engine database and diagram defaults are
// left as they are. Nothing for a null record.
void ApplyAppOptionDefaults(AppOptions* options);
