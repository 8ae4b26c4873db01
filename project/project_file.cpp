/*
 * Builds a project file of a chosen format version and puts it on disk. SaveProjectFile has
 * BuildFile collect the body in memory through WriteProjectBody (header, sources, then frames) and
 * append a checksum trailer; the bytes then go out through a temporary file that is read back and
 * compared. The version decides which fields exist and how wide they are, so the order and
 * conditions of the writes are the file format. The Writer objects add no buffer of their own,
 * which lets a frame's write_view callback write straight into the same stream.
 */
#include "project/project_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

#include "analysis/utils.h"
#include "diagram/data_source.h"
#include "util/binary_records.h"
#include "util/file_checksum.h"
#include "util/file_helpers.h"
#include "util/text_encoding.h"

namespace kordal::project {

namespace {

constexpr char kMagic[4] = {'.', 'K', 'D', 'L'};
constexpr std::size_t kFixedNameBytes = 4098;  // versions 6 to 9
constexpr std::size_t kCountedNameBytes = 4098;
constexpr std::size_t kCountedTitleBytes = 1023;
constexpr uint32_t kReservedSourceWord = 1;

// Appends to a stream and remembers whether every write worked.
class Writer {
 public:
  // Each call puts its write before "&& ok_", so writing goes on after a failure, while ok_ stays
  // false for good.
  explicit Writer(FILE* file) : file_(file) {}
  void U32(uint32_t value) { ok_ = WriteUInt32(value, file_) == 1 && ok_; }
  void I32(int32_t value) { ok_ = WriteInt32(value, file_) == 1 && ok_; }
  void Byte(uint8_t value) { ok_ = WriteByte(value, file_) == 1 && ok_; }
  void Bytes(const void* data, std::size_t length) { ok_ = std::fwrite(data, 1, length, file_) == length && ok_; }
  // The 8-bit form, "_" for every character without one.
  static std::string EightBit(const std::string& utf8) { return kordal::text::Utf8ToWindows1252(utf8, '_'); }
  // resize both pads and cuts: at width 4098 "DAQ" becomes 3 characters and 4095 zeros, while
  // longer text loses its end and has no zero after it.
  void FixedText(const std::string& utf8, std::size_t width) {
    std::string field = EightBit(utf8);
    field.resize(width, '\0');
    Bytes(field.data(), field.size());
  }
  void CountedText(const std::string& utf8, std::size_t maximum) {
    const std::string text = EightBit(utf8);
    // Text counts up to a zero byte or the maximum, and the call has to return that count plus the
    // 4-byte length: 7 for "DAQ".
    const std::size_t count = strnlen(text.c_str(), maximum);
    ok_ = Write_Length_Prefixed_String(text.c_str(), file_, maximum) == 4 + count && ok_;
  }
  void Text(const std::string& utf8) { ok_ = WriteFileString(std::string_view(utf8), file_) != 0 && ok_; }
  void Rect(const WindowRect& r) {
    I32(r.width);
    I32(r.height);
    I32(r.x);
    I32(r.y);
  }
  bool ok() const { return ok_ && std::ferror(file_) == 0; }

 private:
  FILE* file_;
  bool ok_ = true;
};

uint32_t CountStoredFrames(int version, const ProjectWorkspace& ws) {
  uint32_t count = 0;
  for (const ProjectFrame& frame : ws.frames)
    if (StoresView(version, frame.kind)) ++count;
  return count;
}

void WritePages(Writer& w, const ProjectWorkspace& ws) {
  const auto pages = static_cast<uint32_t>(ws.page_names.size());
  w.U32(pages);
  // The complement lets a reader check the count: 3 pages give 0x00000003 and 0xFFFFFFFC.
  w.U32(~pages);
  for (const std::string& name : ws.page_names) w.Text(name);
  w.U32(ws.active_page);
}

// The conditions are independent, so a version gets each field whose range includes it: version 50
// has both the zero byte and the linked-axes byte, but no main rectangle or state.
void WriteHeader(Writer& w, int version, const ProjectWorkspace& ws, uint32_t frames) {
  w.Bytes(kMagic, sizeof kMagic);
  w.U32(static_cast<uint32_t>(version));
  w.U32(~static_cast<uint32_t>(version));
  if (version >= 110) WritePages(w, ws);
  w.U32(frames);
  if (version >= 114) {
    w.U32(~frames);
    w.U32(ws.diagram_counter);
  }
  if (version <= 17) w.Rect(ws.main_rect);
  w.I32(ws.main_min_width);
  w.I32(ws.main_min_height);
  if (version <= 17) w.U32(ws.main_state);
  // The dark-scheme flag of old files only ever tells the loader to convert colours.
  if (version == 13) w.U32(0);
  if (version >= 14 && version <= 73) w.Byte(0);
  if (version >= 47) w.Byte(ws.linked_x_axes ? 1 : 0);
  if (version >= 120) w.U32(ws.current_cycle);
  if (version >= 99) w.U32(ws.current_tab);
}

// With the fixed fields of versions 6 to 9, the two names take 8196 bytes per source whatever
// their length.
void WriteSourceNames(Writer& w, int version, const std::string& file_name, const std::string& display_name) {
  if (version <= 9) {
    w.FixedText(file_name, kFixedNameBytes);
    w.FixedText(display_name, kFixedNameBytes);
  } else if (version <= 19) {
    w.CountedText(file_name, kCountedNameBytes);
    w.CountedText(display_name, kCountedNameBytes);
  } else {
    w.Text(file_name);
    w.Text(display_name);
  }
}

// Must skip exactly what WriteSources skips, as this count precedes the entries.
uint32_t CountStoredSources(const ProjectWorkspace& ws) {
  uint32_t count = 0;
  for (const DataSource* s = ws.sources; s; s = s->next)
    if (s != ws.own_source) ++count;
  return count;
}

void WriteSources(Writer& w, int version, const ProjectWorkspace& ws) {
  w.U32(CountStoredSources(ws));
  uint32_t index = 0;
  for (const DataSource* s = ws.sources; s; s = s->next) {
    if (s == ws.own_source) continue;
    const bool acquisition = s->acquisition != 0;
    // Numbers only the sources written, so leaving out own_source makes no gap.
    w.U32(index++);
    if (acquisition)
      WriteSourceNames(w, version, "DAQ", "Data Acquisition");
    else
      WriteSourceNames(w, version, s->file_name, s->display_name);
    w.U32(static_cast<uint32_t>(s->format));
    w.U32(kReservedSourceWord);
    w.U32(s->output_mask);
    w.U32(acquisition ? kAcquisitionSourceId : s->unique_id);
    w.U32(acquisition ? 1 : 0);
  }
}

// k and its complement bracket the frame's data: frame 2 is closed by 0xFFFFFFFD.
bool WriteFrame(FILE* file, int version, const ProjectFrame& frame, uint32_t k) {
  Writer w(file);
  w.U32(k);
  if (version >= 32) w.U32(frame.kind);
  w.Rect(frame.rect);
  w.I32(frame.min_width);
  w.I32(frame.min_height);
  w.U32(frame.state);
  if (version <= 20)
    w.CountedText(frame.title, kCountedTitleBytes);
  else
    w.Text(frame.title);
  if (version >= 100) w.U32(frame.tab);
  if (!w.ok() || !frame.write_view(file, version)) return false;
  w.U32(~k);
  return w.ok();
}

// The whole file read back, or nothing when it cannot be read.
bool ReadWholeFile(const std::string& path, std::string* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// Takes the lowest byte first whatever the host's order: bytes 78 00 00 00 (hex) give 120. The
// caller must make sure that 4 bytes exist at the position.
uint32_t Word(const std::string& bytes, std::size_t at) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  return value;
}

uint32_t Trailer(const void* bytes, std::size_t length) {
  return kordal::checksum::adler32(bytes, length) ^ kordal::checksum::kProjectFileMask;
}

// Keeps the permission bits of a file being replaced; a path that stat cannot read gets the
// default mode.
mode_t ModeFor(const std::string& path) {
  struct stat existing;
  return stat(path.c_str(), &existing) == 0 ? existing.st_mode & 0777 : DefaultFileMode();
}

// The file's bytes in memory: the body written by the workspace, then the trailer.
struct BuiltFile {
  ProjectSaveResult result = ProjectSaveResult::kNoMemory;
  std::string bytes;
};

BuiltFile BuildFile(int version, const ProjectWorkspace& workspace) {
  BuiltFile built;
  char* buffer = nullptr;
  std::size_t size = 0;
  FILE* memory = open_memstream(&buffer, &size);
  if (!memory) return built;
  built.result = WriteProjectBody(memory, version, workspace);
  // open_memstream makes buffer and size final only at a flush or close, so both are used after
  // fclose, and owner takes the buffer only then.
  const bool closed = std::fclose(memory) == 0;
  std::unique_ptr<char, decltype(&std::free)> owner(buffer, &std::free);
  // A failed close replaces only a success, so a more exact reason from the body is kept.
  if (!closed && built.result == ProjectSaveResult::kSaved) built.result = ProjectSaveResult::kNoMemory;
  if (built.result != ProjectSaveResult::kSaved) return built;
  const uint32_t trailer = Trailer(buffer, size);
  built.bytes.assign(buffer, size);
  // Lowest byte first, as Word reads it: 0x11223344 is appended as 44 33 22 11.
  for (int i = 0; i < 4; ++i) built.bytes += static_cast<char>(trailer >> (8 * i) & 0xFF);
  return built;
}

}  // namespace

// Versions below 32 store no kind word with a frame, so diagrams are the one kind they can hold.
bool StoresView(int version, uint32_t kind) {
  if (kind == kProjectViewDiagram) return true;
  return version >= 32 && (kind == kProjectViewDataList || kind == kProjectViewDyno);
}

ProjectSaveResult WriteProjectBody(FILE* file, int version, const ProjectWorkspace& workspace) {
  const uint32_t counted = CountStoredFrames(version, workspace);
  if (version >= 110 && workspace.page_names.size() > kMaxProjectPages) return ProjectSaveResult::kTooManyPages;
  if (counted > kMaxProjectFrames) return ProjectSaveResult::kTooManyWindows;
  Writer w(file);
  WriteHeader(w, version, workspace, counted);
  if (version >= 6) WriteSources(w, version, workspace);
  if (!w.ok()) return ProjectSaveResult::kWriteFailed;
  uint32_t written = 0;
  for (const ProjectFrame& frame : workspace.frames) {
    // A counted frame without a callback is passed over and leaves written short of the header's
    // count, which the last line turns into kFrameCount.
    if (!StoresView(version, frame.kind) || !frame.write_view) continue;
    if (!WriteFrame(file, version, frame, written)) return ProjectSaveResult::kWriteFailed;
    ++written;
  }
  return written == counted ? ProjectSaveResult::kSaved : ProjectSaveResult::kFrameCount;
}

ProjectSaveResult SaveProjectFile(const std::string& path, int version, const ProjectWorkspace& workspace) {
  if (path.empty()) return ProjectSaveResult::kEmptyPath;
  if (version < kOldestWrittenProjectVersion || version > kProjectVersion) return ProjectSaveResult::kBadVersion;
  // The file is built completely before the path is touched, so a failed build leaves the disk as
  // it was.
  const BuiltFile built = BuildFile(version, workspace);
  if (built.result != ProjectSaveResult::kSaved) return built.result;
  if (!CreatePathOfFile(path)) return ProjectSaveResult::kCannotOpen;

  // The flags tell failures apart afterwards: opened stays false when the write callback never
  // ran, and checked turns false only when reading back went wrong.
  bool opened = false;
  bool checked = true;
  const auto write = [&](FILE* file) {
    opened = true;
    return std::fwrite(built.bytes.data(), 1, built.bytes.size(), file) == built.bytes.size();
  };
  const auto check = [&](const std::string& temporary) {
    std::string back;
    checked = ReadWholeFile(temporary, &back) && back == built.bytes && HasValidProjectTrailer(temporary);
    return checked;
  };
  if (SaveThroughTemporaryFile(path, ModeFor(path), true, write, check)) return ProjectSaveResult::kSaved;
  if (!opened) return ProjectSaveResult::kCannotOpen;
  return checked ? ProjectSaveResult::kWriteFailed : ProjectSaveResult::kCheckFailed;
}

bool HasValidProjectTrailer(const std::string& path) {
  std::string bytes;
  // 16 bytes are the least the tests below need: magic, version, its complement and the trailer, 4
  // bytes each.
  if (!ReadWholeFile(path, &bytes) || bytes.size() < 16) return false;
  if (std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0 || Word(bytes, 8) != ~Word(bytes, 4)) return false;
  const std::size_t body = bytes.size() - 4;
  return Word(bytes, body) == Trailer(bytes.data(), body);
}

}  // namespace kordal::project
