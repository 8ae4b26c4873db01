#pragma once
// The settings start-up reads and repairs in the registry (here a wxFileConfig file with the
// same group and value names), the folders and paths it derives from them, the proxy
// credentials it moves into the secret store, and the two crash-safe steps around the
// acquisition initialisation and the default project.
//
// Every function takes the registry object it works on, so the start-up sequence and the
// tests share one code path; none needs a display. A missing, unreadable or out-of-range
// value takes its default, which is written back (except where a function says otherwise).
// GUI thread (or a test's main thread); nothing here is shared with workers.
#include <wx/config.h>
#include <wx/gdicmn.h>
#include <wx/string.h>

#include <functional>
#include <memory>
#include <string>

#include "comms/proxy_credentials.h"

namespace kordal::app {

// ---- Folders and the registry -------------------------------------------------------------

// The three folders the paths are built from. `userConfig` is the user's data folder (the
// program's files go below it in "Meridel/KordalRT"), `documents` the user's documents
// folder and `program` the folder of the executable.
struct ProgramFolders {
  std::string userConfig;
  std::string documents;
  std::string program;
};
// The folders of this user and executable: $XDG_DATA_HOME (else ~/.local/share), the
// desktop's documents folder, the executable's folder.
ProgramFolders SystemFolders();
// userConfig + "/Meridel/KordalRT".
std::string AppDataFolder(const ProgramFolders& folders);

// The registry file: $XDG_CONFIG_HOME (else ~/.config) + "/Meridel/KordalRT/KordalRT.conf",
// unless a test set another. Values missing there are read from the machine-wide file
// /etc/KordalRT.conf; writes go to the user's file. While one object is held, every caller
// gets the same one (so no two objects write back different views of the file); it writes its
// changes when the last holder lets it go, or on Flush.
void SetRegistryFile(std::string path);  // empty: the default again
std::string RegistryFile();
std::shared_ptr<wxConfigBase> OpenRegistry();

// ---- Counters and options -------------------------------------------------------------------

// Reads an integer value (text with blanks around it allowed); false when it is missing or not
// a number, leaving *value untouched.
bool ReadRegistryInteger(wxConfigBase& registry, const wxString& key, long* value);

// "Start" at start-up and "Stop" at exit: a missing value becomes 1, a negative one 1, any
// other one more; the result is written.
void UpdateCounter(wxConfigBase& registry, const wxString& key);

// "CrashDumps" (missing: "ExtendedMiniDumps" deleted, 2 written), "CheckForUpdates" (missing or
// not 0/1: 1), "CheckForNIUpdates" (missing or not 0/1: the value of "CheckForUpdates"),
// "Language" (missing: "en", into *languageName) and "UploadCrashReports" (missing: 1).
void RepairRegistryOptions(wxConfigBase& registry, wxString* languageName);

// ---- Window geometry and title --------------------------------------------------------------

enum WindowState : int { kWindowNormal = 0, kWindowMaximised = 1, kWindowMinimised = -1 };

struct WindowGeometry {
  wxPoint position = wxDefaultPosition;
  wxSize size{640, 480};
  int state = kWindowMaximised;
};

// The "GUI" value ("x y width height state") into *text and the geometry it gives. Missing:
// "0 0 640 480 1" is written and the default geometry (no position, 640 x 480, maximised)
// used; fewer than five numbers: the default geometry, nothing written. The position is used
// only when x and y lie in -1000..9999; an x beyond the virtual screen's width (or y beyond
// its height) becomes 0. A width or height below 1 takes the default's, and one above the
// virtual screen's (when that is known, not 0) becomes the screen's.
WindowGeometry ReadWindowGeometry(wxConfigBase& registry, wxString* text, const wxSize& virtual_screen);

// "KordalRT 26.9", with " Hotfix %u" when the hotfix number is not 0.
wxString MainWindowTitle();

// ---- Paths -----------------------------------------------------------------------------------

struct StartupPaths {
  std::string appConfig;      // "AppConfig"
  std::string daqConfig;      // "Config"
  std::string remoteConfig;   // "RemoteConfig"
  std::string project;        // "Project"
  std::string virtualEngine;  // "VirtualEngine"
};

// Reads the five paths with their defaults (the application data folder's config.app,
// config.daq and remote.daq, the documents folder's "KordalRT/Projects/Default.kpj", the
// program folder's virtual_engine.dat), writing each missing one. A project at the old
// default place (the application data folder's kordalrt.kpj) is copied to the new default and
// the path moves there only when the copy worked. A virtual engine at the old place, or one
// whose file is missing, becomes the program folder's.
StartupPaths ReadStartupPaths(wxConfigBase& registry, const ProgramFolders& folders);

// ---- Proxy credentials -----------------------------------------------------------------------

using kordal::comms::kProxySecretService;
using kordal::comms::ProxyCredentials;
using kordal::comms::SecretStoreAccess;
using kordal::comms::SystemSecretStore;

// Moves "ProxyUsername" and "ProxyPassword" (Base64; a text with any character beyond 7-bit
// decodes to nothing) into *credentials and, when both are present, sets `remember` and
// `available` and saves the pair in the secret store under kProxySecretService. Only when
// that save worked are both values deleted from the registry; otherwise they stay there and
// the credentials stay in memory for this session. A user name without a password is only
// decoded. Without a pair in the registry, the pair remembered in the secret store (the proxy
// dialog's "Remember my credentials") becomes the credentials, remembered and available; with
// none there, or an unusable store, *credentials stays as it was.
void MoveProxyCredentials(wxConfigBase& registry, ProxyCredentials* credentials, const SecretStoreAccess& store);

// ---- Crash-safe steps ------------------------------------------------------------------------

// Asks a Yes/No question (the program's headless-aware message box); wxYES or wxNO.
using AskQuestion = std::function<int(const wxString& question)>;
// Moves a file to the user's trash; true when it did.
using Discard = std::function<bool(const std::string& path)>;

// The acquisition step under "LaunchDAQFailed": a value left at 1 by a run that ended inside
// the step offers to discard the DAQ configuration (when it exists); then the value is 1
// while `initialise` runs and 0 after it succeeded. Returns what `initialise` returned.
bool RunAcquisitionStep(wxConfigBase& registry, const std::string& daq_config_path, const AskQuestion& ask,
                        const Discard& discard, const std::function<bool()>& initialise);

// The project step under "LaunchFailed": a value left at 1 with the project present offers to
// discard it (Yes: discarded, nothing loaded; No: loaded); with the project absent nothing
// is loaded. The value is 1 while `load` runs and 0 afterwards in every case.
void RunProjectStep(wxConfigBase& registry, const std::string& project_path, const AskQuestion& ask,
                    const Discard& discard, const std::function<void()>& load);

}  // namespace kordal::app
