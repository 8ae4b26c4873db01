// The engine dialog's Import Volume and Export Volume buttons (see dialogs/engine/edit_engine_dlg.h).
#include <wx/config.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/propgrid/propgrid.h>

#include <mutex>
#include <string>
#include <utility>

#include "daq/daq_structure.h"
#include "dialogs/engine/edit_engine_dlg.h"
#include "util/gui/messages.h"

using namespace kordal::dialogs;

namespace {

constexpr const char* kVolumeFolderKey = "Pathnames/CustomVolume";
constexpr const char* kVolumeWildcard = "CSV (Comma delimited)(*.csv)|*.csv";

std::optional<VolumeFileChoice> ShowVolumeFileDialog(wxWindow* parent, const VolumeFileRequest& request) {
  if (kordal::gui::IsHeadless()) return std::nullopt;
  const long style = request.save ? wxFD_SAVE | wxFD_OVERWRITE_PROMPT : wxFD_OPEN | wxFD_FILE_MUST_EXIST;
  wxFileDialog dialog(parent, request.title, request.folder, wxEmptyString, request.wildcard, style);
  if (dialog.ShowModal() != wxID_OK) return std::nullopt;
  return VolumeFileChoice{dialog.GetPath(), dialog.GetDirectory()};
}

struct VolumeFileServices {
  std::mutex mutex;
  VolumeFileDialog dialog = ShowVolumeFileDialog;
  std::function<std::shared_ptr<wxConfigBase>()> registry;
};

VolumeFileServices& Services() {
  static VolumeFileServices services;
  return services;
}

std::shared_ptr<wxConfigBase> OpenVolumeRegistry() {
  std::function<std::shared_ptr<wxConfigBase>()> opener;
  {
    std::lock_guard lock(Services().mutex);
    opener = Services().registry;
  }
  return opener ? opener() : nullptr;
}

wxString RememberedFolder() {
  wxString folder;
  const std::shared_ptr<wxConfigBase> registry = OpenVolumeRegistry();
  if (registry && registry->Read(kVolumeFolderKey, &folder)) return folder;
  return wxString::FromUTF8(kordal::daq::DocumentsFolder()) + wxFileName::GetPathSeparator() + "KordalRT";
}

void RememberFolder(const wxString& folder) {
  if (const std::shared_ptr<wxConfigBase> registry = OpenVolumeRegistry()) {
    registry->Write(kVolumeFolderKey, folder);
    registry->Flush();
  }
}

// The user's choice, its folder remembered before anything is read or written; none after Cancel.
std::optional<VolumeFileChoice> ChooseVolumeFile(wxWindow* parent, const wxString& title, bool save) {
  VolumeFileDialog dialog;
  {
    std::lock_guard lock(Services().mutex);
    dialog = Services().dialog;
  }
  const std::optional<VolumeFileChoice> choice = dialog(parent, {title, RememberedFolder(), kVolumeWildcard, save});
  if (choice) RememberFolder(choice->folder);
  return choice;
}

}  // namespace

namespace kordal::dialogs {

void SetVolumeFileDialog(VolumeFileDialog dialog) {
  std::lock_guard lock(Services().mutex);
  Services().dialog = dialog ? std::move(dialog) : VolumeFileDialog(ShowVolumeFileDialog);
}

void SetVolumeFolderRegistry(std::function<std::shared_ptr<wxConfigBase>()> opener) {
  std::lock_guard lock(Services().mutex);
  Services().registry = std::move(opener);
}

}  // namespace kordal::dialogs

void EditEngineDlg::OnLoadCustomVolume(wxCommandEvent&) {
  const std::optional<VolumeFileChoice> choice = ChooseVolumeFile(this, _("Open Custom Volume Information"), false);
  if (!choice) return;
  // The stroke count the file must cover is the grid's, edited or not.
  grid_->CommitChangesFromEditor();
  ReadGrid();
  EngineMessages messages;
  model_.ImportCustomVolume(choice->path.utf8_string(), &messages);
  ShowModel();
  ShowMessages(messages);
}

void EditEngineDlg::OnSaveCustomVolume(wxCommandEvent&) {
  if (!model_.HasCustomVolume()) return;
  const std::optional<VolumeFileChoice> choice = ChooseVolumeFile(this, _("Save Custom Volume Information"), true);
  if (!choice) return;
  EngineMessages messages;
  model_.ExportCustomVolume(choice->path.utf8_string(), &messages);
  ShowMessages(messages);
}
