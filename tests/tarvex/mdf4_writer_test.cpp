#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <sys/resource.h>

#include "mdf4/data_stream.h"
#include "mdf4/md5.h"
#include "mdf4/mdf4_file.h"
#include "mdf4_builder.h"
#include "mdf4_exercise.h"
#include "tests/support/build_paths.h"

namespace {

using namespace tarvex;
using mdf4test::Builder;
using mdf4test::Bytes;

constexpr uint64_t kHeader = 24;

Bytes Slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Runs python3 with the arguments and returns what it wrote to stdout.
Bytes RunPython(const std::string& arguments) {
  Bytes out;
  FILE* pipe = ::popen(("/usr/bin/python3 " + arguments).c_str(), "r");
  if (!pipe) return out;
  uint8_t chunk[4096];
  for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) out.insert(out.end(), chunk, chunk + got);
  EXPECT_EQ(::pclose(pipe), 0) << arguments;
  return out;
}

// The record stream of the file's first group as the fixture script's own reader reassembles it.
Bytes PythonReassembly(const std::filesystem::path& path) {
  std::string script =
      "import sys; sys.path.insert(0, sys.argv[1]); import make_fixtures as m; "
      "sys.stdout.buffer.write(m.reassemble(sys.argv[2]))";
  auto folder = std::filesystem::path(TARVEX_TEST_DATA) / "mdf4";
  return RunPython("-c '" + script + "' '" + folder.string() + "' '" + path.string() + "'");
}

// The stream of the first group through the reading classes; nullopt when it is unreadable.
std::optional<Bytes> ReadBack(const std::filesystem::path& path) {
  MDF4File file;
  if (!file.Open(path)) return std::nullopt;
  auto stream = mdf4test::FirstGroupStream(file);
  if (!stream) return std::nullopt;
  Bytes out(stream->GetTotalLength());
  out.resize(stream->Read(static_cast<uint32_t>(out.size()), out.data()));
  return out;
}

// A file with an HD block and one DG block whose data link is still 0.
struct Skeleton {
  std::filesystem::path path;
  uint64_t dg = 0;
  uint64_t DataLinkPosition() const { return dg + kHeader + 2 * 8; }

  explicit Skeleton(const std::string& name) {
    Builder b;
    dg = b.Dg(0);
    path = b.Save(name);
  }
};

// A file open for writing with a stream writing the data of its group; the stream is
// closed (and so finished) before the file.
struct Writing {
  MDF4File file;
  std::unique_ptr<m4DataStream> stream;
  Writing(const Skeleton& skeleton, const m4WriteLayout& layout) {
    if (file.Open(skeleton.path, true)) stream = m4DataStream::CreateWriter(&file, skeleton.DataLinkPosition(), layout);
  }
};

void ExpectBothReadersGive(const std::filesystem::path& path, const Bytes& data) {
  EXPECT_EQ(ReadBack(path), data) << "reading classes";
  EXPECT_EQ(PythonReassembly(path), data) << "independent reassembly";
}

m4WriteLayout DtLayout(uint64_t capacity, uint32_t links) {
  m4WriteLayout layout;
  layout.data_capacity = capacity;
  layout.list_capacity = links;
  return layout;
}

template <class T>
std::unique_ptr<T> Load(MDF4File& file, uint64_t offset) {
  auto block = file.LoadBlock(offset);
  return std::unique_ptr<T>(dynamic_cast<T*>(block.release()));
}

// The DL blocks of the group's chain, in order.
std::vector<std::unique_ptr<M4DLBlock>> DLChain(MDF4File& file, const Skeleton& skeleton) {
  std::vector<std::unique_ptr<M4DLBlock>> chain;
  auto dg = Load<M4DGBlock>(file, skeleton.dg);
  for (uint64_t link = dg ? dg->GetLink(2) : 0; link != 0 && chain.size() < 100; link = chain.back()->GetLink(0)) {
    chain.push_back(Load<M4DLBlock>(file, link));
    if (!chain.back()) break;
  }
  return chain;
}

// The group's data link as it is in the file.
uint64_t DataLinkInFile(const Skeleton& skeleton) {
  MDF4File file;
  uint64_t link = ~0ULL;
  if (file.Open(skeleton.path) && !file.Read(skeleton.DataLinkPosition(), 8, &link)) link = ~0ULL;
  return link;
}

TEST(Mdf4Writer, Md5MatchesTheReferenceDigests) {
  struct Case {
    std::string text;
    const char* digest;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  auto hex = [](const uint8_t digest[16]) {
    char out[33];
    for (int i = 0; i < 16; ++i) std::snprintf(out + 2 * i, 3, "%02x", digest[i]);
    return std::string(out);
  };
  m4Md5 md5;
  uint8_t digest[16];
  for (const Case& c : cases) {
    md5.Update(c.text.data(), c.text.size());
    md5.Finish(digest);
    EXPECT_EQ(hex(digest), c.digest) << '"' << c.text << '"';
  }
  // Pieces of every length around the 64-byte block and the 56-byte padding limit.
  Bytes data = mdf4test::Pattern(100000, 3);
  auto path = std::filesystem::temp_directory_path() / ("tarvex_md5_" + std::to_string(::getpid()));
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data.data()), data.size());
  Bytes expected = RunPython(
      "-c 'import hashlib, sys; print(hashlib.md5(open(sys.argv[1], \"rb\").read()).hexdigest(), end=\"\")' '" +
      path.string() + "'");
  std::filesystem::remove(path);
  for (size_t at = 0, piece = 0; at < data.size(); at += piece) {
    piece = std::min(data.size() - at, at % 131);
    if (piece == 0) piece = 1;
    md5.Update(data.data() + at, piece);
  }
  md5.Finish(digest);
  EXPECT_EQ(hex(digest), std::string(expected.begin(), expected.end()));
}

TEST(Mdf4Writer, AttachmentChecksumIsStoredAndMarkedValid) {
  M4ATBlock at;
  at.AddToChecksum("ab", 2);
  at.AddToChecksum("c", 1);
  at.StoreChecksum();
  const uint8_t abc[16] = {0x90, 0x01, 0x50, 0x98, 0x3c, 0xd2, 0x4f, 0xb0,
                           0xd6, 0x96, 0x3f, 0x7d, 0x28, 0xe1, 0x7f, 0x72};
  EXPECT_EQ(std::memcmp(at.Record().md5, abc, 16), 0);
  EXPECT_TRUE(at.Record().flags & M4ATBlock::kMd5Valid);
}

TEST(Mdf4Writer, AppendUtf8EncodesEveryRange) {
  struct Case {
    std::u16string text;
    std::string utf8;
  } cases[] = {
      {u"\u00e9\u20ac", "\xC3\xA9\xE2\x82\xAC"},
      {u"A\u007f\u0080\u07ff\u0800\uffff", "A\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF"},
      {u"\U0001F600", "\xF0\x9F\x98\x80"},
      {std::u16string{u'x', char16_t(0xD83D), u'y'}, "x\xEF\xBF\xBDy"},  // lone high surrogate
      {std::u16string{char16_t(0xDE00)}, "\xEF\xBF\xBD"},                // lone low surrogate
      {u"", ""},
  };
  for (const Case& c : cases) {
    M4MDBlock md;
    ASSERT_TRUE(md.AppendUtf8(u"<"));
    ASSERT_TRUE(md.AppendUtf8(c.text.c_str()));
    EXPECT_EQ(std::string(md.GetText()), "<" + c.utf8);
    EXPECT_EQ(md.GetVarSize(), c.utf8.size() + 2);
  }
  M4MDBlock long_text;  // grows past the first 256 bytes
  std::u16string many(1000, u'\u20ac');
  ASSERT_TRUE(long_text.AppendUtf8(many.c_str()));
  EXPECT_EQ(std::strlen(long_text.GetText()), 3000u);
}

// A block written at a place of its own reads back as the same block; its header length
// and link count are recomputed from what it holds.
TEST(Mdf4Writer, BlocksWrittenAtTheirPlaceReadBack) {
  Skeleton skeleton("blocks_written");
  MDF4File file;
  ASSERT_TRUE(file.Open(skeleton.path, true));

  M4MDBlock md;
  md.AttachXml(u"<CNcomment><TX>\u00b0C</TX></CNcomment>");
  ASSERT_TRUE(md.StoreXml());
  EXPECT_FALSE(md.HasXml());
  EXPECT_FALSE(md.Write(true, true)) << "a block without a place is never written";
  uint64_t md_offset = file.AppendAligned(kHeader + md.GetVarSize(), true);
  md.SetPlace(&file, md_offset);
  ASSERT_TRUE(md.Write(true, true));

  M4CCBlock cc;
  cc.type = 1;
  cc.value_count = 3;
  cc.SetLink(0, md_offset);
  uint64_t cc_offset = file.AppendAligned(kHeader + 4 * 8 + 24, true);
  cc.SetPlace(&file, cc_offset);
  EXPECT_EQ(cc.WriteHeader(), cc_offset + kHeader + 4 * 8 + 24);
  file.Close();

  ASSERT_TRUE(file.Open(skeleton.path));
  auto md_read = Load<M4MDBlock>(file, md_offset);
  ASSERT_TRUE(md_read);
  EXPECT_STREQ(md_read->GetText(),
               "<CNcomment><TX>\xC2\xB0"
               "C</TX></CNcomment>");
  auto cc_read = Load<M4CCBlock>(file, cc_offset);
  ASSERT_TRUE(cc_read);
  EXPECT_EQ(cc_read->GetHeader().length, kHeader + 4 * 8 + 24);
  EXPECT_EQ(cc_read->GetLink(0), md_offset);
  EXPECT_EQ(cc_read->Record().value_count, 3);
}

TEST(Mdf4Writer, HDBlockIsWrittenBackOnlyWhenModified) {
  Skeleton skeleton("hd_flush");
  Bytes before = Slurp(skeleton.path);
  {
    MDF4File file;
    ASSERT_TRUE(file.Open(skeleton.path, true));
    file.GetHDBlock().start_time_ns = 123456789;  // not marked: stays in memory
  }
  EXPECT_EQ(Slurp(skeleton.path), before);
  {
    MDF4File file;
    ASSERT_TRUE(file.Open(skeleton.path, true));
    file.GetHDBlock().start_time_ns = 987654321;
    file.GetHDBlock().SetModified();
    ASSERT_TRUE(file.GetHDBlock().Flush());
    EXPECT_FALSE(file.GetHDBlock().IsModified());
    file.GetHDBlock().start_time_ns = 42;
    file.GetHDBlock().SetModified();
  }  // closing writes it back
  MDF4File file;
  ASSERT_TRUE(file.Open(skeleton.path));
  EXPECT_EQ(file.GetHDBlock().start_time_ns, 42u);
  EXPECT_EQ(Slurp(skeleton.path).size(), before.size());
}

TEST(Mdf4Writer, LinkPatchesOfZeroAreNotWritten) {
  Skeleton skeleton("patches");
  MDF4File file;
  ASSERT_TRUE(file.Open(skeleton.path, true));
  file.AddLinkPatch(skeleton.dg + kHeader, 0x1234);
  file.AddLinkPatch(skeleton.dg + kHeader + 8, 0);
  file.AddLinkPatch(skeleton.dg + kHeader + 8, 0x40);  // a later patch of one position wins
  file.AddLinkPatch(64 + kHeader, 0);                  // the HD's link to the DG stays
  ASSERT_TRUE(file.WriteLinkPatches());
  file.Close();
  EXPECT_TRUE(file.GetLinkPatches().empty());
  ASSERT_TRUE(file.Open(skeleton.path));
  auto dg = Load<M4DGBlock>(file, skeleton.dg);
  ASSERT_TRUE(dg);
  EXPECT_EQ(dg->GetLink(0), 0x1234u);
  EXPECT_EQ(dg->GetLink(1), 0x40u);
  EXPECT_EQ(file.GetHDBlock().GetLink(0), skeleton.dg);
}

TEST(Mdf4Writer, NewDataBlockIsPlacedOnAMultipleOf8WithRoomForItsCapacity) {
  auto path = std::filesystem::temp_directory_path() / ("tarvex_place_" + std::to_string(::getpid()));
  std::ofstream(path, std::ios::binary).write("0123456789abc", 13);
  MDF4File file;
  ASSERT_TRUE(file.OpenReadWrite(path));
  M4DTBlock dt(1000);
  EXPECT_EQ(dt.GetFree(), 1000u);
  EXPECT_EQ(dt.StartNew(&file), 16u);
  EXPECT_EQ(file.GetEnd(), 1040u);
  EXPECT_EQ(std::filesystem::file_size(path), 1040u);

  ASSERT_TRUE(dt.Append(3, "xyz"));
  EXPECT_FALSE(dt.Append(998, nullptr)) << "more than the free space";
  EXPECT_EQ(dt.GetFree(), 997u);
  EXPECT_EQ(dt.StartNew(nullptr), 1040u) << "the block's own file; the full place is written first";
  EXPECT_EQ(dt.GetVarSize(), 0u);
  EXPECT_EQ(file.GetEnd(), 2064u);
  file.Close();
  Bytes bytes = Slurp(path);
  uint64_t length = 0;
  std::memcpy(&length, bytes.data() + 16 + 8, 8);
  EXPECT_EQ(std::string(bytes.begin() + 16, bytes.begin() + 20), "##DT");
  EXPECT_EQ(length, kHeader + 3);
  EXPECT_EQ(std::string(bytes.begin() + 40, bytes.begin() + 43), "xyz");
  std::filesystem::remove(path);
}

TEST(Mdf4Writer, DataBlockBufferCanBeResized) {
  M4DTBlock dt(10);
  ASSERT_TRUE(dt.Append(8, "abcdefgh"));
  ASSERT_TRUE(dt.SetCapacity(4));
  EXPECT_EQ(dt.GetVarSize(), 4u);
  EXPECT_EQ(dt.GetFree(), 0u);
  EXPECT_FALSE(dt.SetSize(5));
  ASSERT_TRUE(dt.ResizeBuffer(6));
  EXPECT_EQ(std::memcmp(dt.Data(), "abcd\0\0", 6), 0);
  EXPECT_FALSE(dt.ResizeBuffer(~0ULL)) << "a failed reallocation frees the buffer";
  EXPECT_EQ(dt.GetCapacity(), 0u);
  EXPECT_EQ(dt.GetVarSize(), 0u);
}

// 2500 bytes in blocks of 1000 under lists of 2 links: two full DTs and a third of 500,
// listed by two chained DLs, and the file cut right behind the last byte.
TEST(Mdf4Writer, StreamFillsBlocksAndChainsFullLists) {
  Skeleton skeleton("stream_2500");
  Bytes data = mdf4test::Pattern(2500, 7);
  {
    Writing w(skeleton, DtLayout(1000, 2));
    auto& stream = w.stream;
    ASSERT_TRUE(stream);
    // Pieces that straddle block ends.
    ASSERT_TRUE(stream->WriteRecords(700, data.data(), 0, nullptr));
    ASSERT_TRUE(stream->WriteRecords(1800, data.data() + 700, 0, nullptr));
    EXPECT_EQ(stream->GetTotalLength(), 2500u);
    EXPECT_EQ(stream->GetWriteBlock()->GetVarSize(), 500u);
    ASSERT_TRUE(stream->Finish(false));
    EXPECT_FALSE(stream->WriteRecords(1, data.data(), 0, nullptr)) << "finished";
  }
  ExpectBothReadersGive(skeleton.path, data);

  MDF4File file;
  ASSERT_TRUE(file.Open(skeleton.path));
  auto chain = DLChain(file, skeleton);
  ASSERT_EQ(chain.size(), 2u);
  ASSERT_TRUE(chain[0] && chain[1]);
  auto& first = chain[0];
  auto& second = chain[1];
  EXPECT_EQ(first->Record().count, 2u);
  EXPECT_EQ(first->Elements(), (std::vector<uint64_t>{0, 1000}));
  EXPECT_EQ(second->Record().count, 1u);
  EXPECT_EQ(second->Elements(), (std::vector<uint64_t>{2000}));
  std::vector<uint64_t> lengths;
  for (uint64_t link : {first->GetLink(1), first->GetLink(2), second->GetLink(1)}) {
    m4BlockHeader header;
    ASSERT_TRUE(file.ReadBlockHeader(link, header));
    EXPECT_EQ(header.id, m4id::DT);
    EXPECT_EQ(link % 8, 0u);
    lengths.push_back(header.length - kHeader);
  }
  EXPECT_EQ(lengths, (std::vector<uint64_t>{1000, 1000, 500}));
  EXPECT_EQ(file.GetEnd(), second->GetLink(1) + kHeader + 500) << "the unused reserve is cut off";
}

TEST(Mdf4Writer, KeepingTheReserveLeavesTheWholePlaceInTheFile) {
  Skeleton skeleton("keep_reserve");
  Bytes data = mdf4test::Pattern(500, 2);
  uint64_t block = 0;
  {
    Writing w(skeleton, DtLayout(1000, 4));
    auto& stream = w.stream;
    ASSERT_TRUE(stream);
    ASSERT_TRUE(stream->WriteRecords(data.size(), data.data(), 0, nullptr));
    block = stream->GetWriteBlock()->GetOffset();
    ASSERT_TRUE(stream->Finish(true));
    EXPECT_EQ(stream->GetWriteBlock(), nullptr);
  }
  EXPECT_EQ(std::filesystem::file_size(skeleton.path), block + kHeader + 1000);
  ExpectBothReadersGive(skeleton.path, data);
}

// The owner fills the block's buffer and commits it; each commit ends a block, so the DL's
// offsets give where each one begins.
TEST(Mdf4Writer, WriteBytesCommitsWhatTheCallerPutInTheBuffer) {
  Skeleton skeleton("write_bytes");
  Bytes data = mdf4test::Pattern(1000, 4);
  {
    Writing w(skeleton, DtLayout(400, 2));
    auto& stream = w.stream;
    ASSERT_TRUE(stream);
    size_t at = 0;
    for (uint64_t piece : {300, 400, 100}) {
      std::memcpy(stream->GetWriteBlock()->FreeSpace(), data.data() + at, piece);
      ASSERT_TRUE(stream->WriteBytes(piece));
      at += piece;
    }
    EXPECT_FALSE(stream->WriteBytes(401)) << "more than a block holds";
    ASSERT_TRUE(stream->WriteRecords(200, data.data() + at, 0, nullptr));
    EXPECT_TRUE(stream->Finish(false));
  }
  ExpectBothReadersGive(skeleton.path, data);
  MDF4File file;
  ASSERT_TRUE(file.Open(skeleton.path));
  auto chain = DLChain(file, skeleton);
  ASSERT_EQ(chain.size(), 2u);
  ASSERT_TRUE(chain[0] && chain[1]);
  EXPECT_EQ(chain[0]->Elements(), (std::vector<uint64_t>{0, 300}));
  EXPECT_EQ(chain[1]->Elements(), (std::vector<uint64_t>{700, 800}));
}

// An owner that grows the block's buffer after it was placed: the next list block goes
// behind the block's data, not over it.
TEST(Mdf4Writer, ABlockGrownBeyondItsPlaceIsNotOverwritten) {
  Skeleton skeleton("grown_block");
  Bytes data = mdf4test::Pattern(450, 6);
  {
    Writing w(skeleton, DtLayout(100, 1));
    ASSERT_TRUE(w.stream);
    ASSERT_TRUE(w.stream->GetWriteBlock()->SetCapacity(300));
    ASSERT_TRUE(w.stream->WriteRecords(data.size(), data.data(), 0, nullptr));
  }
  ExpectBothReadersGive(skeleton.path, data);
}

TEST(Mdf4Writer, AStreamWithoutDataReadsAsEmpty) {
  Skeleton skeleton("stream_empty");
  {
    Writing w(skeleton, DtLayout(64, 8));
    auto& stream = w.stream;
    ASSERT_TRUE(stream);
  }  // closing the stream finishes it, and closing the file
  ExpectBothReadersGive(skeleton.path, Bytes{});
}

// DV blocks with their DI blocks under LDs: a data block and its invalidation block start
// together, and a list written before it is full keeps its invalidation links right behind
// its data links.
TEST(Mdf4Writer, LDListsDataAndInvalidationBlocksInStep) {
  Skeleton skeleton("stream_ld");
  constexpr size_t kRecords = 230, kRecordSize = 6;
  Bytes data = mdf4test::Pattern(kRecords * kRecordSize, 5), invalid(kRecords);
  for (size_t i = 0; i < kRecords; ++i) invalid[i] = static_cast<uint8_t>(i % 3 == 0);
  m4WriteLayout layout;
  layout.data_id = m4id::DV;
  layout.data_capacity = 50 * kRecordSize;
  layout.invalidation_id = m4id::DI;
  layout.invalidation_capacity = 50;
  layout.list_capacity = 3;
  {
    Writing w(skeleton, layout);
    auto& stream = w.stream;
    ASSERT_TRUE(stream);
    for (size_t r = 0; r < kRecords; r += 23)
      ASSERT_TRUE(stream->WriteRecords(23 * kRecordSize, data.data() + r * kRecordSize, 23, invalid.data() + r));
    ASSERT_TRUE(stream->Finish(false));
  }
  ExpectBothReadersGive(skeleton.path, data);

  MDF4File file;
  ASSERT_TRUE(file.Open(skeleton.path));
  auto stream = mdf4test::FirstGroupStream(file);
  ASSERT_TRUE(stream);
  const auto& entries = stream->GetEntries();
  const auto& invalidation = stream->GetInvalidationEntries();
  ASSERT_EQ(entries.size(), 6u);  // five blocks of at most 50 records and the closing entry
  ASSERT_EQ(invalidation.size(), 6u);
  Bytes invalid_read;
  for (size_t i = 0; i + 1 < entries.size(); ++i) {
    EXPECT_EQ(entries[i].block_id, m4id::DV);
    EXPECT_EQ(invalidation[i].block_id, m4id::DI);
    EXPECT_EQ(entries[i].data_length, invalidation[i].data_length * kRecordSize) << i;
    Bytes part(invalidation[i].data_length);
    ASSERT_TRUE(file.Read(invalidation[i].data_offset, static_cast<uint32_t>(part.size()), part.data()));
    invalid_read.insert(invalid_read.end(), part.begin(), part.end());
  }
  EXPECT_EQ(invalid_read, invalid);
}

TEST(Mdf4Writer, WriterRefusesLayoutsItCannotWrite) {
  Skeleton skeleton("bad_layouts");
  MDF4File file;
  ASSERT_TRUE(file.Open(skeleton.path, true));
  uint64_t link = skeleton.DataLinkPosition();
  m4WriteLayout no_capacity = DtLayout(0, 4), no_links = DtLayout(100, 0), dz = DtLayout(100, 4);
  dz.data_id = m4id::DZ;
  m4WriteLayout invalidation_under_dl = DtLayout(100, 4);
  invalidation_under_dl.invalidation_id = m4id::DI;
  invalidation_under_dl.invalidation_capacity = 10;
  for (const m4WriteLayout* layout : {&no_capacity, &no_links, &dz, &invalidation_under_dl})
    EXPECT_FALSE(m4DataStream::CreateWriter(&file, link, *layout));
  EXPECT_FALSE(m4DataStream::CreateWriter(&file, 0, DtLayout(100, 4)));
  auto stream = m4DataStream::CreateWriter(&file, link, DtLayout(100, 4));
  ASSERT_TRUE(stream);
  uint8_t byte = 1;
  EXPECT_FALSE(stream->WriteRecords(1, &byte, 1, &byte)) << "invalidation bytes without a block for them";
}

TEST(Mdf4Writer, WriterOnAFileOpenForReadingFailsAndLeavesItUnchanged) {
  Skeleton skeleton("read_only");
  Bytes before = Slurp(skeleton.path);
  {
    MDF4File file;
    ASSERT_TRUE(file.Open(skeleton.path));
    EXPECT_FALSE(m4DataStream::CreateWriter(&file, skeleton.DataLinkPosition(), DtLayout(1000, 4)));
    M4DTBlock dt(10);
    EXPECT_EQ(dt.StartNew(&file), 0u);
  }
  EXPECT_EQ(Slurp(skeleton.path), before);
}

// Limits the size of files this process writes; writes beyond it fail (EFBIG) in place of
// raising SIGXFSZ.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    previous_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previous_);
  }

 private:
  rlimit saved_{};
  void (*previous_)(int) = SIG_DFL;
};

// A write that fails stops the stream: every later call reports failure and the data link
// is never set, so the file names none of the data it may not hold.
TEST(Mdf4Writer, FailedWriteIsReportedAndTheFileClaimsNothing) {
  Skeleton skeleton("write_fails");
  Bytes data = mdf4test::Pattern(20000, 9);
  {
    Writing w(skeleton, DtLayout(1000, 4));
    auto& stream = w.stream;
    ASSERT_TRUE(stream);
    {
      FileSizeLimit limit(6000);
      EXPECT_FALSE(stream->WriteRecords(data.size(), data.data(), 0, nullptr));
      EXPECT_LT(stream->GetTotalLength(), data.size());
      EXPECT_FALSE(stream->WriteRecords(10, data.data(), 0, nullptr));
      EXPECT_FALSE(stream->WriteBytes(0));
    }
    EXPECT_FALSE(stream->Finish(false));
    EXPECT_FALSE(stream->Finish(false)) << "still a failure when asked again";
  }
  EXPECT_LE(std::filesystem::file_size(skeleton.path), 6000u);
  EXPECT_EQ(DataLinkInFile(skeleton), 0u);
  ExpectBothReadersGive(skeleton.path, Bytes{});
}

// A block whose data cannot all be written gets no header at its fresh place.
TEST(Mdf4Writer, ABlockWhoseDataFailsIsLeftWithoutHeader) {
  Skeleton skeleton("header_last");
  MDF4File file;
  ASSERT_TRUE(file.Open(skeleton.path, true));
  M4DTBlock dt(16);
  uint64_t offset = dt.StartNew(&file);
  ASSERT_NE(offset, 0u);
  ASSERT_TRUE(dt.SetCapacity(10000));
  ASSERT_TRUE(dt.Append(10000, mdf4test::Pattern(10000).data()));
  {
    FileSizeLimit limit(offset + 5000);
    EXPECT_FALSE(dt.Write(true, true));
  }
  m4BlockHeader header;
  EXPECT_FALSE(file.ReadBlockHeader(offset, header));
}

// Finish writes the data before the list and the list before the link that names it: a
// failure on the way leaves the link unset.
TEST(Mdf4Writer, FailedFinishLeavesTheDataLinkUnset) {
  Skeleton skeleton("finish_fails");
  Bytes data = mdf4test::Pattern(2500, 3);
  MDF4File file;
  ASSERT_TRUE(file.Open(skeleton.path, true));
  auto stream = m4DataStream::CreateWriter(&file, skeleton.DataLinkPosition(), DtLayout(1000, 2));
  ASSERT_TRUE(stream);
  ASSERT_TRUE(stream->WriteRecords(data.size(), data.data(), 0, nullptr));
  ASSERT_TRUE(file.Open(skeleton.path));  // the same file object, now without write access
  EXPECT_FALSE(stream->Finish(false));
  stream.reset();
  file.Close();
  EXPECT_EQ(DataLinkInFile(skeleton), 0u);
  EXPECT_EQ(ReadBack(skeleton.path), Bytes{});
}

}  // namespace
