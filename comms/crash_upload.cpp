#include "comms/crash_upload.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "comms/crash_dumps.h"
#include "util/file_helpers.h"
#include "util/log.h"
#include "util/utilities.h"
#include "util/version.h"

namespace kordal::comms {
namespace {

constexpr size_t kPartHeadRoom = 1024;  // the head and its terminating zero

std::string Format(const char* format, uint64_t value) {
  char text[64];
  std::snprintf(text, sizeof text, format, static_cast<unsigned long long>(value));
  return text;
}

std::string HexDigest(const kordal::digest::Sha1Value& digest) {
  std::string text;
  for (uint8_t byte : digest) text += Format("%02llX", byte);
  return text;
}

std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool SafeRemoteName(const std::string& name) {
  if (name.empty()) return false;
  return std::none_of(name.begin(), name.end(),
                      [](char c) { return c == '"' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

struct FileCloser {
  void operator()(FILE* file) const { std::fclose(file); }
};

std::vector<std::string> UploadHeaders(const MultipartFrame& frame, uint64_t size,
                                       const kordal::digest::Sha1Value& digest) {
  return {"Content-Type: " + frame.contentType,
          "KordalRT-Version: " + std::to_string(GetVersionMajor()) + "." + std::to_string(GetVersionMinor()) + "." +
              std::to_string(GetVersionHotfix()) + "." + std::to_string(GetVersionBuild()),
          "File-Size: " + std::to_string(size),
          "Connection: close",
          "SHA1: " + HexDigest(digest),
          "ReadFile: OK",
          "Bytes-Read: " + std::to_string(size),
          "Ready: Yes",
          // libcurl's own additions that the service does not expect.
          "Accept:",
          "Expect:"};
}

void SetStep(uint32_t step) { UploadStep.store(step); }

// Steps 13 to 15 follow the exchange's passes.
void FollowStage(WebStage stage, const UploadBody& body) {
  switch (stage) {
    case WebStage::kCredentialsSet: SetStep(9); break;
    case WebStage::kSending: SetStep(10); break;
    case WebStage::kStatusRead: SetStep(body.complete() ? 15 : 14); break;
  }
}

// Opens and checks the file: steps 1 to 4. Returns the open file, or null with *result set.
std::unique_ptr<FILE, FileCloser> OpenUpload(const std::string& path, kordal::digest::Sha1Value* digest,
                                             uint64_t* size, bool* result) {
  *result = false;
  if (HashFileSHA1(path, digest) != kHashOk) {
    logmessage(LOG_NOTICE, "Unable to calculate file checksum, aborting...\n");
    SetStep(1);
    return nullptr;
  }
  std::unique_ptr<FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  struct stat status;
  if (!file || fstat(fileno(file.get()), &status) != 0) {
    logmessage(LOG_NOTICE, "Unable to open the file for sending, aborting...\n");
    SetStep(2);
    return nullptr;
  }
  *size = static_cast<uint64_t>(status.st_size);
  if (*size == 0) {
    SetStep(3);
    *result = true;
    return nullptr;
  }
  if (!UploadSizeAllowed(*size)) {
    logmessage(LOG_NOTICE, "The file is greater than %uMb in size, cannot send it\n", 1024u);
    SetStep(4);
    return nullptr;
  }
  return file;
}

}  // namespace

bool BuildMultipartFrame(uint32_t boundary, const std::string& remote_name, MultipartFrame* frame) {
  if (!SafeRemoteName(remote_name)) return false;
  const std::string mark = Format("Boundary%08llX", boundary);
  frame->contentType = "multipart/form-data; boundary=----" + mark;
  frame->head = "------" + mark + "\r\nContent-Disposition: form-data; name=\"userfile\"; filename=\"" + remote_name +
                "\"\r\nContent-Type: application/octet-stream\r\n\r\n";
  frame->tail = "\r\n------" + mark + "--\r\n";
  return frame->head.size() < kPartHeadRoom;
}

bool UploadSizeAllowed(uint64_t size) { return size <= kCrashDumpSizeLimit; }

UploadBody::UploadBody(const MultipartFrame& frame, FILE* file, uint64_t file_size,
                       std::function<void(int percent)> progress, std::function<bool()> stop)
    : frame_(frame),
      file_(file),
      file_size_(file_size),
      total_(frame.head.size() + file_size + frame.tail.size()),
      progress_(std::move(progress)),
      stop_(std::move(stop)) {}

bool UploadBody::Rewind() {
  sent_ = 0;
  return std::fseek(file_, 0, SEEK_SET) == 0;
}

long UploadBody::Read(char* buffer, size_t room) {
  if (sent_ == total_) return 0;
  if (stop_ && stop_()) return -1;
  SetStep(11);
  const uint64_t head = frame_.head.size();
  const size_t chunk = static_cast<size_t>(std::min<uint64_t>({room, kWebBodyChunk, total_ - sent_}));
  size_t filled = 0;
  while (filled < chunk) {
    const uint64_t at = sent_ + filled;
    if (at < head) {
      const size_t n = std::min<size_t>(chunk - filled, head - at);
      std::copy_n(frame_.head.data() + at, n, buffer + filled);
      filled += n;
    } else if (at < head + file_size_) {
      const size_t n = std::min<size_t>(chunk - filled, head + file_size_ - at);
      // A file that ends early stops the body rather than sending zeros in its place.
      if (std::fread(buffer + filled, 1, n, file_) != n) return -1;
      filled += n;
    } else {
      const size_t from = at - head - file_size_;
      const size_t n = std::min<size_t>(chunk - filled, frame_.tail.size() - from);
      std::copy_n(frame_.tail.data() + from, n, buffer + filled);
      filled += n;
    }
  }
  sent_ += filled;
  if (progress_) progress_(static_cast<int>(std::min<uint64_t>(100, sent_ * 100 / total_)));
  if (sent_ == total_) SetStep(12);
  return static_cast<long>(filled);
}

bool UploadFileToServer(const std::string& local_path, const std::string& remote_name,
                        const std::function<void(int percent)>& progress, const std::function<bool()>& stop,
                        const WebAccess& access) {
  kordal::digest::Sha1Value digest{};
  uint64_t size = 0;
  bool result = false;
  std::unique_ptr<FILE, FileCloser> file = OpenUpload(local_path, &digest, &size, &result);
  if (!file) return result;
  MultipartFrame frame;
  const uint32_t boundary = static_cast<uint32_t>(get_microseconds64() / 1000);
  if (!BuildMultipartFrame(boundary, BaseName(remote_name.empty() ? local_path : remote_name), &frame)) {
    logmessage(LOG_NOTICE, "The remote name cannot be sent, aborting...\n");
    SetStep(7);
    return false;
  }
  SetStep(5);
  UploadBody body(frame, file.get(), size, progress, stop);
  WebRequest request;
  request.url = ServerUrl(access.server, "/cgi-bin/crashreport.php");
  request.userAgent = "KordalRT Update Service/1.0";
  request.method = "POST";
  request.headers = UploadHeaders(frame, size, digest);
  request.bodySize = body.size();
  request.readBody = [&body](char* buffer, size_t room) { return body.Read(buffer, room); };
  request.rewindBody = [&body] { return body.Rewind(); };
  request.logStatus = true;
  request.onStage = [&body](WebStage stage) { FollowStage(stage, body); };
  SetStep(8);
  const WebResult exchanged = RunWebExchange(request, access);
  if (!exchanged.ok) logmessage(LOG_NOTICE, "hResults failed, errorcode %s\n", exchanged.error.c_str());
  SetStep(18);
  file.reset();
  SetStep(19);
  // A server may answer before it has taken the whole body: only a body that went out whole
  // has arrived.
  const bool whole = body.complete() && exchanged.bodySent == body.size();
  if (exchanged.ok && exchanged.status == 200 && !whole)
    logmessage(LOG_NOTICE, "The server answered before the whole file was sent (%llu of %llu bytes)\n",
               static_cast<unsigned long long>(exchanged.bodySent), static_cast<unsigned long long>(body.size()));
  return exchanged.ok && exchanged.status == 200 && whole;
}

int32_t UploadCrashDumps(const std::string& folder, uint32_t* uploaded, bool all, const std::function<bool()>& stop,
                         const WebAccess& access) {
  std::vector<DumpFile> files;
  if (!ListDumpFiles(folder, IsCompressedDumpName, &files)) return 0;
  uint32_t sent = 0;
  int32_t failed = 0;
  for (const DumpFile& file : files) {
    if (!IsCrashDumpName(file.name)) {
      if (!all) break;
      continue;
    }
    if (!UploadSizeAllowed(file.size)) continue;
    const std::string path = folder + "/" + file.name;
    if (UploadFileToServer(path, file.name, nullptr, stop, access)) {
      ++sent;
      ::unlink(path.c_str());
    } else {
      ++failed;
    }
    if (!all) break;
  }
  if (uploaded) *uploaded = sent;
  return failed;
}

}  // namespace kordal::comms
