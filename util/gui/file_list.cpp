#include "util/gui/file_list.h"

#include <wx/button.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/settings.h>
#include <wx/sizer.h>

#include <numeric>

namespace kordal::gui {

int FileListColumnWidth(int control_width, int per_page, int count, int scrollbar_width, int content_width) {
  int width = control_width;
  if (per_page < count) width -= scrollbar_width;
  width = std::max(width, 0);
  return std::max(content_width, width);
}

namespace {

// One pass towards the front: an entry moves when the place before it is not selected,
// so a block keeps its order and a block at the edge stays.
std::vector<int> MoveSelected(const std::vector<bool>& selected, bool up) {
  const int n = static_cast<int>(selected.size());
  std::vector<int> order(n);
  std::iota(order.begin(), order.end(), 0);
  std::vector<bool> moving = selected;
  for (int k = 1; k < n; ++k) {
    const int i = up ? k : n - 1 - k;       // the entry that may move
    const int before = up ? i - 1 : i + 1;  // the place it moves to
    if (moving[i] && !moving[before]) {
      std::swap(order[i], order[before]);
      std::vector<bool>::swap(moving[i], moving[before]);
    }
  }
  return order;
}

}  // namespace

std::vector<int> MoveSelectedUp(const std::vector<bool>& selected) { return MoveSelected(selected, true); }
std::vector<int> MoveSelectedDown(const std::vector<bool>& selected) { return MoveSelected(selected, false); }

}  // namespace kordal::gui

CleverListCtrl::CleverListCtrl(wxWindow* parent, wxWindowID id, long style)
    : wxListCtrl(parent, id, wxDefaultPosition, wxDefaultSize, style, wxDefaultValidator, "cleverListCtrl") {
  InsertColumn(0, "item", wxLIST_FORMAT_LEFT);
  Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
    FitColumn();
    event.Skip();
  });
  // The edited text is in place only after the event: fit once it is.
  Bind(wxEVT_LIST_END_LABEL_EDIT, [this](wxListEvent& event) {
    event.Skip();
    CallAfter([this] { FitColumn(); });
  });
  FitColumn();
}

void CleverListCtrl::FitColumn() {
  SetColumnWidth(0, wxLIST_AUTOSIZE);
  const int width =
      kordal::gui::FileListColumnWidth(GetSize().x, GetCountPerPage(), GetItemCount(),
                                       wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this), GetColumnWidth(0));
  if (width != GetColumnWidth(0)) SetColumnWidth(0, width);
}

wxIMPLEMENT_DYNAMIC_CLASS(wxEditableFileBox, wxPanel);

namespace {

constexpr int kIconSize = 16;
constexpr int kButtonGap = 5;

}  // namespace

wxButton* wxEditableFileBox::AddButton(wxWindow* panel, const wxString& label, const wxArtID& art, const wxString& tip,
                                       void (wxEditableFileBox::*handler)(wxCommandEvent&)) {
  // A picture alone, at the size of a glyph, tells a new user nothing: the button says what it does.
  auto* button = new wxButton(panel, wxWindow::NewControlId(), label);
  const wxBitmap bitmap = wxArtProvider::GetBitmap(art, wxART_BUTTON, wxSize(kIconSize, kIconSize));
  if (bitmap.IsOk()) button->SetBitmap(bitmap);
  button->SetToolTip(tip);
  button->Bind(wxEVT_BUTTON, handler, this);
  wxSizer* sizer = panel->GetSizer();
  sizer->Add(button, 0, wxEXPAND | (sizer->IsEmpty() ? 0 : wxTOP), kButtonGap);
  return button;
}

bool wxEditableFileBox::Create(wxWindow* parent, wxWindowID id, const wxString&, const wxPoint& position,
                               const wxSize& size, long box_style, const wxString& name) {
  if (!wxPanel::Create(parent, id, position, size, wxTAB_TRAVERSAL, name)) return false;
  style = box_style;

  auto* top_sizer = new wxBoxSizer(wxHORIZONTAL);
  auto* buttons = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
  buttons->SetSizer(new wxBoxSizer(wxVERTICAL));
  const bool folders = style & wxEFB_DIRECTORIES;
  if (style & wxEFB_ALLOW_ADD)
    add_button = AddButton(buttons, _("Add..."), wxART_PLUS, folders ? _("Add folders") : _("Add files"),
                           &wxEditableFileBox::OnAdd);
  if (style & wxEFB_ALLOW_DELETE) {
    remove_button = AddButton(buttons, _("Remove"), wxART_MINUS, _("Remove the selected entries from the list"),
                              &wxEditableFileBox::OnRemove);
    remove_button->Disable();
  }
  if (!(style & wxEFB_NO_REORDER)) {
    up_button = AddButton(buttons, _("Move Up"), wxART_GO_UP, _("Move up"), &wxEditableFileBox::OnMoveUp);
    down_button = AddButton(buttons, _("Move Down"), wxART_GO_DOWN, _("Move down"), &wxEditableFileBox::OnMoveDown);
    up_button->Disable();
    down_button->Disable();
  }
  buttons->GetSizer()->Fit(buttons);

  long list_style = wxLC_REPORT | wxLC_NO_HEADER;
  if (style & wxEFB_ALLOW_EDIT) list_style |= wxLC_EDIT_LABELS;
  list = new CleverListCtrl(this, wxWindow::NewControlId(), list_style);
  list->Bind(wxEVT_LIST_ITEM_SELECTED, &wxEditableFileBox::OnSelectionChanged, this);
  SetItems(wxArrayString());

  top_sizer->Add(list, 1, wxEXPAND);
  top_sizer->Add(buttons, 0, wxEXPAND | wxLEFT, kButtonGap);
  SetSizer(top_sizer);
  Layout();

  Bind(wxEVT_CHAR_HOOK, &wxEditableFileBox::OnCharHook, this);
  SetDropTarget(new wxEditableFileBoxDropTarget(this, style & wxEFB_DIRECTORIES));
  return true;
}

void wxEditableFileBox::SetItems(const wxArrayString& items) {
  list->DeleteAllItems();
  for (std::size_t i = 0; i < items.size(); ++i) list->InsertItem(static_cast<long>(i), items[i]);
  if (!items.empty()) list->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  list->FitColumn();
}

void wxEditableFileBox::GetItems(wxArrayString& items) const {
  items.clear();
  for (long i = 0; i < list->GetItemCount(); ++i) items.push_back(list->GetItemText(i));
}

std::vector<bool> wxEditableFileBox::Selection() const {
  std::vector<bool> selected(list->GetItemCount());
  for (long i = 0; i < list->GetItemCount(); ++i) selected[i] = list->GetItemState(i, wxLIST_STATE_SELECTED) != 0;
  return selected;
}

void wxEditableFileBox::Reorder(const std::vector<int>& order) {
  const std::vector<bool> selected = Selection();
  std::vector<wxString> texts;
  std::vector<wxUIntPtr> data;
  for (long i = 0; i < list->GetItemCount(); ++i) {
    texts.push_back(list->GetItemText(i));
    data.push_back(list->GetItemData(i));
  }
  for (std::size_t i = 0; i < order.size(); ++i) {
    if (order[i] == static_cast<int>(i)) continue;
    list->SetItemText(i, texts[order[i]]);
    list->SetItemPtrData(i, data[order[i]]);
    list->SetItemState(i, selected[order[i]] ? wxLIST_STATE_SELECTED : 0, wxLIST_STATE_SELECTED);
  }
}

void wxEditableFileBox::OnMoveUp(wxCommandEvent&) { Reorder(kordal::gui::MoveSelectedUp(Selection())); }

void wxEditableFileBox::OnMoveDown(wxCommandEvent&) { Reorder(kordal::gui::MoveSelectedDown(Selection())); }

void wxEditableFileBox::OnSelectionChanged(wxListEvent& event) {
  event.Skip();
  const std::vector<bool> selected = Selection();
  const std::size_t n = selected.size();
  bool can_move_up = false;
  bool can_move_down = false;
  for (std::size_t i = 0; i < n; ++i) {
    if (!selected[i]) continue;
    can_move_up |= i > 0;
    can_move_down |= i + 1 < n;
  }
  if (up_button) up_button->Enable(can_move_up);
  if (down_button) down_button->Enable(can_move_down);
  if (remove_button) remove_button->Enable(n > 0);
}

void wxEditableFileBox::RemoveSelected() {
  for (long i = list->GetItemCount() - 1; i >= 0; --i) {
    if (list->GetItemState(i, wxLIST_STATE_SELECTED)) list->DeleteItem(i);
  }
}

void wxEditableFileBox::OnRemove(wxCommandEvent&) {
  RemoveSelected();
  for (wxButton* button : {remove_button, up_button, down_button})
    if (button) button->Disable();
  list->FitColumn();
}

void wxEditableFileBox::OnCharHook(wxKeyEvent& event) {
  const int key = event.GetKeyCode();
  if (event.GetModifiers() == wxMOD_CONTROL && (key == 'A' || key == 'a')) {
    for (long i = 0; i < list->GetItemCount(); ++i) list->SetItemState(i, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    return;
  }
  if (key == WXK_DELETE && !list->GetEditControl()) {  // Delete inside an edit edits text
    RemoveSelected();
    return;
  }
  event.Skip();
}

namespace {

std::optional<wxArrayString> ChooseWithDialogs(wxWindow* parent, bool directories, const wxString& wildcard,
                                               wxString& folder) {
  if (directories) {
    wxDirDialog dialog(parent, _("Add Directories"), folder, wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK) return std::nullopt;
    return wxArrayString(1, dialog.GetPath());
  }
  wxFileDialog dialog(parent, _("Add Files"), folder, wxEmptyString, wildcard,
                      wxFD_OPEN | wxFD_FILE_MUST_EXIST | wxFD_MULTIPLE);
  if (dialog.ShowModal() != wxID_OK) return std::nullopt;
  wxArrayString paths;
  dialog.GetPaths(paths);
  folder = dialog.GetDirectory();
  return paths;
}

}  // namespace

void wxEditableFileBox::OnAdd(wxCommandEvent&) {
  const Chooser& choose = chooser_ ? chooser_ : Chooser(ChooseWithDialogs);
  const auto chosen = choose(this, style & wxEFB_DIRECTORIES, wildcard, default_folder);
  if (!chosen) return;
  wxArrayString items;
  GetItems(items);
  for (const wxString& path : *chosen) items.push_back(path);
  SetItems(items);
}

bool wxEditableFileBoxDropTarget::OnDropFiles(wxCoord, wxCoord, const wxArrayString& names) {
  if (!box_ || names.empty()) return true;
  wxArrayString items;
  box_->GetItems(items);
  for (const wxString& name : names) {
    if (wxFileName::DirExists(name) == directories_) items.push_back(name);
  }
  box_->SetItems(items);
  return true;
}
