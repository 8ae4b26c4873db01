#pragma once
// A window's rectangle as a project file stores it.
#include <wx/gdicmn.h>

#include "project/project_file.h"

namespace kordal::app {

inline kordal::project::WindowRect ToWindowRect(const wxRect& r) { return {r.width, r.height, r.x, r.y}; }

}  // namespace kordal::app
