#pragma once
// The field encodings of the .daq configuration file, read from and written to memory.
//
// A load reads the whole file into memory first (its trailer covers every byte), and a save
// builds the whole image before it goes to disk; the sections of the file use these two
// classes for every field. Little-endian integers and IEEE floats; bool32 is a u32 whose
// lowest byte decides; 8-bit text in the file is Windows-1252, and UTF-8 in the records;
// string records are those of WriteFileString (UTF-16LE with bit 31 of the length set, or
// older 8-bit text without it).
//
// DAQFileReader never reads past its bytes: every value, count and length is checked against
// the bytes left before anything is read or allocated. The first failure marks the reader
// failed and every later read then fails too, leaving its destination unchanged; the loader
// looks at failed() after each section. A field the file may not hold (a count that fails its
// complement or its limit, a size no release wrote) is refused through Refuse, which logs its
// message and fails the reader, so that the load fails and the record stays as it was. Nothing
// here shows a box: a short file only marks the reader truncated for the loader to report.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kordal::daq {

inline constexpr uint32_t kDAQFileVersion = 295;              // written by this release
inline constexpr uint32_t kFirstCountComplementVersion = 32;  // counts followed by their complement
inline constexpr uint32_t kFirstChecksumVersion = 39;         // files end with the masked checksum
inline constexpr uint32_t kFirstCountedTextVersion = 41;      // fixed text before, counted text from

// A count stored in the file and what the loader says when it is wrong.
struct DAQCountRule {
  const char* mismatch;      // the stored complement disagrees
  const char* excessive;     // the count is above `limit`; null: the count has no limit
  uint32_t limit;            // 1000 is accepted under a limit of 1000, 1001 is not
  uint32_t complement_from;  // first file version that stores the complement; 0: every version
};

// The counts of the file's first five sections.
inline constexpr DAQCountRule kCANMessageCount{"Number of CAN messages inconsistent",
                                               "Number of CAN messages excessive", 1000, 32};
inline constexpr DAQCountRule kCANSignalCount{"Number of CAN signals inconsistent", "Number of CAN signals excessive",
                                              64, 32};
inline constexpr DAQCountRule kVisionChannelCount{"Number of VISION channels inconsistent",
                                                  "Number of VISION signals excessive", 1000, 32};
inline constexpr DAQCountRule kCANInputChannelCount{"Number of CAN channels inconsistent",
                                                    "Number of CAN channels excessive", 1000, 0};
inline constexpr DAQCountRule kLSInputChannelCount{"Number of LS input channels inconsistent",
                                                   "Number of LS input channels excessive", 1000, 0};
inline constexpr DAQCountRule kLSOutputChannelCount{"Number of LS output channels inconsistent", nullptr, 0, 0};
inline constexpr DAQCountRule kAIChannelCount{"Number of AI channels inconsistent", "Number of AI channels excessive",
                                              1000, 32};
inline constexpr DAQCountRule kDIChannelCount{"Number of DI channels inconsistent", "Number of DI channels excessive",
                                              1000, 49};
inline constexpr DAQCountRule kCycleCount{"Number of cycles inconsistent", "Number of cycles excessive", 1000000, 32};
inline constexpr DAQCountRule kStatsCycleCount{"Number of stats cycles inconsistent",
                                               "Number of stats cycles excessive", 1000000, 32};
inline constexpr DAQCountRule kBufferCycleCount{"Number of buffer cycles inconsistent",
                                                "Number of buffer cycles excessive", 1000000, 32};
// The cycle ring holds `cycles` + `buffer_cycles` cycles, summed in 32 bits wherever it is sized.
static_assert(uint64_t{kCycleCount.limit} + kBufferCycleCount.limit <= UINT32_MAX);

class DAQFileReader {
 public:
  // `data` stays the caller's and must outlive the reader; `version` is the file's.
  DAQFileReader(const uint8_t* data, std::size_t size, uint32_t version);

  uint32_t version() const { return version_; }
  std::size_t position() const { return position_; }
  std::size_t left() const { return size_ - position_; }
  bool failed() const { return failed_; }
  bool truncated() const { return truncated_; }

  // Each is true when the value was read; false on a failed reader or when the bytes end
  // first (the reader is then truncated and failed).
  bool U16(uint16_t* value);
  bool U32(uint32_t* value);
  bool U64(uint64_t* value);
  bool I32(int32_t* value);
  bool F32(float* value);
  bool F64(double* value);
  bool Byte(uint8_t* value);
  bool Bool32(uint8_t* value);  // 1 when the lowest byte is not zero, else 0
  bool Skip(std::size_t bytes);
  bool Raw(void* out, std::size_t bytes);
  // True when `count` records of `bytes_each` bytes can still follow; otherwise the reader
  // is truncated. For the counts whose records are read one by one.
  bool Expect(uint64_t count, std::size_t bytes_each);

  // Text into a NUL-terminated UTF-8 field of `size` bytes, cut at a character boundary.
  // Fixed text: `size` bytes of which the last is taken as NUL. Counted text: a u32 length
  // L and L bytes of which at most size - 1 are kept. Text: fixed text in files before
  // kFirstCountedTextVersion, counted text from it.
  bool FixedText(char* field, std::size_t size);
  bool CountedText(char* field, std::size_t size);
  bool Text(char* field, std::size_t size);
  // A string record into UTF-8; its text ends at a zero code unit.
  bool String(std::string* utf8);
  // Fixed or counted 8-bit text of a field of `size` bytes into UTF-8 (what older files hold in
  // place of a string record).
  bool FixedString(std::string* utf8, std::size_t size);
  bool CountedString(std::string* utf8, std::size_t size);

  // A count, its complement in the versions that store one, and its limit. On a
  // disagreement or an exceeded limit the rule's message is logged for `function` and the
  // reader fails. A count whose records, at `record_bytes` each at the least, would need
  // more than the bytes left marks the reader truncated. *count receives the stored value
  // either way (when it could be read).
  bool Count(uint32_t* count, const DAQCountRule& rule, std::size_t record_bytes, const char* function);

  // Refuses the file at a field it may not hold: logs "<function>: <text>" (LogDAQFile) and
  // fails the reader without marking it truncated. Always false, for `return in.Refuse(...)`.
  bool Refuse(const char* function, const char* format, ...) __attribute__((format(printf, 3, 4)));

 private:
  bool Take(void* out, std::size_t bytes);
  bool Fail(bool truncated);

  const uint8_t* data_;
  std::size_t size_;
  std::size_t position_ = 0;
  uint32_t version_;
  bool failed_ = false;
  bool truncated_ = false;
};

class DAQFileWriter {
 public:
  explicit DAQFileWriter(uint32_t version) : version_(version) {}

  uint32_t version() const { return version_; }
  const std::vector<uint8_t>& bytes() const { return bytes_; }
  std::vector<uint8_t>& bytes() { return bytes_; }

  void U16(uint16_t value);
  void U32(uint32_t value);
  void U64(uint64_t value);
  void I32(int32_t value);
  void F32(float value);
  void F64(double value);
  void Byte(uint8_t value);
  void Bool32(bool value);  // 0 or 1
  void Zeros(std::size_t bytes);
  void Raw(const void* bytes, std::size_t size);

  // The text of a NUL-terminated UTF-8 field of `size` bytes, as Windows-1252 (characters it
  // lacks become '?'). Fixed text: `size` bytes, NUL-padded. Counted text: the byte count
  // and the bytes. Text: fixed before kFirstCountedTextVersion, counted from it.
  void FixedText(const char* field, std::size_t size);
  void CountedText(const char* field, std::size_t size);
  void Text(const char* field, std::size_t size);
  void String(const std::string& utf8);
  // A string as the 8-bit text of older files: fixed text of `size` bytes (at most size - 1
  // characters), or counted text of at most `max_characters` characters.
  void FixedString(const std::string& utf8, std::size_t size);
  void CountedString(const std::string& utf8, std::size_t max_characters);
  // The count and, in the versions of the rule that store one, its complement.
  void Count(uint32_t count, const DAQCountRule& rule);

 private:
  uint32_t version_;
  std::vector<uint8_t> bytes_;
};

// One log line of the loader or the saver, "<function>: <text>", whatever the debug level;
// none on a thread while a QuietDAQFileLog lives there.
void LogDAQFile(const char* function, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Keeps the loader's lines out of the log on this thread while it lives: a save that reads the
// file it is about to replace, to learn whether the loader would take it, loads nothing.
class QuietDAQFileLog {
 public:
  QuietDAQFileLog();
  ~QuietDAQFileLog();
  QuietDAQFileLog(const QuietDAQFileLog&) = delete;
  QuietDAQFileLog& operator=(const QuietDAQFileLog&) = delete;

 private:
  bool was_quiet_;
};

}  // namespace kordal::daq
