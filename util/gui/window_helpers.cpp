#include "util/gui/window_helpers.h"

#include <wx/ctrlsub.h>
#include <wx/display.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/propgrid/propgrid.h>
#include <wx/sizer.h>
#include <wx/timer.h>
#include <wx/toplevel.h>
#include <wx/xml/xml.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>

#include "util/utilities.h"

namespace kordal::gui {
namespace {

std::mutex display_mutex;
DisplaySizeSource display_source;

wxSize DisplaySize() {
  std::lock_guard lock(display_mutex);
  return display_source ? display_source() : wxGetDisplaySize();
}

}  // namespace

void SetDisplaySizeSource(DisplaySizeSource source) {
  std::lock_guard lock(display_mutex);
  display_source = std::move(source);
}

wxSize SizeFromDisplay(const wxSize& display, double fraction_x, double fraction_y, int min_width, int min_height) {
  const int width = static_cast<int>(display.x * fraction_x);
  const int height = static_cast<int>(display.y * fraction_y);
  return {std::max(width, min_width), std::max(height, min_height)};
}

std::optional<long> ListItemToShow(long first, long per_page, long count) {
  if (per_page <= 0 || per_page >= count) return std::nullopt;
  long last = first + per_page - 1;
  if (last < 0)
    last = 0;
  else if (first >= count)
    last = count - 1;
  return std::min(last, count - 1);
}

wxSize FixedTabSize(int widest, int tallest) {
  return {std::max(static_cast<int>(widest * 1.1), 100), std::max(static_cast<int>(tallest * 1.1), 20)};
}

}  // namespace kordal::gui

void SetWindowSizeFromDisplay(wxWindow* window, double fraction_x, double fraction_y, int min_width, int min_height) {
  if (!window) return;
  window->SetSize(
      kordal::gui::SizeFromDisplay(kordal::gui::DisplaySize(), fraction_x, fraction_y, min_width, min_height));
  window->SetMinSize(window->ToDIP(wxSize(min_width, min_height)));
}

void HoldRowWhole(wxWindow* window, wxSizer* row, int margins) {
  if (!window || !row) return;
  // The frame as the window has it: ClientToWindowSize leaves out a dialog's border in GTK.
  const int frame = window->GetSize().GetWidth() - window->GetClientSize().GetWidth();
  const int least = row->CalcMin().GetWidth() + margins + frame;
  const wxSize minimum(std::max(window->GetMinSize().GetWidth(), least), window->GetMinSize().GetHeight());
  window->SetMinSize(minimum);
  if (window->GetSize().GetWidth() < minimum.GetWidth())
    window->SetSize(wxSize(minimum.GetWidth(), window->GetSize().GetHeight()));
}

wxRect CentringArea(const wxRect& parent, bool maximised, const wxRect& display_client) {
  if (maximised && (parent.width < display_client.width || parent.height < display_client.height))
    return display_client;
  return parent;
}

namespace {
wxRect DisplayClientArea(const wxWindow* window) {
  const int index = wxDisplay::GetFromWindow(window);
  return wxDisplay(index == wxNOT_FOUND ? 0u : static_cast<unsigned>(index)).GetClientArea();
}
}  // namespace

wxRect CentringArea(const wxWindow* parent) {
  if (parent == nullptr) return {};
  const auto* top = dynamic_cast<const wxTopLevelWindow*>(parent);
  return CentringArea(parent->GetScreenRect(), top != nullptr && top->IsMaximized(), DisplayClientArea(parent));
}

wxPoint CentredPosition(const wxRect& area, const wxSize& size, const wxPoint& current, int direction,
                        const wxRect& display_client) {
  wxPoint at = current;
  if (direction & wxHORIZONTAL) at.x = area.x + (area.width - size.x) / 2;
  if (direction & wxVERTICAL) at.y = area.y + (area.height - size.y) / 2;
  // Inside the display, the top-left corner first where the window is larger than it.
  at.x = std::max(display_client.x, std::min(at.x, display_client.GetRight() + 1 - size.x));
  at.y = std::max(display_client.y, std::min(at.y, display_client.GetBottom() + 1 - size.y));
  return at;
}

namespace {

// The rectangle a placed window is put back to when it is first activated. Framing a window
// that has never been shown, the window system may still apply sizes and places it worked out
// before the frame was known, after the activation; for a moment after it those are undone too.
class PlacedRect : public wxClientData {
 public:
  static constexpr int kSettlingMs = 1000;
  static constexpr int kMostRestores = 5;

  explicit PlacedRect(const wxRect& rect) : rect_(rect) {}
  const wxRect& rect() const { return rect_; }
  // A new placement: the next activation is the first again.
  void Replace(const wxRect& rect) {
    rect_ = rect;
    activated_ = false;
    restores_ = 0;
    settle_.Stop();
  }
  bool activated() const { return activated_; }
  bool settling() const { return settle_.IsRunning() && restores_ < kMostRestores; }
  void LeaveToTheProgram() { activated_ = true; }
  void StartSettling() {
    activated_ = true;
    from_show_ = false;
    settle_.StartOnce(kSettlingMs);
  }
  // A window shown may never be activated (the window system gives the focus elsewhere): from
  // the show on, a move into the display's corner is undone, and its first activation still
  // puts it back.
  void SettleFromShow() {
    if (activated_) return;
    from_show_ = true;
    settle_.StartOnce(kSettlingMs);
  }
  bool settling_from_show() const { return from_show_; }
  void CountRestore() { ++restores_; }

 private:
  wxRect rect_;
  wxTimer settle_;
  bool activated_ = false;
  bool from_show_ = false;
  int restores_ = 0;
};

// The placed rectangle as the window can take it: never below its minimum size.
wxRect Attainable(const wxTopLevelWindow* window, const wxRect& placed) {
  wxSize size = placed.GetSize();
  size.IncTo(window->GetMinSize());
  return {placed.GetPosition(), size};
}

// What the window system's late changes look like: collapsed to the minimum size (or below)
// where more was placed, or pushed into the top-left corner of the display. The program's own
// moves and resizes are left alone.
bool Collapsed(const wxTopLevelWindow* window, const wxRect& now, const wxRect& placed) {
  const wxSize minimum = window->GetMinSize();
  return now.width <= minimum.x && now.height <= minimum.y && placed.GetSize() != minimum;
}

bool PushedIntoTheCorner(const wxTopLevelWindow* window, const wxRect& now, const wxRect& placed) {
  const wxPoint corner = DisplayClientArea(window).GetPosition();
  return now.GetPosition() == corner && placed.GetPosition() != corner;
}

bool UndoneLate(const wxTopLevelWindow* window, const wxRect& now, const wxRect& placed) {
  return Collapsed(window, now, placed) || PushedIntoTheCorner(window, now, placed);
}

void PutBack(wxTopLevelWindow* window, PlacedRect* kept) {
  kept->CountRestore();
  window->SetSize(Attainable(window, kept->rect()));
}

// On the first activation: a window the window system placed elsewhere is put back, and for
// a moment its late changes are undone too; one left where it was placed is left to the program.
// Only a collapsed window gets its placed size back: a size the program gave it after the
// placement stays.
void OnFirstActivation(wxTopLevelWindow* window, PlacedRect* kept) {
  if (window->GetPosition() == kept->rect().GetPosition()) {
    kept->LeaveToTheProgram();
    return;
  }
  kept->StartSettling();
  if (Collapsed(window, window->GetRect(), Attainable(window, kept->rect()))) {
    PutBack(window, kept);
  } else {
    kept->CountRestore();
    window->Move(kept->rect().GetPosition());
  }
}

PlacedRect* Settling(wxTopLevelWindow* window) {
  auto* kept = dynamic_cast<PlacedRect*>(window->GetClientObject());
  return kept != nullptr && kept->settling() ? kept : nullptr;
}

void OnLateChange(wxTopLevelWindow* window) {
  PlacedRect* kept = Settling(window);
  if (!kept) return;
  const wxRect now = window->GetRect();
  const wxRect placed = Attainable(window, kept->rect());
  if (!kept->settling_from_show()) {
    if (UndoneLate(window, now, placed)) PutBack(window, kept);
  } else if (!Collapsed(window, now, placed) && PushedIntoTheCorner(window, now, placed)) {
    // Before the activation the window may still take a size the program gave it after the placement (the
    // window system applies it late, after sizes of its own): only the place goes back, once it has a size.
    kept->CountRestore();
    window->Move(placed.GetPosition());
  }
}

// Puts the window back where it is now when it is first activated after this placement, if
// the window system placed it elsewhere; a later placement replaces this one.
void KeepPlaced(wxTopLevelWindow* window) {
  if (auto* kept = dynamic_cast<PlacedRect*>(window->GetClientObject())) {
    kept->Replace(window->GetRect());
    return;
  }
  window->SetClientObject(new PlacedRect(window->GetRect()));
  window->Bind(wxEVT_ACTIVATE, [window](wxActivateEvent& event) {
    event.Skip();
    auto* kept = dynamic_cast<PlacedRect*>(window->GetClientObject());
    if (kept != nullptr && event.GetActive() && !kept->activated()) OnFirstActivation(window, kept);
  });
  window->Bind(wxEVT_SHOW, [window](wxShowEvent& event) {
    event.Skip();
    auto* kept = dynamic_cast<PlacedRect*>(window->GetClientObject());
    if (kept == nullptr || !event.IsShown() || kept->activated()) return;
    kept->SettleFromShow();
    window->CallAfter([window] { OnLateChange(window); });
  });
  auto late_change = [window](wxEvent& event) {
    event.Skip();
    if (Settling(window)) window->CallAfter([window] { OnLateChange(window); });
  };
  window->Bind(wxEVT_SIZE, late_change);
  window->Bind(wxEVT_MOVE, late_change);
}

}  // namespace

void PlaceCentred(wxTopLevelWindow* window, int direction) {
  if (!window) return;
  const wxWindow* parent = window->GetParent();
  const auto* top = dynamic_cast<const wxTopLevelWindow*>(parent);
  if (!(direction & wxCENTRE_ON_SCREEN) && top != nullptr && top->IsMaximized() &&
      CentringArea(parent) != parent->GetScreenRect()) {
    // The parent's rectangle is not yet the one it will have: the display's is.
    window->Move(CentredPosition(CentringArea(parent), window->GetSize(), window->GetPosition(), direction,
                                 DisplayClientArea(parent)));
  } else {
    window->Centre(direction);
  }
  KeepPlaced(window);
}

wxPoint OffsetPosition(const wxRect& over, const wxSize& size, const wxPoint& offset, const wxRect& display_client) {
  const wxRect area(over.GetPosition() + offset, size);
  return CentredPosition(area, size, area.GetPosition(), 0, display_client);
}

void PlaceOffset(wxTopLevelWindow* window, const wxWindow* over, const wxPoint& offset) {
  if (!window || !over) return;
  window->Move(OffsetPosition(over->GetScreenRect(), window->GetSize(), offset, DisplayClientArea(over)));
  KeepPlaced(window);
}

void BringToTop(wxWindow* window) {
  if (window) window->Raise();
}

bool IsWindowMinimised(wxWindow* window) {
  auto* top = dynamic_cast<wxTopLevelWindow*>(window);
  return top && top->IsIconized();
}

bool IsWindowMaximised(wxWindow* window) {
  auto* top = dynamic_cast<wxTopLevelWindow*>(window);
  return top && top->IsMaximized();
}

void FormatNumberString(wxString& text) {
  std::string tidy = text.utf8_string();
  ::FormatNumberString(tidy);
  text = wxString::FromUTF8(tidy);
}

namespace {

wxTextValidator IncludeOnly(const wxString& characters) {
  wxTextValidator validator(wxFILTER_INCLUDE_CHAR_LIST);
  validator.SetCharIncludes(characters);
  return validator;
}

}  // namespace

wxTextValidator IdentifierValidator() {
  return IncludeOnly("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz01234567890_-");
}

namespace {

wxVariant PropertyValue(wxPropertyGrid* grid, const wxString& name) {
  if (!grid) return {};
  wxPGProperty* property = grid->GetPropertyByName(name);
  return property ? property->GetValue() : wxVariant();
}

}  // namespace

wxColour GetPropertyColour(wxPropertyGrid* grid, const wxString& name) {
  const wxVariant value = PropertyValue(grid, name);
  if (value.IsNull()) return *wxWHITE;
  wxColour colour;
  colour << value;
  return colour;
}

wxFont GetPropertyFont(wxPropertyGrid* grid, const wxString& name) {
  const wxVariant value = PropertyValue(grid, name);
  if (value.IsNull()) return wxFont();
  wxFont font;
  font << value;
  return font;
}

void SetPropertyFont(wxPropertyGrid* grid, const wxString& name, const wxFont& font) {
  if (!grid || !grid->GetPropertyByName(name)) return;
  wxVariant value;
  value << font;
  grid->SetPropertyValue(name, value);
}

namespace {

std::int32_t ClientValue(wxItemContainer* choice, unsigned index) {
  return static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(choice->GetClientData(index)));
}

}  // namespace

std::int32_t GetSelectedClientData(wxItemContainer* choice) {
  if (!choice) return kNoClientData;
  const int selection = choice->GetSelection();
  if (selection == wxNOT_FOUND || !choice->HasClientUntypedData()) return kNoClientData;
  return ClientValue(choice, selection);
}

bool SelectByClientData(wxItemContainer* choice, std::int32_t value) {
  if (!choice || !choice->HasClientUntypedData()) return false;
  for (unsigned i = 0; i < choice->GetCount(); ++i) {
    if (ClientValue(choice, i) == value) {
      choice->SetSelection(i);
      return true;
    }
  }
  return false;
}

int AppendWithClientData(wxItemContainer* choice, const wxString& text, std::int32_t value) {
  if (!choice) return -1;
  return choice->Append(text, reinterpret_cast<void*>(static_cast<std::intptr_t>(value)));
}

wxMenu* FindMenuByTitle(wxMenuBar* menu_bar, const wxString& title) {
  if (!menu_bar) return nullptr;
  for (std::size_t i = 0; i < menu_bar->GetMenuCount(); ++i) {
    if (menu_bar->GetMenuLabel(i) == title || menu_bar->GetMenuLabelText(i) == title) return menu_bar->GetMenu(i);
  }
  return nullptr;
}

wxMenuItem* FindMenuItemByLabel(wxMenu* menu, const wxString& label) {
  if (!menu) return nullptr;
  for (wxMenuItem* item : menu->GetMenuItems()) {
    if (item->GetItemLabel() == label || item->GetItemLabelText() == label) return item;
    if (wxMenuItem* inner = FindMenuItemByLabel(item->GetSubMenu(), label)) return inner;
  }
  return nullptr;
}

void ClearMenu(wxMenu* menu) {
  if (!menu) return;
  while (menu->GetMenuItemCount() > 0) menu->Destroy(menu->FindItemByPosition(0));
}

void EnsureListItemVisible(wxListCtrl* list, long first) {
  if (!list) return;
  if (const auto item = kordal::gui::ListItemToShow(first, list->GetCountPerPage(), list->GetItemCount()))
    list->EnsureVisible(*item);
}

void FitListColumns(wxListCtrl* list, std::span<const int> least) {
  if (!list) return;
  int column = 0;
  for (const int width : least) {
    if (column >= list->GetColumnCount()) break;
    list->SetColumnWidth(column, wxLIST_AUTOSIZE);
    const int cells = list->GetColumnWidth(column);
    list->SetColumnWidth(column, wxLIST_AUTOSIZE_USEHEADER);
    const int header = list->GetColumnWidth(column);
    list->SetColumnWidth(column, std::max({width, cells, header}));
    ++column;
  }
}

wxSize SetNotebookPageText(wxNotebook* notebook, std::size_t page, const wxString& title) {
  if (!notebook || page >= notebook->GetPageCount()) return wxDefaultSize;
  notebook->SetPageText(page, title);
  int widest = 0;
  int tallest = 0;
  for (std::size_t i = 0; i < notebook->GetPageCount(); ++i) {
    const wxSize extent = notebook->GetTextExtent(notebook->GetPageText(i));
    widest = std::max(widest, extent.x);
    tallest = std::max(tallest, extent.y);
  }
  const wxSize size = kordal::gui::FixedTabSize(widest, tallest);
#ifndef __WXGTK__  // GTK sizes its tabs to their labels and has no fixed tab size
  notebook->SetTabSize(wxSize(101, -1));
  notebook->SetTabSize(size);
#endif
  return size;
}

wxXmlNode* FindXmlNode(wxXmlNode* node, const wxString& name) {
  // Iterative pre-order walk: a deeply nested file cannot exhaust the stack.
  wxXmlNode* current = node;
  while (current) {
    if (current->GetName() == name) return current;
    if (current->GetChildren()) {
      current = current->GetChildren();
      continue;
    }
    while (current != node && !current->GetNext()) current = current->GetParent();
    if (current == node) return nullptr;
    current = current->GetNext();
  }
  return nullptr;
}
