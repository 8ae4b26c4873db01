#pragma once
// One MDF 3 file held open for reading: its C stream and the block tree read from it.

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>

#include "mdf3/blocks.h"

namespace tarvex::mdf3 {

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
  // Closes the stream; the block tree stays until the next open or the destructor.
  void CloseFile();

  const CIDBlock* IdBlock() const { return id_.get(); }
  const CHeaderBlock* Header() const { return header_.get(); }
  const CTextBlock* HeaderComment() const { return header_comment_.get(); }
  CDGBlock* FirstDataGroup() const { return first_data_group_.get(); }
  std::FILE* Stream() const { return stream_; }
  bool IsOpen() const { return open_; }
  bool IsVelbrant() const { return velbrant_; }
  // The code page of the file's 8-bit texts (Windows-1252 unless a 3.30 file names another).
  std::uint16_t CodePage() const { return code_page_; }

  bool MessageFlag() const { return message_flag_; }
  void SetMessageHook(MessageHook hook) { message_hook_ = std::move(hook); }
  // Called by the data-group reader for a group with more than one channel group.
  void ReportUnsorted() const;

 private:
  int Fail();
  void ReleaseTree();
  void ReadDataGroupChain(BlockStream& stream);

  std::unique_ptr<CIDBlock> id_;
  std::unique_ptr<CHeaderBlock> header_;
  std::unique_ptr<CTextBlock> header_comment_;
  std::unique_ptr<CDGBlock> first_data_group_;
  std::FILE* stream_ = nullptr;
  bool open_ = false;
  bool velbrant_ = false;
  bool message_flag_ = true;
  std::uint16_t code_page_ = kCodePageWindows1252;
  MessageHook message_hook_;
};

}  // namespace tarvex::mdf3
