#pragma once
// A project UI for main-window tests that answers the text question (the rename dialogs)
// from the test and records what it was asked; every other dialog is cancelled.
#include <wx/defs.h>

#include <optional>

#include "app/projects/project_commands.h"

namespace kordal::test {

struct TextAnsweringUi : kordal::app::ProjectUi {
  std::optional<wxString> answer;  // none: the user cancels
  int questions = 0;
  wxString message, caption, value;  // of the last question
  std::optional<kordal::app::FileChoice> ChooseFile(wxWindow*, const kordal::app::FileDialogRequest&,
                                                    kordal::app::ExportOptions*) override {
    return std::nullopt;
  }
  int Ask(wxWindow*, const wxString&, const wxString&, int, bool) override { return wxCANCEL; }
  std::optional<kordal::app::ChannelSelection> SelectChannels(wxWindow*,
                                                              const kordal::app::ChannelSelectionRequest&) override {
    return std::nullopt;
  }
  std::optional<wxString> AskText(wxWindow*, const wxString& m, const wxString& c, const wxString& v) override {
    ++questions;
    message = m;
    caption = c;
    value = v;
    return answer;
  }
};

}  // namespace kordal::test
