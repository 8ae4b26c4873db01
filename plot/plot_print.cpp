#include "plot/plot_print.h"

#include <wx/dcprint.h>

#include <utility>

#include "platform/printing/paper_origin.h"
#include "plot/plot_canvas.h"
#include "plot/plot_window.h"

namespace kordal::plot {

namespace {
constexpr double kTenthsOfAMillimetrePerInch = 254.0;
MyPrintout::PageDrawer page_drawer;
}  // namespace

void MyPrintout::SetPageDrawerForTesting(PageDrawer drawer) { page_drawer = std::move(drawer); }

bool MyPrintout::OnBeginDocument(int start_page, int end_page) {
  return wxPrintout::OnBeginDocument(start_page, end_page);
}

bool MyPrintout::HasPage(int page) { return page == 1; }

void MyPrintout::GetPageInfo(int* min_page, int* max_page, int* first_page, int* last_page) {
  *min_page = *max_page = *first_page = *last_page = 1;
}

// The device context's own low-metric mode measures a millimetre on the screen, not on the
// printer's page, and drew the diagram over a fraction of the page: the print-out knows the
// page in both units and maps it. On a printer the paper's corner is taken from the context's
// drawing surface, which GTK and the widget library disagree about in landscape.
void MyPrintout::MapTenthsOfAMillimetre(wxDC& dc, const wxSize& page) {
  const kordal::platform::DevicePoint corner = wxDynamicCast(&dc, wxPrinterDC) != nullptr
                                                   ? kordal::platform::PaperCorner(dc.GetHandle())
                                                   : kordal::platform::DevicePoint{};
  dc.SetMapMode(wxMM_TEXT);
  int width = 0, height = 0;
  GetPageSizePixels(&width, &height);
  if (width > 0 && height > 0 && !GetPaperRectPixels().IsEmpty()) {
    FitThisSizeToPaper(page);
  } else {  // a page the framework did not measure: the context's own resolution
    const wxSize ppi = dc.GetPPI();
    dc.SetUserScale(ppi.x / kTenthsOfAMillimetrePerInch, ppi.y / kTenthsOfAMillimetrePerInch);
  }
  dc.SetDeviceOrigin(wxRound(corner.x), wxRound(corner.y));
}

bool MyPrintout::OnPrintPage(int /*page*/) {
  if (!diagram_) return false;
  wxDC* dc = GetDC();
  if (!dc || !dc->IsOk()) return false;
  int width_mm = 0, height_mm = 0;
  GetPageSizeMM(&width_mm, &height_mm);
  const wxSize page(width_mm * 10, height_mm * 10);
  if (page.x < 1 || page.y < 1) return false;
  MapTenthsOfAMillimetre(*dc, page);
  if (page_drawer) {
    page_drawer(*diagram_, *dc, page.x, page.y);
  } else {
    DcCanvas canvas(*dc, 1.0, PageFontScale(*dc, kTenthsOfAMillimetrePerInch));
    diagram_->Painter().DrawForPrint(&canvas, page.x, page.y);
  }
  return true;
}

}  // namespace kordal::plot
