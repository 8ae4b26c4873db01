#pragma once
// A panel for assembling an ordered list of files or folders: add (chooser), remove, move
// up and down, in-place editing, dropping from the desktop, Ctrl+A and Delete. The buttons
// beside the list are standard buttons with their names ("Add...", "Remove", "Move Up",
// "Move Down") and their pictures.
#include <wx/arrstr.h>
#include <wx/artprov.h>
#include <wx/dnd.h>
#include <wx/listctrl.h>
#include <wx/panel.h>

#include <functional>
#include <optional>
#include <vector>

class wxButton;

inline constexpr long wxEFB_ALLOW_ADD = 0x0100;
inline constexpr long wxEFB_ALLOW_EDIT = 0x0200;
inline constexpr long wxEFB_ALLOW_DELETE = 0x0400;
inline constexpr long wxEFB_NO_REORDER = 0x0800;
inline constexpr long wxEFB_DIRECTORIES = 0x1000;

namespace kordal::gui {

// Width of the single column: the visible width (less the scroll bar when the items do
// not fit on one page), or wider when an entry needs it.
int FileListColumnWidth(int control_width, int per_page, int count, int scrollbar_width, int content_width);

// Moves every selected entry one place up (down); a selected block that already reaches
// the top (bottom) stays where it is. Returns the new order as indices of the old entries.
std::vector<int> MoveSelectedUp(const std::vector<bool>& selected);
std::vector<int> MoveSelectedDown(const std::vector<bool>& selected);

}  // namespace kordal::gui

// A report-view list with one column that always fills the visible width.
class CleverListCtrl : public wxListCtrl {
 public:
  CleverListCtrl(wxWindow* parent, wxWindowID id, long style);
  void FitColumn();
};

class wxEditableFileBox : public wxPanel {
 public:
  // Asks the user for entries to add: folders or files, starting in `folder`, which a file
  // chooser updates. None when the user cancels.
  using Chooser = std::function<std::optional<wxArrayString>(wxWindow* parent, bool directories,
                                                             const wxString& wildcard, wxString& folder)>;

  wxEditableFileBox() = default;
  wxEditableFileBox(wxWindow* parent, wxWindowID id, const wxString& label = wxEmptyString,
                    const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                    long style = wxEFB_ALLOW_ADD | wxEFB_ALLOW_EDIT | wxEFB_ALLOW_DELETE,
                    const wxString& name = "wxEditableFileBox") {
    Create(parent, id, label, position, size, style, name);
  }
  bool Create(wxWindow* parent, wxWindowID id, const wxString& label, const wxPoint& position, const wxSize& size,
              long style, const wxString& name = "wxEditableFileBox");

  void SetItems(const wxArrayString& items);
  void GetItems(wxArrayString& items) const;
  // Replaces the file and folder dialogs (tests use a scripted chooser).
  void SetChooser(Chooser chooser) { chooser_ = std::move(chooser); }
  long GetEditableStyle() const { return style; }

  CleverListCtrl* GetList() const { return list; }
  wxButton* GetAddButton() const { return add_button; }
  wxButton* GetRemoveButton() const { return remove_button; }
  wxButton* GetUpButton() const { return up_button; }
  wxButton* GetDownButton() const { return down_button; }

  wxString default_folder;
  wxString wildcard;

 private:
  void OnAdd(wxCommandEvent& event);
  void OnRemove(wxCommandEvent& event);
  void OnMoveUp(wxCommandEvent& event);
  void OnMoveDown(wxCommandEvent& event);
  void OnSelectionChanged(wxListEvent& event);
  void OnCharHook(wxKeyEvent& event);
  void RemoveSelected();
  std::vector<bool> Selection() const;
  void Reorder(const std::vector<int>& order);
  wxButton* AddButton(wxWindow* panel, const wxString& label, const wxArtID& art, const wxString& tip,
                      void (wxEditableFileBox::*handler)(wxCommandEvent&));

  wxButton* add_button = nullptr;
  wxButton* remove_button = nullptr;
  wxButton* up_button = nullptr;
  wxButton* down_button = nullptr;
  CleverListCtrl* list = nullptr;
  long style = 0;
  Chooser chooser_;

  wxDECLARE_DYNAMIC_CLASS(wxEditableFileBox);
};

class wxEditableFileBoxDropTarget : public wxFileDropTarget {
 public:
  wxEditableFileBoxDropTarget(wxEditableFileBox* box, bool directories) : box_(box), directories_(directories) {}
  bool OnDropFiles(wxCoord x, wxCoord y, const wxArrayString& names) override;

 private:
  wxEditableFileBox* box_;
  bool directories_;
};
