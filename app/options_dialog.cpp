#include "app/options_dialog.h"

#include <wx/button.h>
#include <wx/config.h>
#include <wx/intl.h>
#include <wx/propgrid/advprops.h>
#include <wx/propgrid/propgrid.h>
#include <wx/propgrid/props.h>
#include <wx/sizer.h>

#include "app/shared/app_options.h"
#include "app/shared/program_state.h"
#include "app/main_frame.h"
#include "util/gui/program_icon.h"
#include "util/gui/program_property_grid.h"
#include "app/shared/startup_settings.h"
#include "util/gui/messages.h"
#include "util/gui/window_helpers.h"

// Start-up hands these identifiers to the locale and the registry keeps only the code, so the
// choice values must be the library's own.
static_assert(kordal::app::kLanguageDefault == wxLANGUAGE_DEFAULT);
static_assert(kordal::app::kLanguageEnglish == wxLANGUAGE_ENGLISH);
static_assert(kordal::app::kLanguageGerman == wxLANGUAGE_GERMAN);
static_assert(kordal::app::kLanguageSpanish == wxLANGUAGE_SPANISH);
static_assert(kordal::app::kLanguageItalian == wxLANGUAGE_ITALIAN);

namespace kordal::app {

namespace {

std::optional<long> ReadLong(wxConfigBase& registry, const wxString& key) {
  long value = 0;
  if (!registry.Read(key, &value)) return std::nullopt;
  return value;
}

std::optional<double> ReadDouble(wxConfigBase& registry, const wxString& key) {
  double value = 0;
  if (!registry.Read(key, &value)) return std::nullopt;
  return value;
}

void WriteLong(wxConfigBase& registry, const wxString& key, const std::optional<long>& value) {
  if (value) registry.Write(key, *value);
}

void WriteDouble(wxConfigBase& registry, const wxString& key, const std::optional<double>& value) {
  if (value) registry.Write(key, *value);
}

wxString Text(const char* utf8) { return wxString::FromUTF8(utf8); }
wxString Translated(const char* utf8) { return wxGetTranslation(Text(utf8)); }

wxPGProperty* MakeProperty(const OptionRow& row) {
  const wxString label = Translated(row.label);
  const wxString name = Text(row.name);
  switch (row.kind) {
    case OptionKind::kCategory: return new wxPropertyCategory(label, name);
    case OptionKind::kBool: return new wxBoolProperty(label, name);
    case OptionKind::kInt: return new wxIntProperty(label, name);
    case OptionKind::kFloat: return new wxFloatProperty(label, name);
    case OptionKind::kText: return new wxStringProperty(label, name);
    case OptionKind::kChoice: {
      wxArrayString labels;
      wxArrayInt values;
      for (const OptionChoice& choice : row.choices) {
        labels.Add(row.translateChoices ? Translated(choice.label) : Text(choice.label));
        values.Add(choice.value);
      }
      return new wxEnumProperty(label, name, labels, values);
    }
  }
  return nullptr;
}

}  // namespace

StoredOptionValues ReadStoredOptionValues(wxConfigBase& registry) {
  StoredOptionValues stored;
  stored.interfaceKind = ReadLong(registry, "Interface");
  wxString language;
  if (registry.Read("Language", &language)) stored.language = language.utf8_string();
  stored.crashDumps = ReadLong(registry, "CrashDumps");
  stored.checkForUpdates = ReadLong(registry, "CheckForUpdates");
  stored.checkForNIUpdates = ReadLong(registry, "CheckForNIUpdates");
  stored.cDAQ = ReadLong(registry, "cDAQ");
  stored.newGUI = ReadLong(registry, "NewGUI");
  stored.uploadCrashReports = ReadLong(registry, "UploadCrashReports");
  stored.clipboardWidth = ReadDouble(registry, "ClipboardWidth");
  stored.clipboardHeight = ReadDouble(registry, "ClipboardHeight");
  return stored;
}

void WriteStoredOptionValues(wxConfigBase& registry, const StoredOptionValues& values,
                             const std::function<void()>& afterLanguage) {
  WriteLong(registry, "Interface", values.interfaceKind);
  if (values.language) registry.Write("Language", wxString::FromUTF8(*values.language));
  if (afterLanguage) afterLanguage();
  WriteLong(registry, "CrashDumps", values.crashDumps);
  WriteLong(registry, "CheckForUpdates", values.checkForUpdates);
  WriteLong(registry, "CheckForNIUpdates", values.checkForNIUpdates);
  WriteLong(registry, "cDAQ", values.cDAQ);
  WriteLong(registry, "NewGUI", values.newGUI);
  WriteLong(registry, "UploadCrashReports", values.uploadCrashReports);
  WriteDouble(registry, "ClipboardWidth", values.clipboardWidth);
  WriteDouble(registry, "ClipboardHeight", values.clipboardHeight);
}

int RunningLanguage() {
  const ProgramState* app = GetProgramState();
  return app ? app->language : kLanguageDefault;
}

}  // namespace kordal::app

using namespace kordal::app;

wxBEGIN_EVENT_TABLE(Properties, wxDialog) EVT_CLOSE(Properties::OnCloseWindow) EVT_BUTTON(wxID_OK, Properties::OnOK)
    EVT_BUTTON(kPropertiesResetId, Properties::OnResetSettings) EVT_BUTTON(wxID_CANCEL, Properties::OnCancel)
        EVT_PG_CHANGED(kPropertiesGridId, Properties::OnPropertyGridChanged) wxEND_EVENT_TABLE()

            Properties::Properties(MainFrame* mainFrame, AppOptions* options)
    : wxDialog(mainFrame, wxID_ANY, _("Properties"), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxRESIZE_BORDER | wxDIALOG_NO_PARENT),
      options_(options),
      mainFrame_(mainFrame) {
  CreateControls();
  PopulateGrid();
}

Properties::~Properties() = default;

void Properties::SetLanguageNotice(std::function<void(const wxString& text)> notice) {
  languageNotice_ = std::move(notice);
}

void Properties::CreateControls() {
  SetTitle(_("Properties"));
  SetIcons(kordal::gui::ProgramIcons());
  SetWindowSizeFromDisplay(this, 0.5, 0.5, 560, 430);

  grid_ = new kordal::gui::ProgramPropertyGrid(this, kPropertiesGridId, wxDefaultPosition, wxDefaultSize,
                                               wxPG_SPLITTER_AUTO_CENTER);
  wxPropertyGrid::RegisterAdditionalEditors();
  grid_->SetColumnCount(3);
  grid_->SetColumnProportion(0, 40);
  grid_->SetColumnProportion(1, 50);
  grid_->SetColumnProportion(2, 10);
  grid_->MakeColumnEditable(2, false);
  // These texts hold for every property grid of the program from now on.
  wxPropertyGrid::SetBoolChoices(_("True"), _("False"));

  ok_ = new wxButton(this, wxID_OK, _("OK"));
  ok_->SetDefault();
  cancel_ = new wxButton(this, wxID_CANCEL, _("Cancel"));
  reset_ = new wxButton(this, kPropertiesResetId, _("Reset Settings"));

  auto* gridRow = new wxBoxSizer(wxHORIZONTAL);
  gridRow->Add(grid_, 1, wxEXPAND);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->Add(reset_);
  buttons->AddStretchSpacer(1);
  buttons->Add(ok_);
  buttons->Add(cancel_, 0, wxLEFT, 10);
  auto* main = new wxBoxSizer(wxVERTICAL);
  main->Add(gridRow, 1, wxEXPAND | wxALL, 10);
  main->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
  SetSizer(main);
  SetFocus();
  PlaceCentred(this);
}

void Properties::PopulateGrid() {
  auto registry = OpenRegistry();
  const OptionsGridValues values = GridValuesFromStored(ReadStoredOptionValues(*registry), options_);
  grid_->Clear();
  for (const OptionRow& row : OptionRows()) {
    wxPGProperty* property = grid_->Append(MakeProperty(row));
    if (row.hasLimits) {
      if (row.units) property->SetAttribute(wxPG_ATTR_UNITS, Translated(row.units));
      if (row.kind == OptionKind::kInt) {
        property->SetAttribute(wxPG_ATTR_MIN, static_cast<long>(row.minimum));
        property->SetAttribute(wxPG_ATTR_MAX, static_cast<long>(row.maximum));
      } else {
        property->SetAttribute(wxPG_ATTR_MIN, row.minimum);
        property->SetAttribute(wxPG_ATTR_MAX, row.maximum);
      }
    }
  }
  SetGridValues(values);
}

OptionsGridValues Properties::GridValues() const {
  const auto number = [this](const char* name) { return grid_->GetPropertyValue(Text(name)).GetLong(); };
  const auto flag = [this](const char* name) { return grid_->GetPropertyValue(Text(name)).GetBool(); };
  const auto real = [this](const char* name) { return grid_->GetPropertyValue(Text(name)).GetDouble(); };
  OptionsGridValues values;
  values.interfaceKind = static_cast<int>(number("Interface"));
  values.language = static_cast<int>(number("Language"));
  values.crashDumps = static_cast<int>(number("Crash Dumps"));
  values.checkForUpdates = flag("Check for Updates");
  values.checkForNIUpdates = flag("Check for NI Updates");
  values.uploadCrashReports = static_cast<int>(number("Upload Crash Reports"));
  values.headless = flag("Headless");
  values.analyseLoadedData = flag("Analyse Loaded Data");
  values.reloadDataAtStart = flag("Reload Data At Start");
  values.cDAQSupport = flag("cDAQ Support");
  values.remoteAddress = grid_->GetPropertyValue("Remote IP Address").GetString().utf8_string();
  values.remotePort = number("Remote Port");
  values.antiAliasing = flag("Enable Anti-Aliasing");
  values.showFrameRate = flag("Show Frame Rate");
  values.minimumDisplayUpdate = number("Minimum Display Update");
  values.acquisitionInformation = static_cast<int>(number("Acquisition Information"));
  values.newGUI = static_cast<int>(number("New GUI"));
  values.renderingEngine = static_cast<int>(number("Enable Parallel Rendering"));
  values.clipboardWidth = real("Clipboard Width");
  values.clipboardHeight = real("Clipboard Height");
  return values;
}

void Properties::SetGridValues(const OptionsGridValues& values) {
  const auto set = [this](const char* name, wxVariant value) { grid_->SetPropertyValue(Text(name), value); };
  set("Interface", static_cast<long>(values.interfaceKind));
  set("Language", static_cast<long>(values.language));
  set("Crash Dumps", static_cast<long>(values.crashDumps));
  set("Check for Updates", values.checkForUpdates);
  set("Check for NI Updates", values.checkForNIUpdates);
  set("Upload Crash Reports", static_cast<long>(values.uploadCrashReports));
  set("Headless", values.headless);
  set("Analyse Loaded Data", values.analyseLoadedData);
  set("Reload Data At Start", values.reloadDataAtStart);
  set("cDAQ Support", values.cDAQSupport);
  set("Remote IP Address", wxString::FromUTF8(values.remoteAddress));
  set("Remote Port", values.remotePort);
  set("Enable Anti-Aliasing", values.antiAliasing);
  set("Show Frame Rate", values.showFrameRate);
  set("Minimum Display Update", values.minimumDisplayUpdate);
  set("Acquisition Information", static_cast<long>(values.acquisitionInformation));
  set("New GUI", static_cast<long>(values.newGUI));
  set("Enable Parallel Rendering", static_cast<long>(values.renderingEngine));
  set("Clipboard Width", values.clipboardWidth);
  set("Clipboard Height", values.clipboardHeight);
}

void Properties::OnCloseWindow(wxCloseEvent&) {
  // A close request drops every edit; the opener tells it from OK by the 0.
  if (IsModal())
    EndModal(0);
  else
    Hide();
}

void Properties::OnOK(wxCommandEvent&) {
  // An edit still open in the grid counts as made.
  grid_->CommitChangesFromEditor();
  const OptionsGridValues values = GridValues();
  auto registry = OpenRegistry();
  WriteStoredOptionValues(*registry, StoredValuesFromGrid(values), [&] {
    if (!LanguageNeedsRestart(values.language, RunningLanguage())) return;
    const wxString notice = _("In order for change of language to take effect please close and reopen KordalRT");
    if (languageNotice_)
      languageNotice_(notice);
    else
      ShowMessageBox(notice, "KordalRT", wxOK | wxCENTRE, nullptr);
  });
  if (mainFrame_) mainFrame_->Windows().SetSmallBorders(values.newGUI == 2);
  ApplyGridValuesToOptions(values, options_);
  registry->Flush();
  if (mainFrame_) mainFrame_->SetInterfaceHidden(values.headless);
  EndModal(wxID_OK);
}

void Properties::OnResetSettings(wxCommandEvent&) {
  OptionsGridValues values = GridValues();
  ResetGridValues(&values);
  SetGridValues(values);
}

void Properties::OnCancel(wxCommandEvent&) { EndModal(wxID_CANCEL); }

void Properties::OnPropertyGridChanged(wxPropertyGridEvent& event) {
  // An edited value takes effect only through OK.
  (void)event.GetProperty();
}
