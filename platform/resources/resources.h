#pragma once
// The program's named pictures: PNG files embedded at build time from png/, looked up by name
// the way the program's own resources are on its home platform. A picture NAME is 32 by 32
// pixels and NAME_2X, where it exists, 64 by 64; NAME_D and NAME_D_2X are the greyed versions
// of a tool; a NAME ending in _16 is a 16 by 16 list icon without companions. Any thread; the
// table is constant. util/gui/resource_bundle.h turns them into bitmap bundles.
#include <cstddef>
#include <span>
#include <string_view>

namespace kordal::resources {

struct EmbeddedResource {
  const char* name;
  const unsigned char* data;
  std::size_t size;
};

// Every embedded picture, sorted by name.
std::span<const EmbeddedResource> AllResources();

// The picture of that exact name, or null when there is none.
const EmbeddedResource* FindResource(std::string_view name);

}  // namespace kordal::resources
