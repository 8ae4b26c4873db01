// The registry: a file of keys, each with named text values ("" is the default value), in the
// layout of a .reg file. The classes (HKEY_CLASSES_ROOT) live at TARVEX_CLASS_REGISTRY, else
// $XDG_CONFIG_HOME/Tarvex/classes.reg (~/.config when unset); the current user's keys
// (HKEY_CURRENT_USER) in user.reg beside that file.
#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace tarvex::com {

class ClassRegistry {
 public:
  using Values = std::map<std::string, std::string>;
  using Keys = std::map<std::string, Values>;

  static std::filesystem::path DefaultPath();
  static std::filesystem::path UserPath();

  explicit ClassRegistry(std::filesystem::path path) : path_(std::move(path)) {}

  // A missing file is an empty registry; a malformed one fails, so it is never overwritten.
  bool Load();
  // Written to a temporary file beside the registry, then renamed over it.
  bool Save() const;

  // Creates the key and every missing parent key.
  void CreateKey(const std::string& key);
  void SetValue(const std::string& key, const std::string& name, const std::string& value);
  // Removes one value; nothing when it is missing.
  void DeleteValue(const std::string& key, const std::string& name);
  // Removes the key with all its subkeys.
  void DeleteTree(const std::string& key);
  // False when the key or value is missing.
  bool GetValue(const std::string& key, const std::string& name, std::string& value) const;

  const Keys& AllKeys() const { return keys_; }

 private:
  std::filesystem::path path_;
  Keys keys_;
};

}  // namespace tarvex::com
