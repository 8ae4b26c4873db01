// The I-File version survey over a folder tree: one line per I-File, its fields checked against
// the header read by python3's struct from the file's bytes, zips and other files passed over,
// lines appended run after run, no output file for a tree without I-Files, links to folders
// not followed.
#include "project/ifile_survey.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/analysis_types.h"
#include "tests/support/ifile_generator.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_path.h"

namespace {

namespace fs = std::filesystem;

// The values vector must hold 720 samples per cycle to match the channel's table, so Group(1, 2)
// carries 1440 values and two rzt entries. datart is what the survey prints as the group's type.
ifile_test::Group Group(int16_t datart, uint32_t cycles) {
  ifile_test::Group g;
  g.datart = datart;
  g.dltphi = 1.0;
  g.dltzei = 0.001;
  g.tables = 1;
  g.cycles = cycles;
  g.zyklng = 720;
  g.rzt = std::vector<int16_t>(cycles, 20000);
  ifile_test::Channel c;
  c.name = "P1";
  c.kind_code = 1;
  c.tables = {{-360, 720, 1, 1}};
  c.values = std::vector<double>(720 * cycles, 1.0);
  g.channels = {c};
  return g;
}

// The length comes from the string, so embedded zero bytes are written too. The temporary stream
// closes at the end of the statement, which leaves the file complete before a survey reads it.
void WriteBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The survey line of an I-File as python3 reads its header fields by offset.
std::string PythonLine(const fs::path& path) {
  // "<" makes struct read little-endian without padding, so the 4-byte fields at the unaligned
  // offset 218 come out right. Group types sit 256 bytes apart: group 0 at 1024, group 1 at 1280.
  // The path stands in single quotes and must not contain one.
  const std::string command =
      "/usr/bin/python3 -c 'import struct,sys\n"
      "b = open(sys.argv[1], \"rb\").read()\n"
      "size, groups = struct.unpack_from(\"<hh\", b, 0)\n"
      "unit, = struct.unpack_from(\"<h\", b, 176)\n"
      "description, reserved = struct.unpack_from(\"<ii\", b, 218)\n"
      "version, = struct.unpack_from(\"<h\", b, 226)\n"
      "extensions, = struct.unpack_from(\"<I\", b, 236)\n"
      "types = [struct.unpack_from(\"<h\", b, 1024 + 256 * g)[0] for g in range(groups)]\n"
      "print(\"%s,%d,%08X,%d,%d,%d,%d,%d\" % (sys.argv[1], version, extensions, description, unit, reserved, size, "
      "groups) + \"\".join(\",%d\" % t for t in types))' '" +
      path.string() + "'";
  std::string line;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    // fgets may return a long line in pieces, which the loop joins.
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) line += buffer;
    // A Python exception, such as struct.error on a short file, gives a non-zero exit status and
    // fails the test here.
    EXPECT_EQ(::pclose(pipe), 0);
  }
  // print's newline is dropped so that the caller can add the "\r\n" the survey writes.
  if (!line.empty() && line.back() == '\n') line.pop_back();
  return line;
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class IFileSurvey : public ::testing::Test {
 protected:
  void SetUp() override {
    Initialise_Analysis_Types();
    fs::create_directories(tree_ / "sub" / ".hidden");
  }
  void TearDown() override {
    // remove_all deletes a symbolic link itself and not its target, so the looping link of the
    // first test does no harm here.
    fs::remove_all(tree_);
    fs::remove(output_);
    Free_Analysis_Types();
  }
  fs::path tree_ = kordal::test::UniqueTempPath("kordal_survey_tree");
  fs::path output_ = kordal::test::UniqueTempPath("kordal_survey", ".csv");
  LogCapture log_{LOG_SILENT};
};

TEST_F(IFileSurvey, OneLinePerIFileWithItsHeaderFieldsAndEveryGroupsType) {
  ifile_test::File two_groups;
  two_groups.unit = 2;
  two_groups.groups = {Group(1, 2), Group(3, 1)};
  ifile_test::File one_group;
  one_group.version = 333;
  one_group.groups = {Group(1, 1)};
  const fs::path first = tree_ / "a.dat";
  const fs::path second = tree_ / "sub" / ".hidden" / "b.dat";
  WriteBytes(first, ifile_test::Build(two_groups));
  WriteBytes(second, ifile_test::Build(one_group));
  // The archive is 2004 bytes long, enough to cover the header fields and a group record at 1024,
  // so its length alone does not rule it out.
  WriteBytes(tree_ / "sub" / "c.zip", std::string("PK\x03\x04", 4) + std::string(2000, '\0'));
  WriteBytes(tree_ / "notes.txt", "not an I-File\n");
  // The link points back to the tree's root: following it would find a.dat again and descend
  // without end.
  fs::create_directory_symlink(tree_, tree_ / "sub" / "loop");  // never followed

  EXPECT_EQ(kordal::project::SurveyIFiles(tree_.string(), output_.string()), 2u);
  // The whole text is compared, so the order counts as well: a.dat comes before the file in the
  // hidden subfolder.
  const std::string expected = PythonLine(first) + "\r\n" + PythonLine(second) + "\r\n";
  EXPECT_EQ(ReadAll(output_), expected);
  EXPECT_NE(expected.find(",1,3\r\n"), std::string::npos) << "one type per group";

  EXPECT_EQ(kordal::project::SurveyIFiles(tree_.string(), output_.string()), 2u);
  EXPECT_EQ(ReadAll(output_), expected + expected) << "a second run appends the same lines";
}

// Three trees yield nothing: one of empty folders, one with only a text file, and a path that does
// not exist.
TEST_F(IFileSurvey, AFolderWithoutIFilesCreatesNoFile) {
  EXPECT_EQ(kordal::project::SurveyIFiles(tree_.string(), output_.string()), 0u);
  WriteBytes(tree_ / "notes.txt", "text\n");
  EXPECT_EQ(kordal::project::SurveyIFiles(tree_.string(), output_.string()), 0u);
  EXPECT_EQ(kordal::project::SurveyIFiles((tree_ / "missing").string(), output_.string()), 0u);
  EXPECT_FALSE(fs::exists(output_));
}

}  // namespace
