// A piece is finished when the running program uses it. Every hook, provider, resolver, link
// and prompt that the program's sources define must be installed by the program itself (a
// call outside the tests), unless the comment just above its declaration calls it a test
// seam: a replaceable default that is itself the program's real behaviour. This test reads
// the sources and fails for any other.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/layering/program_sources.h"
#include "tests/support/build_paths.h"

namespace fs = std::filesystem;

namespace {

// Whether an identifier names something that installs into a lower layer: Install... or
// Set...Provider, ...Resolver, ...Hook, ...Link, ...Sink, ...Runner, ...Source, ...Call,
// ...Callback, ...Handler, ...Prompt, or several of one ("...Hooks").
bool IsInstallerName(const std::string& name) {
  auto capital_after = [&](size_t n) { return name.size() > n && std::isupper(static_cast<unsigned char>(name[n])); };
  if (name.rfind("Install", 0) == 0) return capital_after(7);
  if (name.rfind("Set", 0) != 0 || !capital_after(3)) return false;
  static const char* const kEndings[] = {"Provider", "Resolver", "Hook",     "Link",    "Sink",  "Runner",
                                         "Source",   "Call",     "Callback", "Handler", "Prompt"};
  // One of them, or several ("...Hooks").
  const std::string singular = name.back() == 's' ? name.substr(0, name.size() - 1) : name;
  for (const char* ending : kEndings) {
    const std::string e(ending);
    if (singular.size() > 3 + e.size() && singular.compare(singular.size() - e.size(), e.size(), e) == 0) return true;
  }
  return false;
}

// The identifiers of a line that are followed by an opening parenthesis.
std::vector<std::string> CalledNames(const std::string& line) {
  std::vector<std::string> names;
  for (size_t i = 0; i < line.size();) {
    if (!std::isalpha(static_cast<unsigned char>(line[i])) && line[i] != '_') {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < line.size() && (std::isalnum(static_cast<unsigned char>(line[end])) || line[end] == '_')) ++end;
    size_t next = end;
    while (next < line.size() && line[next] == ' ') ++next;
    if (next < line.size() && line[next] == '(') names.push_back(line.substr(i, end - i));
    i = end;
  }
  return names;
}

struct Source {
  std::string path;
  std::vector<std::string> lines;
};

// A line that declares or defines `name` rather than calling it: a return type (or a
// qualified name) in front of it.
bool IsDeclaration(const std::string& line, const std::string& name) {
  const std::regex declaration(R"(^\s*(static\s+|inline\s+|extern\s+|virtual\s+)*[\w:<>,\s]*[\w>*&]\s+([\w:]*::)?)" +
                               name + R"(\s*\()");
  const std::regex statement(R"(^\s*(return|else|co_return)\s)");
  return std::regex_search(line, declaration) && !std::regex_search(line, statement);
}

bool IsComment(const std::string& line) { return std::regex_search(line, std::regex(R"(^\s*//)")); }

// Whether the comment right above a declaration of `name` says "test seam".
bool MarkedAsTestSeam(const std::vector<Source>& sources, const std::string& name) {
  const std::regex use("\\b" + name + R"(\s*\()");
  for (const Source& source : sources) {
    for (size_t i = 0; i < source.lines.size(); ++i) {
      if (source.lines[i].find(name) == std::string::npos) continue;
      if (!std::regex_search(source.lines[i], use) || !IsDeclaration(source.lines[i], name)) continue;
      for (size_t above = i; above > 0 && i - above < 6 && IsComment(source.lines[above - 1]); --above)
        if (source.lines[above - 1].find("test seam") != std::string::npos) return true;
    }
  }
  return false;
}

bool CalledByTheProgram(const std::vector<Source>& sources, const std::string& name) {
  const std::regex use("\\b" + name + R"(\s*\()");
  for (const Source& source : sources)
    for (const std::string& line : source.lines)
      if (line.find(name) != std::string::npos && std::regex_search(line, use) && !IsComment(line) &&
          !IsDeclaration(line, name))
        return true;
  return false;
}

// The names the sources define, and the ones among them the program never installs.
std::set<std::string> Unwired(const std::vector<Source>& sources, std::set<std::string>* defined) {
  for (const Source& source : sources)
    for (const std::string& line : source.lines)
      for (const std::string& name : CalledNames(line))
        if (IsInstallerName(name) && IsDeclaration(line, name)) defined->insert(name);
  std::set<std::string> unwired;
  for (const std::string& name : *defined)
    if (!CalledByTheProgram(sources, name) && !MarkedAsTestSeam(sources, name)) unwired.insert(name);
  return unwired;
}

Source Read(const fs::path& file, const std::string& relative) {
  Source source{relative, {}};
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) source.lines.push_back(line);
  return source;
}

std::vector<Source> ProgramSources(const fs::path& root) {
  std::vector<Source> sources;
  for (const std::string& relative : layering_test::ProgramSourcePaths(root)) sources.push_back(Read(root / relative, relative));
  return sources;
}

Source Text(const std::string& path, const std::string& text) {
  Source source{path, {}};
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) source.lines.push_back(line);
  return source;
}

}  // namespace

TEST(ProgramLinks, EveryHookProviderAndResolverIsInstalledByTheProgram) {
  std::set<std::string> defined;
  const std::set<std::string> unwired = Unwired(ProgramSources(fs::path(KORDAL_SOURCE_DIR)), &defined);
  EXPECT_GT(defined.size(), 20u) << "the sources were not found under " << KORDAL_SOURCE_DIR;
  std::string report;
  for (const std::string& name : unwired) report += " " + name;
  EXPECT_TRUE(unwired.empty()) << "installed by no part of the program (install it at start-up, or, where its "
                                  "default is the real behaviour, say \"test seam\" above its declaration):"
                               << report;
}

// The checker itself, on small sources.
TEST(ProgramLinks, CheckerTellsInstalledSeamsAndUnwiredApart) {
  const std::vector<Source> sources = {
      Text("daq/a.h",
           "// Where the widgets come from.\n"
           "void SetWidgetSource(Source s);\n"
           "// test seam: the clock's default is the system clock.\n"
           "void SetClockSource(Clock c);\n"
           "void InstallPainter(Painter* p);\n"
           "// A seam that only tests fill, not marked.\n"
           "void SetCounterHook(Hook h);\n"
           "bool SetTimerCallback(Callback c);\n"
           "void SetRunHooks(Hooks h);\n"),
      Text("daq/a.cpp",
           "void SetWidgetSource(Source s) { g = s; }\n"
           "void daq::InstallPainter(Painter* p) { painter = p; }\n"
           "void SetCounterHook(Hook h) { hook = h; }\n"),
      Text("app/start.cpp",
           "bool Start() {\n"
           "  if (ready) SetWidgetSource(Widgets);\n"
           "  return SetTimerCallback(Tick);\n"
           "  // InstallPainter(nullptr); a comment is no call\n"
           "  return true;\n"
           "}\n"),
  };
  std::set<std::string> defined;
  EXPECT_EQ(Unwired(sources, &defined), (std::set<std::string>{"InstallPainter", "SetCounterHook", "SetRunHooks"}));
  EXPECT_EQ(defined, (std::set<std::string>{"InstallPainter", "SetClockSource", "SetCounterHook", "SetRunHooks",
                                            "SetTimerCallback", "SetWidgetSource"}));
}
