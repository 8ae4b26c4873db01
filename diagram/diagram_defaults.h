#pragma once
// The application-wide default diagram style, kept by the application options.
//
// Its body lives inside the application configuration file (WriteBody / ReadBody with the
// block version of that file). Older installations kept it in a file of its own,
// "plot_defaults.db" (magic "KDDF", a version word, the body); Load still reads such a file
// and remembers its name, and when the record is flagged for saving, the destructor writes
// it back there. That save goes through a temporary file that is read back and checked
// before it replaces the old file, and only then are the default-font values of the
// registry, which the file now carries, removed.
//
// The registry is reached through an injected SettingsStore (the program installs one on
// its configuration backend); without one the default font is scheme 2's and nothing is
// removed.
#include <cstdio>
#include <string>

#include "diagram/diagram_style.h"

namespace kordal::diagram {

// Named values of the user's settings ("group/name").
class SettingsStore {
 public:
  virtual ~SettingsStore() = default;
  // True and the value when the entry exists and holds the type asked for.
  virtual bool ReadString(const std::string& key, std::string* value) const = 0;
  virtual bool ReadInteger(const std::string& key, long* value) const = 0;
  // True when the entry is gone afterwards.
  virtual bool DeleteEntry(const std::string& key) = 0;
};

// The store the default constructor of DiagramDefaults reads; null until installed. It
// must outlive every DiagramDefaults that was built while it was installed.
void InstallSettingsStore(SettingsStore* store);
SettingsStore* GetInstalledSettingsStore();

inline constexpr const char* kDefaultFontFaceKey = "DefaultFont/Face";
inline constexpr const char* kDefaultFontWeightKey = "DefaultFont/Weight";
inline constexpr const char* kDefaultFontSizeKey = "DefaultFont/Size";
inline constexpr const char* kDefaultFontStyleKey = "DefaultFont/Style";

}  // namespace kordal::diagram

inline constexpr int kDiagramDefaultsVersion = 9;  // the body version this program writes
inline constexpr char kDiagramDefaultsMagic[4] = {'K', 'D', 'D', 'F'};

class DiagramDefaults {
 public:
  // ReadDefaultFont with the installed settings store.
  DiagramDefaults();
  explicit DiagramDefaults(kordal::diagram::SettingsStore* registry);
  // WriteDefaultFont.
  ~DiagramDefaults();
  DiagramDefaults(const DiagramDefaults&) = delete;
  DiagramDefaults& operator=(const DiagramDefaults&) = delete;

  // Built-in scheme 2, no file name, then the registry's default-font values where present.
  void ReadDefaultFont();
  // When flagged for saving and a separate file was loaded: saves the style there
  // (version 9) and, once that succeeded, removes the registry's default-font values.
  // Failures are logged; nothing else happens.
  void WriteDefaultFont();

  // Stores the name, then reads a separate defaults file. False for an empty name, a file
  // that cannot be opened, a magic other than "KDDF", a version above `highest_version`, a
  // short header, or a body ReadBody refuses; the style is then unchanged.
  bool Load(const std::string& file_name, int highest_version);
  // The body in the layout of the given version (1 to 9). The write is false only without
  // a file, for an unknown version or when a write fails; the read also on a short or
  // corrupt body, which leaves the style unchanged.
  bool WriteBody(FILE* file, int version) const;
  bool ReadBody(FILE* file, int version);
  // Writes a separate defaults file: a temporary file beside it, read back and compared,
  // then renamed over it. False (the old file untouched) on any failure. An old file that
  // Load refuses is moved aside as "<name>.unreadable" first (SetAsideUnreadable), with a
  // notice at LOG_WARNING, and the save fails when it cannot be moved.
  bool Save(const std::string& file_name, int version) const;

  DiagramStyle style;
  std::string file_name;      // of the separately loaded defaults file; empty without one
  bool save_on_exit = false;  // the user changed the style; written back by the destructor

 private:
  kordal::diagram::SettingsStore* registry_;
};
