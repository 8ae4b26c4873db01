/*
 * Looks a resource up by binary search, which relies on AllResources() being sorted by name in
 * byte order.
 */
#include "platform/resources/resources.h"

#include <algorithm>

namespace kordal::resources {

const EmbeddedResource* FindResource(std::string_view name) {
  const auto table = AllResources();
  const auto it = std::lower_bound(table.begin(), table.end(), name, [](const EmbeddedResource& r, std::string_view n) {
    return std::string_view(r.name) < n;
  });
  // lower_bound stops at the first name not below the wanted one, which may be a different name.
  if (it == table.end() || it->name != name) return nullptr;
  return &*it;
}

}  // namespace kordal::resources
