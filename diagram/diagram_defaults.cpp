/*
 * Keeps the application's default diagram style, from start-up font values to the save at
 * destruction. Construction starts from scheme 2 and overlays the font values the settings store
 * holds; Load may then replace the style from a separate file and remembers its name, which the
 * destructor needs in order to write the style back. Save serialises in memory first, so a style
 * that cannot be serialised never touches the disk, and the bytes that did reach the temporary
 * file must parse and serialise to themselves before it may replace the old file.
 */
#include "diagram/diagram_defaults.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "util/binary_records.h"
#include "util/file_helpers.h"
#include "util/log.h"

namespace kordal::diagram {
namespace {

std::atomic<SettingsStore*> installed_store{nullptr};

// Lets the unique_ptr close the stream on every early return; a null pointer from a failed open
// never reaches the deleter.
struct FileCloser {
  void operator()(FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// The whole defaults file (header and body) as bytes; false when it cannot be written.
bool SerialiseDefaultsFile(const DiagramStyle& style, int version, std::string* bytes) {
  char* buffer = nullptr;
  std::size_t size = 0;
  FILE* memory = open_memstream(&buffer, &size);
  if (!memory) return false;
  bool ok = std::fwrite(kDiagramDefaultsMagic, 1, 4, memory) == 4;
  ok = ok && WriteUInt32(static_cast<uint32_t>(version), memory) == 1;
  ok = ok && WriteDiagramStyle(style, memory, version);
  // The close comes first in the expression so that it runs even after a failed write. It also
  // flushes, and only then do buffer and size describe the finished bytes; the buffer is the
  // caller's to free, whatever the result.
  ok = std::fclose(memory) == 0 && ok;
  if (ok) bytes->assign(buffer, size);
  std::free(buffer);
  return ok;
}

// True when `bytes` hold a defaults file of `version` that reads completely and writes
// back to the same bytes.
bool ReadsBackTo(const std::string& bytes, int version) {
  std::string copy = bytes;
  File memory(fmemopen(copy.data(), copy.size(), "rb"));
  if (!memory) return false;
  char magic[4];
  uint32_t stored_version = 0;
  if (std::fread(magic, 1, 4, memory.get()) != 4 || std::memcmp(magic, kDiagramDefaultsMagic, 4) != 0) return false;
  if (ReadUInt32(&stored_version, memory.get()) != 1 || stored_version != static_cast<uint32_t>(version)) return false;
  DiagramStyle read;
  // A byte left over after the last trace style means the body is not what this version writes, so
  // the end of the file is required.
  if (!ReadDiagramStyle(&read, memory.get(), version) || std::fgetc(memory.get()) != EOF) return false;
  std::string again;
  // Comparing bytes also catches values the reader replaces: a variation code of 7 loads as by
  // curve, is written again as 0 and so fails the comparison.
  return SerialiseDefaultsFile(read, version, &again) && again == bytes;
}

}  // namespace

void InstallSettingsStore(SettingsStore* store) { installed_store.store(store); }

SettingsStore* GetInstalledSettingsStore() { return installed_store.load(); }

}  // namespace kordal::diagram

DiagramDefaults::DiagramDefaults() : DiagramDefaults(kordal::diagram::GetInstalledSettingsStore()) {}

// The store is not owned. Its pointer is kept because WriteDefaultFont uses it again when the
// object is destroyed.
DiagramDefaults::DiagramDefaults(kordal::diagram::SettingsStore* registry) : registry_(registry) { ReadDefaultFont(); }

DiagramDefaults::~DiagramDefaults() {
  try {
    WriteDefaultFont();
  } catch (...) {
    // A destructor must not throw; the style is simply not written back.
  }
}

void DiagramDefaults::ReadDefaultFont() {
  style = DiagramStyle();
  file_name.clear();
  if (!registry_) return;
  using namespace kordal::diagram;
  // Starts from scheme 2's font, so a key that is missing or of the wrong type leaves that one
  // field at its built-in value.
  FontDescription font = style.GetFont();
  std::string face;
  long number = 0;
  if (registry_->ReadString(kDefaultFontFaceKey, &face)) font.face = face;
  if (registry_->ReadInteger(kDefaultFontWeightKey, &number)) font.weight = static_cast<int32_t>(number);
  if (registry_->ReadInteger(kDefaultFontSizeKey, &number)) font.point_size = static_cast<int32_t>(number);
  if (registry_->ReadInteger(kDefaultFontStyleKey, &number)) font.style = static_cast<int32_t>(number);
  style.SetFont(font);
}

void DiagramDefaults::WriteDefaultFont() {
  if (!save_on_exit || file_name.empty()) return;
  if (!Save(file_name, kDiagramDefaultsVersion)) {
    logmessage(LOG_WARNING, "Failed to save plot defaults to '%s'\n", file_name.c_str());
    return;
  }
  // The file carries the font now; the registry's copy would override it at the next start.
  if (!registry_) return;
  using namespace kordal::diagram;
  for (const char* key : {kDefaultFontFaceKey, kDefaultFontWeightKey, kDefaultFontSizeKey, kDefaultFontStyleKey})
    registry_->DeleteEntry(key);
}

bool DiagramDefaults::Load(const std::string& name, int highest_version) {
  // The name is kept even when the file is then refused or missing, so a later flagged save still
  // goes to this path.
  file_name = name;
  if (name.empty()) return false;
  kordal::diagram::File file(std::fopen(name.c_str(), "rb"));
  if (!file) return false;
  char magic[4];
  uint32_t version = 0;
  if (std::fread(magic, 1, 4, file.get()) != 4 || ReadUInt32(&version, file.get()) != 1) return false;
  if (std::memcmp(magic, kDiagramDefaultsMagic, 4) != 0) return false;
  // A negative limit is refused before the cast: -1 would become 4294967295 and let every version
  // through.
  if (highest_version < 0 || version > static_cast<uint32_t>(highest_version)) return false;
  return ReadBody(file.get(), static_cast<int>(version));
}

bool DiagramDefaults::WriteBody(FILE* file, int version) const { return WriteDiagramStyle(style, file, version); }

bool DiagramDefaults::ReadBody(FILE* file, int version) { return ReadDiagramStyle(&style, file, version); }

bool DiagramDefaults::Save(const std::string& name, int version) const {
  std::string bytes;
  if (name.empty() || !kordal::diagram::SerialiseDefaultsFile(style, version, &bytes)) return false;
  const auto write = [&](FILE* out) {
    // The flush must precede the read-back, because pread goes to the descriptor and does not see
    // bytes still held in the stream's buffer.
    if (std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() || std::fflush(out) != 0) return false;
    // Check what reached the temporary file, not what we meant to write.
    std::string stored(bytes.size() + 1, '\0');
    // Asks for one byte more than was written, so a file that is too long shows up as well: for
    // 500 bytes the request is 501, and only a result of exactly 500 passes.
    const ssize_t got = pread(fileno(out), stored.data(), stored.size(), 0);
    if (got != static_cast<ssize_t>(bytes.size())) return false;
    stored.resize(static_cast<std::size_t>(got));
    return kordal::diagram::ReadsBackTo(stored, version);
  };
  // A file there that this program could not read is moved aside, never overwritten.
  const auto clear_of_unreadable = [&name](const std::string&) {
    std::string aside;
    // The probe object has no store and its save_on_exit stays false, so its destructor writes
    // nothing and removes no registry entry.
    const UnreadableFile found = SetAsideUnreadable(
        name, [](const std::string& path) { return DiagramDefaults(nullptr).Load(path, kDiagramDefaultsVersion); },
        &aside);
    if (found == UnreadableFile::kMovedAside)
      logmessage(LOG_WARNING, "'%s' could not be read by this version of KordalRT: it is kept as '%s'\n", name.c_str(),
                 aside.c_str());
    return found != UnreadableFile::kKept;
  };
  return SaveThroughTemporaryFile(name, DefaultFileMode(), true, write, clear_of_unreadable);
}
