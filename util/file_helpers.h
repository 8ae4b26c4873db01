#pragma once
// File-system helpers: Base64, file digests, numbered file names, backups, the trash,
// folder creation, gzip and zip. Paths are UTF-8 with '/' separators. Nothing here shows
// or logs anything: results say what happened.
#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "util/digest.h"

// RFC 4648 Base64 with "=" padding: ((length + 2) / 3) x 4 characters.
std::string EncodeBase64(const void* data, std::size_t length);

inline constexpr int kHashOk = 0;
inline constexpr int kHashCannotOpen = 1;
inline constexpr int kHashReadError = 2;  // the digest then covers what was read
int HashFileSHA1(const std::string& path, kordal::digest::Sha1Value* digest);

// The trailing number of a file name ("run007.dat": stem "run", number "007", width 3,
// extension ".dat", result 7). Without digits the number is "001" and the stem gains a
// "_". Returns the number, 0 for an empty name (nothing set), -1 when it does not fit a
// signed 32-bit value. Any output may be null.
int32_t SplitNumberedFileName(const std::string& name, std::string* extension, std::string* number, unsigned* width,
                              std::string* stem);

// Replaces *name by the first numbered name from its own number on that does not exist,
// trying at most 10000 numbers (2 with `one_step`). Returns false, leaving *name
// unchanged, when no free name was found or the name carries no usable number.
bool NextFreeNumberedFileName(std::string* name, bool one_step);

// Copies `path` to the first free name of "<path>.bak", "<path>.bak.001" .. ".bak.999",
// never overwriting; existing backups are left as they are.
bool MakeBackupCopy(const std::string& path);

// Renames `path` to the first free name of "<path><suffix>", "<path><suffix>.001" ..
// ".999", never replacing a file. The new name, or "" when nothing could be renamed.
std::string MoveAside(const std::string& path, const std::string& suffix);

// Before a save replaces or deletes `path`: a file there that `reads` refuses holds what this
// program could not take, so it is moved aside (MoveAside with ".unreadable") rather than
// lost. kClear when nothing is in the way (no file, or one that reads), kMovedAside with the
// new name in *aside, kKept when it could not be moved (the save must then leave it alone).
enum class UnreadableFile { kClear, kMovedAside, kKept };
UnreadableFile SetAsideUnreadable(const std::string& path, const std::function<bool(const std::string&)>& reads,
                                  std::string* aside);
// SetAsideUnreadable with its notice: `report` gets the line that says where the file went, or
// that it could not be moved. True when nothing is in the way any more.
bool ClearOfUnreadable(const std::string& path, const std::function<bool(const std::string&)>& reads,
                       const std::function<void(const std::string& notice)>& report);

// Moves a file or folder to the user's trash (freedesktop.org trash on the same device).
bool MoveToRecycleBin(const std::string& path);

enum class FolderAccess : mode_t {
  kShared = 0755,
  kPrivate = 0700,  // application data: the user's own
};
// Creates every missing folder of `path`; true when it is a folder afterwards.
bool CreateDirectoryPath(const std::string& path, FolderAccess access = FolderAccess::kShared);
// The same for the folder that holds `file_path`.
bool CreatePathOfFile(const std::string& file_path, FolderAccess access = FolderAccess::kShared);

// Writes "<path>.gz" (gzip, level 9), replacing an older one; the original is kept. The
// compressed file takes the original's permissions, or `mode` where it is given.
bool GzipFile(const std::string& path);
bool GzipFile(const std::string& path, mode_t mode);

// The size in bytes; 0 when the file's status cannot be read.
uint64_t GetFileSize(const std::string& path);

// Writes the first entry of a zip archive (read by libzip: stored or deflated, Zip64 too) to
// `out_path`, after checking its size and CRC. False, with `out_path` untouched, for a
// missing, empty, damaged or encrypted archive, or when the entry cannot be written whole; the
// reason is reported at LOG_WARNING ("'<archive>' could not be unpacked: <reason>"), where a
// caller's kordal::log::ReasonCapture takes it. The file written takes the permissions `mode`
// (DefaultFileMode() by default). An entry is inflated only within ZipEntrySizeAllowed for the
// free space of `out_path`'s folder (or `free_bytes`), so an archive of a few hundred kilobytes
// cannot fill the disk.
bool ExtractZipEntry(const std::string& zip_path, const std::string& out_path);
bool ExtractZipEntry(const std::string& zip_path, const std::string& out_path, mode_t mode);
bool ExtractZipEntry(const std::string& zip_path, const std::string& out_path, mode_t mode, uint64_t free_bytes);

// Whether an entry that declares `size` bytes from `compressed` bytes by `method` (libzip's
// ZIP_CM_ code) may be inflated: a stored entry holds exactly its size, a deflated one at most
// kMaxDeflateRatio times its compressed bytes (deflate's limit), and no entry more than half
// of `free_bytes`.
inline constexpr uint64_t kMaxDeflateRatio = 1032;
bool ZipEntrySizeAllowed(uint64_t size, uint64_t compressed, int32_t method, uint64_t free_bytes);
// Why ZipEntrySizeAllowed refuses those sizes, as a user reads it; empty when it allows them.
std::string ZipEntrySizeRefusal(uint64_t size, uint64_t compressed, int32_t method, uint64_t free_bytes);

// The bytes an unprivileged process may still write in the folder; 0 when unknown.
uint64_t FreeSpace(const std::string& folder);

// True when the file begins with the zip local-file signature 50 4B 03 04.
bool IsZipFile(const std::string& path);

// Permissions of a new file as the process's umask allows them (0666 & ~umask).
mode_t DefaultFileMode();

// Saves a file safely: `write` fills a temporary file in the same folder, which then
// takes the name `path` (with permissions `mode`) only when writing and syncing worked.
// The temporary file is "<path>.kordalrt-saving-", 16 random hexadecimal digits, "-" and 8 of
// a check over the target's name and those digits; it is locked while the save runs. A save
// removes such files of `path` and of "<path>.bak" that killed saves left (of exactly that
// form with a check that fits, this user's and unlocked): before it writes, those older than
// `path` or unchanged for a minute, and once it has saved, those older than the file it wrote;
// a newer one, which a save under way may not have locked yet, is kept. Any other file, one
// named like a temporary by hand included, is never removed.
// With `replace` false an existing `path` is never overwritten and the save fails. With
// `replace` an existing file that the user may not write, or that has no write permission
// at all, fails the save (errno EACCES) before `write` is called, as opening it for
// writing would. On failure errno holds the error of the call that failed (the stream's,
// when `write` failed on it), or 0 when `write` or `check` refused without one.
bool SaveThroughTemporaryFile(const std::string& path, mode_t mode, bool replace,
                              const std::function<bool(FILE*)>& write);
// The same, and before the temporary file takes the name, `check` reads it back by its path
// (it is closed and synced then); false from `check` abandons the save like a failed write.
bool SaveThroughTemporaryFile(const std::string& path, mode_t mode, bool replace,
                              const std::function<bool(FILE*)>& write,
                              const std::function<bool(const std::string& temporary)>& check);
// The same for a writer that writes a file by its name (an image or archive library's): it
// writes the temporary file named `temporary`, which then takes the name `path` (replacing
// it) with permissions `mode` once it is synced; false from `write` abandons the save.
bool SaveThroughNamedTemporaryFile(const std::string& path, mode_t mode,
                                   const std::function<bool(const std::string& temporary)>& write);
