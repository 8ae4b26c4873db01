#include "comms/ak_server_settings.h"

#include <mutex>

namespace kordal::comms {

namespace {

std::mutex settings_mutex;
AKServerSettings settings_in_force;

constexpr std::size_t kMaxFileNameBytes = 255;

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }
bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }


}  // namespace

void SetAKServerSettings(const AKServerSettings& settings) {
  std::lock_guard lock(settings_mutex);
  settings_in_force = settings;
}

AKServerSettings CurrentAKServerSettings() {
  std::lock_guard lock(settings_mutex);
  return settings_in_force;
}

std::string WithoutControlCharacters(const std::string& text, std::size_t max_chars) {
  std::string out;
  std::size_t chars = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (IsControl(c)) continue;
    if (!IsContinuation(c) && chars++ == max_chars) break;
    out += char(c);
  }
  // A sequence cut by the end of the text leaves no stray lead byte behind.
  while (!out.empty() && static_cast<unsigned char>(out.back()) >= 0xC0) out.pop_back();
  return out;
}

bool IsPlainFileName(const std::string& name) {
  if (name.empty() || name == "." || name == ".." || name.size() > kMaxFileNameBytes) return false;
  for (const char c : name) {
    if (c == '/' || c == '\\' || IsControl(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

}  // namespace kordal::comms
