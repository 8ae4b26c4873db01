#pragma once
// The texts of the about box, built from plain inputs so that they are checked without a
// display: the version heading and notice, and the information text with the program
// version, the driver libraries and their versions, the build and widget-library lines, the
// legal warning, the registered analysis plug-ins and the state, processing time and system
// thread identifier of every worker thread.
//
// The driver versions are asked once, by QueryDriverVersions, through a table of the
// drivers' version calls: the NI-DAQmx binding's forwarding functions and the CAN vendors'
// version calls. A library is asked only while the DAQStructure's loaded flag of that
// library is 1; a call missing from the table counts as a failed query. The information
// text then reads only the answers, the plug-in list and the DAQStructure's thread words.
//
// Everything runs on the GUI thread. The thread words are read each once, atomically and
// without a lock, so the thread block is a snapshot whose lines may come from slightly
// different moments. Nothing here writes the DAQStructure or reports anything; nothing can
// fail beyond showing a "Version Unknown" or "not loaded" line.
#include <wx/string.h>

#include <cstdint>
#include <string>

struct DAQStructure;
struct RegisteredPlugin;

namespace kordal::app {

// The size of the PEAK PCAN-Basic API version text, terminator included.
inline constexpr uint32_t kPeakVersionTextSize = 24;
// PCAN-Basic: the channel value of "no bus" and the parameter of the API version text.
inline constexpr uint16_t kPeakNoBus = 0;
inline constexpr uint8_t kPeakApiVersion = 5;
// Kvaser CANlib: the item code of the product version word.
inline constexpr unsigned int kKvaserProductVersion = 2;

// The drivers' version calls, with the bindings' own names and parameters where they can be
// passed as they are; a null entry is a query that fails.
struct DriverVersionCalls {
  // NI-DAQmx: status 0 on success.
  int32_t (*nidaqmx_major)(uint32_t* version) = nullptr;
  int32_t (*nidaqmx_minor)(uint32_t* version) = nullptr;
  int32_t (*nidaqmx_update)(uint32_t* version) = nullptr;
  // Kvaser CANlib's canGetVersionEx(item code): the product version word for item 2.
  unsigned int (*kvaser_version)(unsigned int item) = nullptr;
  // Vector XL: calls xlGetDriverConfig and hands back the record's first word (the library
  // version); the 16-bit status, 0 on success.
  int16_t (*vector_version)(uint32_t* library_version) = nullptr;
  // PEAK PCAN-Basic's CAN_GetValue(channel, parameter, buffer, length): status 0 on success.
  uint32_t (*peak_get_value)(uint16_t channel, uint8_t parameter, void* buffer, uint32_t length) = nullptr;
  // The DBC layer's version (our DBC reader's, can/dbc.h): 0 on success.
  int (*dbc_version)(int* major, int* minor, int* build) = nullptr;
  // Whether the CAN vendor of a code (2 Kvaser, 3 Vector, 5 PEAK, 6 ETAS) is served by the
  // program's own SocketCAN layer rather than the vendor's library: then its line says so and
  // its version is not asked (the layer's answers are no vendor's version).
  bool (*own_can_layer)(uint32_t vendor) = nullptr;
};

// The program's calls: the forwarding functions of the NI-DAQmx and CAN driver bindings,
// and the DBC layer's version call once InstallDBCVersionCall has handed it in.
DriverVersionCalls DefaultDriverVersionCalls();
// The hook through which the DBC layer hands in its version call (null: none, and the
// about box reads "Kvaser kvadblib not loaded"). The program installs our DBC reader's call
// (can/dbc.h) at start-up, before the about box can open; the line then reads "KordalRT DBC
// reader Version 26.9.133 Loaded".
void InstallDBCVersionCall(int (*call)(int* major, int* minor, int* build));

// What the version calls answered.
struct DriverVersions {
  bool nidaqmx_loaded = false;
  int32_t nidaqmx_status = 0;  // the first query that did not answer 0; the later ones are not asked
  uint32_t nidaqmx_major = 0;
  uint32_t nidaqmx_minor = 0;
  uint32_t nidaqmx_update = 0;

  bool kvaser_loaded = false;
  uint32_t kvaser_version = 0;  // major in bits 16-23, minor 8-15, letter 0-7 (0: none)

  bool dbc_loaded = false;  // the DBC layer answered 0
  int dbc_major = 0;
  int dbc_minor = 0;
  int dbc_build = 0;

  bool peak_loaded = false;
  uint32_t peak_status = 0;
  std::string peak_version;  // the API version text, never longer than the buffer allows

  bool vector_loaded = false;
  int16_t vector_status = 0;
  uint32_t vector_version = 0;  // major in bits 24-31, minor 16-23, build 0-15

  bool etas_loaded = false;

  // Served by the program's own SocketCAN layer (DriverVersionCalls::own_can_layer).
  bool kvaser_own = false, vector_own = false, peak_own = false, etas_own = false;
};

// Asks each library whose loaded flag is 1 for its version (the DBC layer always); with no
// DAQStructure only the DBC layer is asked.
DriverVersions QueryDriverVersions(const DAQStructure* daq, const DriverVersionCalls& calls);

struct ProgramVersion {
  uint32_t major = 0;
  uint32_t minor = 0;
  uint32_t hotfix = 0;
  uint32_t build = 0;
};
// This build's version.
ProgramVersion CurrentProgramVersion();

// "KordalRT 26.9 64-bit", or "KordalRT 26.9 hotfix 2 64-bit" for a hotfix release.
wxString AboutHeading(const ProgramVersion& version);
// The maker's notice of rights, closing with the year 20<major>.
wxString AboutNotice(const ProgramVersion& version);
// "realtime combustion data acquisition and analysis"
wxString AboutTagLine();

// The compiler that built the program and its version, as "GCC 12.2.0".
std::string CompilerDescription();

// Everything the information text shows.
struct AboutInputs {
  ProgramVersion version;
  DriverVersions drivers;
  std::string compiler;                       // CompilerDescription()
  wxString widgets_version;                   // the widget library's name and version: "wxWidgets 3.2.2"
  wxString widgets_credit;                    // the widget library's notice, one line
  int language = 0;                           // the user-interface language (a wxLanguage)
  const RegisteredPlugin* plugins = nullptr;  // in registration order
  const DAQStructure* daq = nullptr;          // null: no thread block
};

// The inputs of this process: the version, the driver answers, the compiler, the widget
// library, the user-interface language and the registered plug-ins.
AboutInputs CurrentAboutInputs(const DAQStructure* daq);

// The information text, from the program version line to the last thread line.
wxString AboutInformationText(const AboutInputs& inputs);

}  // namespace kordal::app
