#pragma once
// What the acquisition set-up dialogs need of the application, handed in by their opener
// (dialogs/ lies below app/): the virtual engine's recording, the user's data folder, the
// user's settings, the translation of shown texts and the engine database. Plain data and callables; any of the
// callables may be empty (no settings are then read or written, texts stay as written).
#include <functional>
#include <optional>
#include <string>

#include "util/shown_text.h"

class EngineDatabase;

namespace kordal::dialogs {

// A shown text in the user's language; the text itself when there is no translation.
using Translate = kordal::util::TranslateText;
using kordal::util::Translated;

struct DAQSetupEnvironment {
  std::string virtual_engine_path;  // the I-File the simulated back-end plays
  std::string app_data_folder;      // the user's data folder of the program (".../Meridel/KordalRT")
  // A setting of the user's settings ("group/name"), none when it is not stored.
  std::function<std::optional<std::string>(const std::string& key)> read_setting;
  std::function<void(const std::string& key, const std::string& value)> write_setting;
  Translate translate;
  // The application's engine database, which the engine dialog offers; none when null.
  EngineDatabase* engine_database = nullptr;
};

}  // namespace kordal::dialogs
