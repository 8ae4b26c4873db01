#pragma once
// The program's named pictures: PNG files embedded at build time from png/, looked up by name
// the way the program's own resources are on its home platform. A picture NAME is 32 by 32
// pixels and NAME_2X, where it exists, 64 by 64; NAME_D and NAME_D_2X are the greyed versions
// of a tool. Any thread; the table is constant.
#include <wx/bmpbndl.h>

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

// The picture NAME (with NAME_2X as its double-size companion when that exists) as a bitmap
// bundle; GUI thread, after the PNG handler is registered (this registers it when missing).
// A name without a picture, or a picture that does not decode, gives an empty bundle (IsOk()
// false) and reports nothing, as the program's resource look-up does.
wxBitmapBundle BundleFromResources(const wxString& name);

}  // namespace kordal::resources
