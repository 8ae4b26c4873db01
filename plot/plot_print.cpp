#include "plot/plot_print.h"

#include <utility>

#include "plot/plot_canvas.h"
#include "plot/plot_window.h"

namespace kordal::plot {

namespace {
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

bool MyPrintout::OnPrintPage(int /*page*/) {
  if (!diagram_) return false;
  wxDC* dc = GetDC();
  if (!dc || !dc->IsOk()) return false;
  dc->SetMapMode(wxMM_LOMETRIC);
  int width_mm = 0, height_mm = 0;
  GetPageSizeMM(&width_mm, &height_mm);
  if (page_drawer) {
    page_drawer(*diagram_, *dc, width_mm * 10, height_mm * 10);
  } else {
    DcCanvas canvas(*dc);
    diagram_->Painter().DrawForPrint(&canvas, width_mm * 10, height_mm * 10);
  }
  return true;
}

}  // namespace kordal::plot
