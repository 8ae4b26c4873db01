#include "mdf4/file_windows.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <iterator>

namespace tarvex {

namespace {

constexpr uint64_t kParts = 64;  // a window's use is noted in 64ths

uint64_t PartBytes(uint64_t window_length) { return std::max<uint64_t>(1, (window_length + kParts - 1) / kParts); }

uint64_t Parts(uint64_t window_length) {
  const uint64_t part = PartBytes(window_length);
  return (window_length + part - 1) / part;
}

}  // namespace

bool FileWindows::Read(uint64_t offset, uint32_t count, void* buffer, Source& source) {
  if (count == 0) return true;
  if (offset > UINT64_MAX - count) return false;
  auto* out = static_cast<uint8_t*>(buffer);
  return count <= kLargestWindowedRead ? ReadSmall(offset, count, out, source) : ReadLarge(offset, count, out, source);
}

bool FileWindows::ReadSmall(uint64_t offset, uint32_t count, uint8_t* out, Source& source) {
  const uint64_t end = offset + count;
  for (uint64_t position = offset; position < end;) {
    auto window = Holding(position);
    if (window != windows_.end()) {
      window->second.came_back = window->second.came_back || position == offset;
    } else {
      window = Fill(position, end, source);
      if (window == windows_.end()) return false;
    }
    window->second.last_use = ++clock_;
    recent_ = window;
    const uint64_t n = std::min(end, End(window)) - position;
    CopyOut(window, position, n, out + (position - offset));
    position += n;
  }
  return true;
}

// The bytes windows hold are copied from them; only the rest is read from the file.
bool FileWindows::ReadLarge(uint64_t offset, uint32_t count, uint8_t* out, Source& source) {
  const uint64_t end = offset + count;
  for (uint64_t position = offset; position < end;) {
    const auto window = Holding(position);
    if (window != windows_.end()) {
      const uint64_t n = std::min(end, End(window)) - position;
      CopyOut(window, position, n, out + (position - offset));
      position += n;
      continue;
    }
    const uint64_t next = NextStartAfter(position, end);
    if (!source.ReadAt(position, static_cast<size_t>(next - position), out + (position - offset))) return false;
    position = next;
  }
  return true;
}

void FileWindows::CopyOut(Windows::iterator window, uint64_t position, uint64_t count, uint8_t* out) {
  Window& w = window->second;
  const uint64_t from = position - window->first;
  std::memcpy(out, w.bytes.data() + from, static_cast<size_t>(count));
  const uint64_t part = PartBytes(w.bytes.size());
  for (uint64_t k = from / part; k <= (from + count - 1) / part; ++k) w.touched |= uint64_t{1} << k;
}

FileWindows::Windows::iterator FileWindows::Holding(uint64_t position) {
  if (recent_ != windows_.end() && position >= recent_->first && position < End(recent_)) return recent_;
  auto after = windows_.upper_bound(position);
  if (after == windows_.begin()) return windows_.end();
  const auto window = std::prev(after);
  return position < End(window) ? window : windows_.end();
}

// The first window start after position, or limit when none comes before it.
uint64_t FileWindows::NextStartAfter(uint64_t position, uint64_t limit) const {
  const auto after = windows_.upper_bound(position);
  return after == windows_.end() ? limit : std::min(limit, after->first);
}

// The end of the last window that starts at or before position (none holds position), or 0.
uint64_t FileWindows::LastEndUpTo(uint64_t position) const {
  const auto after = windows_.upper_bound(position);
  return after == windows_.begin() ? 0 : End(std::prev(after));
}

// A window over position, end and what lies around them, inside the gap between the windows
// held and the end of the file; end() when position lies outside the file or the file cannot
// be read there.
FileWindows::Windows::iterator FileWindows::Fill(uint64_t position, uint64_t end, Source& source) {
  const int64_t size = source.Size();
  if (size < 0 || position >= static_cast<uint64_t>(size)) return windows_.end();
  LearnFromMiss();
  const uint64_t length = std::max<uint64_t>(window_size_, end - position);
  MakeRoom(length);
  const uint64_t low = LastEndUpTo(position);
  const uint64_t high = NextStartAfter(position, static_cast<uint64_t>(size));
  uint64_t start = std::max(low, position - std::min<uint64_t>(position, length / 2));
  const uint64_t stop = std::min(high, start + length);
  // Clipped after the read: the room before it is taken instead.
  start = std::max(low, std::min(start, stop > length ? stop - length : 0));

  std::vector<uint8_t> bytes;
  bytes.reserve(static_cast<size_t>(stop - start));
  bytes.resize(static_cast<size_t>(stop - start));
  if (!source.ReadAt(start, bytes.size(), bytes.data())) return windows_.end();
  held_bytes_ += bytes.capacity();
  last_filled_ = windows_.emplace(start, Window{std::move(bytes)}).first;
  return last_filled_;
}

// How much of the window filled last the reads took by the time they need another: at least
// half of it, and the blocks lie close together, else they lie apart.
void FileWindows::LearnFromMiss() {
  if (last_filled_ == windows_.end()) return;
  const Window& filled = last_filled_->second;
  if (static_cast<uint64_t>(std::popcount(filled.touched)) * 2 >= Parts(filled.bytes.size()))
    window_size_ = std::min(kWindowBytes, window_size_ * 2);
  else
    window_size_ = std::max(kSmallestWindow, window_size_ / 2);
}

// Gives up windows until one of length bytes fits the bounds: first those no read came back
// to, the one used longest ago first.
void FileWindows::MakeRoom(uint64_t length) {
  while (!windows_.empty() && (held_bytes_ + length > kMostHeldBytes || windows_.size() >= kMostWindows)) {
    auto victim = windows_.end();
    for (bool came_back : {false, true}) {
      for (auto w = windows_.begin(); w != windows_.end(); ++w)
        if (w->second.came_back == came_back &&
            (victim == windows_.end() || w->second.last_use < victim->second.last_use))
          victim = w;
      if (victim != windows_.end()) break;
    }
    Free(victim);
  }
}

void FileWindows::Free(Windows::iterator window) {
  if (window == recent_) recent_ = windows_.end();
  if (window == last_filled_) last_filled_ = windows_.end();
  held_bytes_ -= window->second.bytes.capacity();
  windows_.erase(window);
}

void FileWindows::Forget() {
  windows_.clear();
  held_bytes_ = 0;
  recent_ = last_filled_ = windows_.end();
}

void FileWindows::Release() {
  Forget();
  window_size_ = kWindowBytes;
}

std::vector<std::pair<uint64_t, uint64_t>> FileWindows::Spans() const {
  std::vector<std::pair<uint64_t, uint64_t>> spans;
  for (auto w = windows_.begin(); w != windows_.end(); ++w) spans.emplace_back(w->first, End(w));
  return spans;
}

}  // namespace tarvex
