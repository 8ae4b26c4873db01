#pragma once
// Small helpers of the analysis library and its file formats: time stamps, native-order
// binary writers, 8-bit length-prefixed strings, file length, a delimited-text splitter,
// a bounded case-insensitive comparison and bit and byte helpers. The library's report
// channel, logmessage, lives in util/log.h.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>

#include "util/log.h"

// ---- Time stamps -------------------------------------------------------------------
// Seconds since 1970 from a date ("2019/05/13", "13.05.2019", "2019-05-13"; day-first
// when the day is above 31), "YYYYMMDD hMMSS" or the 14 digits "YYYYMMDDhhmmss", read as
// local standard time. Null or unreadable text gives 2009-01-01 00:00; a date outside
// 1980..2100 or an invalid time of day gives the current time.
int64_t Parse_Time_Stamp(const char* text);

// A time stamp as Parse_Time_Stamp reads it, with whether the text held one: `read` is false
// when `time` is its fallback (null or unreadable text, a date or time out of range), which a
// reader names to the user rather than take in silence.
struct TimeStampReading {
  int64_t time = 0;
  bool read = false;
};
TimeStampReading Read_Time_Stamp(const char* text);

// A data file's date of 0 is no date at all (an import whose file gives none, such as TDMS or
// .open): it is written and shown as no text, never as 1970-01-01.
inline constexpr int64_t kNoDate = 0;

// `date` in local time; false for kNoDate and for a time the C library cannot convert. Every
// writer and view of a file's date takes its fields from here.
bool Local_Date(int64_t date, std::tm* local);

// A time as the user reads it in a message, "2009-01-01 00:00:00" in local time; "no date"
// for kNoDate.
std::string Readable_Date(int64_t time);

inline constexpr std::size_t kTimeStampBuffer = 15;  // 14 digits and the terminator
// The 14 digits of `time` in local time; nothing when either pointer is null, for kNoDate
// (so a file without a date gets an empty field) or when the time has no four-digit local year.
void Format_Time_Stamp(const int64_t* time, char* out);

// ---- Binary writers (native byte order; 1 = success unless stated) -----------------
std::size_t Write_Bytes(const void* data, std::size_t length, FILE* file);
std::size_t Write_Double(double value, FILE* file);
std::size_t Write_Float(float value, FILE* file);
std::size_t Write_Int32(int32_t value, FILE* file);
std::size_t Write_UInt32(uint32_t value, FILE* file);
std::size_t Write_Int16(int value, FILE* file);  // the low 16 bits
// `count` zero bytes; returns how many were written.
std::size_t Write_Padding(std::size_t count, FILE* file);
// The text (at most `width` bytes) padded with zero bytes to `width`; returns 1 for a
// non-empty text part plus 1 per padding byte.
std::size_t Write_Fixed_String(const char* text, std::size_t width, FILE* file);
// A 32-bit byte count (the text's length bounded by `maximum`) and that many bytes;
// returns the bytes written, 0 for a null text or file.
std::size_t Write_Length_Prefixed_String(const char* text, FILE* file, std::size_t maximum);

// ---- Readers -----------------------------------------------------------------------
// Reads a length-prefixed string into `buffer` of `size` bytes, always terminated; a
// longer record keeps size - 1 characters and the file stands after the record.
// 1 on success; 0 for a null buffer or file, size 0, or a short or truncated record.
int Read_Length_Prefixed_String(char* buffer, FILE* file, std::size_t size);

// The length of an open file; -1 when the position cannot be read, moved or restored.
// The position is unchanged.
int64_t File_Length(FILE* file);

// ---- Text helpers ------------------------------------------------------------------
enum SplitFlags : unsigned {
  SPLIT_BLANK = 1,
  SPLIT_TAB = 2,
  SPLIT_COMMA = 4,
  SPLIT_EXTRA = 8,
  SPLIT_SEMICOLON = 16,  // as the comma: each one separates, and ';' starts no comment
};
// Splits one line into at most `max_fields` fields of at most field_size - 1 characters
// (each buffer terminated). Runs of blank, tab and extra separators count as one; each
// comma (or semicolon, with its flag) there gives an empty field; double quotes enclose a
// field; ';' (unless it separates), CR and LF end the line. `count` receives the number of fields.
void Split_Delimited(const char* text, char** fields, int max_fields, std::size_t field_size, int* count,
                     unsigned flags, char extra);

// 1 when both texts, each taken up to `bound` characters (1..65536), have the same
// length and are equal ignoring case; 0 otherwise, and for a bound out of range.
int Case_Insensitive_Match(const char* a, const char* b, int bound);

// ---- Bits and bytes ----------------------------------------------------------------
// Bit n (taken modulo 32) of one byte: bits 8 to 31 change nothing and test as 0.
void Set_Bit(uint8_t* byte, unsigned n);
void Clear_Bit(uint8_t* byte, unsigned n);
int Test_Bit(const uint8_t* byte, unsigned n);

// Reverse 2, 4 or 8 bytes in place (files of the other byte order).
void Swap_Bytes_2(void* p);
void Swap_Bytes_4(void* p);
void Swap_Bytes_8(void* p);
