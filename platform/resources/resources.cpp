#include "platform/resources/resources.h"

#include <wx/image.h>
#include <wx/mstream.h>

#include <algorithm>
#include <vector>

namespace kordal::resources {

const EmbeddedResource* FindResource(std::string_view name) {
  const auto table = AllResources();
  const auto it = std::lower_bound(table.begin(), table.end(), name, [](const EmbeddedResource& r, std::string_view n) {
    return std::string_view(r.name) < n;
  });
  if (it == table.end() || it->name != name) return nullptr;
  return &*it;
}

namespace {

wxBitmap Decode(const EmbeddedResource* resource) {
  if (!resource) return wxBitmap();
  wxMemoryInputStream stream(resource->data, resource->size);
  wxImage image;
  if (!image.LoadFile(stream, wxBITMAP_TYPE_PNG)) return wxBitmap();
  return wxBitmap(image);
}

}  // namespace

wxBitmapBundle BundleFromResources(const wxString& name) {
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  const std::string plain = name.utf8_string();
  const wxBitmap normal = Decode(FindResource(plain));
  if (!normal.IsOk()) return wxBitmapBundle();
  const wxBitmap doubled = Decode(FindResource(plain + "_2X"));
  if (!doubled.IsOk()) return wxBitmapBundle::FromBitmap(normal);
  return wxBitmapBundle::FromBitmaps(normal, doubled);
}

}  // namespace kordal::resources
