// The read windows of an MDF 4 file on a file of known bytes that counts what is read from it:
// every read gives the file's bytes, however it meets the windows; no byte is read twice while
// a window holds it; the windows stay within their bound and follow how the blocks lie.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "mdf4/file_windows.h"

namespace {

using tarvex::FileWindows;

// Byte i of the file is a function of i (and of the generation, which a rewrite changes). A
// small file also notes how often each byte was read from it.
class CountingFile : public FileWindows::Source {
 public:
  explicit CountingFile(uint64_t size, bool note_each_byte = true)
      : size_(size), times_read_(note_each_byte ? size : 0, 0) {}

  static uint8_t ByteAt(uint64_t i, uint32_t generation = 0) {
    return static_cast<uint8_t>(i * 131 + (i >> 12) + generation * 77);
  }
  bool ReadAt(uint64_t offset, size_t count, void* buffer) override {
    ++calls;
    if (fail || offset > size_ || count > size_ - offset) return false;
    auto* out = static_cast<uint8_t*>(buffer);
    for (size_t k = 0; k < count; ++k) out[k] = ByteAt(offset + k, generation);
    if (!times_read_.empty())
      for (size_t k = 0; k < count; ++k) ++times_read_[offset + k];
    bytes += count;
    return true;
  }
  int64_t Size() override { return static_cast<int64_t>(size_); }

  uint8_t MostReadsOfAByte() const { return *std::max_element(times_read_.begin(), times_read_.end()); }
  uint64_t BytesNeverRead() const {
    return static_cast<uint64_t>(std::count(times_read_.begin(), times_read_.end(), 0));
  }

  uint64_t calls = 0, bytes = 0;
  bool fail = false;
  uint32_t generation = 0;

 private:
  uint64_t size_;
  std::vector<uint8_t> times_read_;
};

// Reads count bytes at offset through the windows and says whether they are the file's.
bool ReadsRight(FileWindows& windows, CountingFile& file, uint64_t offset, uint32_t count) {
  std::vector<uint8_t> buffer(count);
  if (!windows.Read(offset, count, buffer.data(), file)) return false;
  for (uint32_t k = 0; k < count; ++k)
    if (buffer[k] != CountingFile::ByteAt(offset + k, file.generation)) return false;
  return true;
}

TEST(Mdf4FileWindows, EveryReadGivesTheFilesBytesOrFails) {
  const uint64_t size = 3'000'007;
  CountingFile file(size);
  FileWindows windows;
  struct Case {
    uint64_t offset;
    uint32_t count;
    bool reads;
  };
  for (const Case c :
       {Case{0, 24, true}, Case{65530, 12, true}, Case{200000, 24, true}, Case{199990, 24, true},
        Case{5000, FileWindows::kLargestWindowedRead, true}, Case{5000, FileWindows::kLargestWindowedRead + 1, true},
        Case{size - 24, 24, true}, Case{size - 1, 1, true}, Case{size - 23, 24, false}, Case{size, 1, false},
        Case{size + 1, 1, false}, Case{~0ULL - 4, 24, false}, Case{130000, 100000, true},
        Case{size - 100000, 100001, false}, Case{7, 0, true}}) {
    SCOPED_TRACE(testing::Message() << c.offset << " + " << c.count);
    EXPECT_EQ(ReadsRight(windows, file, c.offset, c.count), c.reads);
  }
  // Small and large reads mixed all over the file, in no order.
  std::mt19937_64 random(7);
  for (int i = 0; i < 20000; ++i) {
    const uint32_t count = random() % 4 == 0 ? 1 + random() % 60000 : 1 + random() % 400;
    const uint64_t offset = random() % (size - count);
    ASSERT_TRUE(ReadsRight(windows, file, offset, count)) << offset << " + " << count;
  }
}

// Windows never overlap: while everything read stays held, a file read in any order is read
// from disk once, byte for byte.
TEST(Mdf4FileWindows, AFileReadInAnyOrderIsReadOnce) {
  const uint64_t size = 256 * 1024;
  CountingFile file(size);
  FileWindows windows;
  std::vector<uint64_t> blocks;
  for (uint64_t offset = 0; offset < size; offset += 24) blocks.push_back(offset);
  std::shuffle(blocks.begin(), blocks.end(), std::mt19937_64(3));
  for (uint64_t offset : blocks)
    ASSERT_TRUE(ReadsRight(windows, file, offset, static_cast<uint32_t>(std::min<uint64_t>(24, size - offset))));
  EXPECT_EQ(file.MostReadsOfAByte(), 1);
  EXPECT_EQ(file.BytesNeverRead(), 0u);
}

// A block that lies across the end of one window and the start of the next comes from both;
// one that reaches past a window into the file is read only for the part no window holds.
TEST(Mdf4FileWindows, BlocksStraddlingWindowEndsAreReadOnce) {
  CountingFile file(2 << 20);
  FileWindows windows;
  ASSERT_TRUE(ReadsRight(windows, file, 1'000'000, 24));
  const uint64_t first_end = windows.Spans().at(0).second;
  // A miss just past a window fills the next one from where it ends.
  ASSERT_TRUE(ReadsRight(windows, file, first_end + 8, 24));
  ASSERT_EQ(windows.Spans().at(1).first, first_end);
  const uint64_t calls = file.calls;
  EXPECT_TRUE(ReadsRight(windows, file, first_end - 12, 24));
  EXPECT_EQ(file.calls, calls) << "a block across two windows comes from them alone";

  // More misses leave windows of several sizes, side by side and with gaps between them;
  // then blocks of every size across every edge. Large reads keep nothing, so they come last.
  for (uint64_t offset : {1'100'000, 1'065'000, 1'080'000, 1'120'000, 980'000, 940'000})
    ASSERT_TRUE(ReadsRight(windows, file, offset, 24));
  const auto spans = windows.Spans();
  ASSERT_GE(spans.size(), 6u);
  for (bool large : {false, true})
    for (const auto& [start, end] : spans)
      for (uint64_t edge : {start, end})
        for (uint32_t count : large ? std::vector<uint32_t>{20000, 70000} : std::vector<uint32_t>{2, 24, 300, 9000}) {
          SCOPED_TRACE(testing::Message() << "edge " << edge << ", " << count << " bytes");
          ASSERT_TRUE(ReadsRight(windows, file, edge - count / 2, count));
          if (!large) {
            ASSERT_EQ(file.MostReadsOfAByte(), 1) << "a byte was read again while a window held it";
          }
        }
}

TEST(Mdf4FileWindows, LargeReadsTakeWhatTheWindowsHoldAndKeepNothing) {
  CountingFile file(8 << 20);
  FileWindows windows;
  ASSERT_TRUE(ReadsRight(windows, file, 500'000, 24));
  const uint64_t held = windows.HeldBytes();
  ASSERT_GT(held, 0u);
  ASSERT_TRUE(ReadsRight(windows, file, 450'000, 200'000));
  ASSERT_TRUE(ReadsRight(windows, file, 3'000'000, 1'000'000));
  EXPECT_EQ(file.MostReadsOfAByte(), 1);
  EXPECT_EQ(file.bytes, 200'000u + 1'000'000u) << "every byte once";
  EXPECT_EQ(windows.HeldBytes(), held) << "large reads keep no window";
}

// Whatever is read, the windows hold at most kMostHeldBytes in at most kMostWindows
// windows, and a small file no more than its size.
TEST(Mdf4FileWindows, HeldMemoryStaysWithinTheBound) {
  CountingFile huge(16ull << 30, false);
  FileWindows windows;
  std::mt19937_64 random(11);
  uint64_t most_held = 0, position = 0;
  for (int i = 0; i < 20000; ++i) {
    // Runs of neighbouring blocks, then a jump: windows of every size.
    position = i % 50 == 0 ? random() % ((16ull << 30) - (1 << 20)) : position + random() % 3000;
    const uint32_t count = random() % 10 == 0 ? 20000 + random() % 30000 : 1 + random() % 2000;
    ASSERT_TRUE(ReadsRight(windows, huge, position, count));
    ASSERT_LE(windows.HeldBytes(), FileWindows::kMostHeldBytes);
    ASSERT_LE(windows.WindowCount(), FileWindows::kMostWindows);
    most_held = std::max(most_held, windows.HeldBytes());
  }
  EXPECT_GT(most_held, FileWindows::kMostHeldBytes * 3 / 4) << "the bound was reached";

  CountingFile small(1000);
  FileWindows small_windows;
  for (uint64_t offset = 0; offset < 1000; offset += 40) ASSERT_TRUE(ReadsRight(small_windows, small, offset, 40));
  EXPECT_LE(small_windows.HeldBytes(), 1000u);
  small_windows.Release();
  EXPECT_EQ(small_windows.HeldBytes(), 0u);
}

// Blocks far apart (metadata between large data blocks) make the windows small, so that
// little of the data around them is read; a run of blocks side by side makes them large
// again, so that it costs few reads.
TEST(Mdf4FileWindows, StrewnBlocksShrinkTheWindowsAndRunsGrowThemBack) {
  CountingFile file(256ull << 20, false);
  FileWindows windows;
  for (uint64_t k = 0; k < 256; ++k) ASSERT_TRUE(ReadsRight(windows, file, k * (1 << 20) + 4096, 24));
  EXPECT_EQ(windows.NextWindowSize(), FileWindows::kSmallestWindow);
  EXPECT_LE(file.bytes, 256 * FileWindows::kSmallestWindow + 2 * FileWindows::kWindowBytes)
      << "instead of a whole window around each block";

  const uint64_t calls = file.calls;
  const uint64_t run_start = 100ull << 20, run_length = 2 << 20;
  for (uint64_t offset = run_start; offset < run_start + run_length; offset += 200)
    ASSERT_TRUE(ReadsRight(windows, file, offset, 200));
  EXPECT_EQ(windows.NextWindowSize(), FileWindows::kWindowBytes);
  EXPECT_LE(file.calls - calls, run_length / FileWindows::kWindowBytes + 8);
}

// The windows of blocks read again and again (a group's channels) outlast the windows of a
// long list of blocks each read once (the headers of its data blocks).
TEST(Mdf4FileWindows, WindowsInUseOutlastWindowsReadOnce) {
  CountingFile file(1ull << 32, false);
  FileWindows windows;
  const uint64_t channels = 1 << 20, channels_length = 128 * 1024;
  for (int pass = 0; pass < 2; ++pass)
    for (uint64_t offset = channels; offset < channels + channels_length; offset += 160)
      ASSERT_TRUE(ReadsRight(windows, file, offset, 160));
  for (uint64_t k = 0; k < 3000; ++k) ASSERT_TRUE(ReadsRight(windows, file, (8ull << 20) + k * (1 << 20), 24));
  const uint64_t calls = file.calls;
  for (uint64_t offset = channels; offset < channels + channels_length; offset += 160)
    ASSERT_TRUE(ReadsRight(windows, file, offset, 160));
  EXPECT_EQ(file.calls, calls) << "the channels' windows were given up";
}

TEST(Mdf4FileWindows, AFailedReadKeepsNoWindow) {
  CountingFile file(100'000);
  FileWindows windows;
  file.fail = true;
  EXPECT_FALSE(ReadsRight(windows, file, 5000, 24));
  EXPECT_EQ(windows.HeldBytes(), 0u);
  EXPECT_EQ(windows.WindowCount(), 0u);
  file.fail = false;
  EXPECT_TRUE(ReadsRight(windows, file, 5000, 24));
  EXPECT_TRUE(ReadsRight(windows, file, 5010, 24));
}

// After the file changes under them (a write through the same handle), forgotten windows
// give the new bytes.
TEST(Mdf4FileWindows, ForgottenWindowsGiveTheFilesNewBytes) {
  CountingFile file(100'000);
  FileWindows windows;
  ASSERT_TRUE(ReadsRight(windows, file, 5000, 24));
  file.generation = 1;
  EXPECT_FALSE(ReadsRight(windows, file, 5000, 24)) << "a window still holds the old bytes";
  windows.Forget();
  EXPECT_EQ(windows.HeldBytes(), 0u);
  EXPECT_TRUE(ReadsRight(windows, file, 5000, 24));
}

}  // namespace
