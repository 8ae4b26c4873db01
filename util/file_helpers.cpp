#include "util/file_helpers.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <utility>
#include <vector>

#include "util/log.h"

namespace {

constexpr std::size_t kBlock = 64 * 1024;

struct FileCloser {
  void operator()(FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<FILE, FileCloser>;

File OpenForReading(const std::string& path) { return File(std::fopen(path.c_str(), "rb")); }

// True for anything at that name, a dangling link included.
bool NameExists(const std::string& path) {
  struct stat status;
  return lstat(path.c_str(), &status) == 0;
}

// Moves `from` to `to` without replacing an existing `to`.
bool RenameNoReplace(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // File systems without the flag: a hard link fails on an existing name too.
  if (link(from.c_str(), to.c_str()) != 0) return false;
  unlink(from.c_str());
  return true;
}

// What a save puts after the target's name: a mark, 16 random hexadecimal digits and, after a
// dash, 8 digits of a check over the target's name and the random part. Only a file this
// program made has that exact form with a check that fits, so a user's own file named like a
// temporary ("<target>.saving-MyCopy") is never taken for a save's leftover and removed.
constexpr const char* kTemporaryMark = ".kordalrt-saving-";
constexpr std::size_t kRandomDigits = 16;
constexpr std::size_t kCheckDigits = 8;
constexpr int kTemporaryNameAttempts = 100;
constexpr time_t kStaleAfterSeconds = 60;

std::string Hexadecimal(const uint8_t* bytes, std::size_t count) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += {kDigits[bytes[i] >> 4], kDigits[bytes[i] & 15]};
  return text;
}

bool IsLowerHexadecimal(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

std::string TemporaryCheck(const std::string& target_name, const std::string& random) {
  const std::string text = target_name + '\0' + random;
  const kordal::digest::Sha1Value digest = kordal::digest::Sha1::Of(text.data(), text.size());
  return Hexadecimal(digest.data(), kCheckDigits / 2);
}

// The random part of a new temporary's name; false when the kernel gives no random bytes.
bool RandomDigits(std::string* digits) {
  uint8_t bytes[kRandomDigits / 2];
  std::size_t got = 0;
  while (got < sizeof bytes) {
    const ssize_t read = getrandom(bytes + got, sizeof bytes - got, 0);
    if (read < 0 && errno != EINTR) return false;
    if (read > 0) got += static_cast<std::size_t>(read);
  }
  *digits = Hexadecimal(bytes, sizeof bytes);
  return true;
}

std::string TemporarySuffix(const std::string& target_name, const std::string& random) {
  return kTemporaryMark + random + "-" + TemporaryCheck(target_name, random);
}

// Whether `name` is a temporary that a save of `target` (its own, or of its ".bak" copy) made.
bool IsTemporaryOf(const std::string& name, const std::string& target) {
  for (const std::string& saved : {target, target + ".bak"}) {
    const std::string prefix = saved + kTemporaryMark;
    if (name.size() != prefix.size() + kRandomDigits + 1 + kCheckDigits || name.compare(0, prefix.size(), prefix) != 0)
      continue;
    const std::string random = name.substr(prefix.size(), kRandomDigits);
    if (IsLowerHexadecimal(random) && name == saved + TemporarySuffix(saved, random)) return true;
  }
  return false;
}

// The folder and the name of `path`.
std::pair<std::string, std::string> SplitFolder(const std::string& path) {
  const std::string::size_type slash = path.rfind('/');
  if (slash == std::string::npos) return {".", path};
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

bool Before(const timespec& a, const timespec& b) {
  return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// Removes the temporaries that saves of `path` left behind when they were killed: files of
// this user whose save no longer holds their lock, last written before `target` was (its
// modification time; null when there is none) or not changed for a minute. A temporary
// written after the target may be a save still under way that has not taken its lock yet.
void RemoveKilledSavesTemporaries(const std::string& path, const timespec* target) {
  const auto [folder, name] = SplitFolder(path);
  DIR* dir = opendir(folder.c_str());
  if (!dir) return;
  const time_t now = std::time(nullptr);
  while (const dirent* entry = readdir(dir)) {
    if (!IsTemporaryOf(entry->d_name, name)) continue;
    const int fd = openat(dirfd(dir), entry->d_name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) continue;
    struct stat status;
    if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == geteuid() &&
        ((target && Before(status.st_mtim, *target)) || now - status.st_mtime >= kStaleAfterSeconds) &&
        flock(fd, LOCK_EX | LOCK_NB) == 0)
      unlinkat(dirfd(dir), entry->d_name, 0);
    close(fd);
  }
  closedir(dir);
}

// The same with the target's modification time as it is on disk now.
void RemoveKilledSavesTemporaries(const std::string& path) {
  struct stat target;
  RemoveKilledSavesTemporaries(path, stat(path.c_str(), &target) == 0 ? &target.st_mtim : nullptr);
}

bool CopyStream(FILE* in, FILE* out) {
  std::vector<char> buffer(kBlock);
  std::size_t got;
  while ((got = std::fread(buffer.data(), 1, buffer.size(), in)) > 0)
    if (std::fwrite(buffer.data(), 1, got, out) != got) return false;
  return !std::ferror(in);
}

}  // namespace

mode_t DefaultFileMode() {
  // Read from the kernel: umask() itself can only be read by changing it, which races
  // with other threads creating files.
  mode_t mask = 022;
  if (File status = File(std::fopen("/proc/self/status", "r"))) {
    char line[256];
    while (std::fgets(line, sizeof line, status.get()))
      if (std::strncmp(line, "Umask:", 6) == 0) mask = mode_t(std::strtoul(line + 6, nullptr, 8));
  }
  return 0666 & ~mask;
}

bool SaveThroughTemporaryFile(const std::string& path, mode_t mode, bool replace,
                              const std::function<bool(FILE*)>& write) {
  return SaveThroughTemporaryFile(path, mode, replace, write, nullptr);
}

namespace {

// One save's temporary file: made locked beside the target; `fd` is its descriptor, `lock` a
// second one on the same file that holds the lock until Finish.
struct SaveTemporary {
  std::string name;
  int fd = -1;
  int lock = -1;
};

// Makes the save's temporary beside `path`, readable and writable by the user alone, under a
// name no file had; false (errno set) when none could be made.
bool CreateTemporary(const std::string& path, SaveTemporary* temporary) {
  const std::string target_name = SplitFolder(path).second;
  for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
    std::string random;
    if (!RandomDigits(&random)) return false;
    temporary->name = path + TemporarySuffix(target_name, random);
    temporary->fd = open(temporary->name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (temporary->fd >= 0) return true;
    if (errno != EEXIST) return false;
  }
  return false;
}

// The first steps of every save: the target's write permission, the leftovers of killed
// saves, the temporary file. False (errno set) when the save cannot begin.
bool BeginSave(const std::string& path, bool replace, SaveTemporary* temporary) {
  // The rename needs only the folder's permission: a file the user may not write, or one
  // marked read-only, is refused here as opening it for writing would refuse it.
  struct stat existing;
  if (replace && stat(path.c_str(), &existing) == 0 &&
      (access(path.c_str(), W_OK) != 0 || (existing.st_mode & 0222) == 0)) {
    errno = EACCES;
    return false;
  }
  RemoveKilledSavesTemporaries(path);
  // A target that does not exist yet is no failure: errno names only a call that failed.
  errno = 0;
  if (!CreateTemporary(path, temporary)) return false;
  // The lock marks the file as a save in progress until the save ends, its check and rename
  // included, whatever happens to the writer's descriptor; a killed save lets go of it.
  temporary->lock = flock(temporary->fd, LOCK_EX) == 0 ? dup(temporary->fd) : -1;
  return true;
}

// The last steps: the check, the rename over the target (or the temporary's removal), and
// the leftovers of saves killed since the last one. Returns `ok` and what followed; errno
// holds the error of the step that failed.
bool FinishSave(const std::string& path, bool replace, bool ok, SaveTemporary& temporary,
                const std::function<bool(const std::string& temporary)>& check) {
  if (ok && check) ok = check(temporary.name);
  if (ok) ok = replace ? std::rename(temporary.name.c_str(), path.c_str()) == 0 : RenameNoReplace(temporary.name, path);
  const int error = errno;
  if (!ok) unlink(temporary.name.c_str());
  if (temporary.lock >= 0) close(temporary.lock);
  // Saves killed since the one before (within the minute, too) left temporaries older than
  // the file this save has written.
  if (ok) RemoveKilledSavesTemporaries(path);
  errno = error;
  return ok;
}

}  // namespace

bool SaveThroughTemporaryFile(const std::string& path, mode_t mode, bool replace,
                              const std::function<bool(FILE*)>& write,
                              const std::function<bool(const std::string& temporary)>& check) {
  SaveTemporary temporary;
  if (!BeginSave(path, replace, &temporary)) return false;
  FILE* file = fdopen(temporary.fd, "wb");
  if (!file) {
    close(temporary.fd);
    return FinishSave(path, replace, false, temporary, nullptr);
  }
  bool ok = write(file);
  ok = std::fflush(file) == 0 && ok;
  ok = fchmod(temporary.fd, mode) == 0 && fsync(temporary.fd) == 0 && ok;
  ok = std::fclose(file) == 0 && ok;
  return FinishSave(path, replace, ok, temporary, check);
}

bool SaveThroughNamedTemporaryFile(const std::string& path, mode_t mode,
                                   const std::function<bool(const std::string& temporary)>& write) {
  SaveTemporary temporary;
  if (!BeginSave(path, true, &temporary)) return false;
  close(temporary.fd);
  bool ok = write(temporary.name);
  // The writer may have put a file of its own under the name: its permissions and sync are
  // taken by the name.
  const int written = ok ? open(temporary.name.c_str(), O_RDONLY | O_CLOEXEC) : -1;
  ok = ok && written >= 0 && fchmod(written, mode) == 0 && fsync(written) == 0;
  if (written >= 0) close(written);
  return FinishSave(path, true, ok, temporary, nullptr);
}

std::string EncodeBase64(const void* data, std::size_t length) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  const auto* bytes = static_cast<const unsigned char*>(data);
  std::string text;
  text.reserve((length + 2) / 3 * 4);
  for (std::size_t i = 0; i < length; i += 3) {
    const std::size_t left = length - i;
    const uint32_t group = uint32_t(bytes[i]) << 16 | (left > 1 ? uint32_t(bytes[i + 1]) << 8 : 0) |
                           (left > 2 ? uint32_t(bytes[i + 2]) : 0);
    text += kAlphabet[group >> 18 & 63];
    text += kAlphabet[group >> 12 & 63];
    text += left > 1 ? kAlphabet[group >> 6 & 63] : '=';
    text += left > 2 ? kAlphabet[group & 63] : '=';
  }
  return text;
}

int HashFileSHA1(const std::string& path, kordal::digest::Sha1Value* digest) {
  File file = OpenForReading(path);
  if (!file) return kHashCannotOpen;
  kordal::digest::Sha1 sha1;
  std::vector<char> buffer(kBlock);
  std::size_t got;
  while ((got = std::fread(buffer.data(), 1, buffer.size(), file.get())) > 0) sha1.Update(buffer.data(), got);
  const bool read_failed = std::ferror(file.get()) != 0;
  const bool finished = sha1.Finish(digest);
  return read_failed || !finished ? kHashReadError : kHashOk;
}

int32_t SplitNumberedFileName(const std::string& name, std::string* extension, std::string* number, unsigned* width,
                              std::string* stem) {
  if (name.empty()) return 0;
  auto is_digit = [](char c) { return c >= '0' && c <= '9'; };

  // Only three-character extensions count; a numeric one (".001") is the number itself.
  std::string found_extension;
  std::string rest = name;
  if (name.size() >= 4 && name[name.size() - 4] == '.') {
    const std::string tail = name.substr(name.size() - 3);
    if (!(is_digit(tail[0]) && is_digit(tail[1]) && is_digit(tail[2]))) {
      found_extension = name.substr(name.size() - 4);
      rest.resize(name.size() - 4);
    }
  }

  std::size_t start = rest.size();
  while (start > 1 && is_digit(rest[start - 1])) --start;  // position 0 never belongs to it
  std::string found_number = rest.substr(start);
  std::string found_stem = rest.substr(0, start);
  if (found_number.empty()) {
    found_number = "001";
    found_stem += '_';
  }

  if (extension) *extension = found_extension;
  if (number) *number = found_number;
  if (width) *width = unsigned(found_number.size());
  if (stem) *stem = found_stem;

  if (found_number.size() > 10) return -1;
  const unsigned long long value = std::strtoull(found_number.c_str(), nullptr, 10);
  return value > 0x7FFFFFFFull ? -1 : int32_t(value);
}

bool NextFreeNumberedFileName(std::string* name, bool one_step) {
  if (!name) return false;
  std::string extension, stem;
  unsigned width = 0;
  const int32_t first = SplitNumberedFileName(*name, &extension, nullptr, &width, &stem);
  if (first < 0 || width == 0) return false;
  const int attempts = one_step ? 2 : 10000;
  for (int64_t step = 0; step < attempts; ++step) {
    char digits[32];
    std::snprintf(digits, sizeof digits, "%0*lld", int(width), static_cast<long long>(first + step));
    std::string candidate = stem + digits + extension;
    if (!NameExists(candidate)) {
      *name = std::move(candidate);
      return true;
    }
  }
  return false;
}

bool MakeBackupCopy(const std::string& path) {
  File source = OpenForReading(path);
  struct stat status;
  if (!source || fstat(fileno(source.get()), &status) != 0 || !S_ISREG(status.st_mode)) return false;
  for (int index = 0; index <= 999; ++index) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, index == 0 ? ".bak" : ".bak.%03d", index);
    const std::string backup = path + suffix;
    if (NameExists(backup)) continue;
    return SaveThroughTemporaryFile(backup, status.st_mode & 0777, false,
                                    [&](FILE* out) { return CopyStream(source.get(), out); });
  }
  return false;
}

std::string MoveAside(const std::string& path, const std::string& suffix) {
  for (int index = 0; index <= 999; ++index) {
    char number[8];
    std::snprintf(number, sizeof number, ".%03d", index);
    const std::string aside = path + suffix + (index == 0 ? "" : number);
    if (RenameNoReplace(path, aside)) return aside;
    if (errno != EEXIST) return {};
  }
  return {};
}

UnreadableFile SetAsideUnreadable(const std::string& path, const std::function<bool(const std::string&)>& reads,
                                  std::string* aside) {
  struct stat status;
  if (lstat(path.c_str(), &status) != 0 || reads(path)) return UnreadableFile::kClear;
  std::string moved = MoveAside(path, ".unreadable");
  if (moved.empty()) return UnreadableFile::kKept;
  if (aside) *aside = std::move(moved);
  return UnreadableFile::kMovedAside;
}

bool ClearOfUnreadable(const std::string& path, const std::function<bool(const std::string&)>& reads,
                       const std::function<void(const std::string& notice)>& report) {
  std::string aside;
  switch (SetAsideUnreadable(path, reads, &aside)) {
    case UnreadableFile::kClear: return true;
    case UnreadableFile::kMovedAside:
      report("'" + path + "' could not be read by this version of KordalRT: it is kept as '" + aside + "'");
      return true;
    case UnreadableFile::kKept: break;
  }
  report("'" + path + "' could not be read by this version of KordalRT and is left as it is");
  return false;
}

// ---- Trash -------------------------------------------------------------------------
namespace {

std::string TrashFolder() {
  if (const char* data = std::getenv("XDG_DATA_HOME"); data && data[0] == '/') return std::string(data) + "/Trash";
  const char* home = std::getenv("HOME");
  return home && home[0] == '/' ? std::string(home) + "/.local/share/Trash" : std::string();
}

std::string PercentEncodePath(const std::string& path) {
  std::string out;
  for (unsigned char c : path) {
    if (std::isalnum(c) || std::strchr("/-_.~", c)) {
      out += char(c);
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", c);
      out += escaped;
    }
  }
  return out;
}

std::string AbsolutePath(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  std::array<char, 4096> cwd;
  return getcwd(cwd.data(), cwd.size()) ? std::string(cwd.data()) + "/" + path : std::string();
}

std::string BaseName(const std::string& path) {
  std::string trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  const auto slash = trimmed.rfind('/');
  return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

// Reserves a trash name by creating its info file exclusively; returns the name.
std::string ReserveTrashEntry(const std::string& trash, const std::string& base, const std::string& info) {
  for (int attempt = 1; attempt < 10000; ++attempt) {
    const std::string name = attempt == 1 ? base : base + "." + std::to_string(attempt);
    const std::string info_path = trash + "/info/" + name + ".trashinfo";
    const int fd = open(info_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return {};
    }
    const bool written = ::write(fd, info.data(), info.size()) == ssize_t(info.size());
    close(fd);
    if (written) return name;
    unlink(info_path.c_str());
    return {};
  }
  return {};
}

}  // namespace

bool MoveToRecycleBin(const std::string& path) {
  const std::string trash = TrashFolder();
  const std::string absolute = AbsolutePath(path);
  const std::string base = BaseName(absolute);
  if (trash.empty() || absolute.empty() || base.empty() || base == "/" || !NameExists(absolute)) return false;
  if (!CreateDirectoryPath(trash + "/files", FolderAccess::kPrivate) ||
      !CreateDirectoryPath(trash + "/info", FolderAccess::kPrivate))
    return false;

  char date[32];
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
  const std::string info = "[Trash Info]\nPath=" + PercentEncodePath(absolute) + "\nDeletionDate=" + date + "\n";

  const std::string name = ReserveTrashEntry(trash, base, info);
  if (name.empty()) return false;
  if (RenameNoReplace(absolute, trash + "/files/" + name)) return true;
  unlink((trash + "/info/" + name + ".trashinfo").c_str());
  return false;
}

// ---- Folders -----------------------------------------------------------------------
bool CreateDirectoryPath(const std::string& path, FolderAccess access) {
  if (path.empty()) return false;
  const auto mode = static_cast<mode_t>(access);
  for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
    mkdir(path.substr(0, slash).c_str(), mode);  // existing folders fail harmlessly
  mkdir(path.c_str(), mode);
  struct stat status;
  return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool CreatePathOfFile(const std::string& file_path, FolderAccess access) {
  const auto slash = file_path.rfind('/');
  if (slash == std::string::npos) return true;  // the current folder
  if (slash == 0) return true;                  // the root
  return CreateDirectoryPath(file_path.substr(0, slash), access);
}

// ---- gzip --------------------------------------------------------------------------
namespace {

bool DeflateStream(FILE* in, FILE* out) {
  z_stream stream{};
  constexpr int kGzipWindow = 15 + 16;  // 32 KiB window, gzip wrapper
  if (deflateInit2(&stream, 9, Z_DEFLATED, kGzipWindow, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
  std::vector<unsigned char> input(kBlock), output(kBlock);
  bool ok = true;
  int flush = Z_NO_FLUSH;
  while (ok && flush != Z_FINISH) {
    stream.avail_in = unsigned(std::fread(input.data(), 1, input.size(), in));
    stream.next_in = input.data();
    if (std::ferror(in)) ok = false;
    flush = std::feof(in) || !ok ? Z_FINISH : Z_NO_FLUSH;
    do {
      stream.next_out = output.data();
      stream.avail_out = unsigned(output.size());
      if (deflate(&stream, flush) == Z_STREAM_ERROR) ok = false;
      const std::size_t produced = output.size() - stream.avail_out;
      if (std::fwrite(output.data(), 1, produced, out) != produced) ok = false;
    } while (ok && stream.avail_out == 0);
  }
  return deflateEnd(&stream) == Z_OK && ok;
}

}  // namespace

bool GzipFile(const std::string& path, mode_t mode) {
  File source = OpenForReading(path);
  if (!source) return false;
  return SaveThroughTemporaryFile(path + ".gz", mode, true,
                                  [&](FILE* out) { return DeflateStream(source.get(), out); });
}

bool GzipFile(const std::string& path) {
  struct stat status;
  if (stat(path.c_str(), &status) != 0) return false;
  return GzipFile(path, status.st_mode & 0666);
}

uint64_t GetFileSize(const std::string& path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0 ? uint64_t(status.st_size) : 0;
}

bool IsZipFile(const std::string& path) {
  File file = OpenForReading(path);
  std::array<unsigned char, 4> magic;
  return file && std::fread(magic.data(), 1, 4, file.get()) == 4 &&
         magic == std::array<unsigned char, 4>{0x50, 0x4B, 0x03, 0x04};
}

// ---- zip ---------------------------------------------------------------------------
namespace {

struct ZipArchiveCloser {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct ZipFileCloser {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};

// Copies the entry to `out`; libzip checks the CRC when the last byte has been read, so a
// damaged entry fails here instead of leaving wrong content behind. On failure `why` says what
// was wrong with the entry (empty when writing `out` failed).
bool CopyEntry(zip_t* archive, zip_uint64_t index, zip_uint64_t size, FILE* out, std::string& why) {
  std::unique_ptr<zip_file_t, ZipFileCloser> entry(zip_fopen_index(archive, index, 0));
  if (!entry) {
    why = zip_strerror(archive);
    return false;
  }
  std::vector<char> buffer(kBlock);
  zip_uint64_t written = 0;
  for (;;) {
    const zip_int64_t n = zip_fread(entry.get(), buffer.data(), buffer.size());
    if (n < 0) {
      why = zip_file_strerror(entry.get());
      return false;
    }
    if (n == 0) break;
    written += zip_uint64_t(n);
    if (written > size) {
      why = "its first entry holds more than the " + std::to_string(size) + " bytes it declares";
      return false;
    }
    if (std::fwrite(buffer.data(), 1, std::size_t(n), out) != std::size_t(n)) return false;
  }
  if (written < size)
    why = "its first entry holds " + std::to_string(written) + " of the " + std::to_string(size) + " bytes it declares";
  return written == size;
}

std::string ZipOpenError(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  std::string text = zip_error_strerror(&error);
  zip_error_fini(&error);
  return text;
}

// The reason a caller's box shows below its own message (kordal::log::ReasonCapture).
bool RefuseArchive(const std::string& zip_path, const std::string& why) {
  logtext(LOG_WARNING, "'" + zip_path + "' could not be unpacked: " + why + "\n");
  return false;
}

}  // namespace

bool ExtractZipEntry(const std::string& zip_path, const std::string& out_path) {
  return ExtractZipEntry(zip_path, out_path, DefaultFileMode());
}

bool ExtractZipEntry(const std::string& zip_path, const std::string& out_path, mode_t mode) {
  const std::string folder =
      out_path.find('/') == std::string::npos ? "." : out_path.substr(0, out_path.rfind('/') + 1);
  return ExtractZipEntry(zip_path, out_path, mode, FreeSpace(folder));
}

bool ExtractZipEntry(const std::string& zip_path, const std::string& out_path, mode_t mode, uint64_t free_bytes) {
  int error = 0;
  // The consistency check compares each local header with the central directory.
  std::unique_ptr<zip_t, ZipArchiveCloser> archive(zip_open(zip_path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error));
  if (!archive) return RefuseArchive(zip_path, ZipOpenError(error));
  if (zip_get_num_entries(archive.get(), 0) < 1) return RefuseArchive(zip_path, "it holds no entry");
  zip_stat_t status;
  zip_stat_init(&status);
  constexpr zip_uint64_t kSizes = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD;
  if (zip_stat_index(archive.get(), 0, 0, &status) != 0) return RefuseArchive(zip_path, zip_strerror(archive.get()));
  if ((status.valid & kSizes) != kSizes) return RefuseArchive(zip_path, "its first entry does not state its sizes");
  const std::string refusal = ZipEntrySizeRefusal(status.size, status.comp_size, status.comp_method, free_bytes);
  if (!refusal.empty()) return RefuseArchive(zip_path, refusal);
  std::string why;
  if (SaveThroughTemporaryFile(out_path, mode, true,
                               [&](FILE* out) { return CopyEntry(archive.get(), 0, status.size, out, why); }))
    return true;
  return RefuseArchive(zip_path,
                       why.empty() ? "its entry could not be written: " + std::string(std::strerror(errno)) : why);
}

bool ZipEntrySizeAllowed(uint64_t size, uint64_t compressed, int32_t method, uint64_t free_bytes) {
  return ZipEntrySizeRefusal(size, compressed, method, free_bytes).empty();
}

std::string ZipEntrySizeRefusal(uint64_t size, uint64_t compressed, int32_t method, uint64_t free_bytes) {
  const std::string declared = "its first entry declares " + std::to_string(size) + " bytes";
  if (size > free_bytes / 2)
    return declared + ", more than half of the " + std::to_string(free_bytes) + " bytes free for it";
  if (method == ZIP_CM_STORE && size != compressed)
    return declared + " stored uncompressed in " + std::to_string(compressed);
  if (method == ZIP_CM_DEFLATE && (compressed == 0 || size / kMaxDeflateRatio > compressed))
    return declared + " from " + std::to_string(compressed) + " compressed bytes, more than deflate can give";
  return {};
}

uint64_t FreeSpace(const std::string& folder) {
  struct statvfs space;
  if (statvfs(folder.c_str(), &space) != 0) return 0;
  return static_cast<uint64_t>(space.f_bavail) * space.f_frsize;
}
