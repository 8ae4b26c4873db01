// The multipart upload of one file and of the waiting crash reports, against the loopback
// HTTPS server (tests/support/web_peer.py), which parses the body with Python's email parser
// and hashes each part with hashlib.
#include "comms/crash_upload.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "comms/crash_dumps.h"
#include "tests/support/temp_path.h"
#include "tests/support/web_peer.h"

namespace {

namespace fs = std::filesystem;
using kordal::comms::MultipartFrame;
using kordal::comms::UploadBody;

std::string RandomBytes(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
  return bytes;
}

// The header names of the one request in a peer's log, in the order they arrived.
std::vector<std::string> HeaderNames(const std::string& log) {
  const size_t start = log.find("\"headers\": [");
  const size_t end = log.find("]]", start);
  std::vector<std::string> names;
  const std::string headers = log.substr(start, end - start);
  const std::regex name(R"re(\["([A-Za-z0-9-]+)", )re");
  for (std::sregex_iterator it(headers.begin(), headers.end(), name), last; it != last; ++it)
    names.push_back((*it)[1]);
  return names;
}

std::string HeaderValue(const std::string& log, const std::string& header) {
  std::smatch m;
  return std::regex_search(log, m, std::regex("\\[\"" + header + "\", \"([^\"]*)\"\\]")) ? m[1].str() : "<none>";
}

std::string JsonValue(const std::string& log, const std::string& key) {
  std::smatch m;
  return std::regex_search(log, m, std::regex("\"" + key + "\": \"?([^\",}]*)\"?")) ? m[1].str() : "<none>";
}

TEST(MultipartFrame, BoundaryDashesAndRefusedNames) {
  MultipartFrame frame;
  ASSERT_TRUE(kordal::comms::BuildMultipartFrame(0x00AB12CDu, "report.dmp.gz", &frame));
  EXPECT_EQ(frame.contentType, "multipart/form-data; boundary=----Boundary00AB12CD");
  EXPECT_EQ(frame.head,
            "------Boundary00AB12CD\r\nContent-Disposition: form-data; name=\"userfile\"; filename=\"report.dmp.gz\"\r\n"
            "Content-Type: application/octet-stream\r\n\r\n");
  EXPECT_EQ(frame.tail, "\r\n------Boundary00AB12CD--\r\n");
  const std::string longest(1023 - (frame.head.size() - 13), 'n');
  const struct {
    std::string name;
    bool accepted;
  } kCases[] = {{longest, true},       {longest + "n", false}, {"a\"b", false},
                {"line\r\nX: y", false}, {"", false},            {"ümlaut.gz", true}};
  for (const auto& c : kCases)
    EXPECT_EQ(kordal::comms::BuildMultipartFrame(1, c.name, &frame), c.accepted) << c.name.size();
}

TEST(UploadSize, UpToOneGibibyte) {
  EXPECT_TRUE(kordal::comms::UploadSizeAllowed(1));
  EXPECT_TRUE(kordal::comms::UploadSizeAllowed(1073741824ull));
  EXPECT_FALSE(kordal::comms::UploadSizeAllowed(1073741825ull));
  EXPECT_FALSE(kordal::comms::UploadSizeAllowed(4294967306ull));  // 4 GiB + 10 is no 10-byte file
}

class UploadFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = kordal::test::UniqueTempPath("upload");
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }
  std::string Write(const std::string& name, const std::string& bytes) {
    std::ofstream(folder_ / name, std::ios::binary) << bytes;
    return (folder_ / name).string();
  }
  std::string Sparse(const std::string& name, uintmax_t size) {
    { std::ofstream(folder_ / name) << "x"; }
    fs::resize_file(folder_ / name, size);
    return (folder_ / name).string();
  }
  fs::path folder_;
};

TEST_F(UploadFiles, BodyGoesInChunksOf32768WithRisingPercentages) {
  MultipartFrame frame;
  ASSERT_TRUE(kordal::comms::BuildMultipartFrame(7, "f.bin", &frame));
  const size_t file_size = 100000 - frame.head.size() - frame.tail.size();
  const std::string bytes = RandomBytes(file_size, 1);
  const std::string path = Write("f.bin", bytes);
  FILE* file = std::fopen(path.c_str(), "rb");
  std::vector<int> percents;
  UploadBody body(frame, file, file_size, [&](int p) { percents.push_back(p); }, nullptr);
  EXPECT_EQ(body.size(), 100000u);
  std::vector<long> chunks;
  std::string sent;
  std::vector<char> buffer(65536);
  for (long got; (got = body.Read(buffer.data(), buffer.size())) > 0;) {
    chunks.push_back(got);
    sent.append(buffer.data(), size_t(got));
  }
  EXPECT_EQ(chunks, (std::vector<long>{32768, 32768, 32768, 1696}));
  EXPECT_EQ(percents, (std::vector<int>{32, 65, 98, 100}));
  EXPECT_EQ(sent, frame.head + bytes + frame.tail);
  EXPECT_EQ(::UploadStep.load(), 12u);
  // Sent again from the start; a stop, or a file shorter than announced, ends the body.
  ASSERT_TRUE(body.Rewind());
  EXPECT_EQ(body.Read(buffer.data(), 100), 100);
  UploadBody stopped(frame, file, file_size, nullptr, [] { return true; });
  EXPECT_EQ(stopped.Read(buffer.data(), buffer.size()), -1);
  UploadBody short_file(frame, file, file_size + 10, nullptr, nullptr);
  long got = 0;
  while ((got = short_file.Read(buffer.data(), buffer.size())) > 0) {
  }
  EXPECT_EQ(got, -1);
  std::fclose(file);
}

class ServerUploads : public UploadFiles {
 protected:
  void SetUp() override {
    UploadFiles::SetUp();
    ASSERT_TRUE(peer_.Start());
    access_.server = {"localhost", peer_.good(), peer_.AuthorityFile()};
    access_.credentials = &credentials_;
    access_.proxyFor = [](const std::string&) { return std::string(); };
  }
  void Accept(int status) { peer_.Command("reply /cgi-bin/crashreport.php " + std::to_string(status) + " 4f4b"); }
  WebPeer peer_;
  kordal::comms::ProxyCredentials credentials_;
  kordal::comms::WebAccess access_;
};

TEST_F(ServerUploads, HeadersBodyAndDigestAsTheServerReadsThem) {
  Accept(200);
  const std::string bytes = RandomBytes(70000, 2);
  const std::string path = Write("settings.zip", bytes);
  std::vector<int> percents;
  ASSERT_TRUE(kordal::comms::UploadFileToServer(path, "/home/user/private/settings_20261219.zip",
                                                [&](int p) { percents.push_back(p); }, nullptr, access_));
  EXPECT_EQ(::UploadStep.load(), 19u);
  ASSERT_FALSE(percents.empty());
  EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
  EXPECT_EQ(percents.back(), 100);
  const std::string log = peer_.Log();
  const std::vector<std::string> names = HeaderNames(log);
  const std::vector<std::string> ours = {"Content-Type", "KordalRT-Version", "File-Size", "Connection",
                                         "SHA1",         "ReadFile",         "Bytes-Read", "Ready"};
  std::vector<std::string> seen;
  for (const std::string& n : names)
    if (std::find(ours.begin(), ours.end(), n) != ours.end()) seen.push_back(n);
  EXPECT_EQ(seen, ours) << log.substr(0, 800);
  const auto ready = std::find(names.begin(), names.end(), "Ready");
  EXPECT_NE(std::find(ready, names.end(), "Content-Length"), names.end()) << "Content-Length comes last";
  EXPECT_EQ(HeaderValue(log, "User-Agent"), "KordalRT Update Service/1.0");
  EXPECT_EQ(HeaderValue(log, "KordalRT-Version"), "26.9.0.133");
  EXPECT_EQ(HeaderValue(log, "File-Size"), "70000");
  EXPECT_EQ(HeaderValue(log, "Bytes-Read"), "70000");
  EXPECT_EQ(HeaderValue(log, "ReadFile"), "OK");
  EXPECT_EQ(HeaderValue(log, "Ready"), "Yes");
  EXPECT_TRUE(std::regex_match(HeaderValue(log, "Content-Type"),
                               std::regex("multipart/form-data; boundary=----Boundary[0-9A-F]{8}")));
  const std::string part_sha1 = JsonValue(log, "sha1");
  EXPECT_EQ(HeaderValue(log, "SHA1"), part_sha1);
  EXPECT_EQ(JsonValue(log, "length"), "70000");
  EXPECT_EQ(JsonValue(log, "filename"), "settings_20261219.zip");  // never the local folder
  EXPECT_EQ(JsonValue(log, "name"), "userfile");
  EXPECT_EQ(std::stoul(HeaderValue(log, "Content-Length")), std::stoul(JsonValue(log, "bodylength")));
  // The head, the file and the tail, as Python counts them.
  EXPECT_EQ(JsonValue(log, "bodylength"), "70177");
}

TEST_F(ServerUploads, EmptyTooLargeStoppedAndRefusedUploads) {
  Accept(200);
  EXPECT_TRUE(kordal::comms::UploadFileToServer(Write("empty.dmp.gz", ""), "", nullptr, nullptr, access_));
  EXPECT_EQ(::UploadStep.load(), 3u);
  EXPECT_FALSE(kordal::comms::UploadFileToServer(Sparse("huge.gz", 1073741825ull), "", nullptr, nullptr, access_));
  EXPECT_EQ(::UploadStep.load(), 4u);
  EXPECT_FALSE(kordal::comms::UploadFileToServer((folder_ / "missing").string(), "", nullptr, nullptr, access_));
  EXPECT_EQ(::UploadStep.load(), 1u);
  EXPECT_EQ(peer_.Log(), "[]\n");
  int chunks = 0;
  EXPECT_FALSE(kordal::comms::UploadFileToServer(Write("big.gz", RandomBytes(200000, 3)), "", nullptr,
                                                 [&] { return ++chunks > 2; }, access_));
  Accept(500);
  EXPECT_FALSE(kordal::comms::UploadFileToServer(Write("small.gz", "abc"), "", nullptr, nullptr, access_));
  EXPECT_EQ(::UploadStep.load(), 19u);
}

// A 200 from a server that had not read the body does not count when the body did not all go
// out: the report stays to be sent again. (A body small enough to sit whole in the
// connection's buffers has gone out, and no client can tell it from one that was read.)
TEST_F(ServerUploads, AnAnswerBeforeTheWholeBodyIsNoUpload) {
  peer_.Command("reply /cgi-bin/crashreport.php 200 4f4b early");
  for (size_t size : {size_t{4} << 20, size_t{16} << 20}) {
    SCOPED_TRACE(size);
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    Write("KordalRT64_MiniDump_a.dmp.gz", RandomBytes(size, 5));
    uint32_t uploaded = 99;
    EXPECT_EQ(kordal::comms::UploadCrashDumps(folder_.string(), &uploaded, false, nullptr, access_), 1);
    EXPECT_EQ(uploaded, 0u);
    EXPECT_TRUE(fs::exists(folder_ / "KordalRT64_MiniDump_a.dmp.gz"));
    EXPECT_NE(peer_.Log().find("\"bodylength\": -1"), std::string::npos) << "the server read no body";
  }
}

TEST_F(ServerUploads, CrashReportsOneAtATimeInNameOrder) {
  const struct {
    const char* first;  // what sorts first
    uintmax_t first_size;
    int status;
    int32_t failed;
    uint32_t uploaded;
    const char* gone;  // the file deleted, or ""
  } kCases[] = {
      {"KordalRT64_MiniDump_a.dmp.gz", 10, 200, 0, 1, "KordalRT64_MiniDump_a.dmp.gz"},
      {"KordalRT64_MiniDump_a.dmp.gz", 10, 500, 1, 0, ""},
      {"KordalRT64_FullDump_a.dmp.gz", 1073741825ull, 200, 0, 1, "KordalRT64_MiniDump_b.dmp.gz"},
      {"AAA_foreign.dmp.gz", 10, 200, 0, 0, ""},
  };
  for (const auto& c : kCases) {
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    Sparse(c.first, c.first_size);
    Write("KordalRT64_MiniDump_b.dmp.gz", "second");
    Write("KordalRT64_MiniDump_c.dmp.gz", "third");
    Accept(c.status);
    uint32_t uploaded = 99;
    EXPECT_EQ(kordal::comms::UploadCrashDumps(folder_.string(), &uploaded, false, nullptr, access_), c.failed)
        << c.first;
    EXPECT_EQ(uploaded, c.uploaded) << c.first;
    const std::string log = peer_.Log();
    EXPECT_EQ(std::count(log.begin(), log.end(), '{') > 0, c.failed + c.uploaded > 0) << c.first;
    for (const char* name : {c.first, "KordalRT64_MiniDump_b.dmp.gz", "KordalRT64_MiniDump_c.dmp.gz"})
      EXPECT_EQ(fs::exists(folder_ / name), std::string(name) != c.gone) << c.first << " " << name;
  }
}

}  // namespace
