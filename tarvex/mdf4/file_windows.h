// Windows of one file kept by recent use, through which its reader takes small reads (a
// block's header, links, record, a text), so that the many small blocks of a file's metadata
// cost few system calls and each byte is read from the file about once, wherever the writer
// put the blocks: a channel's CN block beside its TX and CC blocks or far from them, all
// metadata before the data, after it or strewn between data blocks.
//
// A read that misses fills a window of the gap it falls in (between the windows held, never
// over one of them), reaching as far back as forward, since chains of blocks run through a
// file in either direction; a read that straddles windows is put together from them. The
// window size follows what the reads show: when a read misses, a window filled last that the
// reads have taken at least half of (a chain of blocks that lie together) doubles the next
// one, up to kWindowBytes; one still mostly unread (blocks strewn between data) halves it,
// down to kSmallestWindow. Large reads (data blocks) go to the file, taking from the windows the
// bytes they already hold. When room is needed, a window that no read has come back to goes
// first (so the headers of a long list of data blocks do not push out the channels in use),
// the one used longest ago among them. The windows hold at most kMostHeldBytes in at most
// kMostWindows windows, whatever the file. One reader thread at a time, as its file's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace tarvex {

class FileWindows {
 public:
  FileWindows() = default;
  FileWindows(const FileWindows&) = delete;
  FileWindows& operator=(const FileWindows&) = delete;

  static constexpr uint32_t kWindowBytes = 64 * 1024;
  static constexpr uint32_t kSmallestWindow = 1024;
  static constexpr uint32_t kLargestWindowedRead = 16 * 1024;
  static constexpr uint64_t kMostHeldBytes = 1 << 20;
  static constexpr uint32_t kMostWindows = kMostHeldBytes / kSmallestWindow;

  // Where the bytes come from: true only when exactly count bytes were read; the size is -1
  // when it cannot be told.
  class Source {
   public:
    virtual bool ReadAt(uint64_t offset, size_t count, void* buffer) = 0;
    virtual int64_t Size() = 0;

   protected:
    ~Source() = default;
  };

  // count bytes at offset into buffer; false when they do not all lie in the file or a read
  // of it fails (buffer is then undefined, and no window keeps what failed).
  bool Read(uint64_t offset, uint32_t count, void* buffer, Source& source);
  // Frees every window (after a write, whose bytes they might not hold); what the reads
  // taught about the window size stays.
  void Forget();
  // Frees every window and starts again at kWindowBytes.
  void Release();

  // Memory the windows take, at most kMostHeldBytes.
  uint64_t HeldBytes() const { return held_bytes_; }
  uint32_t WindowCount() const { return static_cast<uint32_t>(windows_.size()); }
  uint32_t NextWindowSize() const { return window_size_; }
  // Where the windows lie, in file order: first and one past the last byte of each.
  std::vector<std::pair<uint64_t, uint64_t>> Spans() const;

 private:
  struct Window {
    std::vector<uint8_t> bytes;
    uint64_t last_use = 0;
    uint64_t touched = 0;    // bit k: some read took bytes of the k-th 64th of the window
    bool came_back = false;  // a read other than the one that filled it used it
  };
  // By the offset of their first byte; they never overlap.
  using Windows = std::map<uint64_t, Window>;
  static uint64_t End(Windows::const_iterator w) { return w->first + w->second.bytes.size(); }

  bool ReadSmall(uint64_t offset, uint32_t count, uint8_t* out, Source& source);
  bool ReadLarge(uint64_t offset, uint32_t count, uint8_t* out, Source& source);
  Windows::iterator Holding(uint64_t position);
  uint64_t NextStartAfter(uint64_t position, uint64_t limit) const;
  uint64_t LastEndUpTo(uint64_t position) const;
  Windows::iterator Fill(uint64_t position, uint64_t end, Source& source);
  void LearnFromMiss();
  void MakeRoom(uint64_t length);
  void Free(Windows::iterator window);
  static void CopyOut(Windows::iterator window, uint64_t position, uint64_t count, uint8_t* out);

  Windows windows_;
  uint64_t held_bytes_ = 0;
  uint64_t clock_ = 0;
  uint32_t window_size_ = kWindowBytes;
  Windows::iterator recent_ = windows_.end();       // the window a small read used last
  Windows::iterator last_filled_ = windows_.end();  // the window filled last
};

}  // namespace tarvex
