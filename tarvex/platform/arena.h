// Memory for data that is kept together and let go together (a group's record cache): large
// mappings from the system, backed by huge pages where it offers them, handed out front to
// back and let go all at once. A first touch then faults in one page for every 2 MiB
// instead of every 4 KiB. Pages a mapping has not had touched hold no memory. Reset keeps
// the pages the allocations before it used for the next ones, which reuse them without
// faulting them in again; the pages of earlier rounds beyond that go back to the system
// lazily (it takes them when it needs them), and mappings the last round did not use are
// unmapped. One owner uses an arena at a time (a handle's group reader); it is not shared
// between threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tarvex::platform {

class Arena {
 public:
  Arena() = default;
  ~Arena() { Clear(); }
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;

  // bytes of memory aligned to 64 bytes, valid until Reset or Clear; null when the system
  // has none.
  uint8_t* Allocate(uint64_t bytes);
  // Takes back the last allocation (at, of bytes), which was not used after all.
  void Release(uint8_t* at, uint64_t bytes);
  // Ends every allocation; the mappings used since the last reset stay for the next ones,
  // the others are unmapped.
  void Reset();
  // Returns every mapping to the system.
  void Clear();
  // Bytes mapped from the system (touched or not).
  uint64_t MappedBytes() const;

 private:
  struct Mapping {
    uint8_t* base;
    uint64_t size;
    uint64_t used;
    uint64_t extent;  // what the round before the current one used, in whole huge pages
  };
  std::vector<Mapping> mappings_;
  size_t current_ = 0;  // the mapping allocations come from
};

}  // namespace tarvex::platform
