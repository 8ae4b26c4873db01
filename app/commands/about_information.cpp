/*
 * Asks the driver libraries for their versions, gathers these answers with the program, compiler,
 * widget-library and plug-in data, and renders the lot as one text. CurrentAboutInputs fills the
 * inputs: DefaultDriverVersionCalls supplies a table of function pointers, and QueryDriverVersions
 * turns it into plain values. AboutInformationText then formats those values through one Append
 * function per driver and calls no driver itself. Only the thread block still reads live atomics
 * from the DAQStructure. The one piece of state kept here is the DBC version call, which has to be
 * installed before the table is built to appear in the text.
 */
#include "app/commands/about_information.h"

#include <wx/language.h>
#include <wx/utils.h>

#include <atomic>
#include <cstring>
#include <mutex>

#include "analysis/analysis_types.h"
#include "app/shared/program_state.h"
#include "daq/can_binding.h"
#include "daq/daq_structure.h"
#include "daq/nidaqmx/driver_binding.h"
#include "util/version.h"

namespace kordal::app {

namespace {

// Guards dbc_call. The lock covers only the copying of the pointer; the call itself runs later
// from the table, with the mutex released.
std::mutex dbc_call_mutex;
int (*dbc_call)(int* major, int* minor, int* build) = nullptr;

// The NI binding's forwarding functions take the driver's own integer types.
int32_t NIDAQmxMajor(uint32_t* version) { return DAQmxGetSysNIDAQMajorVersion(version); }
int32_t NIDAQmxMinor(uint32_t* version) { return DAQmxGetSysNIDAQMinorVersion(version); }
int32_t NIDAQmxUpdate(uint32_t* version) { return DAQmxGetSysNIDAQUpdateVersion(version); }

// Maps the vendor codes of DriverVersionCalls::own_can_layer to the binding's enum. The initial
// value of `library` is never used as an answer, since every case assigns it and an unknown code
// returns false first.
bool OwnCANLayerBound(uint32_t vendor) {
  using kordal::daq::CANLibrary;
  CANLibrary library = CANLibrary::kKvaser;
  switch (vendor) {
    case 2: library = CANLibrary::kKvaser; break;
    case 3: library = CANLibrary::kVector; break;
    case 5: library = CANLibrary::kPeak; break;
    case 6: library = CANLibrary::kEtasOci; break;
    default: return false;
  }
  return kordal::daq::OwnCANLayerBound(library);
}

// Of the Vector driver's whole configuration only the library version is wanted.
int16_t VectorLibraryVersion(uint32_t* version) {
  XLdriverConfig config{};
  const XLstatus status = xlGetDriverConfig(&config);
  // On failure *version keeps the caller's value, so the status has to be looked at before the
  // number.
  if (status == XL_SUCCESS) *version = config.dllVersion;
  return status;
}

// Fixed texts of a record need not hold a terminator within their size.
wxString FixedText(const char* text, std::size_t size) { return wxString::FromUTF8(text, strnlen(text, size)); }

// Indices of the thread identifier table.
enum ThreadIdIndex : uint32_t {
  kIdAK = 1,
  kIdAlarm = 2,
  kIdCANOutput = 3,
  kIdAcquisition = 4,
  kIdDisplay = 5,
  kIdLSInput = 6,
  kIdLSOutput = 7,
  kIdRecording = 8,
  kIdStatistics = 9,
  kIdVision = 10,
  kIdWatchdog = 11,
  kIdXCP = 12,
  kIdCANInput = 13,
  kIdRemote = 14,
  kIdHousekeeping = 15,
};
constexpr uint32_t kThreadIdEntries = 256;

// An index outside the table gives 0 rather than a read past the array, so a thread line can show
// (0).
uint32_t ThreadId(const DAQStructure& daq, uint32_t index) {
  return index < kThreadIdEntries ? daq.thread_ids[index].load() : 0;
}

// The analysis thread of slot i keeps its identifier at 255 - i; slots beyond the table
// have none.
uint32_t AnalysisThreadId(const DAQStructure& daq, uint32_t slot) {
  // The bound is tested before the subtraction because unsigned arithmetic would wrap for a slot
  // above 255. Slot 0 reads entry 255 and slot 3 entry 252, so the slots grow down from the top
  // while the named indices sit at 1 to 15.
  return slot < kThreadIdEntries ? ThreadId(daq, kThreadIdEntries - 1 - slot) : 0;
}

wxString StateName(uint32_t state) { return wxString::FromUTF8(kordal::daq::ThreadStateName(state)); }

// The order of the tests matters: the status is 0 by default too, so it means success only once
// the loaded flag is known to be set. An update of 0 is dropped from the text: 23, 5, 0 reads
// "23.5", while 23, 5, 1 reads "23.5.1".
void AppendNIDAQmx(wxString& text, const DriverVersions& d) {
  if (!d.nidaqmx_loaded)
    text += _("NI-DAQmx not loaded\n");
  else if (d.nidaqmx_status != 0)
    text += _("NI-DAQmx Version Unknown\n");
  else if (d.nidaqmx_update == 0)
    text += wxString::Format(_("NI-DAQmx Version %u.%u Loaded\n"), d.nidaqmx_major, d.nidaqmx_minor);
  else
    text +=
        wxString::Format(_("NI-DAQmx Version %u.%u.%u Loaded\n"), d.nidaqmx_major, d.nidaqmx_minor, d.nidaqmx_update);
}

// The line of a vendor served by the program's own SocketCAN layer.
wxString OwnLayerLine(const char* library) {
  return wxString::Format(_("%s not installed: KordalRT SocketCAN layer Loaded\n"), library);
}

void AppendKvaser(wxString& text, const DriverVersions& d) {
  // Tested first because QueryDriverVersions leaves kvaser_loaded false for a vendor on the own
  // layer; the next test would otherwise report it as not loaded.
  if (d.kvaser_own) {
    text += OwnLayerLine("Kvaser CANLIB");
    return;
  }
  if (!d.kvaser_loaded) {
    text += _("Kvaser CANLIB not loaded\n");
    return;
  }
  // Unpacks one byte per part: 0x00050C61 gives major 5, minor 12 and letter 0x61, shown as
  // "5.12a". With a low byte of 0 the letter is left out, as %c would put a null character into
  // the text.
  const unsigned major = (d.kvaser_version >> 16) & 0xFF;
  const unsigned minor = (d.kvaser_version >> 8) & 0xFF;
  const unsigned letter = d.kvaser_version & 0xFF;
  if (letter != 0)
    text += wxString::Format(_("Kvaser CANLIB Version %u.%u%c Loaded\n"), major, minor, static_cast<char>(letter));
  else
    text += wxString::Format(_("Kvaser CANLIB Version %u.%u Loaded\n"), major, minor);
}

// Our DBC reader stands in for the Kvaser database library: the line names it once it answers.
void AppendDBC(wxString& text, const DriverVersions& d) {
  if (d.dbc_loaded)
    text += wxString::Format(_("KordalRT DBC reader Version %d.%d.%d Loaded\n"), d.dbc_major, d.dbc_minor, d.dbc_build);
  else
    text += _("Kvaser kvadblib not loaded\n");
}

void AppendPeak(wxString& text, const DriverVersions& d) {
  if (d.peak_own)
    text += OwnLayerLine("PEAK PCAN-Basic");
  else if (!d.peak_loaded)
    text += _("PEAK PCAN-Basic not loaded\n");
  else if (d.peak_status != 0)
    text += _("PEAK PCAN-Basic Version Unknown\n");
  else
    text += wxString::Format(_("PEAK PCAN-Basic Version %s Loaded\n"), wxString::FromUTF8(d.peak_version));
}

// Same order as the other vendors: own layer, loaded flag, status, then the number. A version word
// of 0x141E000E splits into 20, 30 and 14 and reads "20.30.14"; the build takes the low 16 bits,
// not 8.
void AppendVector(wxString& text, const DriverVersions& d) {
  if (d.vector_own)
    text += OwnLayerLine("Vector XL Library");
  else if (!d.vector_loaded)
    text += _("Vector XL Library not loaded\n");
  else if (d.vector_status != 0)
    text += _("Vector XL Library Version Unknown\n");
  else
    text += wxString::Format(_("Vector XL Library Version %u.%u.%u Loaded\n"), (d.vector_version >> 24) & 0xFF,
                             (d.vector_version >> 16) & 0xFF, d.vector_version & 0xFFFF);
}

void AppendThreads(wxString& text, const DAQStructure& daq) {
  // The thread texts are not translated: support reads them. Every time has three decimals,
  // as a millisecond figure needs no more.
  text += wxString::Format("\n\nDAQ Thread: %s %0.3fms (%u)\n", StateName(daq.daq_status.load(std::memory_order_seq_cst)),
                           static_cast<double>(daq.time_daq.load()), ThreadId(daq, kIdAcquisition));
  // Read once, so the number of analysis lines is fixed for this text.
  const uint32_t slots = daq.slot_count;
  for (uint32_t i = 0; i < slots; ++i) {
    // The per-slot arrays exist only while a run's wait objects do.
    const uint32_t state = daq.slot_states ? daq.slot_states[i].load() : 0;
    // Without the array the line still appears, with a time of 0.000ms.
    const float time = daq.slot_times ? daq.slot_times[i].load() : 0.0f;
    text += wxString::Format("Analysis Thread[%u]: %s %0.3fms (%u)\n", i, StateName(state), static_cast<double>(time),
                             AnalysisThreadId(daq, i));
  }
  // Both helpers take the atomics by reference and load them while formatting, so each value is
  // read at the moment its own line is made. The last argument is an index into the identifier
  // table, not the identifier itself.
  auto line = [&](const char* name, const std::atomic<uint32_t>& state, uint32_t id) {
    text += wxString::Format("%s Thread: %s (%u)\n", name, StateName(state.load()), ThreadId(daq, id));
  };
  auto timed = [&](const char* name, const std::atomic<uint32_t>& state, const std::atomic<float>& time, uint32_t id) {
    text += wxString::Format("%s Thread: %s %0.3fms (%u)\n", name, StateName(state.load()),
                             static_cast<double>(time.load()), ThreadId(daq, id));
  };
  line("AK", daq.state_ak, kIdAK);
  line("Alarm", daq.state_alarm, kIdAlarm);
  line("CAN Input", daq.state_can_input, kIdCANInput);
  timed("CAN Output", daq.state_can_output, daq.time_can_output, kIdCANOutput);
  timed("Display", daq.state_display, daq.time_display, kIdDisplay);
  timed("Low Speed Input", daq.state_ls_input, daq.time_ls_input, kIdLSInput);
  line("Low Speed Output", daq.state_ls_output, kIdLSOutput);
  text += wxString::Format("Recording Thread: %s %0.3fms (%u)\n", StateName(daq.state_recording.load()),
                           static_cast<double>(daq.time_recording.load()), ThreadId(daq, kIdRecording));
  timed("Statistics", daq.state_stats, daq.time_stats, kIdStatistics);
  timed("ATI VISION", daq.state_vision, daq.time_vision, kIdVision);
  line("Watchdog", daq.state_watchdog, kIdWatchdog);
  line("XCP", daq.state_xcp, kIdXCP);
  line("Remote", daq.state_remote, kIdRemote);
  // The last line carries no newline, so the whole text ends without an empty line.
  text += wxString::Format("HouseKeeping Thread: %s (%u)", StateName(daq.state_housekeeping.load()),
                           ThreadId(daq, kIdHousekeeping));
}

}  // namespace

DriverVersionCalls DefaultDriverVersionCalls() {
  DriverVersionCalls calls;
  calls.nidaqmx_major = NIDAQmxMajor;
  calls.nidaqmx_minor = NIDAQmxMinor;
  calls.nidaqmx_update = NIDAQmxUpdate;
  calls.kvaser_version = canGetVersionEx;
  calls.vector_version = VectorLibraryVersion;
  calls.peak_get_value = CAN_GetValue;
  calls.own_can_layer = OwnCANLayerBound;
  std::lock_guard lock(dbc_call_mutex);
  // The pointer is copied into the table: a call installed afterwards shows up only in tables
  // built later.
  calls.dbc_version = dbc_call;
  return calls;
}

void InstallDBCVersionCall(int (*call)(int* major, int* minor, int* build)) {
  std::lock_guard lock(dbc_call_mutex);
  dbc_call = call;
}

DriverVersions QueryDriverVersions(const DAQStructure* daq, const DriverVersionCalls& calls) {
  DriverVersions d;
  // Only the value 1 counts as loaded. With any other value the NI-DAQmx fields keep their
  // defaults and no driver function is called.
  if (daq && daq->nidaqmx_loaded == 1) {
    d.nidaqmx_loaded = true;
    // Asked in this order; a failed query leaves the later ones unasked.
    const std::pair<int32_t (*)(uint32_t*), uint32_t*> queries[] = {
        {calls.nidaqmx_major, &d.nidaqmx_major},
        {calls.nidaqmx_minor, &d.nidaqmx_minor},
        {calls.nidaqmx_update, &d.nidaqmx_update},
    };
    for (const auto& [call, value] : queries) {
      // A missing call is given status -1 and so ends the loop like a failed one. If major answers
      // and minor fails, d.nidaqmx_major is already filled, but the non-zero status makes
      // AppendNIDAQmx ignore it.
      d.nidaqmx_status = call ? call(value) : -1;
      if (d.nidaqmx_status != 0) break;
    }
  }
  // Settled before the vendor queries below, which skip a vendor whose own flag is set. The loaded
  // flag comes first in each test, so the layer is not asked about a library that is not loaded.
  if (daq && calls.own_can_layer) {
    d.kvaser_own = daq->kvaser_loaded == 1 && calls.own_can_layer(2);
    d.vector_own = daq->vector_loaded == 1 && calls.own_can_layer(3);
    d.peak_own = daq->peak_loaded == 1 && calls.own_can_layer(5);
    d.etas_own = daq->etas_loaded == 1 && calls.own_can_layer(6);
  }
  // Kvaser has no "Version Unknown" line: without its version call it reads as not loaded.
  if (daq && daq->kvaser_loaded == 1 && !d.kvaser_own && calls.kvaser_version) {
    d.kvaser_loaded = true;
    d.kvaser_version = calls.kvaser_version(kKvaserProductVersion);
  }
  // Needs no DAQStructure. The three numbers count only when the call returned 0, as AppendDBC
  // reads them behind dbc_loaded.
  if (calls.dbc_version) d.dbc_loaded = calls.dbc_version(&d.dbc_major, &d.dbc_minor, &d.dbc_build) == 0;
  if (daq && daq->peak_loaded == 1 && !d.peak_own) {
    d.peak_loaded = true;
    char buffer[kPeakVersionTextSize] = {};
    // A missing call gets status 1, since any non-zero value selects the "Version Unknown" line.
    d.peak_status = calls.peak_get_value ? calls.peak_get_value(kPeakNoBus, kPeakApiVersion, buffer, sizeof buffer) : 1;
    // A driver that fills the whole buffer leaves no terminator: the text ends at the buffer.
    buffer[kPeakVersionTextSize - 1] = '\0';
    // Copies the text out of the local buffer, which ends with this block; after a failure the
    // string stays empty.
    if (d.peak_status == 0) d.peak_version = buffer;
  }
  if (daq && daq->vector_loaded == 1 && !d.vector_own) {
    d.vector_loaded = true;
    d.vector_status = calls.vector_version ? calls.vector_version(&d.vector_version) : -1;
  }
  // Set from the flag alone, even when the own layer serves ETAS, so the reader of these answers
  // must test etas_own before etas_loaded.
  d.etas_loaded = daq && daq->etas_loaded == 1;
  return d;
}

ProgramVersion CurrentProgramVersion() {
  // Filled by position: the order has to match the members of ProgramVersion, major, minor,
  // hotfix, build.
  return {GetVersionMajor(), GetVersionMinor(), GetVersionHotfix(), GetVersionBuild()};
}

wxString AboutHeading(const ProgramVersion& version) {
  if (version.hotfix == 0) return wxString::Format(_("KordalRT %u.%u 64-bit"), version.major, version.minor);
  return wxString::Format(_("KordalRT %u.%u hotfix %u 64-bit"), version.major, version.minor, version.hotfix);
}

wxString AboutNotice(const ProgramVersion& version) {
  return wxString::Format(_("All rights reserved. Copyright (c) Meridel 2008-20%u"), version.major);
}

wxString AboutTagLine() { return _("realtime combustion data acquisition and analysis"); }

std::string CompilerDescription() {
// Two macros are needed because # does not expand its argument. KORDAL_TEXT first expands __GNUC__
// to, say, 12 and then yields "12"; KORDAL_TEXT_ alone would yield "__GNUC__".
#define KORDAL_TEXT_(x) #x
#define KORDAL_TEXT(x) KORDAL_TEXT_(x)
#if defined(__clang__)
  // Clang is tested before GCC because it defines __GNUC__ as well and would otherwise be reported
  // as GCC.
  return "Clang " KORDAL_TEXT(__clang_major__) "." KORDAL_TEXT(__clang_minor__) "." KORDAL_TEXT(__clang_patchlevel__);
#elif defined(__GNUC__)
  return "GCC " KORDAL_TEXT(__GNUC__) "." KORDAL_TEXT(__GNUC_MINOR__) "." KORDAL_TEXT(__GNUC_PATCHLEVEL__);
#else
  return "an unknown compiler";
#endif
#undef KORDAL_TEXT
#undef KORDAL_TEXT_
}

AboutInputs CurrentAboutInputs(const DAQStructure* daq) {
  AboutInputs inputs;
  inputs.version = CurrentProgramVersion();
  inputs.drivers = QueryDriverVersions(daq, DefaultDriverVersionCalls());
  inputs.compiler = CompilerDescription();
  const wxVersionInfo library = wxGetLibraryVersionInfo();
  inputs.widgets_version = library.GetVersionString();
  inputs.widgets_credit = library.GetCopyright();
  const ProgramState* app = GetProgramState();
  // Without a program state the default language is taken, which adds no translation credit.
  inputs.language = app ? app->language : wxLANGUAGE_DEFAULT;
  inputs.plugins = Get_Plugin_List();
  // The plug-in list and the DAQStructure are passed on as pointers, not copied; both must stay
  // alive until AboutInformationText has run.
  inputs.daq = daq;
  return inputs;
}

wxString AboutInformationText(const AboutInputs& in) {
  const DriverVersions& d = in.drivers;
  wxString text = wxString::Format(_("KordalRT Version %u.%u.%u.%u"), in.version.major, in.version.minor,
                                   in.version.hotfix, in.version.build);
  text += _(" (Linux)");
  text += "\n";
  AppendNIDAQmx(text, d);
  AppendKvaser(text, d);
  AppendDBC(text, d);
  AppendPeak(text, d);
  AppendVector(text, d);
  // ETAS has no version query, so its line tells only who serves it or whether it is loaded.
  if (d.etas_own)
    text += OwnLayerLine("ETAS BOA2 Library");
  else
    text += d.etas_loaded ? _("ETAS BOA2 Library Loaded\n") : _("ETAS BOA2 Library not loaded\n");
  text += "Compiled with " + wxString::FromUTF8(in.compiler) + "\n";
  text += wxString::Format(_("Running %s\n"), in.widgets_version);
  text += in.widgets_credit + "\n";
  // Compares with this one language code, so a regional variant of Spanish does not match.
  if (in.language == wxLANGUAGE_SPANISH) text += _("Spanish translation by Lucia Ferrer Ortega\n");
  text +=
      _("\nWarning: This computer program is protected by copyright law and international treaties. Unauthorised "
        "reproduction or distribution of this program, or of any part of it, may result in severe civil and criminal "
        "penalties, and will be prosecuted to the maximum extent possible under the law.");
  // Each block brings its own leading blank line because the warning above ends without a newline.
  // An empty list adds nothing.
  for (const RegisteredPlugin* p = in.plugins; p; p = p->next)
    text += wxString::Format(_("\n\nPlugin: %s (%u channels)\n%s"), FixedText(p->file_name, sizeof p->file_name),
                             p->type_count, FixedText(p->description, sizeof p->description));
  if (in.daq) AppendThreads(text, *in.daq);
  return text;
}

}  // namespace kordal::app
