/*
 * Reads and writes the extension block of an I-File: a header with an object count, then objects
 * that each hold a key, data and the position of the next object. All these positions count from
 * the start of the block, not of the file. Read_IFile_Extensions follows the chain and
 * Load_IFile_Object hands each object to the reader for its type, which stores it in
 * IFileExtensions or the parameter list. Write_IFile_Extensions puts out a provisional header,
 * passes a running position and count through the record writers and finally rewrites the header.
 * Two providers, shared process-wide under a mutex, supply acquisition data.
 */
#include "formats/ifile_extensions.h"

#include <algorithm>
#include <charconv>
#include <cinttypes>
#include <cstring>
#include <mutex>
#include <optional>
#include <string_view>

#include "util/log.h"
#include "util/text_numbers.h"
#include "util/version.h"

namespace kordal::ifile {

namespace {

std::string cut(const std::string& text, std::size_t characters) { return text.substr(0, characters); }

// ---- Reading helpers ----

bool read_text(IFileReader& reader, std::string& text, std::size_t capacity = kTextCapacity) {
  uint32_t stored = 0;
  return Read_IFile_Text(reader, text, capacity, stored);
}

bool read_block_header(IFileReader& reader, void* header, std::size_t size) { return reader.read_bytes(header, size); }

// The header is read as raw bytes in the file's byte order, so its fields mean nothing until the
// swap has been done.
bool read_object_header(IFileReader& reader, IFileObjectHeader& header) {
  if (!read_block_header(reader, &header, sizeof header)) return false;
  if (reader.swapped()) Swap_Object_Header(header);
  return true;
}

// Starts the record for an object tied to a channel, taking the channel's name and abscissa kind
// from the key. The caller fills in the label and the value.
IFileChannelValue channel_value(int32_t type, const std::string& key) {
  IFileChannelValue value;
  value.object_type = type;
  value.key = key;
  char name[64];
  Split_IFile_Key(key.c_str(), name, value.kind);
  value.channel = name;
  return value;
}

bool read_long_name(IFileReader& reader, const std::string& key, IFileExtensions& extensions) {
  uint32_t stored = 0;
  // The stored length is checked against the bytes left before anything else depends on it.
  if (!reader.read(stored) || stored > reader.remaining()) return false;
  // A name of 63 characters, the most a channel holds, is stored in 64 bytes with its
  // terminator; only a longer one is refused.
  std::string long_name(std::min<uint32_t>(stored, 64), '\0');
  if (stored <= 64 && !reader.read_bytes(long_name.data(), long_name.size())) return false;
  long_name.resize(strnlen(long_name.c_str(), long_name.size()));
  if (stored > 64 || long_name.size() > 63) {
    // Returning true passes over just this name: the next object is found through its own
    // position, so the unread bytes do no harm.
    logmessage(LOG_WARNING, "Extended signal %s too long\n", key.c_str());
    return true;
  }
  logmessage(LOG_DEBUG, "%s: %s\n", key.c_str(), long_name.c_str());
  static constexpr char kSuffix[] = ".LongName";
  // key_bytes counts the terminator. The range 11 to 19 therefore admits a short name of 1 to 9
  // characters before the 9 of ".LongName": "CYL1.LongName" has 13 characters, key_bytes is 14 and
  // the short name is "CYL1". Any other key is logged and not kept.
  const std::size_t key_bytes = key.size() + 1;
  if (key_bytes >= 11 && key_bytes <= 19 && key.compare(key.size() - 9, 9, kSuffix) == 0)
    extensions.long_names.push_back({key.substr(0, key.size() - 9), long_name});
  return true;
}

bool read_parameter_file(IFileReader& reader, const std::string& key, uint32_t size, IFileExtensions& extensions) {
  logmessage(LOG_DEBUG, "Embedded Parameter File (%s)\n", key.c_str());
  // An oversized file is left out without failing the object, and the test comes before the buffer
  // is allocated. Below the limit the size is also bounded by the file, since Load_IFile_Object
  // has checked that the data lies within it.
  if (size > kMaximumParameterFileSize) {
    logmessage(LOG_NOTICE, "Embedded parameter file not loaded as it is greater than 100Mb in size\n");
    return true;
  }
  IFileEmbeddedFile file;
  file.name = IFile_Parameter_File_Name(key);
  file.bytes.resize(size);
  if (!reader.read_bytes(file.bytes.data(), size)) return false;
  // One file is kept, so a later parameter file object replaces an earlier one.
  extensions.parameter_file = std::move(file);
  return true;
}

// The slot index a file parameter's key names: "PAR'P" and the whole slot number from 1, less
// one; -1 for any other key.
int32_t ParameterSlotIndex(const std::string& key) {
  constexpr std::string_view kPrefix = "PAR'P";
  if (key.compare(0, kPrefix.size(), kPrefix) != 0) return -1;
  const std::optional<int32_t> slot = util::WholeTokenNumber<int32_t>(std::string_view(key).substr(kPrefix.size()));
  // "PAR'P12" gives 11, while "PAR'P0" and a suffix that is not a whole number give -1, the value
  // Add_File_Parameter takes as belonging to no slot.
  return slot && *slot >= 1 ? *slot - 1 : -1;
}

// The object holds the name, the units and a double, in the order write_ifile_parameter_records
// writes them. A text longer than kMaximumKeyLength fails the object; an empty name passes but
// adds nothing.
bool read_file_parameter(IFileReader& reader, const std::string& key, std::vector<IFileFileParameter>& parameters) {
  std::string name, units;
  uint32_t name_length = 0, units_length = 0;
  double value = 0;
  if (!Read_IFile_Text(reader, name, kMaximumKeyLength + 1, name_length)) return false;
  if (name_length > kMaximumKeyLength) {
    logmessage(LOG_ERROR, "Parameter name too long\n");
    return false;
  }
  if (!Read_IFile_Text(reader, units, kMaximumKeyLength + 1, units_length)) return false;
  if (units_length > kMaximumKeyLength) {
    logmessage(LOG_ERROR, "Parameter unit too long\n");
    return false;
  }
  if (!reader.read(value)) return false;
  logmessage(LOG_DEBUG, "%s %s: %f (%s)\n", key.c_str(), name.c_str(), value, units.c_str());
  if (name.empty()) return true;
  // The key is handed over as the description, which is what write_ifile_parameter_records uses as
  // the key again, so a slot number survives reading and rewriting. A parameter whose slot is
  // already taken is dropped without failing the object.
  Add_File_Parameter(parameters, name, units, key, ParameterSlotIndex(key), value);
  return true;
}

// Nothing of a data block is kept; it is read for the debug log and to find out whether it is
// whole. At most its first 1024 bytes are held in memory and the rest is skipped.
bool read_data_block(IFileReader& reader, const std::string& key, uint32_t size) {
  std::string texts[4];
  for (std::string& t : texts)
    if (!read_text(reader, t)) return false;
  uint32_t length = 0;
  if (!reader.read(length) || length > reader.remaining()) return false;
  std::string data(std::min<uint32_t>(length, 1024), '\0');
  if (!reader.read_bytes(data.data(), data.size()) || !reader.skip(length - data.size())) return false;
  logmessage(LOG_DEBUG,
             "%s: Size: %d ObjectName: %s Description: %s Units: %s Category: %s Data size: %d Remainder: %d\n",
             key.c_str(), static_cast<int>(size), texts[0].c_str(), texts[1].c_str(), texts[2].c_str(),
             texts[3].c_str(), static_cast<int>(length), static_cast<int>(reader.remaining()));
  // Padding with zeros to a multiple of 8 lets the loop print eight bytes per line without reading
  // past the end: 13 bytes become 16, and 16 stay 16.
  data.resize((data.size() + 7) / 8 * 8, '\0');
  for (std::size_t i = 0; i < data.size(); i += 8) {
    const auto* b = reinterpret_cast<const unsigned char*>(data.data() + i);
    logmessage(LOG_DEBUG, "%02X %02X %02X %02X %02X %02X %02X %02X\n", b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7]);
  }
  return true;
}

// Element size of a data type of an extended channel, 0 for one this reader refuses.
uint32_t extended_element_size(uint32_t data_type) {
  switch (data_type) {
    case 0:
    case 2:
    case 3:
    case 4:
    case 9:
    case 10: return 8;
    default: return 0;
  }
}

// Types 0, 4 and 10 end up as event data. Types the reader does not know would too, but
// keep_extended_channel turns them away before asking.
uint32_t extended_abscissa_kind(uint32_t data_type) {
  switch (data_type) {
    case 9: return kKindFrequency;
    case 2: return kKindCrankAngle;
    case 3: return kKindCycle;
    default: return kKindEvent;
  }
}

// What one extended channel's object has given so far; `total` counts the bytes read of it.
struct ExtendedChannelRead {
  // True for kObjectExtendedChannel20, which has a fifth text, states its axis and cycle counts
  // before the values and puts a marker ahead of the axis units.
  bool type20 = false;
  // The object's size as its header states it. `total` has to reach exactly this number for the
  // channel to be kept.
  uint64_t size = 0;
  uint64_t total = 0;
  IFileExtendedChannel channel;
  // The plain type states no cycle count, so its values count as one cycle.
  uint32_t samples = 0, axis_samples = 0, cycles = 1, reserved = 0;
  uint64_t values = 0;
  double single_value = 0;
  bool known_type = false;
  const char* category() const { return channel.category.c_str(); }
  const char* name() const { return channel.name.c_str(); }
};

bool read_extended_texts(IFileReader& reader, ExtendedChannelRead& r) {
  IFileExtendedChannel& channel = r.channel;
  uint32_t lengths[5] = {};
  std::string fifth;
  if (!Read_IFile_Text(reader, channel.name, kTextCapacity, lengths[0]) ||
      !Read_IFile_Text(reader, channel.description, kTextCapacity, lengths[1]) ||
      !Read_IFile_Text(reader, channel.units, kTextCapacity, lengths[2]) ||
      !Read_IFile_Text(reader, channel.category, kTextCapacity, lengths[3]) ||
      (r.type20 && !Read_IFile_Text(reader, fifth, kTextCapacity, lengths[4])))
    return false;
  logmessage(LOG_DEBUG, "Name: %s Description: %s Units: %s Category: %s\n", channel.name.c_str(),
             channel.description.c_str(), channel.units.c_str(), channel.category.c_str());
  // The 16 stands for the four 4-byte length fields and the lengths are those stored in the file:
  // texts of 5, 0, 4 and 3 bytes give 16 + 12 = 28. The fifth text brings its own length field,
  // hence the extra 4. The text itself is read to get past it and then dropped.
  r.total = 16 + uint64_t{lengths[0]} + lengths[1] + lengths[2] + lengths[3] + (r.type20 ? lengths[4] + 4 : 0);
  return true;
}

bool read_extended_shape(IFileReader& reader, ExtendedChannelRead& r) {
  if (!reader.read(r.channel.data_type) || !reader.read(r.samples)) return false;
  // An unknown type does not stop the reading. The channel is read to its end and refused in
  // keep_extended_channel.
  r.known_type = extended_element_size(r.channel.data_type) != 0;
  if (!r.known_type)
    logmessage(LOG_WARNING,
               "%s'%s: KordalRT does not know what to do with data type %u. Please contact Meridel support.\n",
               r.category(), r.name(), r.channel.data_type);
  if (r.type20) {
    if (!reader.read(r.axis_samples) || !reader.read(r.cycles) || !reader.read(r.reserved)) return false;
    if (r.reserved != 0)
      logmessage(LOG_WARNING, "%s'%s: Unknown unknown #1: 0x%08X\n", r.category(), r.name(), r.reserved);
  }
  // Two 4-byte fields make 8 bytes; the three further ones of the longer type make it 20.
  r.total += r.type20 ? 20 : 8;
  return true;
}

// The values stay in the file, found again through the channel's reference when it is
// loaded; only a single value, which becomes a file parameter, is read now.
bool read_extended_values(IFileReader& reader, ExtendedChannelRead& r) {
  // The product is formed in 64 bits, as two 32-bit counts can exceed 32 bits. For example, 2
  // cycles of 720 samples are 1440 values, or 11520 bytes to skip.
  r.values = uint64_t{r.cycles} * r.samples;
  // The position must be taken before the values are read or skipped, because it is where they
  // begin.
  r.channel.ref = {kExtendedChannelMarker, r.cycles, r.samples, static_cast<uint32_t>(reader.position()), 8};
  if (r.values == 1 ? !reader.read(r.single_value) : !reader.skip(8 * r.values)) return false;
  r.total += 8 * r.values;
  // In the plain type the axis count follows the values, while the longer type has given it
  // already in read_extended_shape.
  if (!r.type20) {
    if (!reader.read(r.axis_samples)) return false;
    r.total += 4;
  }
  logmessage(LOG_DEBUG, "%s'%s (%s) %u samples for %u cycles Data Type: %u Unknown: %u Total Length: %u\n",
             r.category(), r.name(), r.channel.units.c_str(), r.samples, r.cycles, r.channel.data_type, r.reserved,
             static_cast<unsigned>(r.total));
  return true;
}

// The bytes of the object left for the axis and its units, with a note when they do not
// come out in whole values.
uint64_t report_extended_remainder(const ExtendedChannelRead& r) {
  // When more bytes were counted than the object states, nothing is left; the subtraction would
  // otherwise wrap round to a huge number.
  const uint64_t left = r.total <= r.size ? r.size - r.total : 0;
  // A remainder of 4 passes without a note because a 4-byte field or an odd number of floats may
  // follow. The notes are for the log and change nothing in how the channel is read.
  if (left % 8 != 0 && left % 8 != 4) {
    if (left / 8 == r.axis_samples && r.axis_samples != r.samples)
      logmessage(LOG_WARNING, "%s'%s: axis_samples (%u) != samples_per_cycle (%u)\n", r.category(), r.name(),
                 r.axis_samples, r.samples);
    else if (r.axis_samples == 0 && left > 0)
      logmessage(LOG_WARNING, "%s'%s: %u samples remaining but zero axis_samples\n", r.category(), r.name(),
                 static_cast<unsigned>(left));
    else
      logmessage(LOG_NOTICE, "%s'%s: %u samples remaining (%u double values, remainder %u)\n", r.category(), r.name(),
                 static_cast<unsigned>(left), static_cast<unsigned>(left / 8), static_cast<unsigned>(left % 8));
  }
  return left;
}

// The axis is stored as doubles or floats: which one is told only by the room left for it.
bool read_extended_axis(IFileReader& reader, ExtendedChannelRead& r, uint64_t left) {
  if (r.axis_samples == 0) return true;
  IFileExtendedChannel& channel = r.channel;
  const uint64_t a = r.axis_samples;
  // Doubles are tried first: 720 axis values need 5760 bytes as doubles and 2880 as floats, so
  // 3000 bytes left means floats. The vector is sized only after the room is known, so a count the
  // object cannot hold allocates nothing.
  if (left >= 8 * a) {
    channel.axis.resize(a);
    for (double& v : channel.axis)
      if (!reader.read(v)) return false;
    channel.axis_value_type = 5;
    r.total += 8 * a;
  } else if (left >= 4 * a) {
    channel.axis.resize(a);
    for (double& v : channel.axis) {
      float f = 0;
      if (!reader.read(f)) return false;
      v = f;
    }
    channel.axis_value_type = 2;
    r.total += 4 * a;
  } else {
    // No axis is read and `total` does not move on, so these bytes are offered to the units reader
    // next.
    logmessage(LOG_WARNING, "%s'%s: Axis too small to be float or double\n", r.category(), r.name());
  }
  return true;
}

// The units are optional at the end of the object. The plain type needs at least 4 bytes for the
// text's length field, the longer one 8 because its marker comes first; with fewer left the units
// stay empty.
bool read_extended_axis_units(IFileReader& reader, ExtendedChannelRead& r) {
  uint32_t marker = 0;
  if (!r.type20 && r.size > r.total + 3) {
    uint32_t stored = 0;
    if (!Read_IFile_Text(reader, r.channel.axis_units, kTextCapacity, stored)) return false;
    r.total += 4 + uint64_t{stored};
  } else if (r.type20 && r.size > r.total + 7) {
    if (!reader.read(marker)) return false;
    r.total += 4;
    // A marker with another top byte is counted but the text behind it is not. At least 4 bytes
    // then remain uncounted, so keep_extended_channel finds a size that does not match and leaves
    // the channel out.
    if ((marker >> 24) == 0x40) {
      uint32_t stored = 0;
      if (!Read_IFile_Text(reader, r.channel.axis_units, kTextCapacity, stored)) return false;
      r.total += 4 + uint64_t{stored};
    } else {
      logmessage(LOG_WARNING, "%s'%s: Unknown unknown #2: 0x%08X", r.category(), r.name(), marker);
    }
  }
  logmessage(LOG_DEBUG, "Unknown 0x%08X (%f) Axis Units: %s\n", marker, 0.0, r.channel.axis_units.c_str());
  return true;
}

// Keeps the channel read, as a channel or (a single value) as a file parameter, where it
// is whole and of a kind this reader knows; false only for one whose axis cannot serve.
bool keep_extended_channel(ExtendedChannelRead& r, IFileExtensions& extensions,
                           std::vector<IFileFileParameter>& parameters) {
  IFileExtendedChannel& channel = r.channel;
  // A count that differs from the stated size means the layout was not understood, so the channel
  // is dropped with a warning. True is still returned, and the object does not count as a failed
  // one.
  if (r.total != r.size) {
    logmessage(LOG_WARNING, "%s'%s: Total size does not match %u vs %u\n", r.category(), r.name(),
               static_cast<unsigned>(r.total), static_cast<unsigned>(r.size));
    logmessage(LOG_WARNING, "Unable to add channel %s (save_channel false)\n", r.name());
    return true;
  }
  if (!r.known_type || r.values == 0) {
    logmessage(LOG_WARNING, "Unable to add channel %s (save_channel false)\n", r.name());
    return true;
  }
  if (r.values == 1) {
    // The single value goes in with index -1: it belongs to no parameter slot, and further ones
    // with the same name can be added.
    Add_File_Parameter(parameters, channel.name, channel.units, channel.description, -1, r.single_value);
    return true;
  }
  channel.abscissa_kind = extended_abscissa_kind(channel.data_type);
  // Crank angle and cycle channels are placed by their axis values, so they are refused unless the
  // axis was read as doubles, type 5. Other kinds are kept without one.
  if ((channel.abscissa_kind == kKindCrankAngle || channel.abscissa_kind == kKindCycle) &&
      channel.axis_value_type != 5) {
    logmessage(LOG_WARNING, "%s'%s: Channel does not have double axis\n", r.category(), r.name());
    return false;
  }
  if (channel.description.empty()) channel.description = "Unknown";
  extensions.channels.push_back(std::move(channel));
  return true;
}

// The parts must be read in this order, as each moves the reader on and adds its bytes to r.total.
// The remainder can be worked out only after the values, since the plain type states its axis
// count behind them.
bool read_extended_channel(IFileReader& reader, const IFileObjectHeader& header, const std::string& key,
                           IFileExtensions& extensions, std::vector<IFileFileParameter>& parameters) {
  ExtendedChannelRead r;
  r.type20 = header.type == kObjectExtendedChannel20;
  r.size = header.data_size;
  logmessage(LOG_DEBUG, "Extended Channel: %s (Type %u Size %u Position %i)\n", key.c_str(),
             static_cast<unsigned>(header.type), header.data_size, header.data_position);
  if (!read_extended_texts(reader, r) || !read_extended_shape(reader, r) || !read_extended_values(reader, r))
    return false;
  const uint64_t left = report_extended_remainder(r);
  if (!read_extended_axis(reader, r, left) || !read_extended_axis_units(reader, r)) return false;
  return keep_extended_channel(r, extensions, parameters);
}

// Cases that end in break share the push into channel_values at the bottom. Those that return have
// stored their result elsewhere or just logged it. An unknown type returns true, so objects of
// newer kinds are passed over without marking the block as incomplete.
bool read_object_data(IFileReader& reader, const IFileObjectHeader& header, const std::string& key,
                      IFileExtensions& extensions, std::vector<IFileFileParameter>& parameters) {
  const char* k = key.c_str();
  IFileChannelValue value = channel_value(header.type, key);
  switch (header.type) {
    case kObjectInteger:
    case kObjectChannelType:
      if (!read_text(reader, value.label) || !reader.read(value.integer)) return false;
      logmessage(LOG_DEBUG, "%s: %i\n", value.label.c_str(), value.integer);
      break;
    case kObjectDouble:
    case kObjectSOCFixedValue:
      if (!read_text(reader, value.label) || !reader.read(value.number)) return false;
      logmessage(LOG_DEBUG, "%s.%s: %f\n", k, value.label.c_str(), value.number);
      break;
    case kObjectText:
    case kObjectAnalysisType:
      if (!read_text(reader, value.label) || !read_text(reader, value.text)) return false;
      logmessage(LOG_DEBUG, "%s: %s\n", value.label.c_str(), value.text.c_str());
      break;
    case kObjectDouble7:
    case kObjectDouble8:
      if (!reader.read(value.number)) return false;
      logmessage(LOG_DEBUG, "%s: %g\n", k, value.number);
      break;
    case kObjectParameterFile14:
    case kObjectParameterFile15: return read_parameter_file(reader, key, header.data_size, extensions);
    case kObjectExtendedChannel:
    case kObjectExtendedChannel20: return read_extended_channel(reader, header, key, extensions, parameters);
    case kObjectInfoRecord: {
      std::string texts[5];
      for (std::string& t : texts)
        if (!read_text(reader, t)) return false;
      logmessage(LOG_DEBUG, "%s: %s\n", k, texts[4].c_str());
      return true;
    }
    case kObjectFileParameter: return read_file_parameter(reader, key, parameters);
    case kObjectDataBlock: return read_data_block(reader, key, header.data_size);
    case kObjectSignature: logmessage(LOG_DEBUG, "%s: Digital Signature\n", k); return true;
    default: logmessage(LOG_WARNING, "%s: Unknown Type (%u)\n", k, static_cast<unsigned>(header.type)); return true;
  }
  extensions.channel_values.push_back(std::move(value));
  return true;
}

// ---- Writing helpers ----

bool write_all(std::FILE* stream, const void* data, std::size_t size) {
  return size == 0 || std::fwrite(data, 1, size, stream) == size;
}

std::string counted_label_data(const char* label) {
  std::string data;
  Append_IFile_Text(data, label);
  return data;
}

template <typename T>
void append_number(std::string& data, T value) {
  data.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// An object of a counted label and one number.
template <typename T>
uint32_t write_labelled_number(std::FILE* stream, uint32_t position, int32_t type, const char* key, const char* label,
                               T value) {
  // Returning the position unchanged tells ObjectCursor that nothing was written.
  if (!label) return position;
  std::string data = counted_label_data(label);
  append_number(data, value);
  return IFile_Write_Object(stream, position, type, key, data);
}

// Adds one written object to the count.
struct ObjectCursor {
  uint32_t& position;
  uint32_t& count;
  void take(uint32_t next) {
    if (next != position) ++count;
    position = next;
  }
};

// These prefixes are the ones Split_IFile_Key recognises when reading; a kind without a prefix
// there gets none here.
const char* key_prefix(uint32_t kind) {
  switch (kind) {
    case kKindCrankAngle: return "CA'";
    case kKindCycle: return "CY'";
    case kKindTime: return "TM'";
    case kKindAsyncUtc: return "ASYNC'";
    default: return "";
  }
}

void write_long_name(ObjectCursor& cursor, std::FILE* stream, const std::string& name, const std::string& short_name) {
  // Ten characters are compared so that the terminator of a 9-character short name takes part:
  // "ENGINE_SP" and "ENGINE_SPEED" differ only at the tenth, and the long name is written. A name
  // equal to its short form needs no object.
  if (std::strncmp(short_name.c_str(), name.c_str(), 10) == 0) return;
  std::string data;
  Append_IFile_Text(data, name.c_str());
  cursor.take(IFile_Write_Object(stream, cursor.position, kObjectLongName, (short_name + ".LongName").c_str(), data));
}

struct Providers {
  std::mutex mutex;
  AcquisitionSetupProvider daq;
  ProductTypeProvider product_type;
};
// The instance is created at the first call, so a provider can be registered while other static
// objects are still being constructed.
Providers& providers() {
  static Providers instance;
  return instance;
}

// to_chars keeps a decimal point whatever the process locale: 2.5 gives "2.50000".
std::string format_fixed5(double value) {
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 5);
  return std::string(text, result.ptr);
}

// Without a known product type no object is written, rather than one with an empty text.
void write_input_device(ObjectCursor& cursor, std::FILE* stream, const std::string& key_stem, const char* channel) {
  char device[256];
  if (ni_channel_product_type(channel, device, sizeof device))
    cursor.take(IFile_Write_Parameter_Text(stream, cursor.position, kObjectText, (key_stem + ".InputDevice").c_str(),
                                           "InputDevice", device));
}

// Each record's key is the stem, a dot and the label, for instance "CA'CYL1.TDCValue". The labels
// and the choice by sensitivity_kind match write_channel_parameters in the CSV writer, so a change
// to one usually belongs in both.
void write_analog_channel(ObjectCursor& cursor, std::FILE* stream, const AcquisitionChannelView& channel) {
  const std::string stem = std::string("CA'") + channel.name;
  auto value = [&](const char* label, double v) {
    cursor.take(
        IFile_Write_Parameter_Value(stream, cursor.position, kObjectDouble, (stem + "." + label).c_str(), label, v));
  };
  auto text = [&](const char* label, const char* t) {
    cursor.take(
        IFile_Write_Parameter_Text(stream, cursor.position, kObjectText, (stem + "." + label).c_str(), label, t));
  };
  value("TDCValue", channel.tdc_value);
  const char* unit = "bar/V";
  double sensitivity = channel.voltage_sensitivity;
  if (channel.sensitivity_kind == 2) {
    unit = "pC/bar";
    sensitivity = channel.charge_sensitivity;
  } else if (channel.sensitivity_kind == 3) {
    unit = "mV/psi";
    // The constant is the float nearest to 68.94757 written out in full. It turns bar per volt
    // into millivolts per psi, so 20 bar/V gives about 3.447.
    sensitivity = 68.94757080078125 / channel.voltage_sensitivity;
  }
  value("SensorSensitivity", sensitivity);
  text("SensorSensitivityUnit", unit);
  if (channel.sensitivity_kind == 2) text("AmplifierGain", format_fixed5(channel.amplifier_gain).c_str());
  text("InputChannel", channel.physical_channel);
  write_input_device(cursor, stream, stem, channel.physical_channel);
  char range[256];
  InputRangeName(channel.input_range, range);
  text("InputRange", range);
}

}  // namespace

// "CA'CYLPR1.Description" gives the crank angle kind and the name "CYLPR1". A key without an
// apostrophe is taken as the name with any dots in it, because the channel type and analysis type
// records use the bare name as their key. With a null name the kind is still set; with a null key
// the name is empty.
void Split_IFile_Key(const char* key, char name[64], uint32_t& kind) {
  kind = kKindAny;
  if (!name) return;
  name[0] = '\0';
  if (!key) return;
  const std::string whole(key, strnlen(key, 255));
  const std::size_t apostrophe = whole.find('\'');
  std::string channel;
  if (apostrophe == std::string::npos) {
    channel = cut(whole, 63);
  } else {
    const std::string prefix = cut(whole.substr(0, apostrophe), 9);
    if (prefix.compare(0, 2, "CA") == 0)
      kind = kKindCrankAngle;
    else if (prefix.compare(0, 2, "CY") == 0)
      kind = kKindCycle;
    else if (prefix.compare(0, 2, "TM") == 0)
      kind = kKindTime;
    else if (prefix.compare(0, 5, "ASYNC") == 0)
      kind = kKindAsyncUtc;
    channel = cut(whole.substr(apostrophe + 1), 63);
    channel = channel.substr(0, channel.find('.'));
  }
  // Both branches cut the name to 63 characters, so it fits the 64 bytes with its terminator.
  std::memcpy(name, channel.c_str(), channel.size() + 1);
}

bool Add_File_Parameter(std::vector<IFileFileParameter>& parameters, const std::string& name, const std::string& units,
                        const std::string& key, int32_t index, double value) {
  // The first parameter to claim a slot keeps it, and false tells the caller that the new one was
  // not added. Index -1 means no slot and may occur any number of times.
  if (index != -1 &&
      std::any_of(parameters.begin(), parameters.end(), [&](const IFileFileParameter& p) { return p.index == index; }))
    return false;
  IFileFileParameter p;
  p.index = index;
  // The full name is kept up to 63 characters beside a short form of 9, which is the one
  // Fill_Parameter_Slots puts into the slots.
  p.name = cut(name, 63);
  p.short_name = cut(name, 9);
  p.units = cut(units, 9);
  p.description = cut(key, 255);
  p.value = value;
  parameters.push_back(std::move(p));
  return true;
}

void Add_Slot_Parameters(const IFileAPB& apb, std::vector<IFileFileParameter>& parameters) {
  for (int i = 0; i < kParameterSlots; ++i) {
    const IFileParameterSlot& slot = apb.slots[i];
    const std::string name = IFile_Field_Text(slot.name);
    if (name.empty()) continue;
    char key[16];
    // Slots count from 0 in the array and from 1 in the key, so slot 0 becomes "PAR'P01".
    // ParameterSlotIndex undoes this when the object is read back.
    std::snprintf(key, sizeof key, "PAR'P%02u", static_cast<unsigned>(i + 1));
    // When the extension block names the same slot, whichever of the two is read first supplies
    // the parameter.
    Add_File_Parameter(parameters, name, IFile_Field_Text(slot.units), key, i, double{slot.value});
  }
}

void Fill_Parameter_Slots(IFileAPB& apb, const std::vector<IFileFileParameter>& parameters) {
  // The loop goes over the slots rather than the parameters, so a slot that no parameter claims is
  // set as well and its value becomes 0. Parameters with index -1 match no slot.
  for (int i = 0; i < kParameterSlots; ++i) {
    IFileParameterSlot& slot = apb.slots[i];
    const auto p =
        std::find_if(parameters.begin(), parameters.end(), [i](const IFileFileParameter& q) { return q.index == i; });
    Set_IFile_Field_Text(slot.name, p == parameters.end() ? nullptr : p->short_name.c_str());
    Set_IFile_Field_Text(slot.units, p == parameters.end() ? nullptr : p->units.c_str());
    slot.value = p == parameters.end() ? 0.0 : p->value;
  }
}

// A stored type applies only where the channel's own type is 0 or 19 and would really change. For
// a crank angle channel of type 0 the value 7 applies; for type 5 it does not, nor does 19 for
// type 19. Testing for at least 1 first keeps negative values out of the unsigned comparison.
bool IFile_Channel_Type_Applies(int32_t value, uint32_t channel_type, uint32_t channel_kind) {
  return value >= 1 && value <= 35 && (channel_type == 0 || channel_type == 19) &&
         (channel_kind == kKindCrankAngle || channel_kind == kKindCycle) &&
         static_cast<uint32_t>(value) != channel_type;
}

bool IFile_SOC_Fixed_Value_Applies(double value, uint32_t number_of_strokes) {
  // Half the cycle in degrees: four strokes give 360, so values from -360 up to but not including
  // 360 apply. The upper end is left out because it is the same position as the lower one. NaN
  // fails both comparisons and is refused.
  const double half = 90.0 * number_of_strokes;
  return value >= -half && value < half;
}

std::string IFile_Parameter_File_Name(const std::string& key) {
  // Both slash kinds and the colon count as separators on every platform, since the key may come
  // from a file written on another one.
  const std::size_t separator = key.find_last_of("/\\:");
  std::string name;
  for (char c : key.substr(separator == std::string::npos ? 0 : separator + 1))
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) name.push_back(c);
  // The search starts afresh after each removal, so dots that come together through it are found
  // too: "a...b" becomes "a.b" and "a....b" becomes "ab".
  for (std::size_t dots; (dots = name.find("..")) != std::string::npos;) name.erase(dots, 1);
  if (name.empty() || name == ".") name = "parameters";
  return name;
}

bool Load_IFile_Object(IFileReader& reader, uint32_t pExtensions, const IFileObjectHeader& header,
                       IFileExtensions& extensions, std::vector<IFileFileParameter>& parameters) {
  const uint64_t size = reader.file_size();
  // Positions go through uint32_t before they are widened, so they are not sign-extended, and the
  // sum in 64 bits cannot wrap round.
  const uint64_t key_position = uint64_t{static_cast<uint32_t>(header.key_position)} + pExtensions;
  if (key_position + header.key_length > size) {
    logmessage(LOG_WARNING, "IFile IFile_Object points outside size of file\n");
    return false;
  }
  // The length is checked before the string is allocated with it.
  if (header.key_length > kMaximumKeyLength) {
    logmessage(LOG_WARNING, "Key name too long\n");
    return false;
  }
  if (!reader.seek(key_position)) {
    logmessage(LOG_WARNING, "Could not set file position to start of data\n");
    return false;
  }
  std::string key(header.key_length, '\0');
  if (!reader.read_bytes(key.data(), key.size())) return false;
  // The stored key length includes the terminator, so the key is cut at the first zero byte for
  // later comparisons with its end.
  key.resize(strnlen(key.c_str(), key.size()));

  const uint64_t data_position = uint64_t{static_cast<uint32_t>(header.data_position)} + pExtensions;
  if (data_position > size || header.data_size > size - data_position) {
    logmessage(LOG_WARNING, "IFile IFile_Object points outside size of file\n");
    return false;
  }
  if (!reader.seek(data_position)) {
    logmessage(LOG_WARNING, "Could not set file position to start of data\n");
    return false;
  }
  // The limit makes the end of this object the end of what its reader can take, so a wrong length
  // inside cannot run into the next object. The result is held in a variable because clear_limit
  // has to run on success and failure alike; a limit left behind would block the next header.
  reader.set_limit(data_position + header.data_size);
  const bool ok = header.type == kObjectLongName ? read_long_name(reader, key, extensions)
                                                 : read_object_data(reader, header, key, extensions, parameters);
  reader.clear_limit();
  return ok;
}

namespace {

// The objects of a block whose header was read, one after the other; false when one could
// not be located or read.
bool read_objects(IFileReader& reader, uint32_t pExtensions, const IFileExtensionHeader& block,
                  IFileExtensions& extensions, std::vector<IFileFileParameter>& parameters) {
  const uint64_t size = reader.file_size();
  bool whole = true;
  uint64_t relative = block.first_position;
  // The stated count ends the loop, not the chain, so positions that lead back to an earlier
  // object cannot keep it running.
  for (uint32_t i = 0; i < block.number_of_objects; ++i) {
    const uint64_t absolute = relative + pExtensions;
    if (absolute > size) {
      logmessage(LOG_WARNING, "IFile pExtensions points outside size of file\n");
      return false;
    }
    IFileObjectHeader header{};
    if (!reader.seek(absolute) || !read_object_header(reader, header)) {
      logmessage(LOG_WARNING, "Could not set file position to start of data (pExtensions)\n");
      return false;
    }
    // An object that cannot be loaded does not end the loop, since its header still says where the
    // next one is. A header that cannot be found or read does, as nothing then leads further.
    if (!Load_IFile_Object(reader, pExtensions, header, extensions, parameters)) {
      logmessage(LOG_WARNING, "Could not load IFile extension (Type %d)\n", header.type);
      whole = false;
    }
    relative = static_cast<uint32_t>(header.next_position);
  }
  return whole;
}

}  // namespace

// True means that the block header was usable, not that each object was loaded; that is what
// report->whole tells. What was read before a bad object stays in extensions and parameters.
bool Read_IFile_Extensions(IFileReader& reader, uint32_t pExtensions, IFileExtensions& extensions,
                           std::vector<IFileFileParameter>& parameters, IFileExtensionReport* report) {
  IFileExtensionReport ignored;
  IFileExtensionReport& read = report ? *report : ignored;
  // The report is reset first, so results of an earlier call with the same structure cannot remain
  // in it.
  read = IFileExtensionReport{};
  logmessage(LOG_NOTICE, "Loading IndiCom 1.3 extensions\n");
  IFileExtensionHeader block{};
  if (!reader.seek(pExtensions) || !read_block_header(reader, &block, sizeof block)) {
    logmessage(LOG_WARNING, "Could not set file position to start of data (pExtensions)\n");
    read.stated_end = uint64_t{pExtensions} + sizeof block;
    return false;
  }
  if (reader.swapped()) Swap_Extension_Header(block);
  logmessage(LOG_DEBUG, "Number of objects: %u\n", block.number_of_objects);
  logmessage(LOG_DEBUG, "First address: %u\n", block.first_position);
  logmessage(LOG_DEBUG, "Last address: %u\n", block.end_position);
  read.stated_end = uint64_t{pExtensions} + block.end_position;
  const uint64_t size = reader.file_size();
  // The room is what the file holds from the start of the block on, or 0 when the block would
  // start behind its end. An object chain that begins past it is refused before any object is
  // read.
  const uint64_t room = size >= pExtensions ? size - pExtensions : 0;
  if (block.first_position > room || block.number_of_objects > kMaximumObjects) {
    logmessage(LOG_WARNING, "IFile pExtensions do not look sensible\n%u\n%u\n%u\n%u\n%u\n%u\n", block.first_position,
               block.end_position, block.number_of_objects, static_cast<unsigned>(room), static_cast<unsigned>(size),
               pExtensions);
    return false;
  }
  read.whole = read_objects(reader, pExtensions, block, extensions, parameters);
  logmessage(LOG_NOTICE, "done\n");
  return true;
}

// Writes header, key with terminator and data one after the other. For a header of S bytes at
// position p, the key "A" and 10 data bytes, the key lies at p + S, the data at p + S + 2 and the
// next object at p + S + 12. The stream must already stand at `position` counted from the block's
// start, as nothing is sought here.
uint32_t IFile_Write_Object(std::FILE* stream, uint32_t position, int32_t type, const char* key,
                            const std::string& data) {
  if (!stream || !key) return position;
  const uint64_t key_length = std::strlen(key) + 1;
  const uint64_t next = uint64_t{position} + sizeof(IFileObjectHeader) + key_length + data.size();
  // The header holds its positions as signed 32-bit numbers, so an object ending beyond that range
  // is not written. The unchanged position keeps it out of the count.
  if (next > INT32_MAX) {
    logmessage(LOG_ERROR, "I-File extension block is too large\n");
    return position;
  }
  IFileObjectHeader header{};
  header.type = type;
  header.key_length = static_cast<uint32_t>(key_length);
  header.key_position = static_cast<int32_t>(position + sizeof header);
  header.data_size = static_cast<uint32_t>(data.size());
  header.data_position = static_cast<int32_t>(header.key_position + key_length);
  header.next_position = static_cast<int32_t>(next);
  if (!write_all(stream, &header, sizeof header) || !write_all(stream, key, key_length) ||
      !write_all(stream, data.data(), data.size())) {
    // The position still moves on after a failed write and the object is counted.
    // Write_IFile_Extensions notices the failure through ferror at the end.
    logmessage(LOG_ERROR, "Could not write I-File extension %s\n", key);
  }
  return static_cast<uint32_t>(next);
}

// The label comes before the text, the order in which read_object_data takes them. A null for
// either writes nothing.
uint32_t IFile_Write_Parameter_Text(std::FILE* stream, uint32_t position, int32_t type, const char* key,
                                    const char* label, const char* text) {
  if (!label || !text) return position;
  std::string data = counted_label_data(label);
  Append_IFile_Text(data, text);
  return IFile_Write_Object(stream, position, type, key, data);
}

uint32_t IFile_Write_Parameter_Value(std::FILE* stream, uint32_t position, int32_t type, const char* key,
                                     const char* label, double value) {
  return write_labelled_number(stream, position, type, key, label, value);
}

uint32_t IFile_Write_Parameter_Integer(std::FILE* stream, uint32_t position, int32_t type, const char* key,
                                       const char* label, int32_t value) {
  return write_labelled_number(stream, position, type, key, label, value);
}

uint32_t IFile_Write_Info_Record(std::FILE* stream, uint32_t position, int32_t type, const char* key, const char* name,
                                 const char* description, const char* units, const char* category, const char* value) {
  std::string data;
  for (const char* text : {name, description, units, category, value}) {
    // One missing text leaves out the whole record, because the reader expects five texts in a
    // row. An empty string is a valid text and is written.
    if (!text) return position;
    Append_IFile_Text(data, text);
  }
  return IFile_Write_Object(stream, position, type, key, data);
}

uint32_t write_ifile_channel_records(std::FILE* stream, uint32_t position, uint32_t& count,
                                     const IFileChannelInfo& channel) {
  ObjectCursor cursor{position, count};
  write_long_name(cursor, stream, channel.name, channel.short_name);
  // Time channels get no type record. The record is keyed by the bare channel name, whereas the
  // ones below carry the prefix of the abscissa kind.
  if (channel.abscissa_kind != kKindTime)
    cursor.take(IFile_Write_Parameter_Integer(stream, cursor.position, kObjectChannelType, channel.name.c_str(),
                                              "ChannelType", static_cast<int32_t>(channel.type)));
  const std::string key = key_prefix(channel.abscissa_kind) + channel.name + ".Description";
  if (!channel.description.empty())
    cursor.take(IFile_Write_Parameter_Text(stream, cursor.position, kObjectText, key.c_str(), "Description",
                                           channel.description.c_str()));
  if (channel.soc_fixed)
    cursor.take(IFile_Write_Parameter_Value(stream, cursor.position, kObjectSOCFixedValue, key.c_str(), "SOCFixedValue",
                                            channel.soc_fixed_value));
  return cursor.position;
}

// The source signal and analysis type are written even when empty; only an empty description is
// left out.
uint32_t write_ifile_result_records(std::FILE* stream, uint32_t position, uint32_t& count,
                                    const IFileResultInfo& result) {
  ObjectCursor cursor{position, count};
  write_long_name(cursor, stream, result.name, result.short_name);
  const std::string stem = key_prefix(result.abscissa_kind) + result.name;
  if (!result.description.empty())
    cursor.take(IFile_Write_Parameter_Text(stream, cursor.position, kObjectText, (stem + ".Description").c_str(),
                                           "Description", result.description.c_str()));
  cursor.take(IFile_Write_Parameter_Text(stream, cursor.position, kObjectText, (stem + ".SourceSignal").c_str(),
                                         "SourceSignal", result.source_channel.c_str()));
  cursor.take(IFile_Write_Parameter_Text(stream, cursor.position, kObjectAnalysisType, result.name.c_str(),
                                         "AnalysisType", result.analysis_type.c_str()));
  return cursor.position;
}

void Set_Acquisition_Setup_Provider(AcquisitionSetupProvider provider) {
  std::lock_guard lock(providers().mutex);
  providers().daq = std::move(provider);
}

void Set_Product_Type_Provider(ProductTypeProvider provider) {
  std::lock_guard lock(providers().mutex);
  providers().product_type = std::move(provider);
}

bool ni_channel_product_type(const char* physical_channel, char* text, std::size_t size) {
  if (!physical_channel || !text || size == 0) return false;
  // The provider is copied under the lock and called after it is released. The call may take long
  // or register a provider itself, which would deadlock on this mutex if it were still held.
  ProductTypeProvider provider;
  {
    std::lock_guard lock(providers().mutex);
    provider = providers().product_type;
  }
  return provider && provider(physical_channel, text, size);
}

// Codes count from 1: 1 is "+/- 10V" and 22 is "+/- 1.25V", while 0, negative and larger codes
// give "Unknown". The caller's buffer must hold 256 bytes.
void InputRangeName(int32_t code, char* text) {
  static constexpr const char* kNames[] = {"+/- 10V",   "+/- 5V",    "+/- 2V",  "+/- 1V",   "0-10V",     "0-5V",
                                           "0-2V",      "0-1V",      "+/- 60V", "0-60V",    "+/- 500mV", "+/- 200mV",
                                           "+/- 100mV", "0-500mV",   "0-200mV", "0-100mV",  "0-2.5V",    "+/- 2.5V",
                                           "0-250mV",   "+/- 250mV", "0-1.25V", "+/- 1.25V"};
  if (!text) return;
  const char* name = code >= 1 && code <= 22 ? kNames[code - 1] : "Unknown";
  std::snprintf(text, 256, "%s", name);
}

uint32_t write_ifile_system_records(std::FILE* stream, uint32_t position, uint32_t& count, bool with_acquisition) {
  char version[64];
  std::snprintf(version, sizeof version, "KordalRT %u.%u.%u.%u", GetVersionMajor(), GetVersionMinor(),
                GetVersionHotfix(), GetVersionBuild());
  ObjectCursor cursor{position, count};
  cursor.take(IFile_Write_Info_Record(stream, position, kObjectInfoRecord, "SYS'Software", "Software",
                                      "Software-Version", "", "SYS", version));
  // The acquisition records continue from the cursor's position, behind the software record, and
  // add to the same count.
  return with_acquisition ? write_ifile_daq_records(stream, cursor.position, count) : cursor.position;
}

uint32_t write_ifile_daq_records(std::FILE* stream, uint32_t position, uint32_t& count) {
  AcquisitionSetupProvider provider;
  {
    std::lock_guard lock(providers().mutex);
    provider = providers().daq;
  }
  const AcquisitionSetupView* daq = provider ? provider() : nullptr;
  // The view and its channel list belong to the provider and are read without a lock, so they must
  // stay unchanged until this function returns. Without a view the position comes back as it was
  // and nothing is counted.
  if (!stream || !daq) return position;
  ObjectCursor cursor{position, count};
  for (const AcquisitionChannelView* channel = daq->analog_channels; channel; channel = channel->next)
    write_analog_channel(cursor, stream, *channel);

  static constexpr const char* kStandard[kStandardChannels] = {"SPEED",  "CDMCOUNT", "CYCTIME",
                                                               "CYCDUR", "CYCERR",   "dTa"};
  // The standard channels have no hardware input of their own here, so each states the clock's
  // physical channel. The last entry, index 5, is on the crank angle abscissa and the others are
  // per cycle. States below 3 are passed over.
  for (int i = 0; i < kStandardChannels; ++i) {
    if (daq->standard_channel_state[i] < 3) continue;
    const std::string stem = std::string(i == 5 ? "CA'" : "CY'") + kStandard[i];
    cursor.take(IFile_Write_Parameter_Text(stream, cursor.position, kObjectText, (stem + ".InputChannel").c_str(),
                                           "InputChannel", daq->clock_physical_channel));
    write_input_device(cursor, stream, stem, daq->clock_physical_channel);
    // Without an encoder resolution there is no mark resolution to state.
    if (daq->encoder_resolution > 0)
      cursor.take(IFile_Write_Parameter_Value(stream, cursor.position, kObjectDouble,
                                              (stem + ".MarkResolution").c_str(), "MarkResolution",
                                              360.0 / daq->encoder_resolution));
    cursor.take(IFile_Write_Parameter_Value(stream, cursor.position, kObjectDouble, (stem + ".TDCCorrection").c_str(),
                                            "TDCCorrection", daq->tdc_correction));
  }
  return cursor.position;
}

// The description serves as the key, so a parameter taken from slot 0 goes out as "PAR'P01" and
// finds its slot again when read.
uint32_t write_ifile_parameter_records(std::FILE* stream, uint32_t position, uint32_t& count,
                                       const std::vector<IFileFileParameter>& parameters) {
  ObjectCursor cursor{position, count};
  for (const IFileFileParameter& p : parameters) {
    std::string data;
    Append_IFile_Text(data, p.name.c_str());
    Append_IFile_Text(data, p.units.c_str());
    append_number(data, p.value);
    cursor.take(IFile_Write_Object(stream, cursor.position, kObjectFileParameter, p.description.c_str(), data));
  }
  return cursor.position;
}

// Returns the number of objects written or -1. The block begins where the stream stands on entry,
// which must be a place ftell can report and fseek can return to, because the header is rewritten
// at the end.
int64_t Write_IFile_Extensions(std::FILE* stream, const std::vector<IFileChannelInfo>& channels,
                               const std::vector<IFileResultInfo>& results, bool with_acquisition,
                               const std::vector<IFileFileParameter>& parameters) {
  const long block_start = stream ? std::ftell(stream) : -1;
  // Begin_IFile_Extensions returns the size of the header, which is never 0, so 0 can stand for
  // both an unusable stream and a failed write.
  uint32_t position = block_start >= 0 ? Begin_IFile_Extensions(stream) : 0;
  if (position == 0) return -1;
  uint32_t count = 0;
  for (const IFileChannelInfo& channel : channels)
    position = write_ifile_channel_records(stream, position, count, channel);
  for (const IFileResultInfo& result : results) position = write_ifile_result_records(stream, position, count, result);
  position = write_ifile_parameter_records(stream, position, count, parameters);
  position = write_ifile_system_records(stream, position, count, with_acquisition);
  // ferror picks up object writes that failed earlier and were merely logged.
  if (!Finish_IFile_Extensions(stream, block_start, count, position) || std::ferror(stream)) return -1;
  return count;
}

uint32_t Begin_IFile_Extensions(std::FILE* stream) {
  // The header goes out with a count and an end of 0 to reserve its place, as neither is known
  // before the objects are written. Its own size is the position of the first object.
  const IFileExtensionHeader header{0, sizeof(IFileExtensionHeader), 0};
  if (!stream || !write_all(stream, &header, sizeof header)) return 0;
  return header.first_position;
}

bool Finish_IFile_Extensions(std::FILE* stream, long block_start, uint32_t count, uint32_t end_position) {
  if (!stream || block_start < 0) return false;
  const long end = std::ftell(stream);
  const IFileExtensionHeader header{count, sizeof(IFileExtensionHeader), end_position};
  bool ok = end >= 0 && std::fseek(stream, block_start, SEEK_SET) == 0 && write_all(stream, &header, sizeof header);
  // The stream is put back to its end even when rewriting the header failed, so a caller can go on
  // appending. If the end could not be determined, this seek fails as well and the result is
  // false.
  return std::fseek(stream, end, SEEK_SET) == 0 && ok;
}

}  // namespace kordal::ifile
