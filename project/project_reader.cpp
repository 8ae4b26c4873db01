/*
 * Loads a project in two passes over one open stream: the whole file goes into memory for the
 * checksum and version decision, then the stream is rewound and parsed field by field.
 * LoadProjectFile drives both passes, and ReadBody walks the header, data sources and windows in
 * file order, each section starting where the last one stopped. FieldReader carries the version
 * and an item count through these steps, and that count exposes short reads. Sources reach the
 * target before the first window because plot lists bind to the target's source list. Legacy
 * conversions change a window's record before the target sees it.
 */
#include "project/project_reader.h"

#include <cstdarg>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <new>

#include "analysis/analysis_types.h"
#include "analysis/filedata.h"
#include "analysis/utils.h"
#include "diagram/data_source.h"
#include "diagram/plot_list.h"
#include "diagram/plot_list_file.h"
#include "util/binary_records.h"
#include "util/file_checksum.h"
#include "util/log.h"
#include "util/text_encoding.h"

namespace kordal::project {

namespace {

constexpr char kMagic[4] = {'.', 'K', 'D', 'L'};
constexpr std::size_t kFixedBytes = 16;  // magic, version words, trailer
constexpr std::size_t kFixedTextBytes = 4098;
constexpr std::size_t kCountedNameBytes = 4099;
constexpr std::size_t kTitleBytes = 1024;
constexpr int kVersionsOfThePast = 74;  // files older than this get the legacy colour conversions

// Assembles a little-endian word whatever the host's byte order: 84 00 00 00 (hex) gives 132.
// There is no bounds check, so the caller must know that at + 4 does not pass the end. The casts
// come before the shifts because a byte promoted to int could overflow when shifted by 24.
uint32_t WordAt(const std::vector<unsigned char>& bytes, std::size_t at) {
  return static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
         static_cast<uint32_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Longer lines are cut to 1023 characters by vsnprintf, which a long path can reach.
void Log(const char* format, ...) {
  char line[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof(line), format, args);
  va_end(args);
  kordal::log::Entry(line);
}

// Reads fields gated by version, counting one item for each field read or defaulted; a field
// whose read fails counts nothing, so that a short file fails the item count.
class FieldReader {
 public:
  FieldReader(FILE* file, int version) : file_(file), version_(version) {}
  // A field newer than the file still counts as an item, with neither the stream nor *value
  // touched. The caller's initial value is therefore the default, and the expected item total is
  // the same for every version.
  void U32(int since, uint32_t* value) { Count(version_ < since || ReadUInt32(value, file_) == 1); }
  void I32(int since, int32_t* value) { Count(version_ < since || ReadInt32(value, file_) == 1); }
  // Both ends are inclusive: I32In(1, 17, ...) reads in versions 1 and 17 and takes the default in
  // 0 and 18.
  void U32In(int from, int to, uint32_t* value) {
    Count(version_ < from || version_ > to || ReadUInt32(value, file_) == 1);
  }
  void I32In(int from, int to, int32_t* value) {
    Count(version_ < from || version_ > to || ReadInt32(value, file_) == 1);
  }
  void Byte(int since, uint8_t* value) { Count(version_ < since || ReadByte(value, file_) == 1); }
  void Text(std::string* utf8) { Count(ReadFileString(utf8, file_) == 1); }
  // An 8-bit text of at most `size` - 1 bytes in a counted record, converted from Windows-1252.
  void CountedText(std::size_t size, std::string* utf8) {
    std::unique_ptr<char[]> buffer(new char[size]);
    const bool ok = Read_Length_Prefixed_String(buffer.get(), file_, size) == 1;
    if (ok) *utf8 = kordal::text::Windows1252ToUtf8(buffer.get());
    Count(ok);
  }
  // Takes the full 4098 bytes whatever the text's length, so the next field starts in the right
  // place. strnlen bounds the text because a full field may have no terminating zero.
  void FixedText(std::string* utf8) {
    char buffer[kFixedTextBytes];
    const bool ok = std::fread(buffer, 1, sizeof(buffer), file_) == sizeof(buffer);
    if (ok) *utf8 = kordal::text::Windows1252ToUtf8(std::string(buffer, strnlen(buffer, sizeof(buffer))));
    Count(ok);
  }
  void Add(uint32_t items) { items_ += items; }
  void Restart() { items_ = 0; }
  uint32_t Items() const { return items_; }
  int Version() const { return version_; }
  FILE* File() const { return file_; }

 private:
  void Count(bool ok) { items_ += ok ? 1 : 0; }
  FILE* file_;
  int version_;
  uint32_t items_ = 0;
};

// Accepts both separators, since a stored path may come from Windows: "C:\runs\a.dat" gives
// "a.dat". A path without a separator comes back whole, and one ending in a separator gives an
// empty name.
std::string LastComponent(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// ---- The whole file -------------------------------------------------------------------------

bool ReadWholeFile(FILE* file, std::vector<unsigned char>* bytes, ProjectLoadError* error) {
  const int64_t length = File_Length(file);
  if (length < 0) {
    Log("Could not re-read checksum file");
    *error = {ProjectRefusal::kUnreadable};
    return false;
  }
  try {
    bytes->resize(static_cast<std::size_t>(length));
  } catch (const std::bad_alloc&) {
    logmessage(LOG_ERROR, "Could not allocate memory");
    *error = {ProjectRefusal::kNoMemory};
    return false;
  }
  // An empty file passes here, as zero bytes are asked for and zero are read; CheckProjectBytes
  // then refuses it as kEmpty.
  if (std::fseek(file, 0, SEEK_SET) != 0 || std::fread(bytes->data(), 1, bytes->size(), file) != bytes->size()) {
    Log("Could not re-read checksum file");
    *error = {ProjectRefusal::kUnreadable};
    return false;
  }
  return true;
}

// ---- The header -----------------------------------------------------------------------------

bool ReadPages(FieldReader& r, ProjectHeader* h, ProjectLoadError* error) {
  // The initial values are each other's complement, so they describe zero pages for versions
  // before 110. In newer files three pages must come with the complement 0xFFFFFFFC.
  uint32_t pages = 0, complement = ~0u;
  r.U32(110, &pages);
  r.U32(110, &complement);
  if (r.Version() >= 110 && (complement != ~pages || pages > kMaxProjectPages)) {
    *error = {ProjectRefusal::kPages, pages, ~complement};
    return false;
  }
  Log("number_of_tabs: %u", pages);
  // The count was limited to kMaxProjectPages above, so a damaged word cannot cause a huge
  // allocation here.
  h->pageNames.resize(pages);
  for (std::string& name : h->pageNames) r.Text(&name);
  r.U32(110, &h->activePage);
  // Also turns the "no selection" value of all ones into page 0, and gives 0 when there are no
  // pages.
  if (h->activePage >= pages) h->activePage = 0;
  return true;
}

bool ReadFrameCount(FieldReader& r, ProjectHeader* h, ProjectLoadError* error) {
  uint32_t complement = 0;
  r.U32(0, &h->frameCount);
  // Derived from the count first, so the comparison below holds for versions before 114, which
  // store no complement; from 114 the stored word replaces it.
  complement = ~h->frameCount;
  r.U32(114, &complement);
  if (h->frameCount > kMaxProjectFrames || complement != ~h->frameCount) {
    *error = {ProjectRefusal::kFrames, h->frameCount, ~complement};
    return false;
  }
  Log("number_of_frames: %u", h->frameCount);
  // Default for files without a stored counter: a version 100 file with five windows continues
  // from 5.
  h->diagramCounter = h->frameCount;
  r.U32(114, &h->diagramCounter);
  return true;
}

void ReadWindowAndFlags(FieldReader& r, ProjectHeader* h) {
  int32_t ignored = 0;
  uint32_t state = 0;
  // The main window's old placement is read only to move the stream past it and to count its
  // items.
  for (int i = 0; i < 4; ++i) r.I32In(1, 17, &ignored);
  r.I32(2, &ignored);
  r.I32(2, &ignored);
  r.U32In(1, 17, &state);
  // One field in two forms: a word in version 13, a byte from 14 to 73.
  uint32_t dark = 0;
  uint8_t dark_byte = 0;
  if (r.Version() == 13) {
    r.U32(13, &dark);
  } else {
    // The since value 1000 is above every version, so outside 14 to 73 nothing is read but one
    // item is still counted. Each branch must count exactly one, or the header total would be off.
    r.Byte(r.Version() >= 14 && r.Version() <= 73 ? 14 : 1000, &dark_byte);
    dark = dark_byte;
  }
  h->darkScheme = dark != 0;
  uint8_t linked = 0;
  r.Byte(47, &linked);
  h->linkedXAxes = linked != 0;
  r.U32(120, &h->currentCycle);
  r.U32(99, &h->currentTab);
}

bool ReadHeader(FieldReader& r, ProjectHeader* h, ProjectLoadError* error) {
  char magic[4] = {};
  if (std::fread(magic, 1, sizeof(magic), r.File()) != sizeof(magic) || std::memcmp(magic, kMagic, 4) != 0) {
    *error = {ProjectRefusal::kBadMagic};
    return false;
  }
  r.Add(1);
  uint32_t version = 0, complement = 0;
  // These two words are only consumed. The version in force is the one CheckProjectBytes chose,
  // which r already holds; versions 0 and 1 read no words here.
  r.U32(2, &version);
  r.U32(2, &complement);
  Log("version: %u", static_cast<unsigned>(r.Version()));
  if (!ReadPages(r, h, error) || !ReadFrameCount(r, h, error)) return false;
  ReadWindowAndFlags(r, h);
  // With three pages, 23 items are expected; one failed read leaves 22 and the header is refused
  // before the target hears of it.
  const uint32_t expected = static_cast<uint32_t>(h->pageNames.size()) + kHeaderItemsBesidePages;
  if (r.Items() != expected) {
    *error = {ProjectRefusal::kHeaderItems, r.Items(), expected};
    return false;
  }
  return true;
}

// ---- Data sources ---------------------------------------------------------------------------

void ReadSourceNames(FieldReader& r, ProjectSourceRecord* s) {
  // The stored display name is read for its place in the stream and its item, then dropped.
  std::string display;
  if (r.Version() < 10) {
    r.FixedText(&s->fileName);
    r.FixedText(&display);
  } else if (r.Version() < 20) {
    r.CountedText(kCountedNameBytes, &s->fileName);
    r.CountedText(kCountedNameBytes, &display);
  } else {
    r.Text(&s->fileName);
    r.Text(&display);
  }
  s->displayName = LastComponent(s->fileName);
}

bool ReadSource(FieldReader& r, uint32_t k, ProjectSourceRecord* s, ProjectLoadError* error) {
  r.Restart();
  const bool indexed = ReadUInt32(&s->index, r.File()) == 1;
  r.Add(indexed ? 1 : 0);
  Log("Datasource %u (%u)", k, s->index);
  // Records must be numbered 0, 1, 2 and so on. A mismatch shows that the stream is out of step,
  // before any text is read from the wrong place.
  if (!indexed || s->index != k) {
    *error = {ProjectRefusal::kSourceIndex, s->index, k};
    return false;
  }
  ReadSourceNames(r, s);
  uint32_t format = 0, reserved = 0;
  r.U32(0, &format);
  r.U32(0, &reserved);
  r.U32(0, &s->outputMask);
  r.U32(0, &s->uniqueId);
  r.U32(0, &s->acquisition);
  s->format = static_cast<int32_t>(format);
  if (r.Items() != kSourceRecordItems) {
    *error = {ProjectRefusal::kSourceItems, r.Items(), kSourceRecordItems};
    return false;
  }
  Log("filename: %s", s->fileName.c_str());
  Log("name: %s", s->displayName.c_str());
  Log("unique_id: 0x%08X", s->uniqueId);
  Log("daq_flag: %u", s->acquisition);
  Log("type: %u", format);
  Log("output: %u", s->outputMask);
  return true;
}

bool ReadSources(FieldReader& r, ProjectHeader* h, ProjectLoadTarget& target, ProjectLoadError* error) {
  if (r.Version() < 6) return true;
  target.MarkSourcesUnnamed();
  if (ReadUInt32(&h->sourceCount, r.File()) != 1) {
    *error = {ProjectRefusal::kSourceIndex, 0, 0};
    return false;
  }
  Log("Loading %u data sources", h->sourceCount);
  // Nothing is allocated from the count, and a count that is too large ends at the first record
  // that cannot be read. Records already handed over stay with the target until ReadBody calls
  // Abandon.
  for (uint32_t k = 0; k < h->sourceCount; ++k) {
    ProjectSourceRecord record;
    if (!ReadSource(r, k, &record, error)) return false;
    target.LoadSource(record);
  }
  return true;
}

// ---- Windows --------------------------------------------------------------------------------

bool ReadFrameFields(FieldReader& r, uint32_t k, ProjectFrameRecord* f, ProjectLoadError* error) {
  r.Restart();
  const bool indexed = ReadUInt32(&f->index, r.File()) == 1;
  r.Add(indexed ? 1 : 0);
  if (!indexed || f->index != k) {
    *error = {ProjectRefusal::kFrameIndex, f->index, k};
    return false;
  }
  r.U32(32, &f->kind);
  r.I32(0, &f->rect.width);
  r.I32(0, &f->rect.height);
  r.I32(0, &f->rect.x);
  r.I32(0, &f->rect.y);
  r.I32(2, &f->minWidth);
  r.I32(2, &f->minHeight);
  r.U32(0, &f->state);
  // Titles changed form one version later than source names: in version 20 the names already use
  // Text while the title is still a counted Windows-1252 record.
  if (r.Version() < 21)
    r.CountedText(kTitleBytes, &f->title);
  else
    r.Text(&f->title);
  r.U32(100, &f->tab);
  return true;
}

bool ReadView(FieldReader& r, const ProjectHeader& h, bool* dark, ProjectFrameRecord* f, ProjectLoadTarget& target,
              ProjectLoadError* error) {
  const int mode = f->kind == kProjectViewDiagram ? kPlotListModeDiagram : kPlotListModeDataList;
  if (f->kind == kProjectViewDiagram) {
    r.Add(kordal::plot::ReadDiagramSettings(r.File(), r.Version(), &f->settings));
    // The total covers the window fields and the settings block together, so a short read in
    // either is caught before the plot list is parsed.
    if (r.Items() != kDiagramFrameItems) {
      *error = {ProjectRefusal::kDiagramItems, r.Items(), kDiagramFrameItems};
      return false;
    }
    // Before version 13 the header has no dark flag, so the diagram's colours decide. The flag
    // stays set for the rest of the load: this window and those after it are converted, earlier
    // ones are not.
    if (r.Version() < 13 && LooksDark(f->settings)) *dark = true;
  } else if (f->kind != kProjectViewDataList) {
    // Other kinds have no view block to read, so the closing complement follows directly.
    return true;
  }
  PlotListLoadStatus status = PlotListLoadStatus::kLoaded;
  LoadPlotList(&f->plots, target.Sources(), r.File(), r.Version(), mode, h.sourceCount, &status);
  if (status == PlotListLoadStatus::kUnreadable) {
    // ReadFrame frees the list on every path, so it must find none after a failed load.
    f->plots = nullptr;
    *error = {ProjectRefusal::kFrameComplement};
    return false;
  }
  if (f->kind == kProjectViewDiagram) ConvertColourMaps(f->plots, r.Version(), f->settings.plot_type);
  return true;
}

bool ReadFrame(FieldReader& r, uint32_t k, const ProjectHeader& h, bool* dark, ProjectLoadTarget& target,
               ProjectLoadError* error) {
  Log("Loading frame %u", k);
  ProjectFrameRecord frame;
  bool ok = ReadFrameFields(r, k, &frame, error) && ReadView(r, h, dark, &frame, target, error);
  if (ok) {
    uint32_t complement = 0;
    // The closing word is the complement of the record number: window 2 ends with 0xFFFFFFFD. It
    // proves that the view block was read to its exact end, so CreateFrame comes only after it.
    if (ReadUInt32(&complement, r.File()) != 1 || complement != ~k) {
      *error = {ProjectRefusal::kFrameComplement};
      ok = false;
    }
  }
  if (ok) {
    if (*dark) ConvertToDarkScheme(&frame.settings, frame.plots, frame.kind == kProjectViewDiagram);
    if (r.Version() < 26) RefreshAxisNames(frame.plots);
    target.CreateFrame(frame, r.Version());
  }
  FreePlotList(&frame.plots);
  return ok;
}

bool ReadBody(FILE* file, int version, ProjectLoadTarget& target, ProjectLoadError* error) {
  FieldReader r(file, version);
  ProjectHeader header;
  header.version = version;
  // A refusal here returns without Abandon, because the target has not been called yet.
  if (!ReadHeader(r, &header, error)) return false;
  if (version < kVersionsOfThePast && !header.darkScheme && !target.HasPlotDefaults()) target.UseLightDefaultStyle();
  // The sourceCount passed here is still 0; ReadSources fills it in afterwards, and only Finish
  // sees the final header.
  target.ApplyHeader(header);
  bool dark = header.darkScheme;
  bool ok = ReadSources(r, &header, target, error);
  if (ok) Log("Loading %u frames", header.frameCount);
  for (uint32_t k = 0; ok && k < header.frameCount; ++k) ok = ReadFrame(r, k, header, &dark, target, error);
  if (!ok) {
    target.Abandon();
    return false;
  }
  target.Finish(header);
  return true;
}

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};

}  // namespace

// ---- Public ---------------------------------------------------------------------------------

ProjectFileCheck CheckProjectBytes(const std::vector<unsigned char>& bytes) {
  ProjectFileCheck check;
  if (bytes.empty()) {
    check.error = {ProjectRefusal::kEmpty};
    return check;
  }
  if (bytes.size() < kFixedBytes) {
    check.error = {ProjectRefusal::kTooShort, static_cast<uint32_t>(bytes.size())};
    return check;
  }
  // The trailer is the last four bytes and is left out of the sum it holds.
  const std::size_t body = bytes.size() - 4;
  check.calculatedRaw = kordal::checksum::adler32(bytes.data(), body);
  check.calculated = check.calculatedRaw ^ kordal::checksum::kProjectFileMask;
  check.stored = WordAt(bytes, body);
  check.storedRaw = check.stored ^ kordal::checksum::kProjectFileMask;
  Log("Calculated File Checksum: %08X (Raw %08X)", check.calculated, check.calculatedRaw);
  Log("Embedded File Checksum: %08X (Raw %08X)", check.stored, check.storedRaw);
  uint32_t version = WordAt(bytes, 4);
  const uint32_t complement = WordAt(bytes, 8);
  const bool complement_ok = complement == ~version;
  const bool trailer_ok = check.calculated == check.stored;
  // With neither check passing, the words after the magic are not taken as a version. The magic
  // itself is not tested here, so an unrelated file of 16 bytes or more also becomes version 0 and
  // is refused by ReadHeader as kBadMagic.
  if (!complement_ok && !trailer_ok) version = 0;
  if (version >= 2 && !complement_ok) {
    check.error = {ProjectRefusal::kFormatVersion, version, ~complement};
  } else if (version > static_cast<uint32_t>(kProjectVersion)) {
    check.error = {ProjectRefusal::kLaterVersion, version, static_cast<uint32_t>(kProjectVersion)};
  } else if (version >= 11 && !trailer_ok) {
    check.error = {ProjectRefusal::kChecksum, check.stored, check.calculated};
  }
  check.version = static_cast<int>(version);
  return check;
}

ProjectLoadError LoadProjectFile(const std::string& path, ProjectLoadTarget& target) {
  std::unique_ptr<FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) return {ProjectRefusal::kCannotOpen};
  Log("Opened '%s' for input as project file", path.c_str());
  ProjectLoadError error;
  std::vector<unsigned char> bytes;
  if (!ReadWholeFile(file.get(), &bytes, &error)) return error;
  const ProjectFileCheck check = CheckProjectBytes(bytes);
  bytes = {};
  if (check.error) {
    if (check.error.what == ProjectRefusal::kEmpty) Log("Project file '%s' is empty", path.c_str());
    return check.error;
  }
  // The whole-file read left the stream at its end.
  if (std::fseek(file.get(), 0, SEEK_SET) != 0) return {ProjectRefusal::kUnreadable};
  // The result can be ignored because each failing path fills error, which otherwise stays kNone.
  ReadBody(file.get(), check.version, target, &error);
  return error;
}

// ---- Legacy conversions -----------------------------------------------------------------------

namespace {

bool Same(const Colour& a, const Colour& b) { return a.red == b.red && a.green == b.green && a.blue == b.blue; }
// Only exact black changes, so colours the user picked survive the conversion.
void BlackToWhite(Colour* c) {
  if (Same(*c, kBlack)) *c = kWhite;
}

}  // namespace

bool LooksDark(const kordal::plot::DiagramSettings& s) {
  const PlotColourScheme& c = s.scheme;
  return Same(c.axis, kWhite) && Same(c.window_background, kBlack) && Same(c.plot_background, kBlack) &&
         Same(c.font_colour, kWhite) && !s.matlab_style;
}

void ConvertToDarkScheme(kordal::plot::DiagramSettings* settings, PlotData* plots, bool diagram) {
  if (diagram) {
    PlotColourScheme& c = settings->scheme;
    c.plot_background = kBlack;
    BlackToWhite(&c.legend);
    // Font and axis turn white only along with the window background, so text on a background of
    // another colour keeps its colour.
    if (Same(c.window_background, kWhite)) {
      c.window_background = kBlack;
      BlackToWhite(&c.font_colour);
      BlackToWhite(&c.axis);
    }
    if (Same(c.legend_background, kWhite)) c.legend_background = kBlack;
    if (settings->matlab_style) BlackToWhite(&c.axis);
  }
  for (PlotData* p = plots; p; p = p->next) {
    for (TraceStyle* style : {&p->trace_style, &p->mean_style, &p->std_dev_style, &p->sum_style, &p->polytropic_style})
      BlackToWhite(&style->line_colour);
    BlackToWhite(&p->trace_style.marker_colour);
    BlackToWhite(&p->envelope_colour);
  }
}

void ConvertColourMaps(PlotData* plots, int version, uint32_t plot_type) {
  if (version > 52 || plot_type != 1) return;
  for (PlotData* p = plots; p; p = p->next) {
    // Maps other than 0 thus survive only from versions 50 to 52, and only those lose their colour
    // key below.
    if (version <= 49) p->colour_map = 0;
    p->colour_map_min = p->y_axis ? p->y_axis->min : 0.0f;
    // A y axis from 10 to 60 gives minimum 10 and range 50; without a y axis the values are 0 and
    // 1.
    p->colour_map_range = p->y_axis ? p->y_axis->max - p->y_axis->min : 1.0f;
    if (p->colour_map != 0) p->show_colour_key = 0;
  }
}

void RefreshAxisNames(PlotData* plots) {
  for (PlotData* p = plots; p; p = p->next) {
    const DataSource* source = p->data_source;
    if (!source || !source->file) continue;
    for (PlotAxis* axis : {p->x_axis, p->y_axis, p->z_axis}) {
      if (!axis) continue;
      // A channel number beyond the source's channels leaves the name from the file in place, as
      // does an unknown analysis type below.
      if (axis->channel < source->file->number_of_channels)
        std::snprintf(axis->channel_name, sizeof(axis->channel_name), "%s",
                      source->file->channels[axis->channel].name);
      if (source->analysis && axis->data_source_type == PLOT_ANALYSIS &&
          axis->analysis_type < Number_Of_Analysis_Types())
        if (const char* name = Get_Analysis_Type_Short_Name(axis->analysis_type))
          std::snprintf(axis->analysis_name, sizeof(axis->analysis_name), "%s", name);
    }
  }
}

}  // namespace kordal::project
