#include "app/shared/command_blocks.h"

namespace kordal::app {

std::optional<size_t> BlockIndex(int id, int first, size_t count) {
  if (id < first) return std::nullopt;
  const size_t index = static_cast<size_t>(id - first);
  if (index >= count) return std::nullopt;
  return index;
}

}  // namespace kordal::app
