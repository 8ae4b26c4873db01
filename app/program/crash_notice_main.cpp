// The crash notice: a small program that the crash handler starts after a crash to show the
// message box, because the crashed process itself may no longer draw a window. Arguments:
// the caption and the text. It needs nothing of the crashed process and ends when the box is
// closed; without a display it ends at once.
#include <wx/app.h>
#include <wx/msgdlg.h>
#include <wx/generic/msgdlgg.h>

#include "app/shared/crash_handler.h"

class CrashNotice : public wxApp {
 public:
  bool OnInit() override {
    const wxString caption = argc > 1 ? argv[1] : wxString(kordal::app::kCrashNoticeCaption);
    const wxString text = argc > 2 ? argv[2] : wxString::FromUTF8(kordal::app::kCrashNoticeText);
    // GTK 3's own message dialog draws no icon; the generic one shows the error icon.
    wxGenericMessageDialog box(nullptr, text, caption, wxOK | wxICON_ERROR | wxCENTRE);
    box.ShowModal();
    return false;
  }
};

wxIMPLEMENT_APP_NO_THEMES(CrashNotice);
