#pragma once
// Placeholder so the GUI helper library has a translation unit until its helpers land.
namespace kordal::gui {
bool HasDisplay();
}
