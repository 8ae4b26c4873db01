/*
 * Checks a file handle's reads, writes, size, position and end against small files made on disk,
 * then two platform helpers: a time conversion and a parallel loop. Each file test gets its path
 * from WriteFile, whose bytes follow from their offset, so an expected value can be worked out
 * from the offset alone. The handle is opened mapped or unmapped, and several tests pin how its
 * answers differ between the two. The loop test counts visits per index in atomics, since bodies
 * may run on several threads at once.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>
#include <vector>

#include "mdf4/direct_file.h"
#include "platform/parallel_for.h"
#include "platform/time_conversion.h"

namespace {

using tarvex::mDirectFile;

// Byte i holds i modulo 256, so offset 300 reads 44. The process id in the folder name keeps test
// processes running at once apart. Within one process, a second call with the same name truncates
// and replaces the file.
std::filesystem::path WriteFile(const std::string& name, size_t size) {
  auto folder = std::filesystem::temp_directory_path() / ("tarvex_access_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  auto path = folder / name;
  std::vector<char> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i);
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before a
  // test opens the path.
  std::ofstream(path, std::ios::binary).write(bytes.data(), bytes.size());
  return path;
}

TEST(Mdf4FileAccess, ReadsExactlyOrReportsFalse) {
  auto path = WriteFile("hundred.bin", 100);
  for (bool mapped : {false, true}) {
    mDirectFile file;
    ASSERT_TRUE(file.OpenRead(path, mapped));
    uint8_t buffer[24] = {};
    EXPECT_FALSE(file.Read(90, 24, buffer)) << "mapped " << mapped;
    // The offset plus 24 wraps round to 19, which would pass a plain comparison with the size of
    // 100.
    EXPECT_FALSE(file.Read(~0ULL - 4, 24, buffer));
    // Ends exactly on the last byte: 76 + 24 = 100.
    ASSERT_TRUE(file.Read(76, 24, buffer));
    EXPECT_EQ(buffer[0], 76);
    EXPECT_EQ(buffer[23], 99);
    EXPECT_EQ(file.GetPosition(), mapped ? mDirectFile::kNoPosition : 100u);
    EXPECT_EQ(file.GetSize(), 100u);
  }
}

TEST(Mdf4FileAccess, FailedOpenLeavesTheObjectClosed) {
  mDirectFile file;
  ASSERT_TRUE(file.OpenRead(WriteFile("some.bin", 10), false));
  // The handle still has some.bin open here; the failed open must give that file up too, as the
  // next three checks show.
  EXPECT_FALSE(file.OpenRead("/nonexistent/file.mf4", false));
  EXPECT_FALSE(file.IsOpen());
  EXPECT_EQ(file.GetPosition(), mDirectFile::kNoPosition);
  EXPECT_EQ(file.GetEnd(), 0u);
  // POSIX lets a folder be opened for reading, so a successful open call alone doesn't prove there
  // is a file to read.
  EXPECT_FALSE(file.OpenRead(std::filesystem::temp_directory_path(), false)) << "a folder is no file";
  EXPECT_FALSE(file.OpenRead(WriteFile("empty.bin", 0), true)) << "an empty file has no view";
}

TEST(Mdf4FileAccess, GetSizeIsTheMappedSizeOnlyWhileMapped) {
  auto path = WriteFile("forty.bin", 40);
  mDirectFile file;
  // The view covers 16 of the 40 bytes. Reads are bounded by the view, while GetSize still gives
  // 40: 8 + 8 = 16 fits, but 12 + 8 = 20 is refused although the file has those bytes.
  file.SetViewSize(16);
  ASSERT_TRUE(file.OpenRead(path, true));
  EXPECT_EQ(file.GetViewSize(), 16u);
  EXPECT_EQ(file.GetSize(), 40u);
  EXPECT_EQ(file.GetEnd(), 0u);
  uint8_t buffer[8];
  EXPECT_TRUE(file.Read(8, 8, buffer));
  EXPECT_FALSE(file.Read(12, 8, buffer)) << "outside the view";
  EXPECT_FALSE(file.OpenRead(path, true)) << "a view is already mapped";
  file.Close();
  EXPECT_EQ(file.GetSize(), 0u);
  ASSERT_TRUE(file.OpenRead(path, false));
  EXPECT_EQ(file.GetSize(), 40u);
  EXPECT_EQ(file.GetEnd(), 40u);
}

// The old end is rounded up to a multiple of eight and the size added: from 13, ten bytes start at
// 16 and end at 26. The handle's end moves either way, but the file on disk grows only with
// extend; otherwise it keeps its 13 bytes.
TEST(Mdf4FileAccess, AppendAlignedStartsOnAMultipleOfEight) {
  struct Case {
    uint64_t end, size;
    bool extend;
    uint64_t start, new_end;
  };
  for (Case c : {Case{13, 10, false, 16, 26}, Case{13, 10, true, 16, 26}, Case{16, 0, true, 16, 16},
                 Case{17, 1, true, 24, 25}}) {
    auto path = WriteFile("append.bin", c.end);
    mDirectFile file;
    ASSERT_TRUE(file.OpenReadWrite(path));
    EXPECT_EQ(file.AppendAligned(c.size, c.extend), c.start);
    EXPECT_EQ(file.GetEnd(), c.new_end);
    file.Close();
    EXPECT_EQ(std::filesystem::file_size(path), c.extend ? c.new_end : c.end);
  }
}

TEST(Mdf4FileAccess, WritesMoveTheEndAndMoveEndCutsTheFile) {
  auto path = WriteFile("write.bin", 10);
  mDirectFile file;
  ASSERT_TRUE(file.OpenReadWrite(path));
  const char text[] = "abcdef";
  // Overwrites the last two of ten bytes and adds four, so the end moves to 14; taking four off
  // again leaves "ab" at offset 8.
  ASSERT_TRUE(file.Write(8, 6, text));
  EXPECT_EQ(file.GetEnd(), 14u);
  EXPECT_EQ(file.GetPosition(), 14u);
  file.MoveEnd(-4);
  EXPECT_EQ(file.GetEnd(), 10u);
  char back[2];
  ASSERT_TRUE(file.Read(8, 2, back));
  EXPECT_EQ(std::string(back, 2), "ab");
  mDirectFile reader;
  ASSERT_TRUE(reader.OpenRead(path, false));
  EXPECT_FALSE(reader.Write(0, 1, text)) << "opened for reading";
}

// Small reads come from windows read ahead and large ones from the file: either
// way every byte is the file's, across window edges, backwards through the file, up to its
// end and after a write through the same handle.
TEST(Mdf4FileAccess, WindowedReadsGiveTheFilesBytes) {
  const size_t size = 300 * 1024 + 7;
  auto path = WriteFile("windowed.bin", size);
  auto expect_bytes = [](const uint8_t* bytes, uint64_t offset, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i)
      if (bytes[i] != static_cast<uint8_t>(offset + i)) return false;
    return true;
  };
  mDirectFile file;
  ASSERT_TRUE(file.OpenReadWrite(path));
  std::vector<uint8_t> buffer(100 * 1024);
  const struct {
    uint64_t offset;
    uint32_t count;
  } reads[] = {{0, 24},          {24, 64},           {65530, 12},   {200000, 24},   {199000, 24},
               {5000, 16384},    {5000, 16385},      {size - 24, 24}, {size - 1, 1}, {130000, 100000},
               {300000, 7 * 1024 + 7}, {64 * 1024 - 3, 6}};
  for (const auto& r : reads) {
    SCOPED_TRACE(testing::Message() << r.offset << " + " << r.count);
    ASSERT_TRUE(file.Read(r.offset, r.count, buffer.data()));
    EXPECT_TRUE(expect_bytes(buffer.data(), r.offset, r.count));
    EXPECT_EQ(file.GetPosition(), r.offset + r.count);
  }
  // One byte too many: size - 23 + 24 is size + 1.
  EXPECT_FALSE(file.Read(size - 23, 24, buffer.data()));
  EXPECT_FALSE(file.Read(size + 1, 1, buffer.data()));

  const uint8_t changed[4] = {0xAA, 0xBB, 0xCC, 0xDD};
  // Reading these bytes first gives a window the chance to hold them, so the read after the write
  // would show stale bytes if the write left that window as it was.
  ASSERT_TRUE(file.Read(1000, 4, buffer.data()));
  ASSERT_TRUE(file.Write(1000, 4, changed));
  ASSERT_TRUE(file.Read(998, 8, buffer.data()));
  EXPECT_EQ(buffer[2], 0xAA);
  EXPECT_EQ(buffer[5], 0xDD);
  // Offset 998 + 6 = 1004 is the first byte after the four changed ones and must keep its old
  // value.
  EXPECT_EQ(buffer[6], static_cast<uint8_t>(1004));
}

// File times count 100 ns steps from the start of 1601. The expected values list the day of the
// week before the day, with Sunday as 0: {2024, 2, 4, 29} is Thursday, 29 February.
TEST(Mdf4Platform, FileTimeToSystemTime) {
  struct Case {
    uint64_t file_time;
    tarvex::platform::SystemTime expected;
  };
  for (auto c : {Case{0, {1601, 1, 1, 1, 0, 0, 0, 0}}, Case{116444736000000000ULL, {1970, 1, 4, 1, 0, 0, 0, 0}},
                 Case{133536836967890000ULL, {2024, 2, 4, 29, 12, 34, 56, 789}}}) {
    tarvex::platform::SystemTime t;
    ASSERT_TRUE(tarvex::platform::FileTimeToSystemTime(c.file_time, t));
    EXPECT_EQ(t.wYear, c.expected.wYear);
    EXPECT_EQ(t.wMonth, c.expected.wMonth);
    EXPECT_EQ(t.wDayOfWeek, c.expected.wDayOfWeek);
    EXPECT_EQ(t.wDay, c.expected.wDay);
    EXPECT_EQ(t.wHour, c.expected.wHour);
    EXPECT_EQ(t.wMinute, c.expected.wMinute);
    EXPECT_EQ(t.wSecond, c.expected.wSecond);
    EXPECT_EQ(t.wMilliseconds, c.expected.wMilliseconds);
  }
  tarvex::platform::SystemTime t;
  // A value with the top bit set is refused, as Windows does.
  EXPECT_FALSE(tarvex::platform::FileTimeToSystemTime(1ULL << 63, t));
}

// Also from several callers at once and from inside a body: every index exactly once.
TEST(Mdf4Platform, ParallelForCoversEveryIndexOnce) {
  auto check = [](uint32_t count, uint32_t min_chunk, unsigned workers, bool nested) {
    // The range starts at 5, so the first five counters must stay 0; a body handed indexes counted
    // from 0 would show up there.
    std::vector<std::atomic<int>> hits(count + 5);
    tarvex::platform::ParallelFor(
        5, count + 5, min_chunk,
        [&](uint32_t first, uint32_t last) {
          if (nested) {
            tarvex::platform::ParallelFor(first, last, 1, [&](uint32_t a, uint32_t b) {
              for (uint32_t i = a; i < b; ++i) ++hits[i];
            });
          } else {
            for (uint32_t i = first; i < last; ++i) ++hits[i];
          }
        },
        workers);
    // Reading the counters here relies on ParallelFor returning only once every body has finished,
    // nested ones included; the bodies also refer to locals that end with this call.
    for (uint32_t i = 0; i < count + 5; ++i)
      if (hits[i] != (i < 5 ? 0 : 1)) return false;
    return true;
  };
  for (uint32_t count : {0u, 1u, 7u, 1000u, 100003u})
    for (uint32_t min_chunk : {1u, 100u})
      for (unsigned workers : {0u, 1u, 3u, 8u}) EXPECT_TRUE(check(count, min_chunk, workers, false)) << count;
  EXPECT_TRUE(check(5000, 10, 0, true));
  std::vector<std::thread> callers;
  std::atomic<int> failures{0};
  for (int t = 0; t < 4; ++t)
    callers.emplace_back([&] {
      for (int i = 0; i < 50; ++i)
        if (!check(20000, 64, 0, false)) ++failures;
    });
  // Joining comes before failures is read, and a thread destroyed while still joinable would end
  // the program.
  for (auto& caller : callers) caller.join();
  EXPECT_EQ(failures, 0);
}

}  // namespace
