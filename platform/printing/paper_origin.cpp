/*
 * Finds the paper's corner by mapping the point (0, 0) back through the inverse of the cairo
 * context's current transformation.
 */
#include "platform/printing/paper_origin.h"

#include <cairo.h>

namespace kordal::platform {

DevicePoint PaperCorner(void* cairo_context) {
  auto* cairo = static_cast<cairo_t*>(cairo_context);
  if (cairo == nullptr || cairo_status(cairo) != CAIRO_STATUS_SUCCESS) return {};
  cairo_matrix_t matrix;
  cairo_get_matrix(cairo, &matrix);
  if (cairo_matrix_invert(&matrix) != CAIRO_STATUS_SUCCESS) return {};
  DevicePoint corner;
  // `corner` starts at (0, 0): under a pure shift of (18, 36) it becomes (-18, -36).
  cairo_matrix_transform_point(&matrix, &corner.x, &corner.y);
  return corner;
}

}  // namespace kordal::platform
