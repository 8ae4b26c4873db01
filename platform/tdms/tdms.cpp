/*
 * Reads and writes TDMS measurement files behind a C interface of handles. Opening walks the
 * segments once: ReadLeadIn measures a segment, ReadMetadata updates the objects and their
 * raw-data indexes, and PlaceRawData notes as runs where each channel's numbers lie. Values stay
 * in the file until CopyValues fetches them, so the stream is kept open. Creating goes the other
 * way: objects, properties and values gather in memory until DDC_SaveFile writes them as one
 * segment. Groups and channels belong to their DDCFile and end with it.
 */
#include "platform/tdms/tdms.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace {

// Bits of the lead-in's second field. They say which parts a segment has and how its raw data is
// laid out.
constexpr uint32_t kTocMetaData = 1u << 1;
constexpr uint32_t kTocNewObjectList = 1u << 2;
constexpr uint32_t kTocRawData = 1u << 3;
constexpr uint32_t kTocInterleaved = 1u << 5;
constexpr uint32_t kTocBigEndian = 1u << 6;
constexpr uint32_t kTocDaqmxRawData = 1u << 7;
// Tag 4, flags 4, version 4, segment length 8 and metadata length 8 bytes make 28.
constexpr uint64_t kLeadInSize = 28;
constexpr uint64_t kIncompleteSegment = ~uint64_t{0};
// This value and the three below stand where a raw-data index would give its own length, so
// ReadRawIndex must test for them before it takes the field as a length.
constexpr uint32_t kNoRawData = 0xFFFFFFFFu;
constexpr uint32_t kSameRawIndex = 0;
constexpr uint32_t kDaqmxFormatChanging = 0x69120000u;
constexpr uint32_t kDaqmxDigitalLines = 0x69130000u;
// Goes into the lead-in on writing; ReadLeadIn skips the field.
constexpr uint32_t kFileVersion = 4713;

// Type codes as the file stores them.
enum StoredType : uint32_t {
  kInt8 = 1,
  kInt16 = 2,
  kInt32 = 3,
  kInt64 = 4,
  kUInt8 = 5,
  kUInt16 = 6,
  kUInt32 = 7,
  kUInt64 = 8,
  kSingle = 9,
  kDouble = 10,
  kSingleWithUnit = 0x19,
  kDoubleWithUnit = 0x1A,
  kString = 0x20,
  kBoolean = 0x21,
  kTimeStamp = 0x44,
  kComplexSingle = 0x08000C,
  kComplexDouble = 0x10000D,
};

// Bytes of one value of a numeric type; 0 for strings and types that are not numbers.
uint32_t NumberSize(uint32_t type) {
  // The 0 doubles as the test for "not a number": property and value getters refuse a type on it
  // before they convert anything.
  switch (type) {
    case kInt8:
    case kUInt8:
    case kBoolean: return 1;
    case kInt16:
    case kUInt16: return 2;
    case kInt32:
    case kUInt32:
    case kSingle:
    case kSingleWithUnit: return 4;
    case kInt64:
    case kUInt64:
    case kDouble:
    case kDoubleWithUnit: return 8;
    default: return 0;
  }
}

// Bytes a fixed-size value takes in the file (time stamps and complex numbers too).
uint32_t StoredSize(uint32_t type) {
  switch (type) {
    case kTimeStamp:
    case kComplexDouble: return 16;
    case kComplexSingle: return 8;
    // Still 0 for strings and unknown types. The metadata readers take that as "cannot be
    // measured" and stop, because the position of what follows would be unknown.
    default: return NumberSize(type);
  }
}

uint32_t StoredTypeOf(DDCDataType type) {
  switch (type) {
    case DDC_UInt8: return kUInt8;
    case DDC_Int16: return kInt16;
    case DDC_Int32: return kInt32;
    case DDC_Float: return kSingle;
    case DDC_Double: return kDouble;
    // 0 marks a type that channels cannot be created with; DDC_AddChannel turns it into an error.
    default: return 0;
  }
}

DDCDataType DataTypeOf(uint32_t stored) {
  switch (stored) {
    case kUInt8:
    case kBoolean: return DDC_UInt8;
    case kInt16: return DDC_Int16;
    case kInt32: return DDC_Int32;
    case kSingle:
    case kSingleWithUnit: return DDC_Float;
    case kString: return DDC_String;
    case kTimeStamp: return DDC_Timestamp;
    // Also reached by the integer types without a case above and by type 0, a channel that has had
    // no data. DDC_GetDataValuesAsDouble delivers any numeric stored type in this form.
    default: return DDC_Double;
  }
}

template <typename T>
T Load(const unsigned char* bytes) {
  T value;
  // Copied and not read through a cast pointer, because items in metadata and raw data lie at any
  // address, aligned or not.
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

// A number of a numeric type from its little-endian bytes.
double NumberFrom(uint32_t type, const unsigned char* b) {
  switch (type) {
    case kInt8: return Load<int8_t>(b);
    case kUInt8:
    case kBoolean: return b[0];
    case kInt16: return Load<int16_t>(b);
    case kUInt16: return Load<uint16_t>(b);
    case kInt32: return Load<int32_t>(b);
    case kUInt32: return Load<uint32_t>(b);
    // A 64-bit integer beyond 2^53 is rounded to the nearest double: 9007199254740993 becomes
    // 9007199254740992.
    case kInt64: return static_cast<double>(Load<int64_t>(b));
    case kUInt64: return static_cast<double>(Load<uint64_t>(b));
    case kSingle:
    case kSingleWithUnit: return Load<float>(b);
    default: return Load<double>(b);
  }
}

template <typename T>
void WidenAs(const unsigned char* raw, uint64_t count, double* out) {
  // The ascending order is part of the contract with Widen's callers: when the two areas overlap,
  // a double may cover only raw values that were read already.
  for (uint64_t i = 0; i < count; ++i) out[i] = static_cast<double>(Load<T>(raw + i * sizeof(T)));
}

// Numbers of a numeric type into doubles; `out` may begin inside `raw`'s bytes as long as it
// does not run ahead of them (each value is read before its double is written).
void Widen(uint32_t type, const unsigned char* raw, uint64_t count, double* out) {
  switch (type) {
    case kInt8: return WidenAs<int8_t>(raw, count, out);
    case kUInt8:
    case kBoolean: return WidenAs<uint8_t>(raw, count, out);
    case kInt16: return WidenAs<int16_t>(raw, count, out);
    case kUInt16: return WidenAs<uint16_t>(raw, count, out);
    case kInt32: return WidenAs<int32_t>(raw, count, out);
    case kUInt32: return WidenAs<uint32_t>(raw, count, out);
    case kSingle:
    case kSingleWithUnit: return WidenAs<float>(raw, count, out);
    default:
      for (uint64_t i = 0; i < count; ++i) out[i] = NumberFrom(type, raw + i * NumberSize(type));
  }
}

void SwapBytes(unsigned char* values, uint64_t count, uint32_t size) {
  // Works in place, value by value. Single bytes come out unchanged, and a 16-byte value is
  // reversed as a whole.
  for (uint64_t i = 0; i < count; ++i) std::reverse(values + i * size, values + (i + 1) * size);
}

// One property value. `text` is used for kString and `number` for the rest, so integers of any
// width are held as doubles; `type` keeps what the file said and decides which getter accepts the
// property.
struct Property {
  uint32_t type = 0;
  std::string text;
  double number = 0;
};

// A run of one channel's values in the file: `chunks` repetitions, `period` bytes apart, of
// `count` values of its type `stride` bytes apart. `first` is the channel's index of its first
// value, so that a value's run is found by bisection. A file written in many small chunks of
// one layout gives one run per change of layout, not one per chunk.
struct Run {
  // For example offset 100, count 2, chunks 3, period 20, stride 4 describes six 4-byte values at
  // 100, 104, 120, 124, 140 and 144. Value 3 of the run is chunk 1, place 1, so 100 + 20 + 4 =
  // 124.
  uint64_t first;
  uint64_t offset;
  uint64_t count;
  uint64_t chunks;
  uint64_t period;
  uint32_t stride;
  bool big_endian;

  uint64_t values() const { return count * chunks; }
};

// Reads little-endian items from a block of metadata; every read is bounded by the block.
class Cursor {
 public:
  Cursor(const unsigned char* data, uint64_t size) : data_(data), left_(size) {}
  // Hands out a pointer into the block without copying, so it is good only as long as the block.
  // Comparing with what is left, before moving, keeps a huge count from carrying the pointer past
  // the end; a refused read consumes nothing.
  bool Bytes(const unsigned char** bytes, uint64_t count) {
    if (count > left_) return false;
    *bytes = data_;
    data_ += count;
    left_ -= count;
    return true;
  }
  template <typename T>
  bool Number(T* value) {
    const unsigned char* bytes = nullptr;
    if (!Bytes(&bytes, sizeof(T))) return false;
    *value = Load<T>(bytes);
    return true;
  }
  bool Text(std::string* text) {
    uint32_t length = 0;
    const unsigned char* bytes = nullptr;
    // The length comes from the file, and Bytes checks it before any string of that size is made.
    if (!Number(&length) || !Bytes(&bytes, length)) return false;
    text->assign(reinterpret_cast<const char*>(bytes), length);
    return true;
  }
  uint64_t left() const { return left_; }

 private:
  const unsigned char* data_;
  uint64_t left_;
};

// "/'group'/'channel'" into its names ('' stands for a quote); false for any other shape.
bool SplitPath(const std::string& path, std::vector<std::string>* names) {
  // Example: /'it''s'/'x' gives the names it's and x. A doubled quote adds one quote to the name
  // and skips its twin; a single one ends the name.
  names->clear();
  if (path == "/") return true;
  std::size_t i = 0;
  while (i < path.size()) {
    if (path[i] != '/' || i + 1 >= path.size() || path[i + 1] != '\'') return false;
    std::string name;
    // Starts behind the slash and the opening quote. The loop leaves `i` on the closing quote,
    // which the step after it passes.
    for (i += 2;; ++i) {
      if (i >= path.size()) return false;
      if (path[i] != '\'') {
        name += path[i];
      } else if (i + 1 < path.size() && path[i + 1] == '\'') {
        name += '\'';
        ++i;
      } else {
        break;
      }
    }
    names->push_back(std::move(name));
    ++i;
  }
  // A path has one name for a group or two for a channel; deeper nesting is refused.
  return !names->empty() && names->size() <= 2;
}

// The inverse of SplitPath for one name: it's becomes 'it''s'. Paths serve as keys in FindPath, so
// a path put together here must be spelled exactly as the file spells it.
std::string Quoted(const std::string& name) {
  std::string quoted = "'";
  for (char c : name) quoted += c == '\'' ? std::string("''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

// One node of the tree, serving as root, group or channel. In a file opened for reading a channel
// has `runs` and `value_count` and `values` stays empty; in one being created it is the other way
// round. The root's `path` stays empty, which PutObject and StringLength rely on. `type` is 0
// until a data type is known.
struct DDCObject {
  DDCFile* owner = nullptr;
  std::string name;
  std::string path;
  std::vector<std::pair<std::string, Property>> properties;
  std::vector<DDCObject*> channels;  // of a group, in file order
  // A channel's data: its stored type, where its values lie, or (writing) the values.
  uint32_t type = 0;
  std::vector<Run> runs;
  uint64_t value_count = 0;
  // Raw bytes in the stored type, not elements; divide by StoredSize for a count.
  std::vector<unsigned char> values;
  // The raw-data index of the segment being read.
  bool indexed = false;
  // These outlive the segment that set them, because a later segment may say "same index as
  // before" or carry no metadata at all.
  uint32_t index_type = 0;
  uint64_t index_count = 0;
  uint64_t index_bytes = 0;  // strings: the bytes of one chunk

  // The pointer leads into `properties` and holds only until a property is added.
  const Property* Find(const char* property) const {
    for (const auto& [key, value] : properties)
      if (key == property) return &value;
    return nullptr;
  }
  // Replaces in place, so names stay unique and keep their order. When several segments set one
  // property, the last one read wins.
  void Set(const char* property, Property value) {
    for (auto& [key, held] : properties)
      if (key == property) {
        held = std::move(value);
        return;
      }
    properties.emplace_back(property, std::move(value));
  }
};

// Owns the stream and every object. Objects are held by unique_ptr so that their addresses survive
// growth of the vector: `groups`, `channels` and the callers' handles are plain pointers to them.
// Copying is ruled out because objects point back to their owner and the stream is closed once.
struct DDCFile {
  DDCFile() { root.owner = this; }
  DDCFile(const DDCFile&) = delete;
  DDCFile& operator=(const DDCFile&) = delete;

  FILE* stream = nullptr;
  bool writing = false;
  std::string path;
  DDCObject root;
  std::vector<std::unique_ptr<DDCObject>> objects;  // groups and channels
  std::vector<DDCObject*> groups;
  uint64_t size = 0;        // bytes, as opened for reading
  uint64_t stated_end = 0;  // the furthest byte the segments state they need
  uint64_t trailing = 0;    // bytes after the last whole segment that begin no segment

  ~DDCFile() {
    if (stream) std::fclose(stream);
  }
  DDCObject* FindPath(const std::string& object_path) {
    // The root is not in `objects` and its own path is empty, hence the separate test.
    if (object_path == "/") return &root;
    for (const auto& object : objects)
      if (object->path == object_path) return object.get();
    return nullptr;
  }
  // Does not look for an existing object; callers ask FindPath first, which keeps one object per
  // path.
  DDCObject* Add(const std::string& object_path, const std::string& name, DDCObject* group) {
    objects.push_back(std::make_unique<DDCObject>());
    DDCObject* object = objects.back().get();
    object->owner = this;
    object->path = object_path;
    object->name = name;
    (group ? group->channels : groups).push_back(object);
    return object;
  }
  // The object of a path, made (with its group) on first sight; null for a malformed path.
  DDCObject* Object(const std::string& object_path) {
    // A channel may be met before its group. The group is then made without properties, and a
    // later entry for its path finds this same object and fills it in.
    if (DDCObject* known = FindPath(object_path)) return known;
    std::vector<std::string> names;
    if (!SplitPath(object_path, &names)) return nullptr;
    const std::string group_path = "/" + Quoted(names[0]);
    DDCObject* group = FindPath(group_path);
    if (!group) group = Add(group_path, names[0], nullptr);
    return names.size() == 1 ? group : Add(object_path, names[1], group);
  }
};

namespace {

// ---- Reading -------------------------------------------------------------------------------

struct Segment {
  // A segment is lead-in, metadata and raw data in that order. `raw` and `end` are clipped to what
  // the file holds, while `stated_end` keeps the full claim, so the difference shows how much is
  // missing.
  uint32_t toc = 0;
  uint64_t start = 0;     // of the lead-in
  uint64_t metadata = 0;  // bytes
  uint64_t raw = 0;       // bytes of raw data
  uint64_t end = 0;
  uint64_t stated_end = 0;  // where the lead-in says the segment ends (end, when it says nothing)
};

// Reads and measures the segment at `offset`. The caller must have made sure that a whole lead-in
// fits there, or the subtraction for `left` would wrap.
int ReadLeadIn(FILE* stream, uint64_t offset, uint64_t file_size, Segment* segment) {
  unsigned char lead_in[kLeadInSize];
  if (fseeko(stream, static_cast<off_t>(offset), SEEK_SET) != 0 ||
      std::fread(lead_in, 1, kLeadInSize, stream) != kLeadInSize)
    return DDC_InvalidFileFormat;
  if (std::memcmp(lead_in, "TDSm", 4) != 0) return DDC_InvalidFileFormat;
  segment->toc = Load<uint32_t>(lead_in + 4);
  uint64_t length = Load<uint64_t>(lead_in + 12);
  segment->metadata = Load<uint64_t>(lead_in + 20);
  const uint64_t left = file_size - offset - kLeadInSize;
  // Example: in a file of 1000 bytes a lead-in at 0 states a length of 2000. `stated_end` is 2028,
  // the length is cut to 972 and `end` is 1000. A length whose sum would wrap round counts as
  // unknown, like the mark of an unfinished segment.
  segment->stated_end = length == kIncompleteSegment || length > UINT64_MAX - offset - kLeadInSize
                            ? file_size
                            : offset + kLeadInSize + length;
  if (length == kIncompleteSegment || length > left) length = left;  // a writer stopped mid-segment
  // Raw data may be cut short, but metadata must be there whole, since it cannot be interpreted in
  // part.
  if (segment->metadata > length) return DDC_InvalidFileFormat;
  segment->start = offset;
  segment->raw = length - segment->metadata;
  segment->end = offset + kLeadInSize + length;
  return DDC_NoError;
}

// Takes one value off the cursor. A type of unknown size is an error and cannot be skipped,
// because nothing tells where the next property begins. Complex values are consumed to keep the
// position right, but their `number` stays 0.
int ReadValue(Cursor& in, uint32_t type, Property* property) {
  property->type = type;
  if (type == kString) return in.Text(&property->text) ? DDC_NoError : DDC_InvalidFileFormat;
  const unsigned char* bytes = nullptr;
  const uint32_t size = StoredSize(type);
  if (size == 0) return DDC_InvalidFileFormat;
  if (!in.Bytes(&bytes, size)) return DDC_InvalidFileFormat;
  // The first 8 bytes count fractions of 2^-64 second and the next 8 whole seconds: 2^63 and 10
  // make 10.5.
  if (type == kTimeStamp)
    property->number = static_cast<double>(Load<int64_t>(bytes + 8)) + Load<uint64_t>(bytes) * 0x1p-64;
  else if (NumberSize(type) != 0)
    property->number = NumberFrom(type, bytes);
  return DDC_NoError;
}

// Reads how much raw data the object has in one chunk, or that it has none, or that the index of
// an earlier segment still holds. `raw_bytes` is the raw data present in this segment and limits
// what an index may claim.
int ReadRawIndex(Cursor& in, uint64_t raw_bytes, DDCObject* object) {
  uint32_t length = 0;
  if (!in.Number(&length)) return DDC_InvalidFileFormat;
  if (length == kNoRawData) {
    // Zero counts let the object stay listed while it takes no room in a chunk. It counts as an
    // index too, so a later "same as before" repeats the absence.
    object->index_count = 0;
    object->index_bytes = 0;
    object->indexed = true;
    return DDC_NoError;
  }
  if (length == kSameRawIndex) return object->indexed ? DDC_NoError : DDC_InvalidFileFormat;
  if (length == kDaqmxFormatChanging || length == kDaqmxDigitalLines) return DDC_DataTypeNotSupported;
  uint32_t type = 0, dimension = 0;
  uint64_t count = 0, bytes = 0;
  // Only one-dimensional data is accepted.
  if (!in.Number(&type) || !in.Number(&dimension) || !in.Number(&count) || dimension != 1) return DDC_InvalidFileFormat;
  if (type == kString) {
    // A string index has an extra 8-byte total, since string lengths vary: 20 + 8 = 28. The 20 are
    // the length field 4, type 4, dimension 4 and count 8.
    if (length != 28 || !in.Number(&bytes) || bytes > raw_bytes) return DDC_InvalidFileFormat;
  } else {
    const uint32_t size = StoredSize(type);
    // Dividing avoids the overflow that count * size could have: with 100 raw bytes and 8-byte
    // values a count above 12 is refused. The multiplication below is then in range.
    if (length != 20 || size == 0 || count > raw_bytes / size) return DDC_InvalidFileFormat;
    bytes = count * size;
  }
  // A channel keeps one type for the whole file, because all its runs are read with the size of
  // `type`.
  if (object->type != 0 && object->type != type) return DDC_InvalidFileFormat;
  object->type = type;
  object->index_type = type;
  object->index_count = count;
  object->index_bytes = bytes;
  object->indexed = true;
  return DDC_NoError;
}

int ReadProperties(Cursor& in, DDCObject* object) {
  uint32_t count = 0;
  // A property takes at least 8 bytes, 4 for the name's length and 4 for its type, so a damaged
  // count is caught before the loop starts.
  if (!in.Number(&count) || count > in.left() / 8) return DDC_InvalidFileFormat;
  for (uint32_t i = 0; i < count; ++i) {
    std::string name;
    uint32_t type = 0;
    Property value;
    if (!in.Text(&name) || !in.Number(&type)) return DDC_InvalidFileFormat;
    if (const int status = ReadValue(in, type, &value); status != DDC_NoError) return status;
    object->Set(name.c_str(), std::move(value));
  }
  return DDC_NoError;
}

// Applies one segment's metadata to the objects. `listed` lives across segments: it holds the
// channels and groups in the order their data follows one another in a chunk.
int ReadMetadata(DDCFile* file, const Segment& segment, std::vector<DDCObject*>* listed) {
  // ReadLeadIn has checked this size against the file, so the allocation cannot exceed the file's
  // length.
  std::vector<unsigned char> block(segment.metadata);
  if (fseeko(file->stream, static_cast<off_t>(segment.start + kLeadInSize), SEEK_SET) != 0 ||
      std::fread(block.data(), 1, block.size(), file->stream) != block.size())
    return DDC_InvalidFileFormat;
  Cursor in(block.data(), block.size());
  uint32_t count = 0;
  // An entry needs at least 12 bytes: path length, raw index and property count, 4 each.
  if (!in.Number(&count) || count > in.left() / 12) return DDC_InvalidFileFormat;
  // Without this flag the segment only amends the list before it, and objects it does not mention
  // go on having data.
  if (segment.toc & kTocNewObjectList) listed->clear();
  for (uint32_t i = 0; i < count; ++i) {
    std::string object_path;
    if (!in.Text(&object_path)) return DDC_InvalidFileFormat;
    DDCObject* object = file->Object(object_path);
    if (!object) return DDC_InvalidFileFormat;
    // The index comes before the properties in the file, so the two calls cannot change places.
    if (const int status = ReadRawIndex(in, segment.raw, object); status != DDC_NoError) return status;
    if (const int status = ReadProperties(in, object); status != DDC_NoError) return status;
    // An object mentioned again keeps its old place, since the place decides where its data is
    // looked for. The root holds no data and is left out.
    if (object != &file->root && std::find(listed->begin(), listed->end(), object) == listed->end())
      listed->push_back(object);
  }
  return DDC_NoError;
}

// Adds `chunks` chunks of `count` values, `period` bytes apart, to the channel's runs, as
// part of its last run where they continue its series.
void AddRun(DDCObject* object, Run added) {
  // Taken before the count grows, so it is the index of the first new value. Every run added has
  // at least one value, which keeps `first` strictly rising for the bisection in CopyValues.
  added.first = object->value_count;
  object->value_count += added.values();
  if (!object->runs.empty()) {
    Run& last = object->runs.back();
    if (last.stride == added.stride && last.big_endian == added.big_endian && added.offset > last.offset) {
      if (last.count == added.count) {
        // A single chunk has no spacing of its own yet, so the spacing comes from the other side
        // or from the distance between the two. Single chunks at 100 and 120 merge with period 20;
        // one at 140 then fits, as 140 - 100 = 2 * 20, while one at 150 would start a new run.
        const uint64_t period = last.chunks > 1 ? last.period : added.chunks > 1 ? added.period : added.offset - last.offset;
        if ((last.chunks == 1 || last.period == period) && (added.chunks == 1 || added.period == period) &&
            added.offset - last.offset == last.chunks * period) {
          last.period = period;
          last.chunks += added.chunks;
          return;
        }
      }
      // One chunk straight after another of a different length: one longer chunk.
      if (last.chunks == 1 && added.chunks == 1 && last.stride == StoredSize(object->type) &&
          added.offset == last.offset + last.count * last.stride) {
        // For example five values followed directly by three become one chunk of eight. The stride
        // test keeps out values that have other channels' data between them.
        last.count += added.count;
        return;
      }
    }
  }
  object->runs.push_back(added);
}

// Notes where each listed channel's values of this segment lie: every chunk of a segment has
// the same layout, so each channel's share is one series of chunks. `whole_end` becomes the
// byte its last chunk, a partial one (a writer stopped inside it) whole, would end at.
int PlaceRawData(const Segment& segment, const std::vector<DDCObject*>& listed, uint64_t* whole_end) {
  const bool interleaved = segment.toc & kTocInterleaved;
  const bool big_endian = segment.toc & kTocBigEndian;
  // `chunk` is the size of one repetition of all listed channels, `row` the size of one value from
  // each channel that has data. With 100 int16 and 100 double values they are 1000 and 10.
  uint64_t chunk = 0, row = 0;
  for (const DDCObject* object : listed) {
    chunk += object->index_bytes;
    if (object->index_count > 0) row += StoredSize(object->index_type);
    // A row needs values of fixed size, which strings do not have.
    if (interleaved && object->index_type == kString && object->index_count > 0) return DDC_DataTypeNotSupported;
  }
  if (chunk == 0) return DDC_NoError;
  // Only whole chunks are placed. With chunks of 1000 bytes, 2500 raw bytes give two; the
  // remaining 500 are not read as values, and `whole_end` lies 3000 bytes after the start of the
  // raw data.
  const uint64_t chunks = segment.raw / chunk;
  uint64_t offset = segment.start + kLeadInSize + segment.metadata;
  if (segment.raw % chunk != 0) *whole_end = offset + (chunks + 1) * chunk;
  if (chunks == 0) return DDC_NoError;
  for (DDCObject* object : listed) {
    if (object->index_count == 0) continue;
    const uint32_t size = StoredSize(object->index_type);
    // Strings get no run, so such a channel reports no values, but their bytes still move the
    // offset for the channels behind them.
    if (object->index_type != kString)
      AddRun(object, {0, offset, object->index_count, chunks, chunk, interleaved ? static_cast<uint32_t>(row) : size,
                      big_endian});
    // Interleaved, the next channel begins one value further on and all step by a row; otherwise
    // it begins behind this channel's whole block. In the example above the doubles start at 2
    // with stride 10, or at 200 with stride 8.
    offset += interleaved ? size : object->index_bytes;
  }
  return DDC_NoError;
}

// Whether the bytes at `offset` begin a lead-in, as far as the file holds them: "TDSm", or the
// start of it at the file's end (a lead-in cut short).
bool BeginsLeadIn(FILE* stream, uint64_t offset, uint64_t file_size) {
  // With fewer than 4 bytes left only those are compared, so a file ending in "TD" still counts as
  // a lead-in begun. The caller guarantees that `offset` is before the end.
  const std::size_t length = static_cast<std::size_t>(std::min<uint64_t>(4, file_size - offset));
  char tag[4];
  return fseeko(stream, static_cast<off_t>(offset), SEEK_SET) == 0 && std::fread(tag, 1, length, stream) == length &&
         std::memcmp(tag, "TDSm", length) == 0;
}

// Handles one segment and moves `offset` to the next. The offset changes only on success and then
// by at least the lead-in's 28 bytes, so the loop in ReadSegments comes to an end.
int ReadSegment(DDCFile* file, uint64_t file_size, std::vector<DDCObject*>* listed, uint64_t* offset) {
  Segment segment;
  if (const int status = ReadLeadIn(file->stream, *offset, file_size, &segment); status != DDC_NoError) return status;
  if (segment.toc & kTocDaqmxRawData) return DDC_DataTypeNotSupported;
  if (segment.toc & kTocMetaData) {
    if (const int status = ReadMetadata(file, segment, listed); status != DDC_NoError) return status;
  }
  uint64_t whole_end = segment.stated_end;
  // Raw data without metadata is laid out by the list and indexes left from earlier segments.
  if (segment.toc & kTocRawData) {
    if (const int status = PlaceRawData(segment, *listed, &whole_end); status != DDC_NoError) return status;
  }
  // The furthest claim so far wins: the length a lead-in states, or the end of a chunk that was
  // only partly written.
  file->stated_end = std::max({file->stated_end, segment.stated_end, whole_end});
  *offset = segment.end;
  return DDC_NoError;
}

// Reads the segments from the start on. Bytes after a whole segment that begin no lead-in (a
// copy or a tool that appended to the file) end the segments: they are counted as trailing,
// and the segments before them keep their values.
int ReadSegments(DDCFile* file) {
  if (fseeko(file->stream, 0, SEEK_END) != 0) return DDC_CannotReadFile;
  const off_t size = ftello(file->stream);
  if (size < 0) return DDC_CannotReadFile;
  const uint64_t file_size = static_cast<uint64_t>(size);
  file->size = file_size;
  // Starting from the real size means the two stay equal unless some segment claims more.
  file->stated_end = file_size;
  if (file_size < kLeadInSize) return DDC_InvalidFileFormat;
  std::vector<DDCObject*> listed;
  uint64_t offset = 0;
  while (offset < file_size) {
    // The first segment is exempt: a file that does not begin with the tag is refused by
    // ReadLeadIn instead of being counted as trailing bytes.
    if (offset > 0 && !BeginsLeadIn(file->stream, offset, file_size)) {
      file->trailing = file_size - offset;
      break;
    }
    // A lead-in begun but not finished: the file was cut inside it.
    if (offset + kLeadInSize > file_size) {
      // If the last segment ends at 1000 and the file at 1010 with the tag in between, at least
      // 1028 bytes were meant.
      file->stated_end = std::max(file->stated_end, offset + kLeadInSize);
      break;
    }
    if (const int status = ReadSegment(file, file_size, &listed, &offset); status != DDC_NoError) return status;
  }
  return DDC_NoError;
}

template <uint32_t kSize>
void PickSized(const unsigned char* in, uint64_t count, uint64_t stride, unsigned char* out) {
  // With the size fixed at compile time each copy can become a plain load and store, which matters
  // as this runs once per value.
  for (uint64_t i = 0; i < count; ++i) std::memcpy(out + i * kSize, in + i * stride, kSize);
}

// Copies `count` values of `size` bytes, `stride` bytes apart in `in`, next to one another.
void PickValues(const unsigned char* in, uint64_t count, uint64_t stride, uint32_t size, unsigned char* out) {
  switch (size) {
    case 1: return PickSized<1>(in, count, stride, out);
    case 2: return PickSized<2>(in, count, stride, out);
    case 4: return PickSized<4>(in, count, stride, out);
    case 8: return PickSized<8>(in, count, stride, out);
    default:
      // Covers the 16-byte types.
      for (uint64_t i = 0; i < count; ++i) std::memcpy(out + i * size, in + i * stride, size);
  }
}

// Copies values [first, first + count) of the channel's runs, in its stored type, into `out`.
// Long stretches of back-to-back values are read straight into `out`; values spread over the
// file (interleaved, or chunks of a few values) are picked from blocks of the file read
// whole, so that small chunks cost no call each.
int CopyValues(DDCFile* file, const DDCObject* channel, uint64_t first, uint64_t count, unsigned char* out) {
  constexpr uint64_t kBlockBytes = 1 << 16;
  const uint32_t size = StoredSize(channel->type);
  // Finds the first run beginning after `first`; the one before it holds the value. With runs
  // starting at 0, 100 and 250, value 100 finds 250 and steps back to 100. Getting the very first
  // run means there are no runs.
  auto run = std::upper_bound(channel->runs.begin(), channel->runs.end(), first,
                              [](uint64_t value, const Run& r) { return value < r.first; });
  if (run == channel->runs.begin()) return DDC_IndexOutOfRange;
  std::vector<unsigned char> block;
  uint64_t block_start = 0, block_end = 0;
  const auto read = [&](uint64_t at, uint64_t bytes, unsigned char* into) {
    return fseeko(file->stream, static_cast<off_t>(at), SEEK_SET) == 0 &&
           std::fread(into, 1, bytes, file->stream) == bytes;
  };
  for (--run; count > 0 && run != channel->runs.end(); ++run) {
    // Chunks of one value each are one series of values a chunk apart.
    const bool single = run->count == 1;
    // Fifty chunks of one value, 12 bytes apart, are treated as a single chunk of fifty values
    // with stride 12. The block path can then pick many at once where it would otherwise stop
    // after each.
    const uint64_t per_chunk = single ? run->chunks : run->count, period = single ? 0 : run->period;
    const uint64_t stride = single ? run->period : run->stride;
    // True when the whole run is back to back, so that one read may cross chunk borders.
    const bool contiguous = stride == size && (run->chunks == 1 || single || period == per_chunk * size);
    // Otherwise a chunk's share is still read directly from 4096 bytes up (65536 / 16); shorter
    // stretches go through the block.
    const bool straight = stride == size && (contiguous || per_chunk * size >= kBlockBytes / 16);
    // Nonzero only in the first run visited; `first` moves on by what was taken, to the start of
    // the next run.
    const uint64_t start = first - run->first;
    const uint64_t take = std::min(count, run->values() - start);
    uint64_t chunk = start / per_chunk, within = start % per_chunk;
    for (uint64_t done = 0; done < take;) {
      const uint64_t at = run->offset + chunk * period + within * stride;
      uint64_t n = std::min(take - done, contiguous ? take : per_chunk - within);
      if (straight) {
        if (!read(at, n * size, out + done * size)) return DDC_CannotReadFile;
      } else {
        // The block must hold the whole value, not just its first byte. It is kept from one run to
        // the next, so neighbouring small runs share a read.
        if (at < block_start || at + size > block_end) {
          block.resize(std::max<uint64_t>(kBlockBytes, size));
          if (fseeko(file->stream, static_cast<off_t>(at), SEEK_SET) != 0) return DDC_CannotReadFile;
          const uint64_t got = std::fread(block.data(), 1, block.size(), file->stream);
          // A short read is normal near the end of the file. It is an error only when not even one
          // value came.
          if (got < size) return DDC_CannotReadFile;
          block_start = at;
          block_end = at + got;
        }
        // As many values of this chunk as the block holds.
        n = std::min(n, (block_end - at - size) / stride + 1);
        PickValues(block.data() + (at - block_start), n, stride, size, out + done * size);
      }
      done += n;
      within += n;
      if (within == per_chunk) {
        within = 0;
        ++chunk;
      }
    }
    // Done run by run, because segments of one file may differ in byte order and only this run's
    // values may be turned.
    if (run->big_endian) SwapBytes(out, take, size);
    out += take * size;
    count -= take;
    first += take;
  }
  // Values still wanted after the last run mean the range was too long.
  return count == 0 ? DDC_NoError : DDC_IndexOutOfRange;
}

// ---- Writing -------------------------------------------------------------------------------

void PutBytes(std::vector<unsigned char>* out, const void* bytes, std::size_t count) {
  const auto* begin = static_cast<const unsigned char*>(bytes);
  out->insert(out->end(), begin, begin + count);
}

template <typename T>
void Put(std::vector<unsigned char>* out, T value) {
  // The counterpart of Load: bytes go out in the order the machine holds them.
  PutBytes(out, &value, sizeof value);
}

void PutText(std::vector<unsigned char>* out, const std::string& text) {
  Put(out, static_cast<uint32_t>(text.size()));
  PutBytes(out, text.data(), text.size());
}

// Writes one metadata entry in the order ReadMetadata expects: path, raw index, property count,
// properties.
void PutObject(std::vector<unsigned char>* out, const DDCObject& object) {
  PutText(out, object.path.empty() ? "/" : object.path);
  // The root and groups have type 0 and so size 0; the lower limit of 1 keeps the division
  // defined.
  const uint64_t count = object.values.size() / std::max<uint32_t>(StoredSize(object.type), 1);
  if (object.type == 0 || count == 0) {
    Put(out, kNoRawData);
  } else {
    // Length, type, dimension and count, the same 20 bytes that ReadRawIndex asks for.
    Put(out, uint32_t{20});
    Put(out, object.type);
    Put(out, uint32_t{1});
    Put(out, count);
  }
  Put(out, static_cast<uint32_t>(object.properties.size()));
  for (const auto& [name, value] : object.properties) {
    PutText(out, name);
    Put(out, value.type);
    if (value.type == kString) {
      PutText(out, value.text);
    } else if (value.type == kInt32) {
      Put(out, static_cast<int32_t>(value.number));
    } else if (value.type == kSingle) {
      Put(out, static_cast<float>(value.number));
    } else {
      // Doubles. The functions that create properties make only strings, 32-bit integers, singles
      // and doubles; another type would need its own branch here, or its bytes would not match its
      // type code.
      Put(out, value.number);
    }
  }
}

bool WriteAll(FILE* stream, const std::vector<unsigned char>& bytes) {
  // An empty vector may have a null data pointer, and having nothing to write counts as success.
  return bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size();
}

// Writes the whole file as one segment with a single, non-interleaved chunk. Metadata is built in
// memory first, because the lead-in in front of it states both lengths.
int WriteSegment(DDCFile* file, FILE* stream) {
  std::vector<unsigned char> metadata;
  std::vector<const DDCObject*> all{&file->root};
  for (const DDCObject* group : file->groups) {
    // This order, each group followed by its channels, serves for metadata and raw data alike. A
    // reader finds values by the order of the entries, so the two loops over `all` must agree.
    all.push_back(group);
    all.insert(all.end(), group->channels.begin(), group->channels.end());
  }
  Put(&metadata, static_cast<uint32_t>(all.size()));
  uint64_t raw = 0;
  for (const DDCObject* object : all) {
    PutObject(&metadata, *object);
    raw += object->values.size();
  }
  std::vector<unsigned char> lead_in;
  PutBytes(&lead_in, "TDSm", 4);
  Put(&lead_in, kTocMetaData | kTocNewObjectList | (raw > 0 ? kTocRawData : 0));
  Put(&lead_in, kFileVersion);
  // Both lengths exclude the lead-in: 200 bytes of metadata and 800 of values give 1000 and 200.
  Put(&lead_in, static_cast<uint64_t>(metadata.size() + raw));
  Put(&lead_in, static_cast<uint64_t>(metadata.size()));
  bool ok = WriteAll(stream, lead_in) && WriteAll(stream, metadata);
  for (const DDCObject* object : all)
    if (ok) ok = WriteAll(stream, object->values);
  return ok ? DDC_NoError : DDC_CannotWriteFile;
}

// A new file beside `path` for a save to write, made exclusively under a name no file had, so
// that nothing already there (a user's file named like it included) is written over or removed.
FILE* CreateTemporary(const std::string& path, std::string* name) {
  constexpr int kAttempts = 1000;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    *name = path + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
    // O_EXCL makes the check and the creation one step. A taken name leads to the next number, for
    // example from x.tdms.tmp42-0 to x.tdms.tmp42-1; any other failure ends the search, since a
    // new name would not help.
    const int fd = ::open(name->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return nullptr;
    FILE* stream = ::fdopen(fd, "wb");
    // A failed fdopen leaves the descriptor open, so it is closed here and the empty file removed;
    // the null is then returned.
    if (!stream) {
      ::close(fd);
      std::remove(name->c_str());
    }
    return stream;
  }
  return nullptr;
}

bool Exists(const char* path) {
  struct stat status;
  // Any failure but "no such file" counts as existing, for example a directory that may not be
  // searched. A path that cannot be judged is thus refused.
  return ::stat(path, &status) == 0 || errno != ENOENT;
}

Property Text(const char* value) {
  Property property;
  property.type = kString;
  // A null value is stored as an empty string.
  property.text = value ? value : "";
  return property;
}

Property Number(uint32_t type, double value) {
  Property property;
  property.type = type;
  property.number = value;
  return property;
}

// The common end of the functions that create properties. They pass a null file for a null handle,
// so the first test here covers both.
int SetProperty(DDCFile* file, DDCObject* object, const char* name, Property value) {
  if (!file || !object || !name) return DDC_InvalidArgument;
  if (!file->writing) return DDC_FileIsReadOnly;
  object->Set(name, std::move(value));
  return DDC_NoError;
}

// ---- Property lookups ----------------------------------------------------------------------

int StringLength(const DDCObject* object, const char* name, unsigned int* length) {
  if (!object || !name || !length) return DDC_InvalidArgument;
  const Property* property = object->Find(name);
  // A group or channel without a "name" property answers with the name from its path. The root has
  // an empty path and reports the property as missing.
  if (!property && std::strcmp(name, "name") == 0 && !object->path.empty()) {
    *length = static_cast<unsigned int>(object->name.size());
    return DDC_NoError;
  }
  if (!property) return DDC_PropertyDoesNotExist;
  if (property->type != kString) return DDC_InvalidDataType;
  *length = static_cast<unsigned int>(property->text.size());
  return DDC_NoError;
}

int StringValue(const DDCObject* object, const char* name, void* value, size_t size) {
  unsigned int length = 0;
  if (const int status = StringLength(object, name, &length); status != DDC_NoError) return status;
  // Room for the terminating zero is required: "Speed" has length 5 and needs 6 bytes. Nothing is
  // written when the buffer is short.
  if (!value || size < length + 1u) return DDC_BufferTooSmall;
  const Property* property = object->Find(name);
  // No property at this point means that StringLength fell back to the object's own name, so that
  // is copied.
  std::memcpy(value, property ? property->text.data() : object->name.data(), length);
  static_cast<char*>(value)[length] = '\0';
  return DDC_NoError;
}

int NumberValue(const DDCObject* object, const char* name, double* value) {
  if (!object || !name || !value) return DDC_InvalidArgument;
  const Property* property = object->Find(name);
  if (!property) return DDC_PropertyDoesNotExist;
  // Strings, time stamps and complex values are refused here, whatever `number` holds.
  if (NumberSize(property->type) == 0) return DDC_InvalidDataType;
  *value = property->number;
  return DDC_NoError;
}

int Int32Value(const DDCObject* object, const char* name, int* value) {
  double number = 0;
  if (const int status = NumberValue(object, name, &number); status != DDC_NoError) return status;
  // Written as a negated "inside the range" so that NaN, which fails every comparison, is refused
  // too. The conversion drops the fraction: 2.9 gives 2, while 3e9 is an error.
  if (!value || !(number >= INT32_MIN && number <= INT32_MAX)) return DDC_InvalidDataType;
  *value = static_cast<int>(number);
  return DDC_NoError;
}

template <typename Handle>
int CopyHandles(const std::vector<DDCObject*>& from, Handle* to, size_t count) {
  if (!to && count > 0) return DDC_InvalidArgument;
  // `count` is the room the caller has. More than needed is fine, and the extra places are left
  // alone; with less, nothing is copied.
  if (count < from.size()) return DDC_BufferTooSmall;
  std::copy(from.begin(), from.end(), to);
  return DDC_NoError;
}

}  // namespace

extern "C" {

const char* DDC_GetLibraryErrorDescription(int code) {
  switch (code) {
    case DDC_NoError: return "No error";
    case DDC_OutOfMemory: return "Out of memory";
    case DDC_InvalidArgument: return "Invalid argument";
    case DDC_InvalidDataType: return "The value is of another data type";
    case DDC_PropertyDoesNotExist: return "The property does not exist";
    case DDC_DataTypeNotSupported: return "The data type is not supported";
    case DDC_FileDoesNotExist: return "The file does not exist";
    case DDC_FileAlreadyExists: return "The file exists already";
    case DDC_InvalidFileFormat: return "The file is not a valid TDMS file";
    case DDC_CannotReadFile: return "The file could not be read";
    case DDC_CannotWriteFile: return "The file could not be written";
    case DDC_IndexOutOfRange: return "Index out of range";
    case DDC_BufferTooSmall: return "The buffer is too small";
    case DDC_FileIsReadOnly: return "The file is open for reading only";
    default: return "Unknown error";
  }
}

int DDC_OpenFileEx(const char* path, const char* fileType, int, DDCFileHandle* file) {
  if (!path || !file || !fileType || std::strcmp(fileType, "TDMS") != 0) return DDC_InvalidArgument;
  *file = nullptr;
  // Held by unique_ptr so that each early return below also closes the stream and frees the
  // objects read so far.
  auto opened = std::unique_ptr<DDCFile>(new (std::nothrow) DDCFile);
  if (!opened) return DDC_OutOfMemory;
  opened->stream = std::fopen(path, "rb");
  if (!opened->stream) return errno == ENOENT ? DDC_FileDoesNotExist : DDC_CannotReadFile;
  opened->path = path;
  // Running out of memory while parsing becomes a code here, as an exception must not pass into
  // callers of the C interface.
  try {
    if (const int status = ReadSegments(opened.get()); status != DDC_NoError) return status;
  } catch (const std::bad_alloc&) {
    return DDC_OutOfMemory;
  }
  *file = opened.release();
  return DDC_NoError;
}

// A stated end beyond the size means that data is missing from the file; equal values mean that
// the segments ask for no more than is there.
int DDC_GetFileCut(DDCFileHandle file, unsigned long long* size, unsigned long long* stated_end) {
  if (!file || !size || !stated_end) return DDC_InvalidArgument;
  *size = file->size;
  *stated_end = file->stated_end;
  return DDC_NoError;
}

int DDC_GetFileTrailingBytes(DDCFileHandle file, unsigned long long* bytes) {
  if (!file || !bytes) return DDC_InvalidArgument;
  *bytes = file->trailing;
  return DDC_NoError;
}

int DDC_CloseFile(DDCFileHandle file) {
  if (!file) return DDC_InvalidArgument;
  // Ends all group and channel handles of the file as well. A created file that was not saved is
  // dropped without a trace on disk.
  delete file;
  return DDC_NoError;
}

int DDC_GetFileStringPropertyLength(DDCFileHandle file, const char* property, unsigned int* length) {
  // Tested here because the address of a member may not be taken from a null file; null groups and
  // channels are caught in StringLength.
  return file ? StringLength(&file->root, property, length) : DDC_InvalidArgument;
}

int DDC_GetFileProperty(DDCFileHandle file, const char* property, void* value, size_t valueSizeInBytes) {
  return file ? StringValue(&file->root, property, value, valueSizeInBytes) : DDC_InvalidArgument;
}

int DDC_GetChannelGroupStringPropertyLength(DDCChannelGroupHandle group, const char* property, unsigned int* length) {
  return StringLength(group, property, length);
}

int DDC_GetChannelGroupProperty(DDCChannelGroupHandle group, const char* property, void* value,
                                size_t valueSizeInBytes) {
  return StringValue(group, property, value, valueSizeInBytes);
}

int DDC_GetChannelStringPropertyLength(DDCChannelHandle channel, const char* property, unsigned int* length) {
  return StringLength(channel, property, length);
}

int DDC_GetChannelProperty(DDCChannelHandle channel, const char* property, void* value, size_t valueSizeInBytes) {
  return StringValue(channel, property, value, valueSizeInBytes);
}

int DDC_GetChannelGroupPropertyDouble(DDCChannelGroupHandle group, const char* property, double* value) {
  return NumberValue(group, property, value);
}

int DDC_GetChannelGroupPropertyInt32(DDCChannelGroupHandle group, const char* property, int* value) {
  return Int32Value(group, property, value);
}

int DDC_GetChannelPropertyDouble(DDCChannelHandle channel, const char* property, double* value) {
  return NumberValue(channel, property, value);
}

int DDC_GetChannelPropertyFloat(DDCChannelHandle channel, const char* property, float* value) {
  double number = 0;
  const int status = NumberValue(channel, property, &number);
  if (status == DDC_NoError) *value = static_cast<float>(number);
  return status;
}

int DDC_GetChannelPropertyInt32(DDCChannelHandle channel, const char* property, int* value) {
  return Int32Value(channel, property, value);
}

int DDC_GetNumChannelGroups(DDCFileHandle file, unsigned int* count) {
  if (!file || !count) return DDC_InvalidArgument;
  *count = static_cast<unsigned int>(file->groups.size());
  return DDC_NoError;
}

int DDC_GetChannelGroups(DDCFileHandle file, DDCChannelGroupHandle* groups, size_t count) {
  return file ? CopyHandles(file->groups, groups, count) : DDC_InvalidArgument;
}

int DDC_GetNumChannels(DDCChannelGroupHandle group, unsigned int* count) {
  if (!group || !count) return DDC_InvalidArgument;
  *count = static_cast<unsigned int>(group->channels.size());
  return DDC_NoError;
}

int DDC_GetChannels(DDCChannelGroupHandle group, DDCChannelHandle* channels, size_t count) {
  return group ? CopyHandles(group->channels, channels, count) : DDC_InvalidArgument;
}

int DDC_GetDataType(DDCChannelHandle channel, DDCDataType* type) {
  if (!channel || !type) return DDC_InvalidArgument;
  *type = DataTypeOf(channel->type);
  return DDC_NoError;
}

int DDC_GetNumDataValues(DDCChannelHandle channel, unsigned long long* count) {
  if (!channel || !count) return DDC_InvalidArgument;
  const uint32_t size = StoredSize(channel->type);
  *count = channel->values.empty() || size == 0 ? channel->value_count : channel->values.size() / size;
  return DDC_NoError;
}

// Copies values in their stored type, so the buffer must hold `count` times that type's size.
int DDC_GetDataValues(DDCChannelHandle channel, size_t first, size_t count, void* values) {
  if (!channel || (!values && count > 0)) return DDC_InvalidArgument;
  if (count == 0) return first <= channel->value_count ? DDC_NoError : DDC_IndexOutOfRange;
  if (NumberSize(channel->type) == 0) return DDC_DataTypeNotSupported;
  unsigned long long held = 0;
  DDC_GetNumDataValues(channel, &held);
  // Subtracting avoids a sum that could wrap: with 10 values held and `first` 8, a count of 3
  // exceeds the 2 left and is refused.
  if (first > held || count > held - first) return DDC_IndexOutOfRange;
  const uint32_t size = StoredSize(channel->type);
  if (!channel->values.empty()) {
    std::memcpy(values, channel->values.data() + first * size, count * size);
    return DDC_NoError;
  }
  return CopyValues(channel->owner, channel, first, count, static_cast<unsigned char*>(values));
}

int DDC_GetDataValuesAsDouble(DDCChannelHandle channel, size_t first, size_t count, double* values) {
  if (!channel) return DDC_InvalidArgument;
  // Doubles need no conversion and go straight into the caller's buffer.
  if (count == 0 || channel->type == kDouble || channel->type == kDoubleWithUnit)
    return DDC_GetDataValues(channel, first, count, values);
  const uint32_t size = NumberSize(channel->type);
  if (size == 0) return DDC_DataTypeNotSupported;
  // Read a block at a time into the tail of the doubles' own space, then widen in place.
  constexpr size_t kBlock = 1 << 16;
  for (size_t done = 0; done < count;) {
    const size_t step = std::min(kBlock, count - done);
    // Four int16 values go to bytes 24 to 31 of the 32 that the doubles will fill. Double 0 covers
    // 0 to 7 and double 2 covers 16 to 23, short of the raw data; double 3 covers 24 to 31 after
    // the last value was read. No second buffer is needed.
    unsigned char* raw = reinterpret_cast<unsigned char*>(values + done) + step * (sizeof(double) - size);
    if (const int status = DDC_GetDataValues(channel, first + done, step, raw); status != DDC_NoError) return status;
    Widen(channel->type, raw, step, values + done);
    done += step;
  }
  return DDC_NoError;
}

int DDC_CreateFile(const char* path, const char* fileType, const char* name, const char* description, const char* title,
                   const char* author, DDCFileHandle* file) {
  if (!path || !*path || !file || !fileType || std::strcmp(fileType, "TDMS") != 0) return DDC_InvalidArgument;
  *file = nullptr;
  // Only a check: nothing is created on disk until DDC_SaveFile.
  if (Exists(path)) return DDC_FileAlreadyExists;
  auto created = std::unique_ptr<DDCFile>(new (std::nothrow) DDCFile);
  if (!created) return DDC_OutOfMemory;
  created->writing = true;
  created->path = path;
  const std::pair<const char*, const char*> texts[] = {
      {"name", name}, {"description", description}, {"title", title}, {"author", author}};
  for (const auto& [key, text] : texts)
    if (text) created->root.Set(key, Text(text));
  *file = created.release();
  return DDC_NoError;
}

int DDC_AddChannelGroup(DDCFileHandle file, const char* name, const char* description, DDCChannelGroupHandle* group) {
  if (!file || !name || !group) return DDC_InvalidArgument;
  if (!file->writing) return DDC_FileIsReadOnly;
  // Quoting lets a name contain slashes and quotes without being taken for a deeper path.
  const std::string group_path = "/" + Quoted(name);
  if (file->FindPath(group_path)) return DDC_InvalidArgument;  // one object per path
  *group = file->Add(group_path, name, nullptr);
  if (description) (*group)->Set("description", Text(description));
  return DDC_NoError;
}

int DDC_AddChannel(DDCChannelGroupHandle group, DDCDataType type, const char* name, const char* description,
                   const char* unitString, DDCChannelHandle* channel) {
  if (!group || !name || !channel || group->owner->FindPath(group->path) != group) return DDC_InvalidArgument;
  if (!group->owner->writing) return DDC_FileIsReadOnly;
  const uint32_t stored = StoredTypeOf(type);
  if (stored == 0) return DDC_DataTypeNotSupported;
  const std::string channel_path = group->path + "/" + Quoted(name);
  if (group->owner->FindPath(channel_path)) return DDC_InvalidArgument;
  *channel = group->owner->Add(channel_path, name, group);
  (*channel)->type = stored;
  if (description) (*channel)->Set("description", Text(description));
  if (unitString) (*channel)->Set("unit_string", Text(unitString));
  return DDC_NoError;
}

int DDC_SetDataValues(DDCChannelHandle channel, const void* values, size_t count) {
  if (!channel || (!values && count > 0) || channel->type == 0) return DDC_InvalidArgument;
  if (!channel->owner->writing) return DDC_FileIsReadOnly;
  const auto* bytes = static_cast<const unsigned char*>(values);
  try {
    // Copies the caller's values in the channel's type and replaces any set before; it does not
    // append.
    channel->values.assign(bytes, bytes + count * StoredSize(channel->type));
  } catch (const std::bad_alloc&) {
    return DDC_OutOfMemory;
  }
  return DDC_NoError;
}

int DDC_CreateFilePropertyString(DDCFileHandle file, const char* property, const char* value) {
  return SetProperty(file, file ? &file->root : nullptr, property, Text(value));
}

int DDC_CreateChannelGroupPropertyString(DDCChannelGroupHandle group, const char* property, const char* value) {
  return SetProperty(group ? group->owner : nullptr, group, property, Text(value));
}

int DDC_CreateChannelGroupPropertyDouble(DDCChannelGroupHandle group, const char* property, double value) {
  return SetProperty(group ? group->owner : nullptr, group, property, Number(kDouble, value));
}

int DDC_CreateChannelGroupPropertyInt32(DDCChannelGroupHandle group, const char* property, int value) {
  return SetProperty(group ? group->owner : nullptr, group, property, Number(kInt32, value));
}

int DDC_CreateChannelPropertyString(DDCChannelHandle channel, const char* property, const char* value) {
  return SetProperty(channel ? channel->owner : nullptr, channel, property, Text(value));
}

int DDC_CreateChannelPropertyDouble(DDCChannelHandle channel, const char* property, double value) {
  return SetProperty(channel ? channel->owner : nullptr, channel, property, Number(kDouble, value));
}

int DDC_CreateChannelPropertyFloat(DDCChannelHandle channel, const char* property, float value) {
  return SetProperty(channel ? channel->owner : nullptr, channel, property, Number(kSingle, value));
}

int DDC_CreateChannelPropertyInt32(DDCChannelHandle channel, const char* property, int value) {
  return SetProperty(channel ? channel->owner : nullptr, channel, property, Number(kInt32, value));
}

// Writes to a temporary file and renames it over the target at the end, so a failure on the way
// leaves whatever stood at the path untouched. The file stays open for changes and may be saved
// again, which replaces the earlier save.
int DDC_SaveFile(DDCFileHandle file) {
  if (!file) return DDC_InvalidArgument;
  if (!file->writing) return DDC_FileIsReadOnly;
  std::string temporary;
  FILE* stream = CreateTemporary(file->path, &temporary);
  if (!stream) return DDC_CannotWriteFile;
  int status = WriteSegment(file, stream);
  // Data must reach the disk before the rename, or a crash could leave the final name on an
  // incomplete file. Flush comes first, since fsync does not see what the stream still buffers.
  if (std::fflush(stream) != 0 || ::fsync(::fileno(stream)) != 0) status = DDC_CannotWriteFile;
  // Closed whatever the status, and a failure here counts as a failed write.
  if (std::fclose(stream) != 0) status = DDC_CannotWriteFile;
  if (status == DDC_NoError && std::rename(temporary.c_str(), file->path.c_str()) != 0) status = DDC_CannotWriteFile;
  if (status != DDC_NoError) std::remove(temporary.c_str());
  return status;
}

}  // extern "C"
