/*
 * Carries a diagram out of the program: it sizes vector figures, describes the plotted channels,
 * writes image files by replacement and reaches clipboard, settings, dialogs and printer through
 * one environment object. Callers fetch that object from GetExportEnvironment, which prefers an
 * installed one over the built-in one. Settings come from an opener and print data from a pointer,
 * both held in file-level variables that start-up code fills in. Until then reads yield nothing,
 * so the figure size falls back to its defaults.
 */
#include "plot/plot_export.h"

#include <wx/clipbrd.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/gdicmn.h>
#include <wx/print.h>
#include <wx/stdpaths.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <unistd.h>

#include "diagram/data_source.h"
#include "util/file_helpers.h"
#include "util/gui/messages.h"

namespace kordal::plot {

// The order of these entries defines the filter index that SaveDiagramType, SaveDiagramFailure and
// the header's constants rely on: 0 is BMP, 2 PNG, 4 SVG. A type inserted in the middle shifts
// those after it.
const char* const kSaveDiagramWildcard =
    "Bitmap (*.bmp)|*.bmp|Joint Photographics Expert Group (*.jpg;*.jpeg)|*.jpg;*.jpeg|Portable Network Graphics "
    "(*.png)|*.png|Tagged Image File Format (*.tif;*.tiff)|*.tif;*.tiff|Scalable Vector Graphics (*.svg)|*.svg";

wxCAPlotObject::wxCAPlotObject(const wxString& name) : wxTextDataObject(name) {
  SetFormat(wxDataFormat(kDiagramFormat));
}

wxCAPlotObject::~wxCAPlotObject() = default;

namespace {

std::string ProcessIdText() { return std::to_string(static_cast<long long>(::getpid())); }

}  // namespace

// The composite owns both parts, and the window name is its preferred format. The process id is
// stored as decimal digits without a terminating zero, so process 4711 stores four bytes.
wxDataObject* NewDiagramReference(const wxString& window_name) {
  auto* both = new wxDataObjectComposite;
  both->Add(new wxCAPlotObject(window_name), true);
  const std::string id = ProcessIdText();
  auto* process = new wxCustomDataObject(wxDataFormat(kDiagramProcessFormat));
  process->SetData(id.size(), id.data());
  both->Add(process);
  return both;
}

wxString ReadOwnDiagramReference() {
  wxClipboard* clipboard = wxTheClipboard;
  const wxDataFormat process_format(kDiagramProcessFormat);
  if (!clipboard->IsSupported(wxDataFormat(kDiagramFormat)) || !clipboard->IsSupported(process_format))
    return wxString();
  wxCustomDataObject process(process_format);
  if (!clipboard->GetData(process)) return wxString();
  const std::string id = ProcessIdText();
  // Comparing the sizes first keeps memcmp within the clipboard's data and stops id 471 from
  // matching 4711.
  if (process.GetSize() != id.size() || std::memcmp(process.GetData(), id.data(), id.size()) != 0) return wxString();
  wxCAPlotObject name;
  if (!clipboard->GetData(name)) return wxString();
  return name.GetText();
}

FigureSize FigureSizeFrom(std::optional<double> width, std::optional<double> height) {
  // The lower bound is tested after rounding to float, so a stored 0.0999 equals the limit and is
  // refused while 0.1 passes. NaN fails the comparisons and gives the default. Width and height
  // are judged separately.
  auto valid = [](std::optional<double> v) { return v && static_cast<float>(*v) > 0.0999f && *v < 10000.0001; };
  FigureSize size;
  if (valid(width)) size.width = static_cast<float>(*width);
  if (valid(height)) size.height = static_cast<float>(*height);
  return size;
}

wxSize FigurePixels(const FigureSize& figure, const ScreenGeometry& screen) {
  // Adding 0.5 before the cast rounds to the nearest pixel. 79.8 mm on a screen 508 mm and 1920
  // pixels wide is 301.6, hence 302 pixels; with no known screen size it is 798.
  auto pixels = [](float mm, int screen_mm, int screen_px) {
    if (screen_mm > 0)
      return static_cast<int>(mm / static_cast<float>(screen_mm) * static_cast<float>(screen_px) + 0.5f);
    return static_cast<int>(mm * 10.0f + 0.5f);
  };
  return wxSize(pixels(figure.width, screen.width_mm, screen.width_px),
                pixels(figure.height, screen.height_mm, screen.height_px));
}

bool SetSvgFigureSize(std::string* svg, const FigureSize& figure) {
  if (!svg) return false;
  const std::size_t start = svg->find("<svg");
  if (start == std::string::npos) return false;
  const std::size_t end = svg->find('>', start);
  if (end == std::string::npos) return false;
  // Both attributes are changed in a copy of the opening tag, which goes back only when both were
  // found, so a failure on the second leaves the text as it was.
  std::string element = svg->substr(start, end - start);
  // Replaces the value of one attribute; the element must carry it.
  auto set = [&element](const char* name, float mm) {
    // The leading space keeps "width" from matching inside an attribute such as stroke-width. The
    // replacement has two decimals and the unit, for example 79.80mm.
    const std::string key = std::string(" ") + name + "=\"";
    const std::size_t at = element.find(key);
    if (at == std::string::npos) return false;
    const std::size_t value = at + key.size();
    const std::size_t close = element.find('"', value);
    if (close == std::string::npos) return false;
    char text[64];
    std::snprintf(text, sizeof text, "%.2fmm", mm);
    element.replace(value, close - value, text);
    return true;
  };
  if (!set("width", figure.width) || !set("height", figure.height)) return false;
  svg->replace(start, end - start, element);
  return true;
}

void GetPlotDescription(const PlotState& state, std::string* out) {
  if (!out) return;
  // The mutex is recursive, so a caller that already holds it on this thread can call this.
  std::lock_guard<std::recursive_mutex> lock(state.Mutex());
  out->clear();
  for (const PlotData* p = state.GetPlotList(); p; p = p->next) {
    if (!p->data_source) continue;
    const std::string& source = p->data_source->display_name;
    for (const PlotAxis* axis : {p->x_axis, p->y_axis, p->z_axis}) {
      if (!axis) continue;
      // A raw channel gives "Run 1:Pressure", and a result named Mean computed from it gives "Run
      // 1:Pressure:Mean".
      if (axis->data_source_type == PLOT_DATA) {
        *out += source + ":" + axis->channel_name + "\n";
      } else if (axis->data_source_type == PLOT_ANALYSIS) {
        *out += source + ":" + axis->channel_name + ":" + axis->name + "\n";
      }
    }
  }
}

// The vector filter shares the default with unknown indices; compare with kSaveDiagramVectorFilter
// to tell them apart.
wxBitmapType SaveDiagramType(int filter) {
  switch (filter) {
    case 0: return wxBITMAP_TYPE_BMP;
    case 1: return wxBITMAP_TYPE_JPEG;
    case 2: return wxBITMAP_TYPE_PNG;
    case 3: return wxBITMAP_TYPE_TIFF;
    default: return wxBITMAP_TYPE_INVALID;
  }
}

const char* SaveDiagramFailure(int filter) {
  switch (filter) {
    case 0: return "Failed to save BMP file";
    case 1: return "Failed to save JPEG file";
    case 2: return "Failed to save PNG file";
    case 3: return "Failed to save TIFF file";
    case kSaveDiagramVectorFilter: return "Failed to save SVG file";
    default: return "";
  }
}

bool WriteFileReplacing(const wxString& path, const std::function<bool(const wxString& temporary)>& write,
                        const std::function<bool(const wxString& temporary)>& check) {
  if (path.empty() || !write) return false;
  wxFileName target(path);
  target.MakeAbsolute();
  // `write` must use the name it is given, not `path`. The final size query makes a writer that
  // reports success without leaving a file count as a failure; an empty file passes it, so content
  // has to be tested in `check`.
  return SaveThroughNamedTemporaryFile(
      target.GetFullPath().ToStdString(wxConvFile), DefaultFileMode(), [&](const std::string& name) {
        const wxString temporary(name.c_str(), wxConvFile);
        return write(temporary) && (!check || check(temporary)) && wxFileName::GetSize(temporary) != wxInvalidSize;
      });
}

namespace {

// Guards registry_opener. The two pointers below are borrowed, so whoever installs an object keeps
// it alive until it is replaced or reset to null.
std::mutex registry_mutex;
std::function<std::shared_ptr<wxConfigBase>()> registry_opener;
wxPrintData* installed_print_data = nullptr;
ExportEnvironment* installed_environment = nullptr;

// The opener runs while the lock is held, and this mutex is not recursive: an opener that calls
// SetExportRegistry or reads settings through this environment would deadlock.
std::shared_ptr<wxConfigBase> OpenRegistry() {
  std::lock_guard<std::mutex> lock(registry_mutex);
  return registry_opener ? registry_opener() : nullptr;
}

// The widget library's clipboard, dialogs and printer.
class ProgramEnvironment : public ExportEnvironment {
 public:
  bool PutText(const wxString& text) override { return Put(new wxTextDataObject(text)); }
  bool PutBitmap(const wxBitmap& bitmap) override { return Put(new wxBitmapDataObject(bitmap)); }
  bool PutSvg(const std::string& svg) override {
    auto* object = new wxCustomDataObject(wxDataFormat(kSvgFormat));
    object->SetData(svg.size(), svg.data());
    return Put(object);
  }
  bool PutDiagramReference(const wxString& window_name) override { return Put(NewDiagramReference(window_name)); }

  std::optional<double> ReadDouble(const wxString& key) override {
    auto registry = OpenRegistry();
    double value = 0.0;
    if (!registry || !registry->Read(key, &value)) return std::nullopt;
    return value;
  }
  std::optional<wxString> ReadString(const wxString& key) override {
    auto registry = OpenRegistry();
    wxString value;
    if (!registry || !registry->Read(key, &value)) return std::nullopt;
    return value;
  }
  void WriteString(const wxString& key, const wxString& value) override {
    if (auto registry = OpenRegistry()) {
      registry->Write(key, value);
      // Flushing stores the value now instead of when the settings object is destroyed.
      registry->Flush();
    }
  }

  bool AskSavePath(wxWindow* parent, const wxString& title, const wxString& folder, const wxString& wildcard,
                   int filter, wxString* path, wxString* chosen_folder, int* chosen_filter) override {
    wxFileDialog dialog(parent, title, folder, wxString(), wildcard, wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    dialog.SetFilterIndex(filter);
    // On cancel the three outputs keep their previous values.
    if (dialog.ShowModal() != wxID_OK) return false;
    *path = dialog.GetPath();
    *chosen_folder = dialog.GetDirectory();
    *chosen_filter = dialog.GetFilterIndex();
    return true;
  }
  void ShowMessage(const wxString& message, const wxString& caption, int style) override {
    ShowMessageBox(message, caption, style);
  }

  ScreenGeometry Screen() override {
    const wxSize px = wxGetDisplaySize();
    const wxSize mm = wxGetDisplaySizeMM();
    return {px.x, px.y, mm.x, mm.y};
  }
  wxString DocumentsFolder() override { return wxStandardPaths::Get().GetDocumentsDir(); }

  wxPrintData& PrintData() override { return installed_print_data ? *installed_print_data : own_print_data_; }
  bool Print(wxWindow* parent, wxPrintout* printout, wxPrintDialogData& data) override {
    wxPrinter printer(&data);
    const bool ok = printer.Print(parent, printout, true);
    // Cancelling also makes Print return false, so the toolkit's last error tells the two apart. A
    // later successful print resets the flag.
    last_error_ = !ok && wxPrinter::GetLastError() == wxPRINTER_ERROR;
    // The printer works on its own copy of the dialog data, so the user's choices must be copied
    // back; after a failure `data` stays as passed in.
    if (ok) data = printer.GetPrintDialogData();
    return ok;
  }
  bool LastPrintWasError() override { return last_error_; }

 private:
  // Takes ownership of `object` in either case: it is deleted here when the clipboard cannot be
  // opened and otherwise handed to the clipboard. Callers must not touch it afterwards.
  static bool Put(wxDataObject* object) {
    if (!wxTheClipboard->Open()) {
      delete object;
      return false;
    }
    wxTheClipboard->Clear();
    wxTheClipboard->SetData(object);
    wxTheClipboard->Close();
    return true;
  }

  wxPrintData own_print_data_;
  bool last_error_ = false;
};

}  // namespace

// The built-in environment is created on the first call and lives until the program ends. Fetch
// the reference anew after SetExportEnvironment, since an earlier one still names the previous
// object.
ExportEnvironment& GetExportEnvironment() {
  static ProgramEnvironment program;
  return installed_environment ? *installed_environment : program;
}

void SetExportEnvironment(ExportEnvironment* environment) { installed_environment = environment; }

void SetExportRegistry(std::function<std::shared_ptr<wxConfigBase>()> opener) {
  std::lock_guard<std::mutex> lock(registry_mutex);
  registry_opener = std::move(opener);
}

void SetExportPrintData(wxPrintData* data) { installed_print_data = data; }

void GetClipboardFigureSize(float* width, float* height) {
  if (!width || !height) return;
  ExportEnvironment& environment = GetExportEnvironment();
  const FigureSize size =
      FigureSizeFrom(environment.ReadDouble("ClipboardWidth"), environment.ReadDouble("ClipboardHeight"));
  *width = size.width;
  *height = size.height;
}

}  // namespace kordal::plot
