#pragma once
// Properties: the options dialog, a property grid of the application's own options with OK,
// Cancel and "Reset Settings". The content and its rules live in app/options_model.h; this
// window only moves values between the grid, the registry and the AppOptions record.
//
// The main window's "Properties" command makes the dialog on its own stack with the main
// window as parent and the application's AppOptions record, runs ShowModal and destroys it.
// The constructor reads the registry and the record and changes neither. ShowModal answers
// wxID_OK after OK, when every value is stored (registry and record), the main window's
// `smallBorders` set and the headless state applied; wxID_CANCEL after Cancel or Escape and
// 0 after a close request, both having stored nothing. "Reset Settings" and edits change
// only the grid. Failed registry writes are not detected; OK never fails.
//
// When OK stores a language other than the one the program runs in, a notice asks for a
// restart. It, and the grid's refusal of a value typed outside a row's limits, go through the
// headless-aware message box, so a headless program never waits on them. GUI thread only.
#include <wx/dialog.h>

#include <functional>

#include "app/commands/options_model.h"

class wxButton;
class wxConfigBase;
class wxPropertyGrid;
class wxPropertyGridEvent;
struct AppOptions;

// Identifiers of the dialog's controls besides OK and Cancel.
inline constexpr int kPropertiesGridId = 1000;
inline constexpr int kPropertiesResetId = 1001;

namespace kordal::app {

// What the dialog's OK changes of the main window beside the options.
class PropertiesTarget {
 public:
  virtual ~PropertiesTarget() = default;
  // The child windows read it when they next draw their borders.
  virtual void SetSmallBorders(bool small) = 0;
  virtual void SetInterfaceHidden(bool hidden) = 0;
};

}  // namespace kordal::app

class Properties : public wxDialog {
 public:
  // `target` may be null: the dialog then changes the options alone.
  Properties(wxWindow* parent, AppOptions* options, kordal::app::PropertiesTarget* target);
  ~Properties() override;

  wxPropertyGrid* Grid() const { return grid_; }
  // The values the grid shows now, and putting values into it.
  kordal::app::OptionsGridValues GridValues() const;
  void SetGridValues(const kordal::app::OptionsGridValues& values);

  // Shows the restart notice; the program's is the headless-aware message box. Tests
  // replace it (an empty function restores the program's).
  void SetLanguageNotice(std::function<void(const wxString& text)> notice);

 private:
  void CreateControls();
  void PopulateGrid();

  void OnCloseWindow(wxCloseEvent& event);
  void OnOK(wxCommandEvent& event);
  void OnResetSettings(wxCommandEvent& event);
  void OnCancel(wxCommandEvent& event);
  void OnPropertyGridChanged(wxPropertyGridEvent& event);

  AppOptions* options_;
  kordal::app::PropertiesTarget* target_;
  wxPropertyGrid* grid_ = nullptr;
  wxButton* cancel_ = nullptr;
  wxButton* reset_ = nullptr;
  wxButton* ok_ = nullptr;
  std::function<void(const wxString& text)> languageNotice_;

  wxDECLARE_EVENT_TABLE();
};

namespace kordal::app {

// The dialog's registry values as they stand; a missing or unreadable one is empty.
StoredOptionValues ReadStoredOptionValues(wxConfigBase& registry);
// Writes every present value in OK's order ("Interface", "Language", "CrashDumps",
// "CheckForUpdates", "CheckForNIUpdates", "cDAQ", "NewGUI", "UploadCrashReports",
// "ClipboardWidth", "ClipboardHeight"); `afterLanguage` runs right after "Language".
void WriteStoredOptionValues(wxConfigBase& registry, const StoredOptionValues& values,
                             const std::function<void()>& afterLanguage = nullptr);
// The language the program runs in: the application object's, else the default language.
int RunningLanguage();

}  // namespace kordal::app
