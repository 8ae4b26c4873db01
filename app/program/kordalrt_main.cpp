// The process entry: the widget library's entry with the application object KordalRT.
#include <wx/app.h>

#include "app/startup/kordal_rt.h"

namespace {

wxAppConsole* CreateKordalRT() {
  wxAppConsole::CheckBuildOptions(WX_BUILD_OPTIONS_SIGNATURE, "KordalRT");
  return new KordalRT;
}

const wxAppInitializer kordal_initializer(CreateKordalRT);

}  // namespace

wxIMPLEMENT_WXWIN_MAIN
