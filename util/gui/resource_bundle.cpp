#include "util/gui/resource_bundle.h"

#include <wx/image.h>
#include <wx/mstream.h>

#include <string>

#include "platform/resources/resources.h"

namespace kordal::gui {

namespace {

wxBitmap Decode(const kordal::resources::EmbeddedResource* resource) {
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
  const wxBitmap normal = Decode(kordal::resources::FindResource(plain));
  if (!normal.IsOk()) return wxBitmapBundle();
  const wxBitmap doubled = Decode(kordal::resources::FindResource(plain + "_2X"));
  if (!doubled.IsOk()) return wxBitmapBundle::FromBitmap(normal);
  return wxBitmapBundle::FromBitmaps(normal, doubled);
}

}  // namespace kordal::gui
