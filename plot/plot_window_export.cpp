// The diagram window's copy, export and print commands. The work that needs no window
// lives in plot/plot_export.* and plot/copy_data.*; the outside world (clipboard, dialogs,
// settings, printer) is reached through the export environment.
#include "plot/plot_window.h"

#include <wx/dcgraph.h>
#include <wx/dcmemory.h>
#include <wx/dcsvg.h>
#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <string>

#include "plot/copy_data.h"
#include "plot/layout_pass.h"
#include "plot/plot_export.h"
#include "plot/plot_print.h"
#include "util/log.h"

namespace kordal::plot {

namespace {

// The preview window disables the program's other windows while it is open and gives them
// back when it is closed. As a child of its diagram it also goes without being closed, when
// the diagram goes: then its base class neither enables them again nor frees what it
// disabled them with, which it does here.
class DiagramPreviewFrame : public wxPreviewFrame {
 public:
  using wxPreviewFrame::wxPreviewFrame;
  ~DiagramPreviewFrame() override {
    delete m_windowDisabler;
    m_windowDisabler = nullptr;
  }
};

bool ReadWholeFile(const wxString& path, std::string* out) {
  wxFFile file(path, "rb");
  if (!file.IsOpened()) return false;
  const wxFileOffset length = file.Length();
  if (length <= 0) return false;
  out->resize(static_cast<std::size_t>(length));
  return file.Read(out->data(), out->size()) == out->size();
}

bool WriteWholeFile(const wxString& path, const std::string& text) {
  wxFFile file(path, "wb");
  return file.IsOpened() && file.Write(text.data(), text.size()) == text.size() && file.Close();
}

// An SVG file is complete once its root element is closed.
bool CompleteSvg(const std::string& svg) {
  const std::size_t end = svg.rfind("</svg>");
  return svg.find("<svg") != std::string::npos && end != std::string::npos;
}

// Pixels per inch that make the figure's pixels span its millimetres.
double FigureDpi(const FigureSize& figure, wxSize pixels) {
  return figure.width > 0.0f ? pixels.x * 25.4 / figure.width : 254.0;
}

// The SVG device context refuses the null tools, and holds nothing that needs releasing.
class SvgCanvas : public DcCanvas {
 public:
  using DcCanvas::DcCanvas;
  void DeselectTools() override {}
};

}  // namespace

bool wxCAPlot::SaveEnhancedMetafile(wxString path) {
  ExportEnvironment& environment = GetExportEnvironment();
  float width = 0.0f, height = 0.0f;
  GetClipboardFigureSize(&width, &height);
  const FigureSize figure{width, height};
  const wxSize pixels = FigurePixels(figure, environment.Screen());
  bool drawn = false;
  const bool written = WriteFileReplacing(
      path,
      [&](const wxString& temporary) {
        {
          wxSVGFileDC dc(temporary, pixels.x, pixels.y, FigureDpi(figure, pixels), "KordalRT");
          if (!dc.IsOk()) return false;
          SvgCanvas canvas(dc);
          drawn = true;
          if (!Calculate(state_, layout_, canvas, pixels.x, pixels.y) || !dc.IsOk()) return false;
          painter_.DrawDiagram(canvas, kDrawMetafile);
          if (!dc.IsOk()) return false;
        }
        std::string svg;
        if (!ReadWholeFile(temporary, &svg) || !CompleteSvg(svg)) return false;
        // The file keeps the size it was drawn with when the header cannot take the figure's.
        if (SetSvgFigureSize(&svg, figure)) return WriteWholeFile(temporary, svg);
        return true;
      },
      [](const wxString& temporary) {
        std::string svg;
        return ReadWholeFile(temporary, &svg) && CompleteSvg(svg);
      });
  if (drawn) state_.geometry_calculated.exchange(false);
  return written;
}

bool wxCAPlot::SaveFigurePicture(const wxString& path) {
  float width = 0.0f, height = 0.0f;
  GetClipboardFigureSize(&width, &height);
  const wxSize pixels = FigurePixels(FigureSize{width, height}, GetExportEnvironment().Screen());
  wxBitmap bitmap(std::max(pixels.x, 1), std::max(pixels.y, 1), 24);
  if (!bitmap.IsOk()) return false;
  bool drawn = false;
  {
    wxMemoryDC memory(bitmap);
    if (!memory.IsOk()) return false;
    wxGCDC dc(memory);
    DcCanvas canvas(dc, dpi_scale_);
    drawn = Calculate(state_, layout_, canvas, bitmap.GetWidth(), bitmap.GetHeight());
    if (drawn) painter_.DrawDiagram(canvas, kDrawBitmap);
  }
  // The layout was made for the picture: the window lays itself out again.
  state_.geometry_calculated.exchange(false);
  Refresh(true, nullptr);
  return drawn && bitmap.ConvertToImage().SaveFile(path, wxBITMAP_TYPE_PNG);
}

void wxCAPlot::OnCopyFigureVector(wxCommandEvent&) {
  ExportEnvironment& environment = GetExportEnvironment();
  float width = 0.0f, height = 0.0f;
  GetClipboardFigureSize(&width, &height);
  const FigureSize figure{width, height};
  const wxSize pixels = FigurePixels(figure, environment.Screen());
  const wxString temporary = wxFileName::CreateTempFileName("kordal-figure");
  if (temporary.empty()) {
    logmessage(LOG_NOTICE, "wxSVGFileDC construction failed");
    return;
  }
  auto dc = std::make_unique<wxSVGFileDC>(temporary, pixels.x, pixels.y, FigureDpi(figure, pixels), "KordalRT");
  if (!dc->IsOk()) {
    logmessage(LOG_NOTICE, "wxSVGFileDC construction failed");
    dc.reset();
    wxRemoveFile(temporary);
    return;
  }
  const int cursor_mode = layout_.cursor_mode;
  const int box_x = layout_.cursorbox_x_offset;
  const int box_y = layout_.cursorbox_y_offset;
  const int cursor_1_x = layout_.cursor_1_x;
  const int cursor_2_x = layout_.cursor_2_x;
  layout_.cursor_mode = 0;
  PlotColourScheme saved;
  state_.UsePrintColours(false, &saved);
  {
    SvgCanvas canvas(*dc);
    if (Calculate(state_, layout_, canvas, pixels.x, pixels.y)) painter_.DrawDiagram(canvas, kDrawMetafile);
  }
  state_.UsePrintColours(true, &saved);
  dc.reset();  // closes the file

  std::string svg;
  if (!ReadWholeFile(temporary, &svg) || !CompleteSvg(svg)) {
    logmessage(LOG_NOTICE, "The SVG figure is not complete after closing");
  } else {
    SetSvgFigureSize(&svg, figure);
    environment.PutSvg(svg);
  }
  wxRemoveFile(temporary);

  layout_.cursor_mode = cursor_mode;
  layout_.cursorbox_x_offset = box_x;
  layout_.cursorbox_y_offset = box_y;
  layout_.cursor_1_x = cursor_1_x;
  layout_.cursor_2_x = cursor_2_x;
  state_.geometry_calculated.exchange(false);
  Refresh(true, nullptr);
}

void wxCAPlot::OnCopyFigureBitmap(wxCommandEvent&) {
  const wxSize size = GetSize();
  const int width = std::max(size.x, 1), height = std::max(size.y, 1);
  wxBitmap bitmap(width, height, -1);
  if (!bitmap.IsOk()) return;
  {
    wxMemoryDC memory(bitmap);
    if (!memory.IsOk()) return;
    wxGCDC dc(memory);
    DcCanvas canvas(dc, dpi_scale_);
    if (Calculate(state_, layout_, canvas, width, height)) painter_.DrawDiagram(canvas, kDrawBitmap);
  }
  GetExportEnvironment().PutBitmap(bitmap);
  state_.geometry_calculated.exchange(false);
  Refresh(true, nullptr);
}

void wxCAPlot::OnCopyData(wxCommandEvent&) {
  wxBusyCursor busy;
  const std::optional<std::string> text =
      BuildCopiedData(state_, CopiedCycle(state_), DiagramSuffixes(state_), LocaleSeparators());
  if (!text) return;
  GetExportEnvironment().PutText(wxString::FromUTF8(*text));
}

void wxCAPlot::OnCopyDiagram(wxCommandEvent&) {
  if (!frame_) return;
  GetExportEnvironment().PutDiagramReference(frame_->GetName());
}

void wxCAPlot::OnSaveDiagramAs(wxCommandEvent&) {
  ExportEnvironment& environment = GetExportEnvironment();
  const wxString folder = environment.ReadString("Pathnames/SaveDiagram")
                              .value_or(environment.DocumentsFolder() + wxFileName::GetPathSeparator() + "KordalRT");
  wxString path, chosen_folder;
  int filter = kSaveDiagramDefaultFilter;
  if (!environment.AskSavePath(this, _("Save Diagram As"), folder, kSaveDiagramWildcard, kSaveDiagramDefaultFilter,
                               &path, &chosen_folder, &filter))
    return;
  environment.WriteString("Pathnames/SaveDiagram", chosen_folder);
  if (filter == kSaveDiagramVectorFilter) {
    if (!SaveEnhancedMetafile(path))
      environment.ShowMessage(wxGetTranslation(SaveDiagramFailure(filter)), "KordalRT", wxOK | wxICON_EXCLAMATION);
  } else {
    const wxBitmapType type = SaveDiagramType(filter);
    wxBitmap bitmap(kImageWidth, kImageHeight, 24);
    bool drawn = false;
    if (bitmap.IsOk()) {
      wxMemoryDC memory(bitmap);
      if (memory.IsOk()) {
        wxGCDC dc(memory);
        DcCanvas canvas(dc, dpi_scale_);
        if (Calculate(state_, layout_, canvas, kImageWidth, kImageHeight)) painter_.DrawDiagram(canvas, kDrawBitmap);
        drawn = true;
      }
    }
    if (drawn) {
      state_.geometry_calculated.exchange(false);
      const bool saved = type != wxBITMAP_TYPE_INVALID && WriteFileReplacing(path, [&](const wxString& temporary) {
                           return bitmap.ConvertToImage().SaveFile(temporary, type);
                         });
      if (!saved)
        environment.ShowMessage(wxGetTranslation(SaveDiagramFailure(filter)), "KordalRT", wxOK | wxICON_EXCLAMATION);
      state_.geometry_calculated.exchange(false);
    }
  }
  Refresh(true, nullptr);
}

void wxCAPlot::GetPlotDescription(wxString& out) {
  std::string text;
  kordal::plot::GetPlotDescription(state_, &text);
  out = wxString::FromUTF8(text);
}

wxString wxCAPlot::PrintTitle() const {
  if (!frame_) return _("KordalRT");
  if (auto* top = dynamic_cast<wxTopLevelWindow*>(frame_)) return top->GetTitle();
  return frame_->GetLabel();
}

void wxCAPlot::OnPrint(wxCommandEvent&) {
  ExportEnvironment& environment = GetExportEnvironment();
  wxPrintDialogData data(environment.PrintData());
  MyPrintout printout(PrintTitle());
  printout.SetDiagram(this);
  if (environment.Print(this, &printout, data)) {
    environment.PrintData() = data.GetPrintData();
  } else if (environment.LastPrintWasError()) {
    environment.ShowMessage(_("An error occured whilst printing"), "KordalRT", wxOK | wxICON_ERROR);
  }
  // The print laid the diagram out for the page.
  MarkDirty();
}

void wxCAPlot::OnPrintPreview(wxCommandEvent&) {
  ExportEnvironment& environment = GetExportEnvironment();
  wxPrintDialogData data(environment.PrintData());
  const wxString title = PrintTitle();
  auto* shown = new MyPrintout(title);
  shown->SetDiagram(this);
  auto* printed = new MyPrintout(title);
  printed->SetDiagram(this);
  auto* preview = new wxPrintPreview(shown, printed, &data);
  if (!preview->IsOk()) {
    delete preview;
    environment.ShowMessage(_("An error occured whilst creating print preview"), "KordalRT", wxOK | wxICON_ERROR);
    return;
  }
  // A child of the diagram, so that it closes with it and its print-outs never outlive it.
  auto* frame = new DiagramPreviewFrame(preview, this, title, wxDefaultPosition, wxDefaultSize,
                                        wxDEFAULT_FRAME_STYLE | wxFRAME_FLOAT_ON_PARENT);
  frame->Centre(wxBOTH);
  frame->Initialize();
  frame->Maximize();
  wxIdleEvent idle;
  frame->SendIdleEvents(idle);
  frame->Show();
  MarkDirty();
}

}  // namespace kordal::plot
