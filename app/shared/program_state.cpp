#include "app/shared/program_state.h"

#include <wx/app.h>

#include <vector>

ProgramState::ProgramState() : folders(kordal::app::SystemFolders()), secretStore(kordal::app::SystemSecretStore()) {}

ProgramState::~ProgramState() = default;

ProgramState* GetProgramState() { return dynamic_cast<ProgramState*>(wxApp::GetInstance()); }

AppOptions* GetAppOptions() {
  ProgramState* state = GetProgramState();
  return state ? state->options : nullptr;
}

std::string ProgramDataFolder() {
  const ProgramState* state = GetProgramState();
  return kordal::app::AppDataFolder(state ? state->folders : kordal::app::SystemFolders());
}

void LoadFileHistory(wxFileHistory* history, wxConfigBase* registry, const wxString& group) {
  if (!history || !registry) return;
  while (history->GetCount() > 0) history->RemoveFileFromHistory(0);
  std::vector<wxString> entries;
  for (size_t n = 1; entries.size() < static_cast<size_t>(history->GetMaxFiles()); ++n) {
    wxString path;
    if (!registry->Read(wxString::Format("/%s/File%d", group, static_cast<int>(n)), &path) || path.empty()) break;
    entries.push_back(path);
  }
  // AddFileToHistory puts each new entry first, so the oldest goes in first.
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) history->AddFileToHistory(*it);
  history->AddFilesToMenu();
}

void SaveFileHistory(wxFileHistory* history, wxConfigBase* registry, const wxString& group) {
  if (!history || !registry) return;
  for (size_t n = 0; n < static_cast<size_t>(history->GetMaxFiles()); ++n)
    registry->Write(wxString::Format("/%s/File%d", group, static_cast<int>(n + 1)),
                    n < history->GetCount() ? history->GetHistoryFile(n) : wxString());
}
