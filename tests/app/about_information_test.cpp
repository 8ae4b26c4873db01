// The about box's texts without a display: the version lines, each driver library's line
// from the answers of its version calls (NI-DAQmx through the simulated driver, the CAN
// vendors through stand-in calls), the plug-in blocks and the thread block.
#include <gtest/gtest.h>

#include <wx/init.h>
#include <wx/language.h>
#include <wx/version.h>

#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "analysis/analysis_types.h"
#include "app/commands/about_dialog.h"
#include "app/commands/about_information.h"
#include "can/dbc.h"
#include "daq/can_binding.h"
#include "daq/daq_structure.h"
#include "daq/nidaqmx/driver_binding.h"
#include "platform/nidaqmx/nisim_control.h"
#include "tests/support/driver_bindings.h"
#include "tests/support/build_paths.h"

namespace {

using kordal::app::AboutInformationText;
using kordal::app::AboutInputs;
using kordal::app::DriverVersionCalls;
using kordal::app::DriverVersions;
using kordal::app::ProgramVersion;
using kordal::app::QueryDriverVersions;

// Expected values here are plain std::string literals, so every wxString from the program is
// turned into UTF-8 bytes before it is compared.
std::string Utf8(const wxString& text) { return std::string(text.utf8_str()); }

// A DAQStructure released as its owner releases it.
struct Daq {
  // The destructor also runs when an ASSERT_ macro returns early from a test. Pass this on by
  // reference or by the address of the record: a copy would run FreeDAQConfig on the same members
  // a second time.
  DAQStructure record;
  ~Daq() { FreeDAQConfig(&record); }
};

// The lines of a text, without their newlines.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  // The condition moves end to the next newline and the step restarts one character behind it, so
  // two newlines in a row give an empty line instead of being merged.
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  // The rest after the last newline is added even when it is empty: "a\nb" gives two entries and
  // "a\n" gives "a" and "". The result therefore has at least one entry, and index 0 is valid for
  // an empty text too.
  lines.push_back(text.substr(start));
  return lines;
}

// Builds the text with a fixed version, compiler and library, so that the expected strings don't
// depend on the machine that compiles the tests. The driver lines come from drivers alone; daq
// only adds the thread block, and a record used for the query doesn't appear here unless it is
// passed again.
std::string TextOf(const DriverVersions& drivers, const DAQStructure* daq = nullptr) {
  AboutInputs inputs;
  inputs.version = {26, 9, 0, 133};
  inputs.drivers = drivers;
  inputs.compiler = "GCC 12.2.0";
  inputs.widgets_version = "wxWidgets 3.2.2";
  inputs.widgets_credit = "Copyright (c) 1992-2023 wxWidgets team";
  inputs.daq = daq;
  return Utf8(AboutInformationText(inputs));
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The first line shows all four numbers, while the heading mentions the hotfix only when it isn't
// zero: 26.9.0 gives "26.9 64-bit" and 26.9.2 gives "26.9 hotfix 2 64-bit". The notice must end in
// the year that belongs to major version 26, which is 2026.
TEST(AboutVersion, FirstLineHeadingAndNoticeFollowTheVersion) {
  struct Case {
    ProgramVersion version;
    const char* first_line;
    const char* heading;
  };
  const Case cases[] = {
      {{26, 9, 0, 133}, "KordalRT Version 26.9.0.133 (Linux)", "KordalRT 26.9 64-bit"},
      {{26, 9, 2, 133}, "KordalRT Version 26.9.2.133 (Linux)", "KordalRT 26.9 hotfix 2 64-bit"},
  };
  for (const Case& c : cases) {
    AboutInputs inputs;
    inputs.version = c.version;
    EXPECT_EQ(Lines(Utf8(AboutInformationText(inputs)))[0], c.first_line);
    EXPECT_EQ(Utf8(kordal::app::AboutHeading(c.version)), c.heading);
    const std::string notice = Utf8(kordal::app::AboutNotice(c.version));
    EXPECT_EQ(notice.substr(notice.size() - 4), "2026") << notice;
  }
}

// These are literals on purpose: they fail when the program's version moves, and have to be
// changed together with it. The 26.9.133 expected from the DBC reader further down moves with
// them.
TEST(AboutVersion, ThisBuildIsTheProgramVersion) {
  const ProgramVersion v = kordal::app::CurrentProgramVersion();
  EXPECT_EQ(v.major, 26u);
  EXPECT_EQ(v.minor, 9u);
  EXPECT_EQ(v.hotfix, 0u);
  EXPECT_EQ(v.build, 133u);
}

// ---- NI-DAQmx through the simulated driver ---------------------------------------------

class AboutNIDAQmx : public ::testing::Test {
 protected:
  // First member, so that the binding is forgotten after everything else has ended.
  DriverBindingScope bindings_;

  // The library path has to be set before initialise_NIDAQmx_DLL binds the driver. A failed ASSERT
  // here skips the test body.
  void SetUp() override {
    std::string error;
    sim_ = kordal::nisim::LoadControl(NISIM_CORE_PATH, &error);
    ASSERT_NE(sim_, nullptr) << error;
    kordal::daq::SetNIDAQmxLibrary(NISIM_DAQMX_PATH);
    ASSERT_TRUE(initialise_NIDAQmx_DLL());
    sim_->Reset();
    // The query looks at the flag in the record it is given, and the initialise call above never
    // receives this record, so the flag is set by hand.
    daq_.record.nidaqmx_loaded = 1;
  }
  void TearDown() override {
    // TearDown runs even when SetUp stopped at a failed LoadControl, and sim_ is null then.
    if (sim_) sim_->Reset();
  }

  // The version queries the driver saw, in order.
  std::vector<std::string> VersionCalls() {
    std::vector<std::string> calls;
    // The log holds every driver call, so only names containing "NIDAQ" are kept.
    // DAQmxGetSysNIDAQMajorVersion passes; a name that merely starts with DAQmx doesn't.
    for (const auto& record : sim_->CallLog())
      if (record.function.find("NIDAQ") != std::string::npos) calls.push_back(record.function);
    return calls;
  }
  std::string NILine() {
    const DriverVersions d = QueryDriverVersions(&daq_.record, kordal::app::DefaultDriverVersionCalls());
    return Lines(TextOf(d))[1];
  }

  kordal::nisim::Control* sim_ = nullptr;
  // Declared last and so destroyed first: FreeDAQConfig runs while the driver binding is still in
  // place.
  Daq daq_;
};

// An update number of 0 is left out, so 21.3.0 reads "21.3" while 21.3.1 is shown in full.
TEST_F(AboutNIDAQmx, VersionWithAndWithoutUpdate) {
  sim_->SetDriverVersion(21, 3, 0);
  EXPECT_EQ(NILine(), "NI-DAQmx Version 21.3 Loaded");
  sim_->SetDriverVersion(21, 3, 1);
  EXPECT_EQ(NILine(), "NI-DAQmx Version 21.3.1 Loaded");
  // The two queries above are already in the log. Without clearing it, the exact comparison below
  // would find nine calls instead of three.
  sim_->ClearCallLog();
  NILine();
  EXPECT_EQ(VersionCalls(), (std::vector<std::string>{"DAQmxGetSysNIDAQMajorVersion", "DAQmxGetSysNIDAQMinorVersion",
                                                      "DAQmxGetSysNIDAQUpdateVersion"}));
}

// The major query succeeds with 21, yet nothing of it may reach the line: one failed part makes
// the whole version unknown. The call log also proves that the query stops at the failure.
TEST_F(AboutNIDAQmx, AFailingMinorQueryIsUnknownAndTheUpdateIsNotAsked) {
  sim_->SetDriverVersion(21, 3, 1);
  kordal::nisim::FaultSpec fault;
  fault.function = "DAQmxGetSysNIDAQMinorVersion";
  // NI-DAQmx reports errors as negative status values; positive ones are warnings.
  fault.status = -200088;
  sim_->AddFault(fault);
  sim_->ClearCallLog();
  EXPECT_EQ(NILine(), "NI-DAQmx Version Unknown");
  EXPECT_EQ(VersionCalls(), (std::vector<std::string>{"DAQmxGetSysNIDAQMajorVersion", "DAQmxGetSysNIDAQMinorVersion"}));
}

TEST_F(AboutNIDAQmx, NotLoadedAsksNothing) {
  // Only the value 1 counts as loaded. The 2 checks that the flag isn't treated as a plain true or
  // false.
  for (uint8_t flag : {0, 2}) {
    daq_.record.nidaqmx_loaded = flag;
    sim_->ClearCallLog();
    EXPECT_EQ(NILine(), "NI-DAQmx not loaded");
    EXPECT_TRUE(VersionCalls().empty());
  }
}

// ---- The CAN vendors and the DBC layer through stand-in calls ---------------------------

struct Answers {
  unsigned kvaser_word = 0;
  unsigned kvaser_item = 0;
  int kvaser_calls = 0;
  int16_t vector_status = 0;
  uint32_t vector_word = 0;
  int vector_calls = 0;
  uint32_t peak_status = 0;
  std::string peak_text;
  bool peak_fill = false;  // fills the whole buffer, leaving no terminator
  int peak_calls = 0;
  // 99 is a value the tests don't expect. Channel 0 is the correct argument, so a start value of 0
  // would pass even if the channel had never been handed over.
  uint16_t peak_channel = 99;
  uint8_t peak_parameter = 99;
  uint32_t peak_length = 0;
  int dbc_status = 0;
};
// Shared by the tests in this process. AboutCAN::SetUp puts it back to its defaults; a test
// outside that fixture would see what the last one left.
Answers answers;

// The returned calls read the global answers when they run, not when they are made, so a test can
// change an answer between two queries.
DriverVersionCalls StandInCalls() {
  DriverVersionCalls calls;
  calls.kvaser_version = [](unsigned item) {
    ++answers.kvaser_calls;
    answers.kvaser_item = item;
    return answers.kvaser_word;
  };
  calls.vector_version = [](uint32_t* word) {
    ++answers.vector_calls;
    *word = answers.vector_word;
    // The word is written whatever the status is, so a failing status comes with a plausible
    // version that the query has to ignore.
    return answers.vector_status;
  };
  calls.peak_get_value = [](uint16_t channel, uint8_t parameter, void* buffer, uint32_t length) {
    ++answers.peak_calls;
    answers.peak_channel = channel;
    answers.peak_parameter = parameter;
    answers.peak_length = length;
    // The fill writes exactly length bytes without a terminator, whereas snprintf cuts the text to
    // fit and terminates it. The first form shows whether the caller limits the text itself.
    if (answers.peak_fill)
      std::memset(buffer, 'x', length);
    else
      std::snprintf(static_cast<char*>(buffer), length, "%s", answers.peak_text.c_str());
    return answers.peak_status;
  };
  calls.dbc_version = [](int* major, int* minor, int* build) {
    *major = 8;
    *minor = 41;
    *build = 517;
    // The three numbers are set even when the status reports a failure, so the "not loaded" line
    // can only come from the status.
    return answers.dbc_status;
  };
  return calls;
}

class AboutCAN : public ::testing::Test {
 protected:
  void SetUp() override {
    answers = Answers();
    // Nothing is really bound here; the flags alone tell the query that the three libraries are
    // there. The NI-DAQmx and ETAS flags keep the record's initial value.
    daq_.record.kvaser_loaded = daq_.record.vector_loaded = daq_.record.peak_loaded = 1;
  }
  std::string Text() { return TextOf(QueryDriverVersions(&daq_.record, StandInCalls())); }
  Daq daq_;
};

// The word carries the major version from bit 16, the minor in bits 8 to 15 and a letter in the
// low byte. 5, 11 and 0x61 ('a') make 0x050B61 and read "5.11a"; a low byte of 0 adds no letter.
// The newlines around the searched text make it match a whole line.
TEST_F(AboutCAN, KvaserVersionWordWithAndWithoutLetter) {
  answers.kvaser_word = (5u << 16) | (11u << 8) | 0x61;
  EXPECT_TRUE(Contains(Text(), "\nKvaser CANLIB Version 5.11a Loaded\n"));
  EXPECT_EQ(answers.kvaser_item, 2u);
  answers.kvaser_word = (5u << 16) | (11u << 8);
  EXPECT_TRUE(Contains(Text(), "\nKvaser CANLIB Version 5.11 Loaded\n"));
}

// The major version sits in the top byte, the minor in the next one and the last number at the low
// end: 11, 2 and 5 make 0x0B020005 and read "11.2.5". With status 1 the same word is still
// delivered, but the line must say Unknown.
TEST_F(AboutCAN, VectorVersionWordAndFailure) {
  answers.vector_word = (11u << 24) | (2u << 16) | 5u;
  EXPECT_TRUE(Contains(Text(), "\nVector XL Library Version 11.2.5 Loaded\n"));
  answers.vector_status = 1;
  EXPECT_TRUE(Contains(Text(), "\nVector XL Library Version Unknown\n"));
}

// The query offers 24 bytes. When the call fills all of them with 'x', only 23 may be shown,
// because the last byte is needed for the terminator. The final step keeps the filled buffer and
// changes only the status, so a non-zero status outweighs any text.
TEST_F(AboutCAN, PeakTextStaysInsideItsBuffer) {
  answers.peak_text = "4.6.2.886";
  EXPECT_TRUE(Contains(Text(), "\nPEAK PCAN-Basic Version 4.6.2.886 Loaded\n"));
  EXPECT_EQ(answers.peak_channel, 0);
  EXPECT_EQ(answers.peak_parameter, 5);
  EXPECT_EQ(answers.peak_length, 24u);
  answers.peak_fill = true;
  EXPECT_TRUE(Contains(Text(), "\nPEAK PCAN-Basic Version " + std::string(23, 'x') + " Loaded\n"));
  answers.peak_status = 0x4000;
  EXPECT_TRUE(Contains(Text(), "\nPEAK PCAN-Basic Version Unknown\n"));
}

TEST_F(AboutCAN, AFlagNotOneGivesTheNotLoadedLineAndAsksNothing) {
  daq_.record.kvaser_loaded = 0;
  daq_.record.vector_loaded = 2;
  daq_.record.peak_loaded = 0;
  const std::vector<std::string> lines = Lines(Text());
  EXPECT_EQ(lines[2], "Kvaser CANLIB not loaded");
  EXPECT_EQ(lines[4], "PEAK PCAN-Basic not loaded");
  EXPECT_EQ(lines[5], "Vector XL Library not loaded");
  EXPECT_EQ(answers.kvaser_calls + answers.vector_calls + answers.peak_calls, 0);
}

// All three flags are 1 but no call is set. Kvaser then reads "not loaded" while PEAK and Vector
// read "Unknown", so the libraries don't share one rule for a missing call.
TEST_F(AboutCAN, WithoutTheirCallsBoundLibrariesReadAsUnknownOrNotLoaded) {
  const std::vector<std::string> lines = Lines(TextOf(QueryDriverVersions(&daq_.record, DriverVersionCalls())));
  EXPECT_EQ(lines[1], "NI-DAQmx not loaded");
  EXPECT_EQ(lines[2], "Kvaser CANLIB not loaded");
  EXPECT_EQ(lines[3], "Kvaser kvadblib not loaded");
  EXPECT_EQ(lines[4], "PEAK PCAN-Basic Version Unknown");
  EXPECT_EQ(lines[5], "Vector XL Library Version Unknown");
}

// The DBC line depends on its call and the status it returns, not on the record: it appears with
// no flag set and even with a null record.
TEST_F(AboutCAN, DBCLayerIsAlwaysAsked) {
  Daq none_loaded;
  EXPECT_EQ(Lines(TextOf(QueryDriverVersions(&none_loaded.record, StandInCalls())))[3],
            "KordalRT DBC reader Version 8.41.517 Loaded");
  answers.dbc_status = -1;
  EXPECT_EQ(Lines(TextOf(QueryDriverVersions(nullptr, StandInCalls())))[3], "Kvaser kvadblib not loaded");
}

TEST_F(AboutCAN, EtasFollowsItsFlag) {
  daq_.record.etas_loaded = 1;
  EXPECT_EQ(Lines(Text())[6], "ETAS BOA2 Library Loaded");
  daq_.record.etas_loaded = 0;
  EXPECT_EQ(Lines(Text())[6], "ETAS BOA2 Library not loaded");
}

// Installing sets a call for the whole process, and DefaultDriverVersionCalls picks it up. The set
// taken before the reset must keep working afterwards.
TEST_F(AboutCAN, TheDBCLayerHandsInItsCall) {
  kordal::app::InstallDBCVersionCall(StandInCalls().dbc_version);
  const DriverVersionCalls calls = kordal::app::DefaultDriverVersionCalls();
  // Put back to null at once, since AboutDBCReader expects to start with no call installed.
  kordal::app::InstallDBCVersionCall(nullptr);
  EXPECT_EQ(Lines(TextOf(QueryDriverVersions(nullptr, calls)))[3], "KordalRT DBC reader Version 8.41.517 Loaded");
  EXPECT_EQ(kordal::app::DefaultDriverVersionCalls().dbc_version, nullptr);
}

// Our DBC reader's version call, as the program installs it: its version (the program's
// 26.9, build 133) once handed in, "not loaded" before.
TEST(AboutDBCReader, ItsVersionOnceItsCallIsInstalled) {
  // Holds only while no earlier test has left a call installed.
  EXPECT_EQ(Lines(TextOf(QueryDriverVersions(nullptr, kordal::app::DefaultDriverVersionCalls())))[3],
            "Kvaser kvadblib not loaded");
  kordal::app::InstallDBCVersionCall(kordal::can::DBCReaderVersion);
  const DriverVersionCalls calls = kordal::app::DefaultDriverVersionCalls();
  kordal::app::InstallDBCVersionCall(nullptr);
  EXPECT_EQ(Lines(TextOf(QueryDriverVersions(nullptr, calls)))[3], "KordalRT DBC reader Version 26.9.133 Loaded");
}

// The program's own calls through the CAN driver binding, bound to the simulated libraries
// (Kvaser 5.41 without a letter, Vector 20.30.14, PEAK "4.8.0.830").
TEST(AboutCANDrivers, VersionsThroughTheBinding) {
  using kordal::daq::CANLibrary;
  // Declared before daq so that the record is released first and the library bindings end after
  // it.
  DriverBindingScope bindings;
  kordal::daq::SetCANLibrary(CANLibrary::kKvaser, CANSIM_KVASER_PATH);
  kordal::daq::SetCANLibrary(CANLibrary::kVector, CANSIM_VECTOR_PATH);
  kordal::daq::SetCANLibrary(CANLibrary::kPeak, CANSIM_PEAK_PATH);
  // ETAS needs two libraries, OCI and CSI, but has a single flag and a single line.
  kordal::daq::SetCANLibrary(CANLibrary::kEtasOci, CANSIM_OCD_PATH);
  kordal::daq::SetCANLibrary(CANLibrary::kEtasCsi, CANSIM_CSI_PATH);
  Daq daq;
  kordal::daq::BindCANDrivers(&daq.record);
  // Stops the test here if a library didn't bind, as the version lines below would then fail for
  // that reason only.
  ASSERT_EQ(daq.record.kvaser_loaded + daq.record.vector_loaded + daq.record.peak_loaded + daq.record.etas_loaded, 4);
  const std::vector<std::string> lines =
      Lines(TextOf(QueryDriverVersions(&daq.record, kordal::app::DefaultDriverVersionCalls())));
  EXPECT_EQ(lines[2], "Kvaser CANLIB Version 5.41 Loaded");
  EXPECT_EQ(lines[4], "PEAK PCAN-Basic Version 4.8.0.830 Loaded");
  EXPECT_EQ(lines[5], "Vector XL Library Version 20.30.14 Loaded");
  EXPECT_EQ(lines[6], "ETAS BOA2 Library Loaded");
}

// Without the vendors' libraries the program's own SocketCAN layer serves each vendor: the
// lines say so instead of showing the layer's answers as a vendor's version.
TEST(AboutCANDrivers, TheProgramsOwnSocketCANLayerIsNamedInsteadOfAVendorVersion) {
  using kordal::daq::CANLibrary;
  DriverBindingScope bindings;
  // A path that can't exist makes loading fail even on a machine where the vendors' libraries are
  // installed.
  for (CANLibrary library :
       {CANLibrary::kKvaser, CANLibrary::kVector, CANLibrary::kPeak, CANLibrary::kEtasOci, CANLibrary::kEtasCsi})
    kordal::daq::SetCANLibrary(library, "/nonexistent/folder/libcan.so");
  Daq daq;
  kordal::daq::BindCANDrivers(&daq.record);
  // The flags are set just as with real vendor libraries, so they can't tell the two cases apart;
  // only the wording of the lines does.
  ASSERT_EQ(daq.record.kvaser_loaded + daq.record.vector_loaded + daq.record.peak_loaded + daq.record.etas_loaded, 4);
  const std::vector<std::string> lines =
      Lines(TextOf(QueryDriverVersions(&daq.record, kordal::app::DefaultDriverVersionCalls())));
  EXPECT_EQ(lines[2], "Kvaser CANLIB not installed: KordalRT SocketCAN layer Loaded");
  EXPECT_EQ(lines[4], "PEAK PCAN-Basic not installed: KordalRT SocketCAN layer Loaded");
  EXPECT_EQ(lines[5], "Vector XL Library not installed: KordalRT SocketCAN layer Loaded");
  EXPECT_EQ(lines[6], "ETAS BOA2 Library not installed: KordalRT SocketCAN layer Loaded");
}

// ---- The whole text -----------------------------------------------------------------------

TEST(AboutText, WithoutADAQStructureEveryFlaggedLibraryIsNotLoadedAndThereIsNoThreadBlock) {
  // No record and no calls: the query must cope with both being absent. The expected text also
  // fixes the order of the lines, which the other tests rely on when they pick a line by index.
  const std::string text = TextOf(QueryDriverVersions(nullptr, DriverVersionCalls()));
  const std::string expected =
      "KordalRT Version 26.9.0.133 (Linux)\n"
      "NI-DAQmx not loaded\n"
      "Kvaser CANLIB not loaded\n"
      "Kvaser kvadblib not loaded\n"
      "PEAK PCAN-Basic not loaded\n"
      "Vector XL Library not loaded\n"
      "ETAS BOA2 Library not loaded\n"
      "Compiled with GCC 12.2.0\n"
      "Running wxWidgets 3.2.2\n"
      "Copyright (c) 1992-2023 wxWidgets team\n"
      "\nWarning: ";
  EXPECT_EQ(text.substr(0, expected.size()), expected);
  EXPECT_FALSE(Contains(text, "Thread"));
  EXPECT_EQ(text.back(), '.') << "the warning ends the text without a newline";
}

TEST(AboutText, WarningStatesTheLaw) {
  // Each phrase is searched for on its own, so the wording and line breaks between them may change
  // without failing the test.
  const std::string text = TextOf(DriverVersions());
  for (const char* part : {"protected by", "international treaties", "reproduction or distribution",
                           "civil and criminal penalties", "prosecuted"})
    EXPECT_TRUE(Contains(text, part)) << part;
}

TEST(AboutText, SpanishCreditOnlyInSpanish) {
  AboutInputs inputs;
  inputs.language = wxLANGUAGE_SPANISH;
  const std::string spanish = Utf8(AboutInformationText(inputs));
  inputs.language = wxLANGUAGE_ENGLISH;
  const std::string english = Utf8(AboutInformationText(inputs));
  // Pins the number behind the enumerator, which comes from the wxWidgets headers; a library
  // version that renumbers its languages fails here.
  EXPECT_EQ(wxLANGUAGE_SPANISH, 735);
  EXPECT_TRUE(Contains(spanish, "Spanish translation"));
  EXPECT_FALSE(Contains(english, "Spanish translation"));
}

RegisteredPlugin MakePlugin(const char* file, const char* description, uint32_t types) {
  // The braces zero the struct, so next is null and a single plug-in is a complete list. snprintf
  // then cuts each text to its field and terminates it.
  RegisteredPlugin p{};
  std::snprintf(p.name, sizeof p.name, "NAME");
  std::snprintf(p.file_name, sizeof p.file_name, "%s", file);
  std::snprintf(p.description, sizeof p.description, "%s", description);
  p.type_count = types;
  return p;
}

TEST(AboutText, PluginsFollowTheWarningInRegistrationOrder) {
  // The second entry is made first because the first one points to it. The list is linked through
  // next and not copied, so both must stay alive until the text has been built.
  RegisteredPlugin second = MakePlugin("/opt/kordal/Plugins/libknock.so", "Knock extras", 2);
  RegisteredPlugin first = MakePlugin("/opt/kordal/Plugins/libheat.so", "Heat release extras", 7);
  first.next = &second;
  Daq daq;
  AboutInputs inputs;
  inputs.plugins = &first;
  inputs.daq = &daq.record;
  const std::string text = Utf8(AboutInformationText(inputs));
  const std::string blocks =
      "under the law.\n\nPlugin: /opt/kordal/Plugins/libheat.so (7 channels)\nHeat release extras"
      "\n\nPlugin: /opt/kordal/Plugins/libknock.so (2 channels)\nKnock extras\n\nDAQ Thread: ";
  EXPECT_TRUE(Contains(text, blocks)) << text;

  // Without plug-ins the thread block follows the warning directly, separated by the same single
  // blank line.
  inputs.plugins = nullptr;
  EXPECT_TRUE(Contains(Utf8(AboutInformationText(inputs)), "under the law.\n\nDAQ Thread: "));
}

TEST(AboutText, PluginTextsWithoutTerminatorStopAtTheirField) {
  RegisteredPlugin p = MakePlugin("", "", 1);
  // Both fields are filled to their last byte, 256 for the file name and 64 for the description.
  // Reading up to a terminator would run on into the memory behind the field, so the text must be
  // limited by the field's size.
  std::memset(p.file_name, 'f', sizeof p.file_name);
  std::memset(p.description, 'd', sizeof p.description);
  AboutInputs inputs;
  inputs.plugins = &p;
  const std::string text = Utf8(AboutInformationText(inputs));
  EXPECT_TRUE(Contains(text, "\n\nPlugin: " + std::string(256, 'f') + " (1 channels)\n" + std::string(64, 'd')));
  EXPECT_EQ(text.substr(text.size() - 64), std::string(64, 'd'));
}

TEST(AboutText, ThreadBlock) {
  Daq daq;
  DAQStructure& d = daq.record;
  // Creates three slots. The slot arrays are indexed below, so this has to succeed first, and the
  // slot count decides how many Analysis lines appear.
  ASSERT_TRUE(kordal::daq::CreateRunWaitObjects(&d, 3));
  d.daq_status = DAQ_RUNNING;
  d.time_daq = 1.5f;
  d.slot_states[0] = THREAD_RUNNING;
  d.slot_states[1] = 0;  // outside the states
  // Both 0 and 6 print as Unknown, and the slot's time is still shown behind them.
  d.slot_states[2] = 6;
  d.slot_times[0] = 0.25f;
  d.slot_times[1] = 1.0f / 3.0f;
  d.slot_times[2] = 12.0f;
  d.state_ak = THREAD_IDLE;
  d.state_alarm = THREAD_INITIALISING;
  d.state_can_input = THREAD_FINISHING;
  d.state_can_output = THREAD_DONE;
  // 0.0625 is exact in binary and lies halfway between 0.062 and 0.063; printing with three
  // decimals rounds to the even digit, hence "0.062ms" below.
  d.time_can_output = 0.0625f;
  d.state_display = THREAD_RUNNING;
  d.time_display = 2.0f;
  d.state_ls_input = THREAD_RUNNING;
  d.time_ls_input = 0.5f;
  d.state_ls_output = THREAD_RUNNING;
  d.state_recording = THREAD_RUNNING;
  d.time_recording = 2.25f;
  d.state_stats = THREAD_RUNNING;
  d.time_stats = 0.125f;
  d.state_vision = THREAD_IDLE;
  // A time of zero is still printed as "0.000ms". Only threads without a time, such as AK or
  // Watchdog, go straight from state to identifier.
  d.time_vision = 0.0f;
  d.state_watchdog = THREAD_RUNNING;
  d.state_xcp = THREAD_IDLE;
  d.state_remote = THREAD_IDLE;
  d.state_housekeeping = THREAD_RUNNING;
  // Each identifier reveals its index: the 1013 on the CAN Input line comes from index 13. The
  // lines don't follow index order, so a swapped index shows up as a wrong number.
  for (uint32_t i = 1; i <= 15; ++i) d.thread_ids[i] = 1000 + i;
  // Analysis slots take their identifiers from the top of the table downwards: slot 0 uses index
  // 255, slot 1 uses 254 and slot 2 uses 253.
  d.thread_ids[255] = 4000000000u;  // above the signed range: printed unsigned
  d.thread_ids[254] = 2001;
  d.thread_ids[253] = 2002;

  AboutInputs inputs;
  inputs.daq = &d;
  const std::string text = Utf8(AboutInformationText(inputs));
  const std::string block =
      "\n\nDAQ Thread: Running 1.500ms (1004)\n"
      "Analysis Thread[0]: Running 0.250ms (4000000000)\n"
      "Analysis Thread[1]: Unknown 0.333ms (2001)\n"
      "Analysis Thread[2]: Unknown 12.000ms (2002)\n"
      "AK Thread: Idle (1001)\n"
      "Alarm Thread: Initialising (1002)\n"
      "CAN Input Thread: Finishing (1013)\n"
      "CAN Output Thread: Done 0.062ms (1003)\n"
      "Display Thread: Running 2.000ms (1005)\n"
      "Low Speed Input Thread: Running 0.500ms (1006)\n"
      "Low Speed Output Thread: Running (1007)\n"
      "Recording Thread: Running 2.250ms (1008)\n"
      "Statistics Thread: Running 0.125ms (1009)\n"
      "ATI VISION Thread: Idle 0.000ms (1010)\n"
      "Watchdog Thread: Running (1011)\n"
      "XCP Thread: Idle (1012)\n"
      "Remote Thread: Idle (1014)\n"
      "HouseKeeping Thread: Running (1015)";
  // Guards the subtraction below, which would wrap around for a text shorter than the block.
  // Comparing the end of the text also proves that no newline follows the last line.
  ASSERT_GE(text.size(), block.size());
  EXPECT_EQ(text.substr(text.size() - block.size()), block);
}

// With no slots the AK line comes right after the DAQ line. An untouched record shows DAQ as Idle
// but AK as Unknown, since their initial values differ.
TEST(AboutText, NoChannelSlotsGiveNoAnalysisLines) {
  Daq daq;
  AboutInputs inputs;
  inputs.daq = &daq.record;
  const std::string text = Utf8(AboutInformationText(inputs));
  EXPECT_TRUE(Contains(text, "\n\nDAQ Thread: Idle 0.000ms (0)\nAK Thread: Unknown (0)\n")) << text;
}

TEST(AboutText, SlotsBeyondTheIdentifierTableShowNoIdentifier) {
  Daq daq;
  // Slot n uses index 255 - n, so slot 255 reaches index 0 and shows the 77. From slot 256 on no
  // index is left and the identifier must read 0, while the lines continue up to slot 299.
  ASSERT_TRUE(kordal::daq::CreateRunWaitObjects(&daq.record, 300));
  daq.record.thread_ids[0] = 77;
  AboutInputs inputs;
  inputs.daq = &daq.record;
  const std::string text = Utf8(AboutInformationText(inputs));
  EXPECT_TRUE(Contains(text, "Analysis Thread[255]: Initialising 0.000ms (77)\n"));
  EXPECT_TRUE(Contains(text, "Analysis Thread[256]: Initialising 0.000ms (0)\n"));
  EXPECT_TRUE(Contains(text, "Analysis Thread[299]: Initialising 0.000ms (0)\nAK Thread"));
}

TEST(AboutText, BuildAndLibraryLinesOfThisProgram) {
  wxInitializer library_started;  // the library's own version report needs it
  const AboutInputs inputs = kordal::app::CurrentAboutInputs(nullptr);
#if defined(__GNUC__) && !defined(__clang__)
  // Clang defines __GNUC__ as well, which is why it is excluded above. The comparison assumes that
  // the tests and the program are built by the same compiler.
  EXPECT_EQ(inputs.compiler, std::string("GCC ") + __VERSION__);
#endif
  std::string library = "wxWidgets " + std::to_string(wxMAJOR_VERSION) + "." + std::to_string(wxMINOR_VERSION);
  if (wxRELEASE_NUMBER || wxSUBRELEASE_NUMBER) library += "." + std::to_string(wxRELEASE_NUMBER);
  if (wxSUBRELEASE_NUMBER) library += "." + std::to_string(wxSUBRELEASE_NUMBER);
  const std::string text = Utf8(AboutInformationText(inputs));
  EXPECT_TRUE(Contains(text, "\nCompiled with " + inputs.compiler + "\nRunning " + library + "\nCopyright")) << text;
}

// ---- The crash test's decision ------------------------------------------------------------

TEST(AboutCrashTest, OnlyAllThreeKeysAndOKCrash) {
  // The first row answers OK without the keys held, which shows that the question isn't even asked
  // then. The second holds the keys but cancels.
  struct Case {
    bool keys;
    int answer;
    bool asked, crashed;
  };
  const Case cases[] = {
      {false, wxOK, false, false},
      {true, wxCANCEL, true, false},
      {true, wxOK, true, true},
  };
  for (const Case& c : cases) {
    bool asked = false, crashed = false;
    wxString warning;
    kordal::app::CrashTestActions actions;
    actions.modifiers_down = [&] { return c.keys; };
    actions.ask = [&](const wxString& text) {
      asked = true;
      warning = text;
      return c.answer;
    };
    // Only records the call, so the test process survives and the decision can be checked
    // separately from the real crash.
    actions.crash = [&] { crashed = true; };
    EXPECT_EQ(kordal::app::RunCrashTest(actions), c.crashed);
    EXPECT_EQ(asked, c.asked);
    EXPECT_EQ(crashed, c.crashed);
    if (asked) {
      EXPECT_TRUE(warning.StartsWith("WARNING: We are about to crash KordalRT!\n\n"));
    }
  }
}

TEST(AboutCrashTestDeathTest, TheCrashActionWritesThroughANullPointer) {
  // This style starts the test program anew for the child process instead of only forking. A fork
  // copies just the calling thread, which can leave locks held by other threads locked for good in
  // the child.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(kordal::app::WriteThroughNullPointer(), "");
}

}  // namespace
