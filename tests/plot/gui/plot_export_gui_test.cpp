// Copying, exporting and printing a diagram on a real display, with the clipboard, the
// settings, the save dialog, the message box and the printer replaced by a fake.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/clipbrd.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/dcps.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/print.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "diagram/data_source.h"
#include "plot/plot_export.h"
#include "plot/plot_print.h"
#include "plot/plot_window.h"
#include "tests/app/gui/gui_support.h"
#include "tests/plot/layout_fixtures.h"
#include "tests/support/log_capture.h"
#include "tests/support/user_input.h"

namespace kordal::plot {
namespace {

using testing::Diagram;

class FakeEnvironment : public ExportEnvironment {
 public:
  bool PutText(const wxString& t) override {
    texts.push_back(t);
    return clipboard_opens;
  }
  bool PutBitmap(const wxBitmap& b) override {
    bitmaps.push_back(b);
    return clipboard_opens;
  }
  bool PutSvg(const std::string& s) override {
    svgs.push_back(s);
    return clipboard_opens;
  }
  bool PutDiagramReference(const wxString& name) override {
    references.push_back(name);
    return clipboard_opens;
  }
  std::optional<double> ReadDouble(const wxString& key) override {
    auto it = numbers.find(key);
    return it == numbers.end() ? std::nullopt : std::optional<double>(it->second);
  }
  std::optional<wxString> ReadString(const wxString& key) override {
    auto it = strings.find(key);
    return it == strings.end() ? std::nullopt : std::optional<wxString>(it->second);
  }
  void WriteString(const wxString& key, const wxString& value) override { strings[key] = value; }
  bool AskSavePath(wxWindow*, const wxString& title, const wxString& folder, const wxString& wildcard, int filter,
                   wxString* path, wxString* chosen_folder, int* chosen_filter) override {
    asked_title = title;
    asked_folder = folder;
    asked_wildcard = wildcard;
    asked_filter = filter;
    if (answer_path.empty()) return false;
    *path = answer_path;
    *chosen_folder = wxFileName(answer_path).GetPath();
    *chosen_filter = answer_filter;
    return true;
  }
  void ShowMessage(const wxString& message, const wxString& caption, int style) override {
    messages.push_back({message, caption, style});
  }
  ScreenGeometry Screen() override { return screen; }
  wxString DocumentsFolder() override { return "/home/user/Documents"; }
  wxPrintData& PrintData() override { return print_data; }
  bool Print(wxWindow*, wxPrintout* printout, wxPrintDialogData& data) override {
    printed_title = printout->GetTitle();
    if (print_succeeds) data.GetPrintData().SetOrientation(wxLANDSCAPE);
    return print_succeeds;
  }
  bool LastPrintWasError() override { return print_error; }

  struct Message {
    wxString text, caption;
    int style;
  };
  bool clipboard_opens = true;
  std::vector<wxString> texts, references;
  std::vector<wxBitmap> bitmaps;
  std::vector<std::string> svgs;
  std::map<wxString, double> numbers;
  std::map<wxString, wxString> strings;
  wxString asked_title, asked_folder, asked_wildcard, answer_path, printed_title;
  int asked_filter = -1, answer_filter = 2;
  std::vector<Message> messages;
  ScreenGeometry screen{1920, 1080, 527, 296};
  wxPrintData print_data;
  bool print_succeeds = false, print_error = false;
};

const Colour kTrace{255, 0, 0};

[[maybe_unused]] std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class PlotExportTest : public LogCaptureTest {
 protected:
  void SetUp() override {
    wxSetAssertHandler(
        [](const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg) {
          ADD_FAILURE() << "wx assertion " << cond << " " << msg << " in " << func << " " << file << ":" << line;
        });
    if (!wxImage::FindHandler(wxBITMAP_TYPE_JPEG)) wxInitAllImageHandlers();
    SetExportEnvironment(&env_);
    folder_ = std::filesystem::temp_directory_path() /
              ("kordal_export_gui_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    top_ = new wxFrame(nullptr, wxID_ANY, "top", wxDefaultPosition, wxSize(400, 400));
  }
  void TearDown() override {
    SetExportEnvironment(nullptr);
    MyPrintout::SetPageDrawerForTesting(nullptr);
    // Deleted now, not at the next idle time: the diagrams read data this fixture holds.
    if (top_) top_->Destroy();
    wxTheApp->ProcessPendingEvents();
    wxTheApp->ProcessIdle();
    std::filesystem::remove_all(folder_);
  }
  // A diagram of one crank-angle trace from 0 to 100 in a child frame named `frame_name`
  // (none when empty), on a black plot background with a single cursor.
  wxCAPlot* Make(const wxString& frame_name = wxString(), const wxString& caption = "Diagram 3") {
    PlotAxis* x = Diagram::Axis(ABSCISSA_CRANKANGLE, -180, 180, 8, 2);
    x->data_source_type = PLOT_ABSCISSA;
    x->analysis_type = CALC_CRANKANGLE;
    x->name = "Crank Angle";
    PlotAxis* y = Diagram::Axis(ABSCISSA_CRANKANGLE, 0, 100, 5, 1);
    y->name = "Pressure";
    std::vector<float> angles(361), values(361);
    for (int i = 0; i <= 360; ++i) {
      angles[i] = static_cast<float>(i - 180);
      values[i] = static_cast<float>(50.0 + 45.0 * std::sin(i * M_PI / 180.0));
    }
    diagram_.Hold(x, angles);
    diagram_.Hold(y, values);
    PlotData* p = diagram_.Add(y, x);
    p->cycle_count = 1;
    p->point_count = 361;
    p->data_source = &source_;
    p->trace_style.line_colour = kTrace;
    p->trace_style.line_width = 3;
    wxWindow* frame = nullptr;
    if (!frame_name.empty()) {
      frame =
          new wxFrame(top_, wxID_ANY, caption, wxDefaultPosition, wxSize(340, 340), wxDEFAULT_FRAME_STYLE, frame_name);
    }
    auto* plot = new wxCAPlot(frame ? frame : top_, frame, wxPoint(0, 0), wxSize(300, 300), nullptr, diagram_.head);
    plot->SetClientSize(300, 300);
    plot->State().SetFollowHostCycle(false);
    plot->State().colour_scheme.plot_background = Colour{0, 0, 0};
    plot->GetLayout().cursor_mode = 1;
    plot->GetLayout().cursor_1_x = 150;
    (frame ? frame : top_)->Show();
    return plot;
  }

  FakeEnvironment env_;
  Diagram diagram_;
  DataSource source_;
  wxFrame* top_ = nullptr;
  std::filesystem::path folder_;
  wxCommandEvent event_;
};

TEST_F(PlotExportTest, VectorCopyInPrintColoursWithoutCursorsThenAsBefore) {
  wxCAPlot* plot = Make();
  const PlotColourScheme scheme = plot->State().colour_scheme;
  plot->State().geometry_calculated = true;
  plot->OnCopyFigureVector(event_);
  ASSERT_EQ(env_.svgs.size(), 1u);
  const std::string& svg = env_.svgs[0];
  // The red trace on black is printed inverted on white; the yellow cursor is not drawn.
  EXPECT_NE(svg.find("stroke:#00FFFF"), std::string::npos);
  EXPECT_EQ(svg.find("stroke:#FF0000"), std::string::npos);
  EXPECT_EQ(svg.find("#FFFF00"), std::string::npos);
  EXPECT_NE(svg.find("width=\"79.80mm\" height=\"56.24mm\""), std::string::npos);
  EXPECT_NE(svg.find("0 0 291 205"), std::string::npos);
  EXPECT_EQ(plot->GetLayout().cursor_mode, 1);
  EXPECT_EQ(plot->GetLayout().cursor_1_x, 150);
  EXPECT_EQ(plot->State().colour_scheme, scheme);
  EXPECT_EQ(plot->State().GetPlotList()->trace_style.line_colour, kTrace);
  EXPECT_FALSE(plot->State().geometry_calculated.load());
}

TEST_F(PlotExportTest, VectorFigureSizeFromTheSettingsAndAScreenWithoutMillimetres) {
  wxCAPlot* plot = Make();
  env_.numbers["ClipboardWidth"] = 20000.0;
  env_.numbers["ClipboardHeight"] = 100.0;
  env_.screen = {1920, 1080, 0, 0};
  plot->OnCopyFigureVector(event_);
  ASSERT_EQ(env_.svgs.size(), 1u);
  EXPECT_NE(env_.svgs[0].find("width=\"79.80mm\" height=\"100.00mm\" viewBox=\"0 0 798 1000\""), std::string::npos);
}

TEST_F(PlotExportTest, BitmapCopyOfTheWindowSizeInItsOwnColours) {
  wxCAPlot* plot = Make();
  plot->State().geometry_calculated = true;
  plot->OnCopyFigureBitmap(event_);
  ASSERT_EQ(env_.bitmaps.size(), 1u);
  EXPECT_EQ(env_.bitmaps[0].GetSize(), plot->GetSize());
  const wxImage image = env_.bitmaps[0].ConvertToImage();
  int red = 0;
  for (int y = 0; y < image.GetHeight(); ++y)
    for (int x = 0; x < image.GetWidth(); ++x)
      red += image.GetRed(x, y) > 200 && image.GetGreen(x, y) < 60 && image.GetBlue(x, y) < 60;
  EXPECT_GT(red, 100);
  EXPECT_FALSE(plot->State().geometry_calculated.load());
}

TEST_F(PlotExportTest, CopyDiagramPutsTheFramesNameOrNothingWithoutAFrame) {
  wxCAPlot* alone = Make();
  alone->OnCopyDiagram(event_);
  EXPECT_TRUE(env_.references.empty());
  wxCAPlot* framed = Make("frame_12");
  framed->OnCopyDiagram(event_);
  ASSERT_EQ(env_.references.size(), 1u);
  EXPECT_EQ(env_.references[0], "frame_12");
}

TEST(DiagramClipboardObject, TheFrameNameInThePrivateFormat) {
  wxCAPlotObject object("frame_12");
  EXPECT_EQ(object.GetPreferredFormat(), wxDataFormat(kDiagramFormat));
  EXPECT_EQ(object.GetText(), "frame_12");
  EXPECT_FALSE(object.cut);
  const std::size_t size = object.GetDataSize(wxDataFormat(kDiagramFormat));
  std::vector<char> bytes(size);
  ASSERT_TRUE(object.GetDataHere(wxDataFormat(kDiagramFormat), bytes.data()));
  wxCAPlotObject pasted;
  ASSERT_TRUE(pasted.SetData(wxDataFormat(kDiagramFormat), size, bytes.data()));
  EXPECT_EQ(pasted.GetText(), "frame_12");
}

TEST(ProgramClipboard, TheDiagramReferenceAndTheFigureReachTheClipboard) {
  SetExportEnvironment(nullptr);
  ExportEnvironment& program = GetExportEnvironment();
  ASSERT_TRUE(program.PutDiagramReference("frame_12"));
  ASSERT_TRUE(wxTheClipboard->Open());
  EXPECT_TRUE(wxTheClipboard->IsSupported(wxDataFormat(kDiagramFormat)));
  wxCAPlotObject pasted;
  EXPECT_TRUE(wxTheClipboard->GetData(pasted));
  wxTheClipboard->Close();
  EXPECT_EQ(pasted.GetText(), "frame_12");
  ASSERT_TRUE(program.PutSvg("<svg/>"));
  ASSERT_TRUE(wxTheClipboard->Open());
  EXPECT_TRUE(wxTheClipboard->IsSupported(wxDataFormat(kSvgFormat)));
  EXPECT_FALSE(wxTheClipboard->IsSupported(wxDataFormat(kDiagramFormat)));
  wxTheClipboard->Close();
}

// What a paste reads back from GTK's clipboard: a name only when this process put it there.
struct ReferenceCase {
  const char* what;
  std::function<wxDataObject*()> content;
  const char* expected;
};

wxDataObject* WithProcess(const char* name, const std::string& process) {
  auto* both = new wxDataObjectComposite;
  both->Add(new wxCAPlotObject(name), true);
  auto* id = new wxCustomDataObject(wxDataFormat(kDiagramProcessFormat));
  id->SetData(process.size(), process.data());
  both->Add(id);
  return both;
}

TEST(ProgramClipboard, OnlyThisProcesssCopyIsReadBack) {
  const std::string own = std::to_string(::getpid());
  const ReferenceCase cases[] = {
      {"this process's copy", [] { return NewDiagramReference("frame_3"); }, "frame_3"},
      {"another process's copy", [&] { return WithProcess("frame_3", own + "1"); }, ""},
      {"an id that only starts alike", [&] { return WithProcess("frame_3", own.substr(0, own.size() - 1)); }, ""},
      {"a name without an id", [] { return new wxCAPlotObject("frame_3"); }, ""},
      {"plain text of a window name", [] { return new wxTextDataObject("frame_3"); }, ""},
  };
  for (const ReferenceCase& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(wxTheClipboard->Open());
    wxTheClipboard->SetData(c.content());
    wxTheClipboard->Close();
    ASSERT_TRUE(wxTheClipboard->Open());
    EXPECT_EQ(ReadOwnDiagramReference(), c.expected) << c.what;
    wxTheClipboard->Close();
  }
  ASSERT_TRUE(wxTheClipboard->Open());
  wxTheClipboard->Clear();
  wxTheClipboard->Close();
}

TEST_F(PlotExportTest, CopyDataPutsTheTextOnTheClipboard) {
  wxCAPlot* plot = Make();
  plot->OnCopyData(event_);
  ASSERT_EQ(env_.texts.size(), 1u);
  EXPECT_TRUE(env_.texts[0].StartsWith("Crank Angle\tPressure\n"));
  EXPECT_EQ(env_.texts[0].Freq('\n'), 2u + 361u - 1u);
}

TEST_F(PlotExportTest, SaveDiagramAsOpensOnPngInTheDocumentsFolder) {
  wxCAPlot* plot = Make();
  plot->OnSaveDiagramAs(event_);
  EXPECT_EQ(env_.asked_filter, kSaveDiagramDefaultFilter);
  EXPECT_EQ(env_.asked_folder, "/home/user/Documents/KordalRT");
  EXPECT_EQ(env_.asked_title, "Save Diagram As");
  EXPECT_EQ(env_.asked_wildcard, kSaveDiagramWildcard);
  // Cancelled: no folder is stored.
  EXPECT_EQ(env_.strings.count("Pathnames/SaveDiagram"), 0u);
  env_.strings["Pathnames/SaveDiagram"] = "/data/figures";
  plot->OnSaveDiagramAs(event_);
  EXPECT_EQ(env_.asked_folder, "/data/figures");
}

TEST_F(PlotExportTest, SaveDiagramAsJpegStoresTheFolderAndWritesAJpeg) {
  wxCAPlot* plot = Make();
  const std::filesystem::path path = folder_ / "diagram.jpg";
  env_.answer_path = path.string();
  env_.answer_filter = 1;
  plot->OnSaveDiagramAs(event_);
  EXPECT_EQ(env_.strings["Pathnames/SaveDiagram"], folder_.string());
  const std::string bytes = ReadFile(path);
  ASSERT_GE(bytes.size(), 3u);
  EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xFF);
  EXPECT_EQ(static_cast<unsigned char>(bytes[1]), 0xD8);
  EXPECT_EQ(static_cast<unsigned char>(bytes[2]), 0xFF);
  wxImage image;
  ASSERT_TRUE(image.LoadFile(path.string(), wxBITMAP_TYPE_JPEG));
  EXPECT_EQ(image.GetSize(), wxSize(kImageWidth, kImageHeight));
  EXPECT_TRUE(env_.messages.empty());
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_), {}), 1);
}

TEST_F(PlotExportTest, AFailedSaveShowsTheMessageOfItsFileType) {
  wxCAPlot* plot = Make();
  env_.answer_path = (folder_ / "missing" / "diagram.png").string();
  env_.answer_filter = 2;
  plot->OnSaveDiagramAs(event_);
  ASSERT_EQ(env_.messages.size(), 1u);
  EXPECT_EQ(env_.messages[0].text, "Failed to save PNG file");
  EXPECT_EQ(env_.messages[0].caption, "KordalRT");
  EXPECT_TRUE(env_.messages[0].style & wxICON_EXCLAMATION);
  // The folder is stored before the save.
  EXPECT_EQ(env_.strings["Pathnames/SaveDiagram"], (folder_ / "missing").string());
  env_.answer_path = (folder_ / "missing" / "diagram.svg").string();
  env_.answer_filter = kSaveDiagramVectorFilter;
  plot->OnSaveDiagramAs(event_);
  ASSERT_EQ(env_.messages.size(), 2u);
  EXPECT_EQ(env_.messages[1].text, "Failed to save SVG file");
}

TEST_F(PlotExportTest, SvgFileInItsOwnColoursReplacesTheTargetWhenComplete) {
  wxCAPlot* plot = Make();
  const std::filesystem::path path = folder_ / "report.svg";
  std::ofstream(path) << "old";
  plot->State().geometry_calculated = true;
  ASSERT_TRUE(plot->SaveEnhancedMetafile(path.string()));
  const std::string svg = ReadFile(path);
  EXPECT_NE(svg.find("width=\"79.80mm\" height=\"56.24mm\""), std::string::npos);
  EXPECT_NE(svg.find("stroke:#FF0000"), std::string::npos);
  EXPECT_NE(svg.find("</svg>"), std::string::npos);
  EXPECT_FALSE(plot->State().geometry_calculated.load());
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_), {}), 1);
  EXPECT_FALSE(plot->SaveEnhancedMetafile((folder_ / "missing" / "x.svg").string()));
}

TEST_F(PlotExportTest, ThePrintOutHasOnePage) {
  MyPrintout printout("Diagram 3");
  int min = 0, max = 0, first = 0, last = 0;
  printout.GetPageInfo(&min, &max, &first, &last);
  EXPECT_EQ(min, 1);
  EXPECT_EQ(max, 1);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(last, 1);
  EXPECT_TRUE(printout.HasPage(1));
  EXPECT_FALSE(printout.HasPage(2));
  EXPECT_FALSE(printout.HasPage(0));
  // Without a diagram nothing is drawn.
  EXPECT_FALSE(printout.OnPrintPage(1));
}

// A page of 280 x 190 mm as a printer of 100 dots per inch reports it to the print-out.
constexpr int kPageWidth = 1102, kPageHeight = 748;  // 280 and 190 mm at 100 dpi

void ReportPage(MyPrintout& printout, wxDC& dc) {
  printout.SetDC(&dc);
  printout.SetPPIScreen(96, 96);
  printout.SetPPIPrinter(100, 100);
  printout.SetPageSizePixels(kPageWidth, kPageHeight);
  printout.SetPaperRectPixels(wxRect(0, 0, kPageWidth, kPageHeight));
  printout.SetPageSizeMM(280, 190);
}

TEST_F(PlotExportTest, APageIsDrawnOverItsSizeInTenthsOfAMillimetre) {
  wxCAPlot* plot = Make();
  wxBitmap bitmap(kPageWidth, kPageHeight, 24);
  wxMemoryDC dc(bitmap);
  MyPrintout printout("Diagram 3");
  printout.SetDiagram(plot);
  ReportPage(printout, dc);
  int width = 0, height = 0;
  wxPoint corner, far_corner;
  MyPrintout::SetPageDrawerForTesting([&](wxCAPlot& diagram, wxDC& on, int w, int h) {
    EXPECT_EQ(&diagram, plot);
    width = w;
    height = h;
    corner = {on.LogicalToDeviceX(0), on.LogicalToDeviceY(0)};
    far_corner = {on.LogicalToDeviceX(w), on.LogicalToDeviceY(h)};
  });
  ASSERT_TRUE(printout.OnPrintPage(1));
  EXPECT_EQ(width, 2800);
  EXPECT_EQ(height, 1900);
  // Tenths of a millimetre on the paper, not on the screen: the page from corner to corner.
  EXPECT_EQ(corner, wxPoint(0, 0));
  EXPECT_NEAR(far_corner.x, kPageWidth, 1);
  EXPECT_NEAR(far_corner.y, kPageHeight, 1);
}

TEST_F(PlotExportTest, APrintedDiagramFillsItsPageWithLabelsOfTheirPointSize) {
  wxCAPlot* plot = Make();
  wxBitmap bitmap(kPageWidth, kPageHeight, 24);
  wxImage image;
  {
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    MyPrintout printout("Diagram 3");
    printout.SetDiagram(plot);
    ReportPage(printout, dc);
    ASSERT_TRUE(printout.OnPrintPage(1));
  }
  image = bitmap.ConvertToImage();
  if (const char* keep = std::getenv("KORDAL_KEEP_SCREENSHOTS")) image.SaveFile(keep, wxBITMAP_TYPE_PNG);
  int left = kPageWidth, right = -1, top = kPageHeight, bottom = -1;
  std::vector<int> ink_in_row(kPageHeight);
  for (int y = 0; y < kPageHeight; ++y)
    for (int x = 0; x < kPageWidth; ++x)
      if (std::min({image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)}) < 200) {
        left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
        ++ink_in_row[y];
      }
  EXPECT_GE(right - left + 1, 0.9 * kPageWidth);
  EXPECT_GE(bottom - top + 1, 0.9 * kPageHeight);
  // The crank-angle labels: the first band of inked rows after the blank rows that follow the
  // plot area's bottom edge (the fullest row of the lower half), its axis and tick marks.
  // 8 pt stand about 2 mm on paper.
  int row = kPageHeight / 2;
  for (int y = row; y < kPageHeight; ++y)
    if (ink_in_row[y] > ink_in_row[row]) row = y;
  while (row < kPageHeight && ink_in_row[row] > 0) ++row;
  while (row < kPageHeight && ink_in_row[row] == 0) ++row;
  const int first = row;
  while (row < kPageHeight && ink_in_row[row] > 0) ++row;
  const double label_mm = (row - first) * 25.4 / 100;
  EXPECT_GE(label_mm, 2.0);
  EXPECT_LE(label_mm, 6.0);
}

TEST_F(PlotExportTest, APrintedPageReachesThePostScriptFile) {
  wxCAPlot* plot = Make();
  const std::filesystem::path file = folder_ / "page.ps";
  wxPrintData data;
  data.SetPrintMode(wxPRINT_MODE_FILE);
  data.SetFilename(file.string());
  data.SetOrientation(wxLANDSCAPE);
  {
    wxPostScriptDC dc(data);
    ASSERT_TRUE(dc.IsOk());
    MyPrintout printout("Diagram 3");
    printout.SetDiagram(plot);
    printout.SetDC(&dc);
    printout.SetPageSizeMM(297, 210);
    ASSERT_TRUE(printout.OnBeginDocument(1, 1));
    dc.StartPage();
    ASSERT_TRUE(printout.OnPrintPage(1));
    dc.EndPage();
    printout.OnEndDocument();
  }
  const std::string ps = ReadFile(file);
  EXPECT_NE(ps.find("%!PS-Adobe"), std::string::npos);
  EXPECT_NE(ps.find("(Pressure)"), std::string::npos);
  EXPECT_NE(ps.find("showpage"), std::string::npos);
  // The cursor and the screen colours are back.
  EXPECT_EQ(plot->GetLayout().cursor_mode, 1);
  EXPECT_EQ(plot->State().colour_scheme.plot_background, (Colour{0, 0, 0}));
}

TEST_F(PlotExportTest, PrintTitleAndPrintDataChangeOnlyAfterASuccessfulPrint) {
  wxCAPlot* framed = Make("frame_4", "Diagram 4");
  env_.print_data.SetOrientation(wxPORTRAIT);
  framed->OnPrint(event_);
  EXPECT_EQ(env_.printed_title, "Diagram 4");
  EXPECT_EQ(env_.print_data.GetOrientation(), wxPORTRAIT);
  EXPECT_TRUE(env_.messages.empty());
  env_.print_error = true;
  framed->OnPrint(event_);
  ASSERT_EQ(env_.messages.size(), 1u);
  EXPECT_EQ(env_.messages[0].text, "An error occured whilst printing");
  EXPECT_EQ(env_.messages[0].caption, "KordalRT");
  EXPECT_TRUE(env_.messages[0].style & wxICON_ERROR);
  EXPECT_EQ(env_.print_data.GetOrientation(), wxPORTRAIT);
  env_.print_error = false;
  env_.print_succeeds = true;
  wxCAPlot* alone = Make();
  alone->OnPrint(event_);
  EXPECT_EQ(env_.printed_title, "KordalRT");
  EXPECT_EQ(env_.print_data.GetOrientation(), wxLANDSCAPE);
}

wxPreviewFrame* FindPreview(const wxString& title) {
  for (wxWindow* window : wxTopLevelWindows) {
    auto* preview = dynamic_cast<wxPreviewFrame*>(window);
    if (preview && !preview->IsBeingDeleted() && preview->GetTitle() == title) return preview;
  }
  return nullptr;
}

TEST_F(PlotExportTest, ThePreviewShowsThePageAndClosesWithItsDiagram) {
  Make("frame_5", "Diagram 5");
  wxWindow* frame = wxWindow::FindWindowByName("frame_5");
  ASSERT_NE(frame, nullptr);
  auto* plot = dynamic_cast<wxCAPlot*>(frame->GetChildren().front());
  ASSERT_NE(plot, nullptr);
  top_->Show();
  plot->OnPrintPreview(event_);
  ASSERT_TRUE(env_.messages.empty()) << env_.messages[0].text;
  wxPreviewFrame* preview = FindPreview("Diagram 5");
  ASSERT_NE(preview, nullptr);
  EXPECT_TRUE(preview->IsShown());
  // A window manager maximises it in its own time.
  EXPECT_TRUE(kordal::user_input::LoopUntil([&] { return preview->IsMaximized(); }, 5000));
  EXPECT_FALSE(top_->IsEnabled());  // the preview is modal to the program's other windows
  // A second command opens a second window.
  plot->OnPrintPreview(event_);
  int previews = 0;
  for (wxWindow* window : wxTopLevelWindows) previews += dynamic_cast<wxPreviewFrame*>(window) != nullptr;
  EXPECT_EQ(previews, 2);
  // What the preview shows: the page of the diagram, in print colours.
  ASSERT_TRUE(kordal::test::RunEventLoopUntil([&] { return preview->IsShownOnScreen(); }));
  // The window manager places and maximises both previews in its own time, and each paints
  // its page after that: the page is read once it is drawn, not after a fixed wait.
  int white = 0, cyan = 0;
  kordal::user_input::LoopUntil(
      [&] {
        const wxImage image = kordal::test::CaptureScreen(preview->GetScreenRect());
        if (!image.IsOk()) return false;
        if (const char* keep = std::getenv("KORDAL_KEEP_SCREENSHOTS")) image.SaveFile(keep, wxBITMAP_TYPE_PNG);
        white = cyan = 0;
        for (int y = 0; y < image.GetHeight(); ++y)
          for (int x = 0; x < image.GetWidth(); ++x) {
            white += image.GetRed(x, y) > 240 && image.GetGreen(x, y) > 240 && image.GetBlue(x, y) > 240;
            cyan += image.GetRed(x, y) < 80 && image.GetGreen(x, y) > 180 && image.GetBlue(x, y) > 180;
          }
        return white > 1000 && cyan > 10;
      },
      5000);
  EXPECT_GT(white, 1000);
  EXPECT_GT(cyan, 10);
  frame->Destroy();
  kordal::test::RunEventLoopFor(200);
  EXPECT_EQ(FindPreview("Diagram 5"), nullptr);
  for (wxWindow* window : wxTopLevelWindows) EXPECT_EQ(dynamic_cast<wxPreviewFrame*>(window), nullptr);
  // The window the previews disabled is enabled again.
  EXPECT_TRUE(top_->IsEnabled());
}

}  // namespace
}  // namespace kordal::plot
