#pragma once
// Large arrays that are filled right after they are allocated (a channel's samples while a
// file is read). Touching fresh memory costs one page fault per page, and on a virtual
// machine a fault can cost tens of microseconds: a 30 MB array then takes longer to fault in
// than to fill. A block from here is aligned to 2 MiB and advised for transparent huge
// pages, so it faults in one 2 MiB page at a time where the system allows huge pages; where
// it does not, the advice is ignored and the block behaves as any other.
//
// The block is uninitialised and is released with std::free, so it may become the array of a
// record whose owner frees it that way.
#include <cstddef>

namespace kordal::memory {

// Blocks smaller than this gain nothing from huge pages and come from plain malloc.
inline constexpr std::size_t kHugePageSize = std::size_t{2} << 20;

// `bytes` of uninitialised memory (at least one byte is allocated for 0); nullptr when the
// memory cannot be had, which the caller reports.
void* AllocateLargeBlock(std::size_t bytes);

// Arrays from this size on are cleared by giving their pages back.
inline constexpr std::size_t kDropPagesFrom = std::size_t{64} << 10;

// Zeroes `bytes` at `block`, which malloc or AllocateLargeBlock gave (private memory, no file
// behind it). From kDropPagesFrom on, the whole pages inside go back to the system instead of
// being written: a dropped page reads as zeros and costs memory again only once written, so
// clearing a cycle ring that is refilled a cycle at a time leaves resident only what a run
// has filled since.
void ZeroArray(void* block, std::size_t bytes);

// `bytes` of zeroed memory released with std::free (at least one byte for 0); nullptr when
// the memory cannot be had. From kDropPagesFrom on its pages are not written: a block the
// allocator serves from memory freed before gets those pages back as zeros not yet resident,
// where calloc would write over all of them. For arrays filled a part at a time, such as a
// kept result's ring of cycles.
void* AllocateZeroedBlock(std::size_t bytes);

// Makes every later allocation of kDropPagesFrom bytes or more a mapping of its own, given
// back to the system when freed, for the rest of the process. The allocator otherwise raises
// that bound as large blocks are freed and then serves the next ones from memory freed
// before, which a zeroed allocation must write over in full: the second run's cycle rings,
// allocated zeroed and filled a cycle at a time, would be resident in full from their start.
// Called once at start-up, before the large allocations; false when the allocator refused.
bool KeepLargeBlocksMapped();

// Gives the memory the allocator holds free, in the holes between blocks still in use, back
// to the system. For the end of a run: its threads and their buffers have just been freed.
void ReturnFreeMemory();

}  // namespace kordal::memory
