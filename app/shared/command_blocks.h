#pragma once
// Commands in id blocks, one id per entry of a list (a data source, a listed window): which
// entry an id names. The menus that build the blocks and the units that run them share it.
#include <cstddef>
#include <optional>

namespace kordal::app {

// The index of command `id` in the block that starts at `first`, when the list the block
// enumerates has more than that many entries; nothing for an id below the block or an index
// at or past `count` (a menu built for a longer list than the one there is now).
std::optional<size_t> BlockIndex(int id, int first, size_t count);

}  // namespace kordal::app
