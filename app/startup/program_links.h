#pragma once
// What the running program connects at start-up: the hooks, providers, resolvers and links
// through which the layers below the application reach the program's settings, windows and
// drivers. Each layer keeps a do-nothing default so that it can be tested alone; the program
// replaces every one of them here, so that what the tests connect, the program connects too.
//
// KordalRT::OnInit calls InstallProgramLinks right after the crash handler (before any worker
// thread starts and before the first diagram is drawn), InstallWindowLinks once the main
// window and its acquisition record exist, and OnExit calls RemoveProgramLinks after the main
// window has gone (the window takes its own links back as it releases its acquisition
// record). GUI thread only.
#include <cstdint>
#include <string>

#include "app/shared/startup_settings.h"
#include "comms/ak_server_settings.h"
#include "comms/xcp_slave.h"

class MainFrame;
struct AppOptions;

namespace kordal::app {

// The set-up of every thread the program starts (util/thread_start.h): the crash handler's
// alternate signal stack and the widget library's logging off for the thread.
void PrepareWorkerThread();

// The links that need no window: the thread set-up, the colour maps of the drawing helpers,
// the CAN output signals' and low-speed outputs' source lookups, the hardware templates'
// questions, the path of the DAQ
// debug log ("Pathnames/DAQLog", its default written back when missing), the NI product
// type names of the data-file writers, the DBC reader's version for the about box and the
// XCP slave's handler of XCP frames on the CAN input channel, and the XCP slave's network
// settings (ReadXCPNetworkSettings).
void InstallProgramLinks(const ProgramFolders& folders);
// The links to the main window, its acquisition record and the options: the run requests of
// the AK command server (posted to the window's go-online, go-offline and recording handlers)
// and its current cycle, the data-file writers' view of the acquisition set-up, the Diagram
// Defaults dialog's defaults (the options') and redraw (the window's), and the options old
// configuration files carry (the headless and remote ones taken only when the user says yes;
// No is the default). Nothing for a null window.
void InstallWindowLinks(MainFrame* frame, AppOptions* options);
// Takes the window's links back (the window releases its acquisition record); nothing when
// they are not installed.
void RemoveWindowLinks();
// Takes every link back, the window's too.
void RemoveProgramLinks();

// A silent peer's time-out, in whole seconds in the registry: the default for a missing value or
// one below 1 s, at most kMaxIdleTimeoutSeconds.
inline constexpr uint32_t kMaxIdleTimeoutSeconds = 3600;
uint32_t ReadIdleTimeoutMs(wxConfigBase& registry, const char* name, uint32_t default_ms);

// What the AK server takes from the registry: the address it binds ("Network/AKBindAddress",
// every address when missing), the peers it admits ("Network/AKAllowList", loopback only when
// missing or empty) and how long a client may stay silent ("Network/AKIdleTimeout", 60 s by
// default), with the configuration files that XCFG replaces and XGET sends.
kordal::comms::AKServerSettings ReadAKServerSettings(wxConfigBase& registry, const std::string& config_path,
                                                     const std::string& remote_path);

// What the XCP slave takes from the registry: the address it binds ("Network/XCPBindAddress",
// every address when missing), the masters it admits ("Network/XCPAllowList", loopback only when
// missing or empty) and how long a master may send no command ("Network/XCPIdleTimeout", 5 s by
// default; "Network/XCPUDPDaqIdleTimeout", 300 s by default, for a UDP master whose DAQ lists
// run).
kordal::comms::XCPNetworkSettings ReadXCPNetworkSettings(wxConfigBase& registry);

// The DAQ debug log's path as the program stores it: "Pathnames/DAQLog", or when missing the
// application-data folder's "Time_DAQ_Log.txt", which is then written back.
std::string ReadDAQLogPath(wxConfigBase& registry, const ProgramFolders& folders);

}  // namespace kordal::app
