/*
 * Brings the program up and takes it down again. Start-up is a fixed chain of steps that pass
 * their results on through members: the settings registry is opened first and lent to later steps,
 * the options exist before the window that is linked to them, and the window exists before the
 * menus, the acquisition and the project that work through it. Several steps hand raw pointers to
 * objects owned here to other parts of the program. The exit withdraws such a pointer before its
 * object goes, and saves the project history before deleting it.
 */
#include "app/startup/kordal_rt.h"

#include <wx/display.h>
#include <wx/fs_arc.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/socket.h>
#include <wx/statusbr.h>
#include <wx/uilocale.h>
#include <wx/utils.h>

#include "analysis/analysis_types.h"
#include "analysis/plugin_loader.h"
#include "app/startup/app_config.h"
#include "app/shared/crash_handler.h"
#include "app/main_frame.h"
#include "app/startup/program_links.h"
#include "app/startup/task_bar_icon.h"
#include "daq/daq_structure.h"
#include "dialogs/daq_channel/can_signal_page.h"
#include "dialogs/engine/edit_engine_dlg.h"
#include "platform/memory/large_block.h"
#include "plot/plot_export.h"
#include "realtime/custom_function.h"
#include "util/file_helpers.h"
#include "util/gui/messages.h"
#include "util/gui/program_icon.h"
#include "util/gui/window_helpers.h"
#include "util/log.h"
#include "util/program_log.h"
#include "util/utilities.h"

namespace {

void LogStartup(const std::string& text) { kordal::log::Entry("KordalRT::OnInit: " + text); }

// The registry as the diagram defaults read their default font from it.
class RegistrySettingsStore : public kordal::diagram::SettingsStore {
 public:
  // Opens the registry afresh on each call, so the store keeps no handle. A missing key returns
  // false and leaves *value as it was; a null value merely tests that the key can be read.
  bool ReadString(const std::string& key, std::string* value) const override {
    wxString text;
    if (!kordal::app::OpenRegistry()->Read(wxString::FromUTF8(key), &text)) return false;
    if (value) *value = text.utf8_string();
    return true;
  }
  // The number is read as text and must convert as a whole: "12" gives 12, while "12pt" returns
  // false and leaves *value unchanged.
  bool ReadInteger(const std::string& key, long* value) const override {
    wxString text;
    long number = 0;
    if (!kordal::app::OpenRegistry()->Read(wxString::FromUTF8(key), &text) || !text.ToLong(&number)) return false;
    if (value) *value = number;
    return true;
  }
  // Success is judged by the entry being gone afterwards, so a key that was never there also
  // counts as deleted. The true argument also removes a group left empty.
  bool DeleteEntry(const std::string& key) override {
    auto registry = kordal::app::OpenRegistry();
    registry->DeleteEntry(wxString::FromUTF8(key), true);
    return !registry->HasEntry(wxString::FromUTF8(key));
  }
};

bool DiscardFile(const std::string& path) { return MoveToRecycleBin(path); }

int AskYesNo(const wxString& question) {
  return ShowMessageBox(question, "KordalRT", wxYES_NO | wxICON_QUESTION, GetMainWindow());
}

// Size of the rectangle that encloses every display. Two 1920x1080 screens side by side give
// 3840x1080, also when one lies left of the origin, because only the extent is returned. With no
// display the result is 0x0.
wxSize VirtualScreenSize() {
  wxRect all;
  for (unsigned i = 0; i < wxDisplay::GetCount(); ++i) all.Union(wxDisplay(i).GetGeometry());
  return all.GetSize();
}

}  // namespace

KordalRT::KordalRT() = default;

KordalRT::~KordalRT() = default;

KordalRT* GetKordalApp() { return dynamic_cast<KordalRT*>(wxApp::GetInstance()); }

// Needs options to be allocated already, which CreateOptions does just before the call. The
// refusal text is only stored here, since whether boxes may appear is known only from the options
// being loaded.
void KordalRT::InitialiseAppConfig() {
  appConfigRefusal_ = kordal::app::InitialiseAppConfigFile(options, kordal::app::AppDataFolder(folders));
}

// The configuration folder is passed beside the file name because the older separate files are
// looked for there, even when fileName lies elsewhere.
bool KordalRT::LoadAppConfig(const wxString& fileName, uint32_t selector) {
  return kordal::app::LoadAppConfigFile(options, fileName.utf8_string(), selector, kordal::app::AppDataFolder(folders));
}

bool KordalRT::SaveAppConfig(const wxString& fileName, uint32_t selector) {
  return kordal::app::SaveAppConfigFile(options, fileName.utf8_string(), selector, kordal::app::AppDataFolder(folders));
}

// Runs after RepairRegistry, which fills languageName, and before the window and menus are built,
// so that their texts are looked up in the chosen language. A name other than the three listed,
// "fr" for instance, falls back to the default language.
void KordalRT::ApplyLanguage() {
  if (languageName == "de")
    language = wxLANGUAGE_GERMAN;
  else if (languageName == "es")
    language = wxLANGUAGE_SPANISH;
  else if (languageName == "it")
    language = wxLANGUAGE_ITALIAN;
  else
    language = wxLANGUAGE_DEFAULT;
  // Kept in a member because a wxLocale restores the previous locale when it is destroyed; a local
  // object would undo the language on return.
  locale_ = std::make_unique<wxLocale>();
  if (!locale_->Init(language, wxLOCALE_LOAD_DEFAULT))
    ShowMessageBox(_("This language is not supported by the system."), wxString(wxMessageBoxCaptionStr),
                   wxOK | wxCENTRE);
  // The default language stands for whatever the user's session uses, which on this system
  // may be the plain "C" locale that the library does not list: only a chosen one is checked.
  if (language != wxLANGUAGE_DEFAULT && !wxLocale::IsAvailable(language))
    ShowMessageBox(_("The requested language is not available"), wxString(wxMessageBoxCaptionStr), wxOK | wxCENTRE);
  if (language != wxLANGUAGE_DEFAULT) {
    // A missing catalogue is reported but does not stop start-up: the texts then appear as written
    // in the source. This message is itself left untranslated, as its translation would come from
    // the catalogue that failed to load.
    if (!locale_->AddCatalog("KordalRT"))
      ShowMessageBox("Couldn't find/load the KordalRT internationalisation catalogue", wxString(wxMessageBoxCaptionStr),
                     wxOK | wxCENTRE);
    if (!locale_->AddCatalog("wxstd"))
      ShowMessageBox("Couldn't find/load the wxWidgets internationalisation catalogue",
                     wxString(wxMessageBoxCaptionStr), wxOK | wxCENTRE);
  }
  // Numbers in files are always read and written in the "C" locale whatever the user's.
}

bool KordalRT::OnInit() {
  // Held until OnInit returns, because the steps below only borrow the registry by reference.
  const std::shared_ptr<wxConfigBase> registry = InitialiseBasics();
  InstallReports();
  OpenChassisLeds(*registry);
  CreateOptions();
  RepairRegistry(*registry);
  ApplyLanguage();
  CreateHiddenMainWindow(*registry);
  const kordal::app::StartupPaths paths = PrepareFolders(*registry);
  kordal::app::MoveProxyCredentials(*registry, &proxyCredentials, secretStore);
  LoadProjectHistory(*registry);
  FurnishMainWindow();
  CreateTaskBarIcon();
  LoadAnalysisTypes();
  // Leaving here skips the project and CompleteStartup, so the window timer is never started for a
  // program that is about to end.
  if (!StartAcquisition(*registry, paths.daqConfig)) return false;
  LoadStartupProject(*registry);
  CompleteStartup();
  return true;
}

std::shared_ptr<wxConfigBase> KordalRT::InitialiseBasics() {
  // Large blocks are mappings of their own from here on: each run's rings start untouched
  // however often runs start and stop.
  if (!kordal::memory::KeepLargeBlocksMapped()) LogStartup("Could not set the allocation of large blocks");
  auto registry = kordal::app::OpenRegistry();
  // The file system takes ownership of the handler, so it is not deleted here.
  wxFileSystem::AddHandler(new wxArchiveFSHandler);
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  if (!wxUILocale::UseDefault()) LogStartup("Could not use default locale");
  if (!wxSocketBase::Initialize()) LogStartup("Could not initialise wxSocketBase");
  SetAppName("KordalRT");
  SetVendorName("Meridel");
  dialogToolTips_ = std::make_unique<kordal::gui::DialogToolTips>();
  mainFrame = nullptr;
  options = nullptr;
  return registry;
}

void KordalRT::InstallReports() {
  // Boxes go through the program's message helpers; the widget library's own log is off, here
  // and on every thread the program starts; then everything the lower layers reach the
  // program through.
  InstallCrashHandler();
  kordal::gui::InstallLogHooks();
  wxLog::EnableLogging(false);
  kordal::app::InstallProgramLinks(folders);
}

void KordalRT::OpenChassisLeds(wxConfigBase& registry) {
  long cdaq = 0;
  // The option counts as on only for exactly 1: a missing entry, 0 or 2 all pass false.
  chassisLeds = kordal::daq::StartChassisLeds(kordal::app::ReadRegistryInteger(registry, "cDAQ", &cdaq) && cdaq == 1);
  // The access object works on the raw pointer held by chassisLeds, and the acquisition gets a raw
  // pointer to the access object. OnExit therefore takes the three down in reverse order.
  chassisLedAccess_ = chassisLeds ? std::make_unique<kordal::acquisition::ChassisIOLeds>(chassisLeds.get()) : nullptr;
  kordal::acquisition::SetApplicationChassisLeds(chassisLedAccess_.get());
}

void KordalRT::CreateOptions() {
  settingsStore_ = std::make_unique<RegistrySettingsStore>();
  // Installed before the configuration is loaded, because setting up the diagram defaults may
  // already ask for the default font.
  kordal::diagram::InstallSettingsStore(settingsStore_.get());
  options = new AppOptions;
  InitialiseAppConfig();
  // Must come before the box below, so that a headless start is not held up by it.
  kordal::gui::SetHeadless(options->headless);
  // The user's settings could not be read: said once, where the boxes answer themselves headless.
  if (!appConfigRefusal_.empty()) {
    logtext(LOG_WARNING, appConfigRefusal_ + "\n");
    ShowMessageBox(wxString::FromUTF8(appConfigRefusal_), "KordalRT", wxOK | wxICON_WARNING);
  }
  proxyCredentials.Set({});
}

void KordalRT::RepairRegistry(wxConfigBase& registry) {
  // Counterpart of the "Stop" count in OnExit. A run that crashes or gives up during start-up is
  // counted here only.
  kordal::app::UpdateCounter(registry, "Start");
  kordal::app::RepairRegistryOptions(registry, &languageName);
  // The handler took its level before "CrashDumps" was repaired, and cannot read it later.
  InstallCrashHandler();
}

void KordalRT::CreateHiddenMainWindow(wxConfigBase& registry) {
  const kordal::app::WindowGeometry geometry =
      kordal::app::ReadWindowGeometry(registry, &windowGeometry, VirtualScreenSize());
  // The frame is not deleted in OnExit: it goes through Destroy, which MainFrame::OnClose calls
  // once its tidy-up is done.
  mainFrame = new MainFrame(nullptr, wxID_ANY, kordal::app::MainWindowTitle(), geometry.position, geometry.size,
                            wxDEFAULT_FRAME_STYLE | wxHSCROLL | wxVSCROLL | wxFRAME_NO_WINDOW_MENU);
  mainFrame->Hide();
  SetTopWindow(mainFrame);
  kordal::gui::SetMainWindow(mainFrame);
  if (geometry.state == kordal::app::kWindowMaximised)
    mainFrame->Maximize(true);
  else if (geometry.state == kordal::app::kWindowMinimised)
    mainFrame->Iconize(true);
  // Takes both the window and the options, so both must exist by now. The tidy-up at closing
  // removes these links before it lets go of the acquisition record.
  kordal::app::InstallWindowLinks(mainFrame, options);
}

kordal::app::StartupPaths KordalRT::PrepareFolders(wxConfigBase& registry) {
  debug_level = LOG_SILENT;
  // Only the configuration folder is asked for with private access; the two document folders below
  // take the default.
  CreateDirectoryPath(kordal::app::AppDataFolder(folders), FolderAccess::kPrivate);
  CreateDirectoryPath(folders.documents + "/KordalRT/Projects");
  CreateDirectoryPath(folders.documents + "/KordalRT/Recordings");
  kordal::daq::SetDocumentsFolder(folders.documents);
  // The paths are kept twice: as wxString members for the rest of the program, and in the returned
  // structure, whose UTF-8 DAQ path goes straight to StartAcquisition.
  kordal::app::StartupPaths paths = kordal::app::ReadStartupPaths(registry, folders);
  appConfigPath = wxString::FromUTF8(paths.appConfig);
  daqConfigPath = wxString::FromUTF8(paths.daqConfig);
  remoteConfigPath = wxString::FromUTF8(paths.remoteConfig);
  projectPath = wxString::FromUTF8(paths.project);
  virtualEnginePath = wxString::FromUTF8(paths.virtualEngine);
  return paths;
}

void KordalRT::LoadProjectHistory(wxConfigBase& registry) {
  // Owned through a raw pointer; OnExit saves the list under the same "Project History" name and
  // then deletes it.
  projectHistory = new wxMultipleFileHistory(30, 1126);
  LoadFileHistory(projectHistory, &registry, "Project History");
  // Writes the registry changes made so far to permanent storage, so that a fault later in
  // start-up does not lose them.
  registry.Flush();
}

void KordalRT::FurnishMainWindow() {
  wxInitAllImageHandlers();
  // A function is handed over instead of the open registry, so each use opens its own and does not
  // depend on the start-up's handle, which is gone after OnInit.
  kordal::plot::SetExportRegistry([] { return kordal::app::OpenRegistry(); });  // diagram exports' settings
  // The engine dialog's custom volume files remember their folder there too.
  kordal::dialogs::SetVolumeFolderRegistry([] { return kordal::app::OpenRegistry(); });
  // The channel editor's CAN database file and folder.
  kordal::dialogs::SetCANdbRegistry([] { return kordal::app::OpenRegistry(); });
  initialise_timer();
  mainFrame->SetIcons(kordal::gui::ProgramIcons());
  if (wxMenuBar* bar = mainFrame->Commands().CreateMenuBar(0, wxString())) mainFrame->SetMenuBar(bar);
  mainFrame->Commands().UpdateToolbarState();
  // Has to exist before the cycle controls are added and before the following steps write their
  // progress to field 0, its only field.
  mainFrame->CreateStatusBar(1);
  mainFrame->Status().CreateCycleControls();
  mainFrame->SetInterfaceHidden(options->headless);
  // A hidden window stays hidden: raising it would show it on this platform.
  if (mainFrame->IsShown() && !IsWindowMaximised(mainFrame) && !IsWindowMinimised(mainFrame)) BringToTop(mainFrame);
}

void KordalRT::CreateTaskBarIcon() {
  taskBarIcon = new TheTaskBarIcon(mainFrame);
  if (!taskBarIcon->IsUsable()) LogStartup("Task bar icon not OK!");
  if (!taskBarIcon->SetProgramIcon("KordalRT")) LogStartup("Could not set task bar icon!");
}

void KordalRT::LoadAnalysisTypes() {
  mainFrame->Status().SetStatusField(0, _("Initialising..."));
  mainFrame->Commands().CheckCrashReports();
  Initialise_Analysis_Types();
  // Before the default project: its plot lists may hold formula channels.
  kordal::realtime::RegisterCustomFunction();
  // Plug-ins load after the built-in types are set up; an empty folder name means there is nothing
  // to load.
  if (const std::string plugins = Default_Plugin_Folder(); !plugins.empty()) Load_Startup_Plugins(plugins);
  mainFrame->Refresh(true);
}

bool KordalRT::StartAcquisition(wxConfigBase& registry, const std::string& daq_config_path) {
  mainFrame->Status().SetStatusField(0, _("Initialising DAQ..."));
  if (!kordal::app::RunAcquisitionStep(registry, daq_config_path, AskYesNo, DiscardFile,
                                       [this] { return mainFrame->InitialiseDAQ(); })) {
    // The forced close makes CanVeto false in MainFrame::OnClose, so no answer there can keep the
    // window open after the failure.
    mainFrame->Close(true);
    return false;
  }
  return true;
}

void KordalRT::LoadStartupProject(wxConfigBase& registry) {
  // The loading is passed as a function, so the status text and the project appear only if
  // RunProjectStep calls it.
  kordal::app::RunProjectStep(registry, projectPath.utf8_string(), AskYesNo, DiscardFile, [this] {
    mainFrame->Status().SetStatusField(0, _("Loading Project..."));
    mainFrame->Projects().LoadDefaultProject(projectPath);
  });
}

void KordalRT::CompleteStartup() {
  DAQStructure* daq = mainFrame->GetDAQ();
  if (daq) daq->startup_complete = 1;
  mainFrame->Status().SetStatusField(0, wxString());
  // The low-speed output thread shows the program ready on the chassis.
  if (daq && chassisLeds) daq->chassis_led_state[0] = 1;
  // Lets the events queued during start-up run while user input is disabled, before the timer
  // starts and the modified mark is cleared.
  wxSafeYield(nullptr, false);
  mainFrame->Windows().StartTimer();
  // Comes after the project load and the yield, either of which may have marked the project as
  // changed. Otherwise closing an untouched, unnamed project would ask whether to save it.
  mainFrame->Projects().ClearModified();
  mainFrame->Projects().UpdateTitle();
}

int KordalRT::OnExit() {
  auto registry = kordal::app::OpenRegistry();
  if (projectHistory) {
    SaveFileHistory(projectHistory, registry.get(), "Project History");
    delete projectHistory;
    projectHistory = nullptr;
  }
  Free_Analysis_Types();
  kordal::app::UpdateCounter(*registry, "Stop");
  // The acquisition loses its pointer first, then the access object goes, and last the LEDs that
  // it refers to.
  kordal::acquisition::SetApplicationChassisLeds(nullptr);
  chassisLedAccess_.reset();
  kordal::daq::StopChassisLeds(&chassisLeds);
  dialogToolTips_.reset();
  if (options) {
    // The plot lists inside the batch templates are released separately, while the options that
    // hold them still exist.
    FreePlotListSet(&options->batchTemplates);
    delete options;
    options = nullptr;
  }
  if (taskBarIcon) {
    // A fault while the desktop takes the icon down is not reported as the program's crash.
    remove_crash_handler();
    // An exception from removing the icon is swallowed so that the rest of the exit still runs.
    try {
      delete taskBarIcon;
    } catch (...) {
    }
    taskBarIcon = nullptr;
    InstallCrashHandler();
  }
  // Withdrawn while settingsStore_ is still alive; the store itself goes with the application
  // object.
  kordal::diagram::InstallSettingsStore(nullptr);
  kordal::app::RemoveProgramLinks();
  kordal::gui::SetMainWindow(nullptr);
  registry->Flush();
  wxApp::OnExit();
  // Comes last so that messages logged by the steps above are written out too.
  kordal::log::ProcessLog().Flush();
  // wxWidgets ignores this value; the process's exit code comes from the main loop's result.
  return 1;
}
