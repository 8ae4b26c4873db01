/*
 * Runs the file helpers on real files in scratch folders and checks results, permissions and what
 * is left in the folder. Where a standard tool exists (sha1sum, gzip, zip), it produces the input
 * or the expected result, so these tests need a shell with those tools. The saving tests fork
 * children that are killed or held in the middle of a save, to leave real temporary files behind
 * for a later save to judge. Tests that change the umask or the environment put the old value
 * back, since both belong to the whole process.
 */
#include "util/file_helpers.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <csignal>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include <zip.h>

#include "test_files.h"

using kordal::testing::ReadText;
using kordal::testing::ScratchFolder;
using kordal::testing::WriteText;
namespace fs = std::filesystem;

namespace {

std::string Hex(const uint8_t* bytes, std::size_t length) {
  std::string text;
  // Two hex digits and the terminating zero that snprintf writes.
  char digits[3];
  for (std::size_t i = 0; i < length; ++i) {
    std::snprintf(digits, sizeof digits, "%02x", bytes[i]);
    text += digits;
  }
  return text;
}

// Runs a shell command in `folder` and returns its first output line.
std::string RunIn(const fs::path& folder, const std::string& command) {
  // The command's exit status is not returned. Callers append "&& echo ok" and compare the output,
  // so a failed command shows as an empty string.
  const std::string line = "cd '" + folder.string() + "' && " + command;
  FILE* pipe = popen(line.c_str(), "r");
  std::array<char, 256> out{};
  if (!pipe) return "";
  const bool got = std::fgets(out.data(), int(out.size()), pipe) != nullptr;
  pclose(pipe);
  std::string text = got ? out.data() : "";
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

// Gives the permission bits without the file type, and 0 for a file that cannot be examined.
mode_t Permissions(const std::string& path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

}  // namespace

TEST(Base64, Rfc4648) {
  EXPECT_EQ(EncodeBase64("abc", 3), "YWJj");
  EXPECT_EQ(EncodeBase64("a", 1), "YQ==");
  EXPECT_EQ(EncodeBase64("ab", 2), "YWI=");
  EXPECT_EQ(EncodeBase64("", 0), "");
  // The 24 bits split into 62, 63, 62, 63, the two values whose characters are neither letters nor
  // digits.
  const unsigned char high[] = {0xFB, 0xFF, 0xBF};
  EXPECT_EQ(EncodeBase64(high, 3), "+/+/");
}

TEST(Digests, Sha1OfFilesMatchesSha1sum) {
  ScratchFolder folder;
  kordal::digest::Sha1Value digest{};
  WriteText(folder / "empty", "");
  EXPECT_EQ(HashFileSHA1(folder / "empty", &digest), kHashOk);
  EXPECT_EQ(Hex(digest.data(), digest.size()), "da39a3ee5e6b4b0d3255bfef95601890afd80709");

  std::string content;
  // The pattern repeats after 23 characters, which does not divide the 64-byte blocks of SHA-1, so
  // a block read twice or out of place would change the digest.
  for (int i = 0; i < 200000; ++i) content += char('a' + i % 23);
  WriteText(folder / "data.bin", content);
  EXPECT_EQ(HashFileSHA1(folder / "data.bin", &digest), kHashOk);
  EXPECT_EQ(Hex(digest.data(), digest.size()), RunIn(folder.path, "sha1sum data.bin | cut -c1-40"));

  EXPECT_EQ(HashFileSHA1(folder / "missing", &digest), kHashCannotOpen);
  EXPECT_EQ(HashFileSHA1(folder.path.string(), &digest), kHashReadError);  // a folder opens but cannot be read
}

TEST(Digests, Md5OfMemory) {
  const auto md5 = kordal::digest::Md5::Of("hello world\n", 12);
  EXPECT_EQ(Hex(md5.data(), md5.size()), "6f5902ac237024bdd0c176cb93063dc4");
  kordal::digest::Sha1 sha1;
  // Two updates must give the digest of the joined text, wherever the text is cut.
  sha1.Update("hello ", 6);
  sha1.Update("world\n", 6);
  kordal::digest::Sha1Value value;
  ASSERT_TRUE(sha1.Finish(&value));
  EXPECT_EQ(Hex(value.data(), value.size()), "22596363b3de40b06f981fb85d82312e8c0ed511");
}

TEST(NumberedFileName, Split) {
  // A name and the parts expected from it. A name without a number gets an underscore and "001",
  // result 1. This also holds for "5.dat", where digits are all there is before the extension, and
  // for "file.jpeg", whose ending counts as part of the stem. Digits after the last dot are a
  // number, so "run.001" has no extension. Eleven digits exceed 32 bits: the parts are still
  // delivered, but the result is -1.
  struct Case {
    const char* name;
    const char* stem;
    const char* number;
    unsigned width;
    const char* extension;
    int32_t result;
  };
  for (const Case& c :
       {Case{"/data/run007.dat", "/data/run", "007", 3, ".dat", 7},
        Case{"/data/test.dat", "/data/test_", "001", 3, ".dat", 1},
        Case{"/data/run.001", "/data/run.", "001", 3, "", 1}, Case{"/data/run12", "/data/run", "12", 2, "", 12},
        Case{"5.dat", "5_", "001", 3, ".dat", 1}, Case{"file.jpeg", "file.jpeg_", "001", 3, "", 1},
        Case{"Run3.DaT", "Run", "3", 1, ".DaT", 3}, Case{"x12345678901", "x", "12345678901", 11, "", -1}}) {
    std::string stem, number, extension;
    unsigned width = 0;
    EXPECT_EQ(SplitNumberedFileName(c.name, &extension, &number, &width, &stem), c.result) << c.name;
    EXPECT_EQ(stem, c.stem) << c.name;
    EXPECT_EQ(number, c.number) << c.name;
    EXPECT_EQ(width, c.width) << c.name;
    EXPECT_EQ(extension, c.extension) << c.name;
  }
  std::string untouched = "kept";
  // An empty name gives 0 and leaves the outputs as they were.
  EXPECT_EQ(SplitNumberedFileName("", nullptr, nullptr, nullptr, &untouched), 0);
  EXPECT_EQ(untouched, "kept");
  // Each output may be null when the caller wants only the number.
  EXPECT_EQ(SplitNumberedFileName("a99", nullptr, nullptr, nullptr, nullptr), 99);
}

TEST(NumberedFileName, NextFreeNeverNamesAnExistingFile) {
  ScratchFolder folder;
  std::string name = folder / "run007.dat";
  EXPECT_TRUE(NextFreeNumberedFileName(&name, false));
  EXPECT_EQ(name, folder / "run007.dat");  // its own number is free

  WriteText(folder / "run007.dat", "");
  // With true only the name's own number and the one after it are tried; with false the search
  // goes on past 008 to 009.
  EXPECT_TRUE(NextFreeNumberedFileName(&name, true));
  EXPECT_EQ(name, folder / "run008.dat");

  WriteText(folder / "run008.dat", "");
  // A successful call overwrites the name, so each step has to set it again.
  name = folder / "run007.dat";
  EXPECT_TRUE(NextFreeNumberedFileName(&name, false));
  EXPECT_EQ(name, folder / "run009.dat");
  name = folder / "run007.dat";
  EXPECT_FALSE(NextFreeNumberedFileName(&name, true));  // both tried numbers exist
  // On failure the name stays as it was.
  EXPECT_EQ(name, folder / "run007.dat");

  name = folder / "test.dat";
  EXPECT_TRUE(NextFreeNumberedFileName(&name, false));
  EXPECT_EQ(name, folder / "test_001.dat");

  // The number grows beyond its three digits after 999, so the width is a minimum.
  WriteText(folder / "run999", "");
  name = folder / "run999";
  EXPECT_TRUE(NextFreeNumberedFileName(&name, false));
  EXPECT_EQ(name, folder / "run1000");

  // A number that does not fit 32 bits cannot be counted on from, so the call refuses and leaves
  // the name alone.
  name = folder / "x12345678901";
  EXPECT_FALSE(NextFreeNumberedFileName(&name, false));
  EXPECT_EQ(name, folder / "x12345678901");
  name.clear();
  EXPECT_FALSE(NextFreeNumberedFileName(&name, false));
}

TEST(Backup, CopiesToTheFirstFreeName) {
  ScratchFolder folder;
  const std::string path = folder / "engine.daq";
  // There is nothing to copy yet.
  EXPECT_FALSE(MakeBackupCopy(path));
  WriteText(path, "version 1");
  EXPECT_TRUE(MakeBackupCopy(path));
  // The text changes before each copy, so every backup shows which call made it and that later
  // calls left it alone.
  WriteText(path, "version 2");
  EXPECT_TRUE(MakeBackupCopy(path));
  WriteText(path, "version 3");
  EXPECT_TRUE(MakeBackupCopy(path));
  EXPECT_EQ(ReadText(path + ".bak"), "version 1");
  EXPECT_EQ(ReadText(path + ".bak.001"), "version 2");
  EXPECT_EQ(ReadText(path + ".bak.002"), "version 3");
  EXPECT_EQ(ReadText(path), "version 3");
  // Nothing but the file and its three copies: no temporary file is left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path), fs::directory_iterator()), 4);
}

TEST(Folders, CreatedWithTheirAccess) {
  ScratchFolder folder;
  const std::string shared = folder / "a/b/c";
  EXPECT_TRUE(CreateDirectoryPath(shared));
  EXPECT_TRUE(CreateDirectoryPath(shared + "/"));  // existing, trailing slash
  // The umask can only be read by setting it, so it is set to 0 and put back at once.
  const mode_t mask = umask(0);
  umask(mask);
  // The folders made on the way get the same access as the last one.
  EXPECT_EQ(Permissions(folder / "a/b"), 0755 & ~mask);
  EXPECT_EQ(Permissions(shared), 0755 & ~mask);

  // Every folder created on the way is closed to others. The last part of the path is a file name
  // and is not created.
  EXPECT_TRUE(CreatePathOfFile(folder / "private/x/settings.app", FolderAccess::kPrivate));
  EXPECT_EQ(Permissions(folder / "private"), 0700u);
  EXPECT_EQ(Permissions(folder / "private/x"), 0700u);
  EXPECT_FALSE(fs::exists(folder / "private/x/settings.app"));

  WriteText(folder / "file", "");
  // A plain file stands where a folder is needed.
  EXPECT_FALSE(CreateDirectoryPath(folder / "file/sub"));
  EXPECT_FALSE(CreateDirectoryPath(""));
}

TEST(Gzip, CompressedCopyPassesGzipTest) {
  ScratchFolder folder;
  std::string content;
  // The lines repeat after 977, so the text shrinks to well under the quarter checked below.
  for (int i = 0; i < 300000; ++i) content += "cycle " + std::to_string(i % 977) + "\n";
  WriteText(folder / "upload.log", content);
  // An older output must be replaced, not appended to or taken as the result.
  WriteText(folder / "upload.log.gz", "stale");
  ASSERT_TRUE(GzipFile(folder / "upload.log"));
  EXPECT_EQ(RunIn(folder.path, "gzip -t upload.log.gz && echo valid"), "valid");
  // Unpacks with gzip itself and compares digests, so the check does not depend on the program's
  // own reader.
  EXPECT_EQ(RunIn(folder.path, "gzip -dc upload.log.gz | sha1sum | cut -c1-40"),
            RunIn(folder.path, "sha1sum upload.log | cut -c1-40"));
  EXPECT_EQ(ReadText(folder / "upload.log"), content);
  EXPECT_LT(GetFileSize(folder / "upload.log.gz"), content.size() / 4);

  WriteText(folder / "empty", "");
  // No input still needs a complete gzip file with header and trailer.
  ASSERT_TRUE(GzipFile(folder / "empty"));
  EXPECT_EQ(RunIn(folder.path, "gzip -t empty.gz && echo valid"), "valid");
  EXPECT_FALSE(GzipFile(folder / "missing"));
  EXPECT_FALSE(fs::exists(folder / "missing.gz"));
}

TEST(FileSize, SixtyFourBits) {
  ScratchFolder folder;
  WriteText(folder / "ten", "0123456789");
  EXPECT_EQ(GetFileSize(folder / "ten"), 10u);
  // The cast comes before the shift because 5 << 30 does not fit in 32 bits; a size cut to 32 bits
  // would come out as 1 GiB.
  fs::resize_file(folder / "ten", uint64_t(5) << 30);  // sparse
  EXPECT_EQ(GetFileSize(folder / "ten"), uint64_t(5) << 30);
  // A missing file gives the same 0 as an empty one.
  EXPECT_EQ(GetFileSize(folder / "missing"), 0u);
}

TEST(Zip, ExtractsTheFirstEntryOfAnArchiveMadeWithZip) {
  ScratchFolder folder;
  std::string first;
  for (int i = 0; i < 50000; ++i) first += "line " + std::to_string(i) + "\n";
  WriteText(folder / "first.txt", first);
  WriteText(folder / "second.txt", "second entry");
  ASSERT_EQ(
      RunIn(folder.path, "zip -q -9 archive.zip first.txt second.txt && zip -q -0 stored.zip second.txt && echo ok"),
      "ok");
  // archive.zip holds deflated entries and stored.zip an uncompressed one, so both methods are
  // read. Only the first entry of archive.zip may reach the output.
  EXPECT_TRUE(IsZipFile(folder / "archive.zip"));
  ASSERT_TRUE(ExtractZipEntry(folder / "archive.zip", folder / "out.txt"));
  EXPECT_EQ(ReadText(folder / "out.txt"), first);
  ASSERT_TRUE(ExtractZipEntry(folder / "stored.zip", folder / "out.txt"));  // replaces
  EXPECT_EQ(ReadText(folder / "out.txt"), "second entry");

  // Streamed from a pipe: sizes only in the central directory and a data descriptor.
  ASSERT_EQ(RunIn(folder.path, "cat first.txt | zip -q piped.zip - && echo ok"), "ok");
  ASSERT_TRUE(ExtractZipEntry(folder / "piped.zip", folder / "piped.txt"));
  EXPECT_EQ(ReadText(folder / "piped.txt"), first);

  // Zip64: the central directory's 32-bit sizes and offset are 0xFFFFFFFF, the real ones
  // stand in the Zip64 extra field.
  ASSERT_EQ(RunIn(folder.path, "zip -q -fz zip64.zip first.txt second.txt && echo ok"), "ok");
  // Makes sure that zip really wrote the Zip64 form; otherwise the extraction below would prove
  // nothing about it.
  const std::string zip64 = ReadText(folder / "zip64.zip");
  ASSERT_NE(zip64.find(std::string("\xFF\xFF\xFF\xFF", 4)), std::string::npos);
  ASSERT_TRUE(ExtractZipEntry(folder / "zip64.zip", folder / "zip64.txt"));
  EXPECT_EQ(ReadText(folder / "zip64.txt"), first);
}

TEST(Zip, TheDeclaredSizeIsBoundedByTheArchiveAndTheFreeSpace) {
  constexpr uint64_t kMiB = 1 << 20;
  // An entry passes if its size is possible for its method and at most half of the free space.
  // Stored data cannot grow, so 1001 from 1000 bytes is refused. The 300 MiB from 306 KiB stay
  // below deflate's limit of about 308 MiB, so there the free space decides: 600 MiB is enough and
  // one byte less is not.
  struct Case {
    uint64_t size, compressed;
    int32_t method;
    uint64_t free;
    bool allowed;
  };
  const Case cases[] = {
      {1000, 1000, ZIP_CM_STORE, 1 << 30, true},
      {1001, 1000, ZIP_CM_STORE, 1 << 30, false},
      {1032 * 1000 + 1031, 1000, ZIP_CM_DEFLATE, 1 << 30, true},  // deflate's own limit
      {1032 * 1000 + 1032, 1000, ZIP_CM_DEFLATE, 1 << 30, false},
      {0, 2, ZIP_CM_DEFLATE, 1 << 30, true},
      {300 * kMiB, 306 * 1024, ZIP_CM_DEFLATE, 600 * kMiB, true},
      {300 * kMiB, 306 * 1024, ZIP_CM_DEFLATE, 600 * kMiB - 1, false},  // half the free space at most
      {10, 10, ZIP_CM_STORE, 0, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ZipEntrySizeAllowed(c.size, c.compressed, c.method, c.free), c.allowed)
        << c.size << " from " << c.compressed << " with " << c.free << " free";
  // Asks the real file system, where only a number above zero can be expected.
  EXPECT_GT(FreeSpace(fs::temp_directory_path().string()), 0u);
}

// 16 MiB of zeros deflate to some 16 KiB: unpacked only where there is room for it twice over.
TEST(Zip, AnEntryLargerThanTheRoomForItIsNotInflated) {
  ScratchFolder folder;
  ASSERT_EQ(RunIn(folder.path, "head -c 16777216 /dev/zero > zeros && zip -q -9 bomb.zip zeros && rm zeros && echo ok"),
            "ok");
  // Confirms that the archive is tiny next to its content; the test rests on that.
  ASSERT_LT(fs::file_size(folder / "bomb.zip"), 64u * 1024);
  const std::string out = folder / "zeros";
  // The last argument stands in for the free space. Half of 32 MiB less one byte is below the 16
  // MiB of the entry, so nothing may be written.
  EXPECT_FALSE(ExtractZipEntry(folder / "bomb.zip", out, 0600, (32u << 20) - 1));
  EXPECT_FALSE(fs::exists(out));
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path), fs::directory_iterator()), 1) << "no temporary file";
  ASSERT_TRUE(ExtractZipEntry(folder / "bomb.zip", out, 0600, 32u << 20));
  EXPECT_EQ(fs::file_size(out), 16u << 20);
}

TEST(Zip, DamagedArchivesFailAndLeaveTheOutputAlone) {
  ScratchFolder folder;
  WriteText(folder / "data.txt", "abcdefghij abcdefghij klmnopqrstuvwxyz tail");
  ASSERT_EQ(RunIn(folder.path, "zip -q archive.zip data.txt && echo ok"), "ok");
  std::string archive = ReadText(folder / "archive.zip");
  WriteText(folder / "out.txt", "earlier");

  // Reads a little-endian 16-bit number. The casts to uint8_t keep a byte of 0x80 or more from
  // turning negative where char is signed.
  auto le16 = [&](std::size_t at) { return std::size_t(uint8_t(archive[at]) | uint8_t(archive[at + 1]) << 8); };
  // A local header has 30 fixed bytes, followed by the name and the extra field, whose lengths
  // stand at 26 and 28.
  const std::size_t data_start = 30 + le16(26) + le16(28);
  // The end record is the last 22 bytes when the archive has no comment. The offset of the central
  // directory is at its byte 16, which is 6 bytes before the end.
  const std::size_t directory = le16(archive.size() - 6) | le16(archive.size() - 4) << 16;
  // One damaged byte lies in the compressed data, the other in the checksum of the directory
  // entry, so the data and the checksum no longer agree in either case.
  for (const std::size_t damaged : {data_start + 3, directory + 16 /* stored CRC */}) {
    std::string corrupt = archive;
    corrupt[damaged] ^= 0x55;
    WriteText(folder / "corrupt.zip", corrupt);
    EXPECT_FALSE(ExtractZipEntry(folder / "corrupt.zip", folder / "out.txt")) << damaged;
  }
  WriteText(folder / "truncated.zip", archive.substr(0, archive.size() / 2));
  EXPECT_FALSE(ExtractZipEntry(folder / "truncated.zip", folder / "out.txt"));
  // The semicolon lets echo run whatever zip returns after deleting the last entry.
  ASSERT_EQ(RunIn(folder.path, "zip -q empty.zip data.txt && zip -q -d empty.zip data.txt; echo done"), "done");
  EXPECT_FALSE(ExtractZipEntry(folder / "empty.zip", folder / "out.txt"));
  EXPECT_FALSE(ExtractZipEntry(folder / "missing.zip", folder / "out.txt"));
  // One check after all the failures: none of them may have replaced or emptied the earlier
  // output.
  EXPECT_TRUE(ReadText(folder / "out.txt") == "earlier");

  // Three bytes are one short of a zip signature.
  WriteText(folder / "short", "PK\x03");
  EXPECT_FALSE(IsZipFile(folder / "short"));
  EXPECT_FALSE(IsZipFile(folder / "data.txt"));
}

TEST(Trash, MovesIntoTheUserTrash) {
  ScratchFolder folder;
  const char* old = std::getenv("XDG_DATA_HOME");
  // Copied before setenv, which may invalidate the pointer that getenv returned; after this `old`
  // serves only to tell whether the variable was set.
  const std::string saved = old ? old : "";
  // Leads the trash into the scratch folder, so the test does not touch the user's own.
  setenv("XDG_DATA_HOME", (folder / "share").c_str(), 1);
  WriteText(folder / "old run.dat", "a");
  EXPECT_TRUE(MoveToRecycleBin(folder / "old run.dat"));
  // A second file of the same name must not replace the first one in the trash; it is filed with
  // ".2" added.
  WriteText(folder / "old run.dat", "b");
  EXPECT_TRUE(MoveToRecycleBin(folder / "old run.dat"));
  EXPECT_FALSE(MoveToRecycleBin(folder / "missing"));
  // Restored before the checks, and removed if it was not set, since an empty value is not the
  // same as none.
  if (old)
    setenv("XDG_DATA_HOME", saved.c_str(), 1);
  else
    unsetenv("XDG_DATA_HOME");

  EXPECT_FALSE(fs::exists(folder / "old run.dat"));
  EXPECT_EQ(ReadText(folder / "share/Trash/files/old run.dat"), "a");
  EXPECT_EQ(ReadText(folder / "share/Trash/files/old run.dat.2"), "b");
  const std::string info = ReadText(folder / "share/Trash/info/old run.dat.trashinfo");
  EXPECT_EQ(info.rfind("[Trash Info]\nPath=", 0), 0u);
  // The path is percent-encoded in the info file, while the file itself keeps its space.
  EXPECT_NE(info.find("old%20run.dat\nDeletionDate="), std::string::npos);
  EXPECT_EQ(Permissions(folder / "share/Trash"), 0700u);
}

TEST(SafeSave, FailedWriteKeepsTheOldFile) {
  ScratchFolder folder;
  const std::string path = folder / "config.app";
  WriteText(path, "old");
  // The writer has already put text into its file when it reports failure. That text must not
  // reach the target.
  EXPECT_FALSE(SaveThroughTemporaryFile(path, 0600, true, [](FILE* out) {
    std::fputs("half", out);
    return false;
  }));
  EXPECT_EQ(ReadText(path), "old");
  // With false as the third argument the save fails although the writer succeeds; the same call
  // with true replaces the file.
  EXPECT_FALSE(SaveThroughTemporaryFile(path, 0600, false, [](FILE* out) { return std::fputs("new", out) >= 0; }));
  EXPECT_EQ(ReadText(path), "old");
  EXPECT_TRUE(SaveThroughTemporaryFile(path, 0600, true, [](FILE* out) { return std::fputs("new", out) >= 0; }));
  EXPECT_EQ(ReadText(path), "new");
  EXPECT_EQ(Permissions(path), 0600u);
  // Only the target is left, so neither failed save left its temporary behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path), fs::directory_iterator()), 1);
}

// The rename needs only the folder's permission: a read-only file would be replaced (and
// its permissions changed) though opening it for writing fails.
TEST(SafeSave, ReadOnlyFileIsRefusedAndKept) {
  ScratchFolder folder;
  const std::string path = folder / "results.csv";
  WriteText(path, "old");
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  // Shows that the refusal comes before the writer runs, so no work is done for a file that cannot
  // be replaced.
  bool called = false;
  // Cleared first, so that the EACCES below must come from this call.
  errno = 0;
  EXPECT_FALSE(SaveThroughTemporaryFile(path, 0644, true, [&](FILE* out) {
    called = true;
    return std::fputs("new", out) >= 0;
  }));
  EXPECT_EQ(errno, EACCES);
  EXPECT_FALSE(called);
  EXPECT_EQ(ReadText(path), "old");
  EXPECT_EQ(Permissions(path), 0444u);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path), fs::directory_iterator()), 1);
  // Writable again, it is replaced as before.
  ASSERT_EQ(chmod(path.c_str(), 0644), 0);
  EXPECT_TRUE(SaveThroughTemporaryFile(path, 0644, true, [](FILE* out) { return std::fputs("new", out) >= 0; }));
  EXPECT_EQ(ReadText(path), "new");
}

TEST(SafeSave, TheCheckReadsTheFinishedFileAndCanAbandonTheSave) {
  ScratchFolder folder;
  const std::string path = folder / "config.daq";
  WriteText(path, "old");
  std::string seen;
  const auto write = [](FILE* out) { return std::fputs("new content", out) >= 0; };
  // The check opens the temporary by name and must see the full text, so the writer's buffered
  // output has to be in the file by then. Its false gives up the save.
  EXPECT_FALSE(SaveThroughTemporaryFile(path, 0600, true, write, [&](const std::string& temporary) {
    seen = ReadText(temporary);
    return false;
  }));
  EXPECT_EQ(seen, "new content");
  EXPECT_EQ(ReadText(path), "old");
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path), fs::directory_iterator()), 1);

  EXPECT_TRUE(SaveThroughTemporaryFile(path, 0600, true, write, [&](const std::string& temporary) {
    // While the check runs, the target must still hold the old content under its own name.
    return temporary != path && ReadText(path) == "old" && ReadText(temporary) == "new content";
  }));
  EXPECT_EQ(ReadText(path), "new content");
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path), fs::directory_iterator()), 1);
}

namespace {

// The names in `folder` that begin with `prefix`.
std::vector<std::string> NamesStartingWith(const fs::path& folder, const std::string& prefix) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().filename().string().rfind(prefix, 0) == 0) names.push_back(entry.path().filename().string());
  // Directory order is unspecified; sorting makes the result repeatable.
  std::sort(names.begin(), names.end());
  return names;
}

// Runs a save of `path` in a child process whose write stops there: killed, or waiting until
// the returned pipe is closed (the save then fails). The child's id, or -1.
pid_t SaveInAChild(const std::string& path, bool killed, int* release) {
  // `ready` tells the parent that the child has written its half, and `hold` keeps the child
  // waiting inside the writer.
  int ready[2], hold[2];
  if (pipe(ready) != 0 || pipe(hold) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    close(ready[0]);
    // If the child kept its copy of this end, its own read would not see the pipe close and would
    // wait for good.
    close(hold[1]);
    SaveThroughTemporaryFile(path, 0600, true, [&](FILE* out) {
      std::fputs("half", out);
      // SIGKILL discards what stdio still buffers, so the text is pushed into the file first.
      std::fflush(out);
      if (killed) raise(SIGKILL);
      char byte;
      const ssize_t written = write(ready[1], "x", 1);
      // When the parent closes its end, read returns 0, the comparison is false and the save fails
      // in the ordinary way.
      return written == 1 && read(hold[0], &byte, 1) == 1;  // blocks until the parent lets go
    });
    // Leaves without the exit handlers and stream flushing that the child inherited from the test
    // program.
    _exit(0);
  }
  // Without this the parent's read would not end if the child died before writing its byte.
  close(ready[1]);
  close(hold[0]);
  char byte;
  // Returns only once the child is inside its writer, so the temporary file exists by then.
  if (!killed && read(ready[0], &byte, 1) != 1) return -1;
  close(ready[0]);
  if (killed) {
    int status = 0;
    // Waits until the killed process is gone, and with it any hold it had on its files.
    waitpid(child, &status, 0);
    close(hold[1]);
  } else {
    *release = hold[1];
  }
  return child;
}

void SetModified(const fs::path& path, time_t when) {
  // Sets access and modification time alike, to whole seconds.
  const timespec times[2] = {{when, 0}, {when, 0}};
  utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}
void MakeOld(const fs::path& path) { SetModified(path, std::time(nullptr) - 120); }

}  // namespace

// The names in `folder` that `before` did not list: what a save there left behind.
std::vector<std::string> NewNames(const fs::path& folder, const std::vector<std::string>& before) {
  // Names that disappeared meanwhile are not reported, only those that were added.
  std::vector<std::string> added;
  for (const std::string& name : NamesStartingWith(folder, ""))
    if (std::find(before.begin(), before.end(), name) == before.end()) added.push_back(name);
  return added;
}

// A saved file `name` in `folder`, last written two minutes ago.
std::string OldTarget(const ScratchFolder& folder, const std::string& name) {
  const std::string path = folder / name;
  WriteText(path, "old");
  MakeOld(path);
  return path;
}

// The temporary that a save of `path` killed half-way leaves behind.
std::string KilledSavesLeftover(const fs::path& folder, const std::string& path) {
  // Listed before the child runs, as its temporary can only be recognised as the name that was not
  // there before.
  const std::vector<std::string> before = NamesStartingWith(folder, "");
  if (SaveInAChild(path, true, nullptr) <= 0) return {};
  const std::vector<std::string> added = NewNames(folder, before);
  // Anything but exactly one new file gives an empty name, which the callers assert against.
  return added.size() == 1 ? added[0] : std::string();
}

// A save killed half-way leaves its temporary file: the next save of that name removes it, the
// one killed a moment before too, but not one a running save still holds, nor one written after
// the file the save wrote (a save under way may not hold its lock yet), nor a file of another
// name.
TEST(SafeSave, TemporariesOfKilledSavesAreRemovedByTheNextSave) {
  ScratchFolder folder;
  const std::string path = OldTarget(folder, "config.daq");
  // Each save in a child cleans up first, so the files are made old only once all are there.
  const std::string recent = KilledSavesLeftover(folder.path, path);
  ASSERT_FALSE(recent.empty());
  const std::vector<std::string> before_running = NamesStartingWith(folder.path, "");
  int release = -1;
  const pid_t running = SaveInAChild(path, false, &release);
  ASSERT_GT(running, 0);
  const std::vector<std::string> held = NewNames(folder.path, before_running);
  ASSERT_EQ(held.size(), 1u);
  const std::string killed = KilledSavesLeftover(folder.path, path);
  const std::string killed_backup = KilledSavesLeftover(folder.path, path + ".bak");
  const std::string newer = KilledSavesLeftover(folder.path, path);
  ASSERT_FALSE(killed.empty() || killed_backup.empty() || newer.empty());
  // The held file is made as old as the killed ones, so its age cannot be the reason it survives.
  for (const std::string& name : {held[0], killed, killed_backup}) MakeOld(folder / name);
  // An hour ahead makes it later than the file about to be saved, however slowly the test runs.
  SetModified(folder / newer, std::time(nullptr) + 3600);  // as a save under way, not locked yet
  // The first name begins like the target but has no temporary's ending; the second has such an
  // ending but belongs to another target.
  for (const char* other : {"config.daq.backup", "other.daq.saving-ABC123"}) {
    WriteText(folder / other, "keep");
    MakeOld(folder / other);
  }

  EXPECT_TRUE(SaveThroughTemporaryFile(path, 0600, true, [](FILE* out) { return std::fputs("new", out) >= 0; }));
  EXPECT_EQ(ReadText(path), "new");
  const std::vector<std::string> after = NamesStartingWith(folder.path, "");
  // True if the name is still in the listing taken after the save.
  const auto left = [&](const std::string& name) { return std::count(after.begin(), after.end(), name) == 1; };
  EXPECT_FALSE(left(recent)) << "killed a moment before the save";
  EXPECT_FALSE(left(killed));
  EXPECT_FALSE(left(killed_backup));
  EXPECT_TRUE(left(held[0])) << "held by a running save";
  EXPECT_TRUE(left(newer));
  for (const char* other : {"config.daq.backup", "other.daq.saving-ABC123"}) EXPECT_TRUE(left(other)) << other;
  EXPECT_EQ(after.size(), 5u);  // those four and the file saved

  // Later children inherited this end of the pipe too, but they are dead, so closing it here lets
  // the held child's read end.
  close(release);
  int status = 0;
  waitpid(running, &status, 0);
  EXPECT_EQ(ReadText(path), "new") << "the held save failed when let go";
  // The held temporary is gone as well, which leaves the saved file, the newer temporary and the
  // two other names.
  EXPECT_EQ(NamesStartingWith(folder.path, "").size(), 4u) << "the held save removed its own temporary";
}

// A user's own file named like a save's temporary, or like one whose form or check is not quite
// the program's, outlives every save however old it is, while the leftover of a killed save beside
// it goes.
TEST(SafeSave, AUsersFileNamedLikeATemporarySurvivesTheSave) {
  ScratchFolder folder;
  const std::string path = OldTarget(folder, "target.kpj");
  const std::string leftover = KilledSavesLeftover(folder.path, path);
  const std::string backup_leftover = KilledSavesLeftover(folder.path, path + ".bak");
  ASSERT_FALSE(leftover.empty() || backup_leftover.empty());
  std::string other_check = leftover, upper_case = leftover;
  // Changes the last character to a different one in every case: '0' becomes '1' and anything else
  // becomes '0'.
  other_check.back() = other_check.back() == '0' ? '1' : '0';
  // Only the part behind the target's name is changed to capitals, so the name still belongs to
  // this target and just its ending differs.
  std::transform(upper_case.begin() + static_cast<std::ptrdiff_t>(std::string("target.kpj").size()), upper_case.end(),
                 upper_case.begin() + static_cast<std::ptrdiff_t>(std::string("target.kpj").size()),
                 [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); });
  // Besides freely chosen endings, the list has near misses of a real leftover: another last
  // character, capitals, one character more and one less.
  const std::vector<std::string> users = {"target.kpj.saving-MyCopy", "target.kpj.bak.saving-Notes1",
                                          "target.kpj.saving-XXXXXX", other_check,
                                          upper_case,                 leftover + "0",
                                          leftover.substr(0, leftover.size() - 1)};
  for (const std::string& name : users) {
    // Each file contains its own name, so one that was overwritten or renamed would be noticed.
    WriteText(folder / name, "the user's " + name);
    MakeOld(folder / name);
  }
  MakeOld(folder / leftover);
  MakeOld(folder / backup_leftover);

  // Saves twice, with the target made old in between, because the user's files must outlive more
  // than one cleaning.
  for (const char* content : {"new", "newer"}) {
    EXPECT_TRUE(
        SaveThroughTemporaryFile(path, 0600, true, [&](FILE* out) { return std::fputs(content, out) >= 0; }));
    MakeOld(path);
  }
  EXPECT_EQ(ReadText(path), "newer");
  for (const std::string& name : users) EXPECT_EQ(ReadText(folder / name), "the user's " + name) << name;
  EXPECT_FALSE(fs::exists(folder / leftover));
  EXPECT_FALSE(fs::exists(folder / backup_leftover));
  // The user's files and the target, and nothing else.
  EXPECT_EQ(NamesStartingWith(folder.path, "").size(), users.size() + 1);
}

// A writer that writes by the file's name goes through the same temporary, and its save removes
// what a save killed a moment before left.
TEST(SafeSave, ASaveByNameWritesThroughTheTemporaryAndRemovesKilledSavesLeftovers) {
  ScratchFolder folder;
  const std::string path = folder / "figure.png";
  // The target does not exist yet, so the leftover comes from a first save that was killed.
  const std::string killed = KilledSavesLeftover(folder.path, path);
  ASSERT_FALSE(killed.empty());
  // Two seconds back puts the leftover before the coming save but leaves it recent.
  SetModified(folder / killed, std::time(nullptr) - 2);
  std::string written_name;
  EXPECT_TRUE(SaveThroughNamedTemporaryFile(path, 0640, [&](const std::string& temporary) {
    written_name = temporary;
    WriteText(temporary, "picture");
    return true;
  }));
  // The temporary's name is the target's full path with something added, so it lies in the same
  // folder, where a rename can put it in place.
  EXPECT_EQ(written_name.rfind(path + ".", 0), 0u) << written_name;
  EXPECT_EQ(ReadText(path), "picture");
  // The writer created the content by name with its own access, yet the finished file has the mode
  // passed to the save.
  EXPECT_EQ(Permissions(path), 0640u);
  EXPECT_FALSE(fs::exists(folder / killed));
  EXPECT_FALSE(SaveThroughNamedTemporaryFile(path, 0640, [](const std::string& temporary) {
    WriteText(temporary, "refused");
    return false;
  }));
  EXPECT_EQ(ReadText(path), "picture");
  // The dot at the end of the prefix leaves out the figure itself, so only temporaries would be
  // listed.
  EXPECT_TRUE(NamesStartingWith(folder.path, "figure.png.").empty());
}

TEST(SafeSave, NewFilesFollowTheUmask) {
  ScratchFolder folder;
  WriteText(folder / "data.txt", "private");
  ASSERT_EQ(RunIn(folder.path, "zip -q archive.zip data.txt && echo ok"), "ok");
  // Changed for the whole process, so it is put back right after the extraction.
  const mode_t saved = umask(077);
  // The usual 0666 without the bits of 077 leaves 0600.
  EXPECT_EQ(DefaultFileMode(), 0600u);
  EXPECT_TRUE(ExtractZipEntry(folder / "archive.zip", folder / "out.txt"));
  umask(saved);
  EXPECT_EQ(Permissions(folder / "out.txt"), 0600u);
}

TEST(Zip, NoSingleDamagedByteGivesWrongContent) {
  ScratchFolder folder;
  const std::string content = "pressure 1.25 bar, pressure 1.50 bar, pressure 1.75 bar";
  WriteText(folder / "data.txt", content);
  // With -X zip leaves out extra file attributes, which keeps the archive short for the loop over
  // all its bytes.
  ASSERT_EQ(RunIn(folder.path, "zip -q -X archive.zip data.txt && echo ok"), "ok");
  const std::string archive = ReadText(folder / "archive.zip");
  for (std::size_t i = 0; i < archive.size(); ++i) {
    std::string damaged = archive;
    // Flips all eight bits. The operator works on int, hence the cast back to char.
    damaged[i] = char(~damaged[i]);
    WriteText(folder / "damaged.zip", damaged);
    // Success is allowed, as some bytes do not affect the content, but then the text must be
    // exact. The output is examined only after a success, since a failed call may leave the file
    // of an earlier round.
    if (ExtractZipEntry(folder / "damaged.zip", folder / "out.txt")) {
      EXPECT_EQ(ReadText(folder / "out.txt"), content) << "byte " << i;
    }
  }
}
