#pragma once
// The program block (PR) of an MDF 3 file: recorder-specific data, read only to be listed.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "mdf3/blocks.h"

namespace tarvex::mdf3 {

class CPrgBlock : public CMdfBlock {
 public:
  // The texts the program data of the recorders we know begins with.
  static constexpr char kTimeStampDescriptors[] = "Lumeno time-stamp descriptors";
  static constexpr char kSpecialJobData[] = "SpecialJobData";
  static constexpr std::size_t kDescriptorSize = 88;
  static constexpr std::size_t kDescriptorsStart = 46;

  explicit CPrgBlock(CMdf* file);

  // Reads the block at the stream position, its data bounded by the bytes the file holds.
  void Read(BlockStream& stream);
  // A file without (a reachable) program block: no data, placed at position.
  void SetAbsent(std::uint64_t position) { file_position_ = position; }

  std::uint16_t GetBlockSize() const { return Le16(&head_[2]); }
  const std::uint8_t* Data() const { return data_.data(); }
  std::size_t DataSize() const { return data_.empty() ? 0 : data_.size() - 1; }
  // Whether the data, read as a NUL-terminated text, is text.
  bool DataIsText(const char* text) const;
  // The data bytes shown in the listing, as lower-case hex pairs each followed by a blank.
  std::u16string GetHexDump() const;

  void ShowProperties(PropertyList& list) override;

 private:
  void ShowTimeStampDescriptors(ListingRows& rows) const;
  void ShowLinkedSpecialJobData(ListingRows& rows) const;

  std::array<std::uint8_t, 4> head_{'P', 'R', 4, 0};
  std::vector<std::uint8_t> data_;  // the data and a terminating NUL; empty without data
  CMdf* file_;
};

// Appends the rows of a special-job-data record (scalars, curves, maps, fault memory entries and
// general jobs) behind the last row of the list; a record of fewer than 20 bytes lists nothing.
void ShowSpecialJobData(PropertyList& list, const std::uint8_t* data, std::size_t length,
                        std::uint16_t code_page = kCodePageWindows1252);

}  // namespace tarvex::mdf3
