#pragma once
// Printing a diagram on one page, and its print preview. MyPrintout describes the one page
// and draws it through the diagram's print drawing (DrawForPrint): the whole page that the
// printing framework reports, in tenths of a millimetre, its texts at their point sizes on the
// paper, in print colours and without cursors. The page is drawn as the diagram stands when
// the framework asks for it; the print preview draws the same page.
//
// Threads: the GUI thread. Failures: a print-out without a diagram or without a usable
// device context draws nothing and answers false, which stops the framework.
#include <wx/print.h>

#include <functional>

namespace kordal::plot {

class wxCAPlot;

class MyPrintout : public wxPrintout {
 public:
  explicit MyPrintout(const wxString& title) : wxPrintout(title) {}

  // The diagram to print; not owned, set right after construction.
  void SetDiagram(wxCAPlot* diagram) { diagram_ = diagram; }
  wxCAPlot* GetDiagram() const { return diagram_; }

  // Starts the document under the print-out's title; the page numbers are not used.
  bool OnBeginDocument(int start_page, int end_page) override;
  // Only page 1 exists.
  bool HasPage(int page) override;
  // Tenths of a millimetre over the page the framework reports; false when nothing was
  // drawn (no diagram, no valid device context).
  bool OnPrintPage(int page) override;
  // One page: minimum, maximum, first and last are all 1.
  void GetPageInfo(int* min_page, int* max_page, int* first_page, int* last_page) override;

  // What draws the page: the diagram's DrawForPrint unless a test replaces it.
  using PageDrawer = std::function<void(wxCAPlot& diagram, wxDC& dc, int width, int height)>;
  static void SetPageDrawerForTesting(PageDrawer drawer);

 private:
  // Logical units of a tenth of a millimetre over the paper, from its top-left corner.
  void MapTenthsOfAMillimetre(wxDC& dc, const wxSize& page);

  wxCAPlot* diagram_ = nullptr;
};

}  // namespace kordal::plot
