#pragma once
// The acquisition side's start and end: what the main window's InitialiseDAQ does between
// the driver libraries and the resident worker threads, and how its close ends those threads.
//
// InitialiseAcquisition brings a DAQStructure from the main window's construction to the
// offline, ready state (run-time state reset, drivers bound, NI devices found, the two
// acquisition data sources, the DAQ configuration loaded or a default one built, the live data
// file, CAN, the virtual engine, the optional reload of the last acquisition) and starts the
// nine resident threads, each on its own mutex and condition (the CAN input thread on wait
// objects of its own) with the priority the configuration stores for it. The window's own
// parts come in through AcquisitionStartHooks, so the sequence runs in tests without a
// display. It holds the configuration mutex throughout; the routines it calls that lock it
// again run under that lock (it is recursive).
//
// Reports: log entries at the "message" severity, prefixed "MainFrame::InitialiseDAQ: ". A
// mutex or condition that cannot be made is logged, and its thread is then not created (a
// failure, rather than a thread waiting on a wait object that does not exist).
//
// GUI thread. The threads belong to the ResidentThreads record, which the main window keeps
// until its close has ended them one by one (app/startup/tidy_up.h); StopResidentThreads ends them
// all together where there is no window.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "acquisition/display_thread.h"
#include "acquisition/ls_output_thread.h"
#include "app/run/watchdog_thread.h"
#include "can/can_input_thread.h"
#include "comms/ak_thread.h"
#include "comms/housekeeping_thread.h"
#include "comms/remote_thread.h"
#include "comms/xcp_thread.h"
#include "daq/daq_structure.h"
#include "project/alarm_thread.h"

struct DataSource;

namespace kordal::app {

// The resident threads with their wait objects; null until InitialiseAcquisition made them.
struct ResidentThreads {
  std::unique_ptr<std::mutex> lsOutputMutex;
  std::unique_ptr<std::condition_variable> lsOutputCondition;
  std::unique_ptr<kordal::acquisition::LSOutputThread> lsOutputThread;
  std::unique_ptr<kordal::can::CANInputThread> canInputThread;
  std::unique_ptr<std::mutex> displayMutex;
  std::unique_ptr<std::condition_variable> displayCondition;
  std::unique_ptr<kordal::acquisition::DisplayThread> displayThread;
  std::unique_ptr<std::mutex> watchdogMutex;
  std::unique_ptr<std::condition_variable> watchdogCondition;
  std::unique_ptr<WatchdogThread> watchdogThread;
  std::unique_ptr<std::mutex> alarmMutex;
  std::unique_ptr<std::condition_variable> alarmCondition;
  std::unique_ptr<kordal::project::AlarmThread> alarmThread;
  std::unique_ptr<std::mutex> akMutex;
  std::unique_ptr<std::condition_variable> akCondition;
  std::unique_ptr<kordal::comms::AKThread> akThread;
  std::unique_ptr<std::mutex> xcpMutex;
  std::unique_ptr<std::condition_variable> xcpCondition;
  std::unique_ptr<kordal::comms::XCPThread> xcpThread;
  std::unique_ptr<std::mutex> remoteMutex;
  std::unique_ptr<std::condition_variable> remoteCondition;
  std::unique_ptr<kordal::comms::RemoteThread> remoteThread;
  std::unique_ptr<std::mutex> houseKeepingMutex;
  std::unique_ptr<std::condition_variable> houseKeepingCondition;
  std::unique_ptr<kordal::comms::HouseKeepingThread> houseKeepingThread;
};

struct AcquisitionStartSettings {
  bool* remoteDAQ = nullptr;  // the options' flag; null without options (taken as false)
  bool reloadDataAtStart = false;
  uint32_t socketCANVendor = 2;  // "CAN/SocketCANVendor": who lists SocketCAN interfaces no vendor owns
  std::string daqConfigPath;
  std::string remoteConfigPath;
  std::string lastDataPath;  // the application data folder's last_data.dat
};

// The main window's parts of the sequence. Any hook may be empty: it is then skipped (a data
// source hook then gives none).
struct AcquisitionStartHooks {
  std::function<void(const std::string& text)> status;  // field 0 of the status bar (untranslated)
  std::function<DataSource*()> createDAQDataSource;     // linked into the window's list
  std::function<DataSource*()> newDAQFileDataSource;    // in no list
  std::function<bool(DAQStructure*)> resetDialog;       // the hardware-template offer; false: declined
  std::function<void()> loadVirtualEngine;
  std::function<DataSource*(const std::string& path)> reloadLastData;  // into the acquisition's source
  std::function<void()> updateMaxCycles;
  std::function<void(int32_t state)> setRunButtons;
  // Makes one row's mutex; empty: a new std::mutex. A test returns null to refuse a row (the
  // row names are "LS Output", "Display", "Watchdog", "Alarm", "AK", "XCP", "Remote",
  // "HouseKeeping").
  std::function<std::mutex*(const std::string& row)> makeMutex;
  // Where the low-speed output thread posts its boxes (null: they are only logged).
  kordal::acquisition::EventSink* lsOutputEvents = nullptr;
  // Connects the display thread to the window (its recording requests, the minimum display
  // update) before it runs.
  std::function<void(kordal::acquisition::DisplayThread* display)> connectDisplay;
  // Gives the housekeeping thread the program's services before it runs.
  std::function<void(kordal::comms::HouseKeepingThread* thread)> connectHouseKeeping;
  // Gives the remote-unit thread the window's hooks and the unit's address before it runs.
  std::function<void(kordal::comms::RemoteThread* thread)> connectRemote;
};

// See the header's paragraph. True when every resident thread was created and started; false
// at once for a null record or thread set, and after any thread failure (the other steps and
// threads still run).
bool InitialiseAcquisition(DAQStructure* daq, ResidentThreads* threads, const AcquisitionStartSettings& settings,
                           const AcquisitionStartHooks& hooks);

// The run-time half of the record in its offline, nothing-happened-yet state.
void ResetRunTimeState(DAQStructure* daq);

// Asks every resident thread to end, wakes it and waits at most `timeout` for all of them
// together. Ended threads are destroyed with their wait objects and the record's pointers to
// the conditions are cleared; a thread still running after the time-out is logged ("%s thread
// did not end") and left alive with its wait objects, never destroyed under it. True when all
// ended.
bool StopResidentThreads(ResidentThreads* threads, DAQStructure* daq, std::chrono::milliseconds timeout);

// The acquisition data source as both acquisition sources are made: "DAQ", "Data
// Acquisition", format 11, analysis state 1, acquisition flag 1, the unique id of those names,
// an empty data file with no analysis threads and an empty analysis collection. A failed
// allocation is fatal (reported, exit code 1).
DataSource* NewAcquisitionDataSource();
// Loads the virtual engine file `path` as the simulated back-end's engine, releasing one
// loaded before ("Virtual engine not empty.  Releasing file structure..."). A file that does
// not load leaves an empty engine with the configuration's strokes and the live data file's
// crank resolution ("Failed to load virtual engine"), so the back-end plays its built-in
// waveform and nobody tries to load it again. Needs the record and its acquisition source.
void LoadVirtualEngine(DAQStructure* daq, const std::string& path);

// Frees a source made by NewAcquisitionDataSource with its data file and collection, as any
// data source is freed (kordal::project::FreeDataSource).
void FreeAcquisitionDataSource(DataSource* source);

}  // namespace kordal::app
