#include "app/projects/settings_upload.h"

#include <stdlib.h>
#include <wx/datetime.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include <cctype>
#include <filesystem>
#include <system_error>

#include "util/log.h"
#include "util/version.h"

namespace kordal::app {

namespace {

constexpr int kBestCompression = 9;

void Log(const char* text) { kordal::log::Entry(std::string("MainFrame::OnUploadAllSettings: ") + text); }

// The run's own folder (mkdtemp: mode 0700), removed at the end with what is left in it.
class TemporaryFolder {
 public:
  explicit TemporaryFolder(const wxString& root) {
    std::string pattern = root.utf8_string() + "/KordalRT-XXXXXX";
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~TemporaryFolder() {
    if (path_.empty()) return;
    std::error_code error;
    std::filesystem::remove_all(path_, error);
  }
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

  bool made() const { return !path_.empty(); }
  wxString path() const { return wxString::FromUTF8(path_); }
  // A new empty file of a unique name inside the folder; empty when none could be made.
  wxString NewFileName() const {
    wxLogNull quiet;
    return wxFileName::CreateTempFileName(path() + "/");
  }
  // Step 7's last part: false when the folder could not be removed (something is left in it).
  bool Remove() {
    std::error_code error;
    const bool removed = std::filesystem::remove(path_, error);
    if (removed) path_.clear();
    return removed;
  }

 private:
  std::string path_;
};

struct GeneratedEntry {
  const char* name;
  const char* failure;
  bool (SettingsUploadHost::*produce)(const wxString& path);
};

constexpr GeneratedEntry kGeneratedEntries[] = {
    {"config.daq", "Failed to create DAQ Config", &SettingsUploadHost::SaveDAQConfig},
    {"config.app", "Failed to create APP Config", &SettingsUploadHost::SaveAppConfig},
    {"project.kpj", "Failed to create Project", &SettingsUploadHost::SaveProject},
    {"KordalRT-DAQ.txt", "Failed to create hardware log", &SettingsUploadHost::SaveDAQHardwareLog},
};

// Copies the file byte for byte into an entry stamped with the local time; false when it
// cannot be read.
bool AddFileEntry(wxZipOutputStream& zip, const wxString& path, const char* name) {
  wxLogNull quiet;
  wxFFileInputStream input(path, "rb");
  if (!input.IsOk()) return false;
  if (!zip.PutNextEntry(wxString::FromUTF8(name), wxDateTime::Now())) return false;
  zip.Write(input);
  return zip.CloseEntry();
}

void AddGeneratedEntry(wxZipOutputStream& zip, const TemporaryFolder& folder, SettingsUploadHost& host,
                       const GeneratedEntry& entry) {
  const wxString path = folder.NewFileName();
  if (path.empty() || !(host.*entry.produce)(path) || !AddFileEntry(zip, path, entry.name)) Log(entry.failure);
  if (!path.empty() && wxFileExists(path)) wxRemoveFile(path);
}

void AddAcquisitionLog(wxZipOutputStream& zip, const wxString& log_path) {
  if (!wxFileExists(log_path) || !AddFileEntry(zip, log_path, "Time_DAQ_Log.txt")) Log("DAQ log does not exist");
}

// Steps 2 to 5; false when the archive could not be started (nothing is then uploaded).
bool WriteArchive(SettingsUploadHost& host, const TemporaryFolder& folder, const wxString& archive) {
  wxLogNull quiet;
  wxFFileOutputStream file(archive, "wb");
  if (!file.IsOk()) {
    Log("Failed to create ZIP file");
    return false;
  }
  wxZipOutputStream zip(file, kBestCompression, wxConvUTF8);
  if (!zip.IsOk()) {
    Log("Failed to create ZIP file");
    return false;
  }
  for (const GeneratedEntry& entry : kGeneratedEntries) AddGeneratedEntry(zip, folder, host, entry);
  AddAcquisitionLog(zip, host.AcquisitionLogPath());
  if (!zip.Close()) Log("Failed to close ZIP file");
  if (!file.Close()) Log("Failed to close output file");
  return true;
}

}  // namespace

std::string InstallationIdentifier(const std::string& host_name) {
  std::string identifier;
  for (const char c : host_name)
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '-') identifier += c;
  return identifier;
}

wxString SettingsArchiveName(const std::string& installation) {
  return wxString::Format("KordalRT64_Settings_%s_%u-%u-%u-%u.zip", wxString::FromUTF8(installation),
                          GetVersionMajor(), GetVersionMinor(), GetVersionHotfix(), GetVersionBuild());
}

void UploadAllSettings(SettingsUploadHost& host, const wxString& temporary_root, const std::string& installation) {
  TemporaryFolder folder(temporary_root);
  if (!folder.made()) {
    Log("Failed to create temporary directory");
    return;
  }
  const wxString archive = folder.path() + "/" + SettingsArchiveName(installation);
  if (WriteArchive(host, folder, archive) && wxFileExists(archive) && !host.UploadFile(archive))
    Log("Failed to upload ZIP file");
  if (wxFileExists(archive) && !wxRemoveFile(archive)) Log("Failed to delete temporary ZIP file");
  if (!folder.Remove()) Log("Failed to delete temporary directory");
}

}  // namespace kordal::app
