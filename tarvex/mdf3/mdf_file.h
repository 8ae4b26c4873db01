#pragma once
// One MDF 3 file held open for reading: its C stream and the block tree read from it.

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mdf3/blocks.h"

namespace tarvex::mdf3 {

class CDataComposition;
class CPrgBlock;

class CMdf : public CMdfBase {
 public:
  // Receives the question a caller may put to the user when a file is unsorted; the library
  // itself never opens a window.
  using MessageHook = std::function<void(std::u16string_view text)>;
  static constexpr std::u16string_view kUnsortedText = u"Die Datei ist unsortiert.\nBitte sortieren Sie zun\u00E4chst.";

  CMdf();
  ~CMdf() override;

  // Opens the file and reads its block tree, releasing the tree of an earlier open first.
  // 1 on success; 0 with the stream closed and no block left behind on failure.
  int Open(const std::filesystem::path& path);
  // What the last Open could not read of its file: the first loss ("damaged file: the
  // channels of data group 2 after its first 1 could not be read: ..."), and how many links
  // of its block tree named nothing it can read; empty and 0 when it read the whole tree.
  const std::string& Damage() const { return damage_; }
  std::uint32_t DamageCount() const { return damage_count_; }
  // Where the records that start at data_link must end: at the next block the tree knows of
  // (another group's records, a block of the tree), else at the end of the file; at data_link
  // itself when it lies inside a block.
  std::uint64_t DataEnd(std::uint64_t data_link) const;
  // Closes the stream; the block tree stays until the next open or the destructor.
  void CloseFile();

  // Lists the path and the size of the file. A stream the file holds open stays open.
  void ShowProperties(PropertyList& list) override;

  const CIDBlock* IdBlock() const { return id_.get(); }
  const CHeaderBlock* Header() const { return header_.get(); }
  const CTextBlock* HeaderComment() const { return header_comment_.get(); }
  CDGBlock* FirstDataGroup() const { return first_data_group_.get(); }
  std::FILE* Stream() const { return stream_; }
  bool IsOpen() const { return open_; }
  bool IsVelbrant() const { return velbrant_; }
  // The code page of the file's 8-bit texts (Windows-1252 unless a 3.30 file names another).
  std::uint16_t CodePage() const { return code_page_; }
  const std::filesystem::path& Path() const { return path_; }
  // Always present after an open that got past the header; without a program block it has no
  // data and stands at the end of the file.
  CPrgBlock* ProgramBlock() const { return program_.get(); }
  // Where a time-stamp-descriptor file keeps its special-job-data record; 0 when it has none.
  std::uint32_t SpecialJobDataPosition() const { return special_job_position_; }
  std::uint32_t SpecialJobDataLength() const { return special_job_length_; }

  // Up to length bytes of the file at position (fewer where the file ends), read through the
  // open stream when prefer_open_stream is set and there is one, else through a stream of its
  // own that is closed again; nothing when the file cannot be opened.
  std::optional<std::vector<std::uint8_t>> ReadRange(std::uint64_t position, std::size_t length,
                                                     bool prefer_open_stream) const;

  // The composition of like-named channels of VELBRANT files, made at each open while the
  // switch is on (it is off for a new object).
  void SetCompositionEnabled(bool on) { composition_enabled_ = on; }
  bool CompositionEnabled() const { return composition_enabled_; }
  CDataComposition* Composition() const { return composition_.get(); }

  // On for a new object: messages go to the hook. Off, a composition writes its conflict
  // report into the current user's registry instead (ReportToUserVariables).
  bool MessageFlag() const { return message_flag_; }
  void SetMessageFlag(bool on) { message_flag_ = on; }
  // test seam: a library shows no window, so without a hook its messages are dropped.
  void SetMessageHook(MessageHook hook) { message_hook_ = std::move(hook); }
  // Called by the data-group reader for a group with more than one channel group.
  void ReportUnsorted() const;
  // Puts a message to the user through the hook while the message flag is set.
  void ShowMessage(std::u16string_view text) const;

 private:
  int Fail();
  void TakeDamage(const BlockStream& stream);
  void CollectBlockStarts(std::uint64_t file_size);
  void ReleaseTree();
  void ReadDataGroupChain(BlockStream& stream);
  void ReadProgramBlock(BlockStream& stream);
  void FindSpecialJobData(BlockStream& stream);
  bool Compose();

  std::unique_ptr<CIDBlock> id_;
  std::unique_ptr<CHeaderBlock> header_;
  std::unique_ptr<CTextBlock> header_comment_;
  std::unique_ptr<CDGBlock> first_data_group_;
  std::unique_ptr<CPrgBlock> program_;
  std::unique_ptr<CDataComposition> composition_;
  std::filesystem::path path_;
  std::uint32_t special_job_position_ = 0;
  std::uint32_t special_job_length_ = 0;
  bool composition_enabled_ = false;
  std::FILE* stream_ = nullptr;
  bool open_ = false;
  bool velbrant_ = false;
  bool message_flag_ = true;
  std::uint16_t code_page_ = kCodePageWindows1252;
  MessageHook message_hook_;
  std::string damage_;
  std::uint32_t damage_count_ = 0;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> blocks_;  // first and one past the last byte, sorted
  std::vector<std::uint64_t> record_starts_;                     // sorted
  std::uint64_t file_size_ = 0;
};

}  // namespace tarvex::mdf3
