// The main window's tab pages: the page commands of the page bar's menu (insert, delete or
// drop the pages, rename, duplicate) and the operations behind them. The page bar is only a
// row of tabs: each page holds an empty placeholder, and a child window belongs to the page
// whose index is its tab number. Inserting or deleting a page renumbers the windows of the
// pages behind it, so that every window stays on the page it was on.
#include <wx/notebook.h>
#include <wx/stattext.h>

#include "app/projects/project_controller.h"
#include "app/projects/project_commands.h"
#include "app/projects/window_layout.h"
#include "project/project_reader.h"
#include "util/gui/name_prompt.h"
#include "util/gui/window_helpers.h"

namespace kordal::app {

namespace {

constexpr int kInsertPageId = 1400;
constexpr int kDeletePageId = 1401;
constexpr int kRenamePageId = 1402;
constexpr int kDuplicatePageId = 1403;

// What a page holds: nothing that takes room, since the windows live in the client area.
wxWindow* NewPlaceholder(wxNotebook* bar) {
  auto* placeholder = new wxStaticText(bar, wxID_ANY, wxString(), wxDefaultPosition, wxSize(0, 0), 0);
  placeholder->SetMinSize(wxSize(0, 0));
  placeholder->SetMaxSize(wxSize(0, 0));
  return placeholder;
}

}  // namespace

void ProjectController::OnPageCommand(wxCommandEvent& event) {
  if (!tabBar) return;
  const int32_t page = tabDrag_.PopupPage();
  switch (event.GetId()) {
    case kInsertPageId: {
      const int32_t inserted = InsertPage(page);
      if (inserted < 0) return;
      host_.SetTab(inserted);
      break;
    }
    case kDeletePageId: DeletePage(page); break;
    case kRenamePageId: RenamePage(page); break;
    case kDuplicatePageId: DuplicatePage(page); break;
    default: return;
  }
  // Marked also when the command found no page: the user asked for a change of the layout.
  SetModified();
  tabDrag_.ResetPopupPage();
  contextMenuTab = -1;
}

int32_t ProjectController::InsertPage(int32_t after) {
  if (!tabBar) return -1;
  // A page more than the project file holds would make the saved project one that no open
  // accepts.
  if (tabPageCounter >= static_cast<int32_t>(kordal::project::kMaxProjectPages)) {
    projectUi_->Ask(&window_,
                    wxString::Format(_("A project holds at most %u pages"), kordal::project::kMaxProjectPages),
                    "KordalRT", wxOK | wxICON_WARNING);
    return -1;
  }
  wxWindow* placeholder = NewPlaceholder(tabBar);
  if (after < 0 || after >= tabPageCounter) {
    ++tabPageCounter;
    const int32_t index = tabPageCounter - 1;
    tabBar->InsertPage(static_cast<size_t>(index), placeholder, wxString(), true);
    SetNotebookPageText(tabBar, static_cast<size_t>(index), wxString::Format(_("Page %d"), tabPageCounter));
    if (tabPageCounter == 1) {
      tabBar->Show();
      window_.Layout();
    }
    return index;
  }
  // From the last page down, so that no two pages' windows meet on one number.
  for (int32_t t = tabPageCounter - 1; t >= after + 1; --t) host_.MoveTabWindows(t, t + 1);
  ++tabPageCounter;
  const int32_t index = after + 1;
  tabBar->InsertPage(static_cast<size_t>(index), placeholder, wxString(), true);
  SetNotebookPageText(tabBar, static_cast<size_t>(index), wxString::Format(_("Page %d"), tabPageCounter));
  return index;
}

void ProjectController::RebuildPages(const std::vector<wxString>& names) {
  if (!tabBar) return;
  tabBar->DeleteAllPages();
  for (size_t j = 0; j < names.size(); ++j) {
    tabBar->InsertPage(j, NewPlaceholder(tabBar), wxString(), false);
    SetNotebookPageText(tabBar, j, names[j]);
  }
  tabPageCounter = static_cast<int32_t>(names.size());
  tabBar->Show(!names.empty());
  window_.Layout();
}

void ProjectController::DeletePage(int32_t page) {
  if (!tabBar || page < 0 || page >= tabPageCounter) return;
  // The last page goes without its windows ("Make Pageless"): they stay, pageless, on tab 0.
  if (tabPageCounter > 1) host_.CloseTabWindows(nullptr, page);
  for (int32_t b = page + 1; b < tabPageCounter; ++b) host_.MoveTabWindows(b, b - 1);
  --tabPageCounter;
  tabBar->DeletePage(static_cast<size_t>(page));
  host_.SetTab(page > 0 ? page - 1 : 0);
  if (tabPageCounter == 0) {
    tabBar->Hide();
    window_.Layout();
  }
}

void ProjectController::RenamePage(int32_t page) {
  if (!tabBar || page < 0 || page >= static_cast<int32_t>(tabBar->GetPageCount())) return;
  const wxString current = tabBar->GetPageText(static_cast<size_t>(page));
  const std::optional<wxString> name =
      projectUi_->AskText(&window_, wxString(), wxString::Format("%s '%s'", _("Rename"), current), current);
  // The prompt refuses an empty name: a blank tab could not be told from another.
  if (name && !kordal::gui::IsEmptyName(*name)) SetNotebookPageText(tabBar, static_cast<size_t>(page), *name);
}

bool ProjectController::RoomForWindows(size_t more) {
  if (host_.CountChildWindows() + more <= kordal::project::kMaxProjectFrames) return true;
  projectUi_->Ask(&window_,
                  wxString::Format(_("A project holds at most %u windows"), kordal::project::kMaxProjectFrames),
                  "KordalRT", wxOK | wxICON_WARNING);
  return false;
}

void ProjectController::DuplicatePage(int32_t page) {
  if (!tabBar || page < 0 || page >= tabPageCounter) return;
  if (!RoomForWindows(host_.CountTabWindows(page))) return;
  const int32_t copy = InsertPage(page);
  if (copy < 0) return;
  SetNotebookPageText(tabBar, static_cast<size_t>(copy), tabBar->GetPageText(static_cast<size_t>(page)));
  host_.CopyTabWindows(page, copy);
  host_.SetTab(copy);
}

}  // namespace kordal::app
