#pragma once
// Where the paper lies on a printer page's device context, on GTK 3.
//
// The widget library's printer context on GTK means its device origin to be the paper's
// top-left corner, but it moves its cairo context by the page set-up's margins as the
// context reports them, which in landscape are the rotated ones, while GTK has moved it by
// the others: a landscape page is then drawn shifted by the difference of two margins and
// cut at one edge. The cairo context tells where the paper's corner really is.
//
// GUI thread, between the framework's start and end of a page. Nothing here fails: a context
// without a cairo context, or one that cannot be inverted, answers (0, 0).
namespace kordal::platform {

struct DevicePoint {
  double x = 0;
  double y = 0;
};

// The paper's top-left corner in the device units of the context whose cairo context
// (wxDC::GetHandle on GTK) is `cairo_context`; null gives (0, 0).
DevicePoint PaperCorner(void* cairo_context);

}  // namespace kordal::platform
