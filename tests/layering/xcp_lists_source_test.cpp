// An XCP DAQ list sends only on the event its master set: a list starts only through the
// command processor's START_STOP commands, which refuse a list without a mode its master got
// set, and a mode is taken only by SET_DAQ_LIST_MODE. This test reads the program's sources and
// fails, naming the file and the line, on any other code that starts a list or marks its mode
// set, and on a DAQ packet sender that does not look at the mark.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/layering/program_sources.h"
#include "tests/support/build_paths.h"

namespace {

// The one file that may start a list or take its mode.
constexpr const char* kCommands = "comms/xcp_daq_commands.cpp";
constexpr const char* kSender = "comms/xcp_daq_sender.cpp";

// Each line of `text` that starts a list or marks its mode set, as "line: text".
std::vector<std::string> ListWrites(const std::string& text) {
  static const std::regex kWrite(R"(\b(running|modeSet)\s*=\s*(1|true)\b)");
  std::vector<std::string> found;
  std::istringstream lines(text);
  int number = 0;
  for (std::string line; std::getline(lines, line);) {
    ++number;
    if (std::regex_search(line, kWrite)) found.push_back(std::to_string(number) + ": " + line);
  }
  return found;
}

std::string Read(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(XCPLists, OnlyTheStartStopCommandsStartAListAndOnlyItsModeCommandSetsItsMode) {
  const std::filesystem::path root(KORDAL_SOURCE_DIR);
  for (const std::string& relative : layering_test::ProgramSourcePaths(root)) {
    if (relative == kCommands) continue;
    // Other run flags of the program ("task.running = true") are no XCP list's.
    if (relative.rfind("comms/", 0) != 0 && relative != "daq/xcp_connection.h") continue;
    for (const std::string& line : ListWrites(Read(root / relative))) ADD_FAILURE() << relative << ":" << line;
  }
  EXPECT_EQ(ListWrites(Read(root / kCommands)).size(), 3u) << "a start, a synchronised start and the mode";
  const std::string sender = Read(root / kSender);
  EXPECT_NE(sender.find("!list.modeSet"), std::string::npos) << kSender << " sends lists without a mode";
}

TEST(XCPLists, TheScannerFindsEachStartAndMode) {
  EXPECT_EQ(ListWrites("list.running = 1;\nlist.running = 0;\n  list.modeSet = 1;\nlist.modeSet=true;\n").size(), 3u);
  EXPECT_TRUE(ListWrites("list.running = list.selected = 0;\nrunning == 1\n").empty());
}

}  // namespace
