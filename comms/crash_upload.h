#pragma once
// Uploads to the maker's server: one file as a multipart form (with the program version, the
// file's size and its SHA-1 in request headers), and the waiting compressed crash reports.
//
// Runs on its caller's thread and blocks it (the GUI thread for the user's upload, the
// housekeeping thread for crash reports; both may upload at once). The body streams from
// the file in chunks of 32768 bytes, so no file is held in memory. While an upload runs,
// `UploadStep` (comms/crash_dumps.h) tells the status bar how far it has come. Only the
// file's base name ever reaches the server.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "comms/web_exchange.h"

namespace kordal::comms {

// The upload's parts around the file: the part head (at most 1023 bytes) and the tail.
struct MultipartFrame {
  std::string contentType;  // "multipart/form-data; boundary=----Boundary%08X"
  std::string head;
  std::string tail;
};
// False when `remote_name` holds a control character or a double quote, or would make the
// head longer than 1023 bytes.
bool BuildMultipartFrame(uint32_t boundary, const std::string& remote_name, MultipartFrame* frame);

// Files up to 1 GiB are sent.
bool UploadSizeAllowed(uint64_t size);

// The request body: head, the file's `file_size` bytes from `file`, tail; read in chunks of
// at most 32768 bytes. `progress` gets the share sent after each chunk (0 to 100); `stop`
// ends the body (-1) when it answers true, as does a file that ends early.
class UploadBody {
 public:
  UploadBody(const MultipartFrame& frame, FILE* file, uint64_t file_size, std::function<void(int percent)> progress,
             std::function<bool()> stop);
  uint64_t size() const { return total_; }
  long Read(char* buffer, size_t room);
  bool Rewind();
  bool complete() const { return sent_ == total_; }

 private:
  const MultipartFrame& frame_;
  FILE* file_;
  uint64_t file_size_, total_, sent_ = 0;
  std::function<void(int)> progress_;
  std::function<bool()> stop_;
};

// Sends `local_path` as the form field "userfile" named `remote_name` (its base name when
// empty; a folder in it is dropped). True when the server's final status is 200 and the whole
// body went out before it, and for an empty file, which is not sent. `progress` and `stop` may be null. Failures are logged with
// the reason and leave UploadStep at the step reached.
bool UploadFileToServer(const std::string& local_path, const std::string& remote_name,
                        const std::function<void(int percent)>& progress, const std::function<bool()>& stop,
                        const WebAccess& access);

// Uploads the compressed crash reports of `folder` in name order, deleting each that
// arrived. One over 1 GiB is passed over; otherwise, with `all` false, the walk stops after
// the first report tried, and a compressed file with a foreign name ends it (with `all`, the
// walk goes past both). Returns the
// number of failed uploads; *uploaded (may be null) the number sent. 0 when the folder
// cannot be listed.
int32_t UploadCrashDumps(const std::string& folder, uint32_t* uploaded, bool all, const std::function<bool()>& stop,
                         const WebAccess& access);

}  // namespace kordal::comms
