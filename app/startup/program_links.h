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

#include "app/shared/registry_settings.h"
#include "app/shared/startup_settings.h"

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

}  // namespace kordal::app
