#pragma once
// Field records shared by the program's binary files (.kpj, config.app, plot_defaults.db,
// .daq): strings, colours and trace pen styles, little-endian, appended to or consumed
// from an open stream. The results are item counts that the enclosing reader adds up and
// checks; these helpers never report anything themselves.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "util/trace_style.h"

// Little-endian numbers: 1 on success; 0 for a null file or pointer and on a short
// read, which leaves the value unchanged.
std::size_t WriteUInt32(uint32_t value, FILE* file);
std::size_t ReadUInt32(uint32_t* value, FILE* file);
std::size_t WriteInt32(int32_t value, FILE* file);
std::size_t ReadInt32(int32_t* value, FILE* file);
std::size_t WriteFloat32(float value, FILE* file);  // IEEE 754 single precision
std::size_t ReadFloat32(float* value, FILE* file);
std::size_t WriteByte(uint8_t value, FILE* file);
std::size_t ReadByte(uint8_t* value, FILE* file);

// 0 for a null file; 1 for an empty text (one length word), else 4 + 2 x UTF-16 length.
std::size_t WriteFileString(std::u16string_view text, FILE* file);
// UTF-8 text, stored as UTF-16.
std::size_t WriteFileString(std::string_view utf8, FILE* file);

// 1 on success. 0 for a null file, a short length word or a length that exceeds the
// rest of the stream; `text` is then unchanged. The older 8-bit form is Windows-1252.
// A zero code unit ends the text.
std::size_t ReadFileString(std::u16string* text, FILE* file);
std::size_t ReadFileString(std::string* utf8, FILE* file);

std::size_t WriteColourRGB(const Colour& colour, FILE* file);   // 3 on success
std::size_t WriteColourRGBA(const Colour& colour, FILE* file);  // 4 on success
// 1 on success; on a short read (or a null file) 0 and the colour is unchanged.
std::size_t ReadColourRGB(Colour* colour, FILE* file);
std::size_t ReadColourRGBA(Colour* colour, FILE* file);

// Pen-style record of a file of version `version`. The write returns 13 and the read 9 on
// success for every version: block readers count 9 for each record a version lacks.
inline constexpr std::size_t kPenStyleWriteItems = 13;
inline constexpr std::size_t kPenStyleReadItems = 9;
std::size_t WritePenStyle(const TraceStyle* style, int version, FILE* file);
std::size_t ReadPenStyle(TraceStyle* style, int version, FILE* file);
