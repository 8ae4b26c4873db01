#pragma once
// Copying and exporting a diagram: the figure size of vector copies, the diagram's
// clipboard format, the description of what a diagram shows, the file types of Save
// Diagram As, and the outside world these commands reach (clipboard, settings, save
// dialog, message box, screen, printer) behind ExportEnvironment, which tests replace.
//
// Vector figures are SVG (wxSVGFileDC): the <svg> element's width and height carry the
// figure size in millimetres, and the clipboard receives them as "image/svg+xml". Files
// are written to a temporary file in the target's folder, checked and renamed over the
// target, so a failed export never leaves half a file behind.
//
// Threads: the GUI thread only. Failures: each function says what it does; nothing throws.
#include <wx/bitmap.h>
#include <wx/cmndata.h>
#include <wx/config.h>
#include <wx/dataobj.h>
#include <wx/string.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "plot/plot_state.h"

class wxPrintout;
class wxWindow;

namespace kordal::plot {

class wxCAPlot;

// The diagram's private clipboard format.
inline constexpr const char* kDiagramFormat = "application/vnd.meridel.diagram";
// The clipboard format of vector figures.
inline constexpr const char* kSvgFormat = "image/svg+xml";

// The clipboard object of Copy Diagram: the window name of a child frame ("frame_%u" or
// "dyno_%u") in the private format. The cut flag belongs to the object only: the clipboard
// carries the text alone.
class wxCAPlotObject : public wxTextDataObject {
 public:
  explicit wxCAPlotObject(const wxString& name = wxString());
  ~wxCAPlotObject() override;
  bool cut = false;
};

// The second private format of a copied window: the id of the process that copied it. A
// second running program names its windows alike, so a paste duplicates only a window that
// this process copied.
inline constexpr const char* kDiagramProcessFormat = "application/vnd.meridel.diagram-process";
// What Copy Diagram hands to the clipboard (which takes it over): the window name in the
// diagram format (wxCAPlotObject) and this process's id in the process format.
wxDataObject* NewDiagramReference(const wxString& window_name);
// The window name on the clipboard, which the caller holds open, when this process copied it;
// empty when the clipboard holds no diagram format, an empty name, or no or another process id.
wxString ReadOwnDiagramReference();

// Width and height of vector figures in millimetres.
struct FigureSize {
  float width = 79.8f;
  float height = 56.24f;
};
inline constexpr float kFigureWidthDefault = 79.8f;
inline constexpr float kFigureHeightDefault = 56.24f;

// A stored value is kept when above 0.0999 (in single precision) and below 10000.0001;
// a missing or other value gives the default.
FigureSize FigureSizeFrom(std::optional<double> width, std::optional<double> height);

// The screen as the figure size needs it: pixels and millimetres (0 when unknown).
struct ScreenGeometry {
  int width_px = 0;
  int height_px = 0;
  int width_mm = 0;
  int height_mm = 0;
};

// The pixel size of a figure: millimetres over the screen's millimetres times its pixels,
// rounded; 10 pixels per millimetre where the screen reports no size.
wxSize FigurePixels(const FigureSize& figure, const ScreenGeometry& screen);

// Sets the width and height attributes of the first <svg> element to the figure size in
// millimetres; false (the text unchanged) when the element is not found.
bool SetSvgFigureSize(std::string* svg, const FigureSize& figure);

// One line per axis of each plot that has a data source, x, y and z in turn: "%s:%s\n"
// (display name, channel name) for a raw channel, "%s:%s:%s\n" (display name, channel
// name, result name) for an analysis result; nothing for other axes. Plot mutex held.
void GetPlotDescription(const PlotState& state, std::string* out);

// Save Diagram As: the dialog's wildcard, its first filter (PNG) and its vector filter.
extern const char* const kSaveDiagramWildcard;
inline constexpr int kSaveDiagramDefaultFilter = 2;
inline constexpr int kSaveDiagramVectorFilter = 4;
inline constexpr int kImageWidth = 1280;
inline constexpr int kImageHeight = 1024;
// The bitmap type of a filter index and the message shown when saving it fails; the
// vector filter and unknown indices give wxBITMAP_TYPE_INVALID.
wxBitmapType SaveDiagramType(int filter);
const char* SaveDiagramFailure(int filter);

// Writes a file through `write` into a temporary file beside `path`, checks it with
// `check` (may be empty) and renames it over `path`. False, with nothing left behind and
// `path` untouched, when any step fails.
bool WriteFileReplacing(const wxString& path, const std::function<bool(const wxString& temporary)>& write,
                        const std::function<bool(const wxString& temporary)>& check = nullptr);

// The outside world of the copy, export and print commands.
class ExportEnvironment {
 public:
  virtual ~ExportEnvironment() = default;

  // The clipboard; each answers false when the clipboard cannot be opened.
  virtual bool PutText(const wxString& text) = 0;
  virtual bool PutBitmap(const wxBitmap& bitmap) = 0;
  virtual bool PutSvg(const std::string& svg) = 0;
  virtual bool PutDiagramReference(const wxString& window_name) = 0;

  // The settings ("registry"); reads give nothing for a missing value.
  virtual std::optional<double> ReadDouble(const wxString& key) = 0;
  virtual std::optional<wxString> ReadString(const wxString& key) = 0;
  virtual void WriteString(const wxString& key, const wxString& value) = 0;

  // The save dialog: false when cancelled, else the path and the chosen filter.
  virtual bool AskSavePath(wxWindow* parent, const wxString& title, const wxString& folder, const wxString& wildcard,
                           int filter, wxString* path, wxString* chosen_folder, int* chosen_filter) = 0;
  // A modal message box without parent.
  virtual void ShowMessage(const wxString& message, const wxString& caption, int style) = 0;

  virtual ScreenGeometry Screen() = 0;
  // The user's documents folder.
  virtual wxString DocumentsFolder() = 0;

  // The print data the main window keeps for every print and preview; never null.
  virtual wxPrintData& PrintData() = 0;
  // Runs the print dialog and prints; false when printing did not succeed. On success
  // `data` holds the print data the printer ended with.
  virtual bool Print(wxWindow* parent, wxPrintout* printout, wxPrintDialogData& data) = 0;
  // True when the failed print was a printer error rather than a cancellation.
  virtual bool LastPrintWasError() = 0;
};

// The environment the commands use: the one set, else the program's (clipboard, dialogs
// and printer of the widget library, settings from the registry opener, if any).
ExportEnvironment& GetExportEnvironment();
// Tests install their own; null restores the program's.
void SetExportEnvironment(ExportEnvironment* environment);
// Start-up installs the opener of the settings; without one, reads give nothing and
// writes go nowhere.
void SetExportRegistry(std::function<std::shared_ptr<wxConfigBase>()> opener);
// The main window installs its print data; until then the program's environment keeps
// one of its own.
void SetExportPrintData(wxPrintData* data);

// The clipboard figure size through the environment; nothing unless both are given.
void GetClipboardFigureSize(float* width, float* height);

}  // namespace kordal::plot
