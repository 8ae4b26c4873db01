#include "com/class_registry.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace tarvex::com {

namespace {

std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '\\' || c == '"') out += '\\';
    if (c == '\n')
      out += "\\n";
    else if (c == '\r')
      out += "\\r";
    else
      out += c;
  }
  return out + '"';
}

// Reads a quoted text at pos; pos ends after the closing quote.
bool Unquote(const std::string& line, size_t& pos, std::string& text) {
  if (pos >= line.size() || line[pos] != '"') return false;
  text.clear();
  for (++pos; pos < line.size(); ++pos) {
    char c = line[pos];
    if (c == '"') {
      ++pos;
      return true;
    }
    if (c == '\\') {
      if (++pos >= line.size()) return false;
      c = line[pos] == 'n' ? '\n' : line[pos] == 'r' ? '\r' : line[pos];
    }
    text += c;
  }
  return false;
}

bool ParseValue(const std::string& line, std::string& name, std::string& value) {
  size_t pos = 0;
  if (line.compare(0, 2, "@=") == 0) {
    name.clear();
    pos = 1;
  } else if (!Unquote(line, pos, name) || name.empty() || pos >= line.size() || line[pos] != '=') {
    return false;
  }
  ++pos;
  return Unquote(line, pos, value) && pos == line.size();
}

}  // namespace

std::filesystem::path ClassRegistry::DefaultPath() {
  if (const char* path = std::getenv("TARVEX_CLASS_REGISTRY"); path && *path) return path;
  std::filesystem::path base;
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config)
    base = config;
  else if (const char* home = std::getenv("HOME"); home && *home)
    base = std::filesystem::path(home) / ".config";
  else
    base = std::filesystem::temp_directory_path();
  return base / "Tarvex" / "classes.reg";
}

std::filesystem::path ClassRegistry::UserPath() { return DefaultPath().parent_path() / "user.reg"; }

bool ClassRegistry::Load() {
  keys_.clear();
  std::error_code error;
  if (!std::filesystem::exists(path_, error)) return !error;
  std::ifstream in(path_, std::ios::binary);
  if (!in) return false;
  Keys keys;
  Values* current = nullptr;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    if (line.front() == '[') {
      if (line.size() < 3 || line.back() != ']') return false;
      current = &keys[line.substr(1, line.size() - 2)];
      continue;
    }
    std::string name, value;
    if (!current || !ParseValue(line, name, value)) return false;
    (*current)[name] = value;
  }
  if (in.bad()) return false;
  keys_ = std::move(keys);
  return true;
}

bool ClassRegistry::Save() const {
  std::ostringstream text;
  for (const auto& [key, values] : keys_) {
    text << '[' << key << "]\n";
    for (const auto& [name, value] : values)
      text << (name.empty() ? "@" : Quoted(name)) << '=' << Quoted(value) << '\n';
    text << '\n';
  }
  const std::string content = text.str();

  std::error_code error;
  if (path_.has_parent_path()) std::filesystem::create_directories(path_.parent_path(), error);
  std::string temporary = path_.string() + ".XXXXXX";
  const int fd = mkstemp(temporary.data());
  if (fd < 0) return false;
  bool written = ::write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
  written = ::fsync(fd) == 0 && written;
  written = ::close(fd) == 0 && written;
  if (!written || std::rename(temporary.c_str(), path_.c_str()) != 0) {
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

void ClassRegistry::CreateKey(const std::string& key) {
  for (size_t slash = key.find('\\'); slash != std::string::npos; slash = key.find('\\', slash + 1))
    keys_.try_emplace(key.substr(0, slash));
  keys_.try_emplace(key);
}

void ClassRegistry::SetValue(const std::string& key, const std::string& name, const std::string& value) {
  CreateKey(key);
  keys_[key][name] = value;
}

void ClassRegistry::DeleteValue(const std::string& key, const std::string& name) {
  const auto k = keys_.find(key);
  if (k != keys_.end()) k->second.erase(name);
}

void ClassRegistry::DeleteTree(const std::string& key) {
  keys_.erase(key);
  const std::string prefix = key + '\\';
  for (auto it = keys_.lower_bound(prefix); it != keys_.end() && it->first.compare(0, prefix.size(), prefix) == 0;)
    it = keys_.erase(it);
}

bool ClassRegistry::GetValue(const std::string& key, const std::string& name, std::string& value) const {
  const auto k = keys_.find(key);
  if (k == keys_.end()) return false;
  const auto v = k->second.find(name);
  if (v == k->second.end()) return false;
  value = v->second;
  return true;
}

}  // namespace tarvex::com
