// Escape and the window manager's close on a question give the answer that changes nothing
// only where the program's one message box (ShowMessageBox, util/gui/messages.h) shows it: the
// widget library's own message boxes press Yes for both where they have no Cancel, and so does a
// dialog of Yes and No buttons made elsewhere; its text and choice functions hand back an empty
// text or -1 for Cancel, which the caller cannot tell from an answer. This test reads the
// program's sources and refuses every other message box, every Yes or No button (or button
// sizer of Yes and No) made elsewhere, and every text or choice prompt whose construction does
// not name its Cancel, naming the file and the line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/layering/program_sources.h"
#include "tests/support/build_paths.h"

namespace fs = std::filesystem;

namespace {

// Files that may build a message box of their own, and why.
const std::map<std::string, std::string> kExceptions = {
    {"util/gui/messages.cpp", "the program's one message box"},
    {"util/gui/messages.h", "the program's one message box"},
    {"app/program/crash_notice_main.cpp",
     "the crash notice is a program of its own that links nothing of the program (the crashed process may no "
     "longer draw); its one box has OK alone, which Escape and the close give"},
};

struct Refusal {
  const char* needle;  // a text every match holds, looked for first: the patterns are slow
  std::regex pattern;
  const char* reason;
};

const std::vector<Refusal>& Refusals() {
  static const std::vector<Refusal> refusals = {
      {"MessageDialog", std::regex(R"(\bwx(Generic|Rich|GenericRich)?MessageDialog(Base)?\b)"),
       "a message box of the widget library: without Cancel, Escape and the close press Yes"},
      {"wxMessageBox", std::regex(R"(\bwxMessageBox\s*\()"),
       "a message box of the widget library: without Cancel, Escape and the close press Yes"},
      {"FromUser", std::regex(R"(\bwxGet(Text|Password|Number)FromUser\b)"),
       "a prompt that answers Cancel with an empty text or -1, as if typed"},
      {"wxGet", std::regex(R"(\bwxGet(SingleChoice\w*|MultipleChoice\w*|SelectedChoices)\b)"),
       "a prompt that answers Cancel with an empty text or -1, as if chosen"},
      {"wxID_", std::regex(R"(\bwxID_(YES|NO)\b)"), "a Yes or No button of a question made outside the message box"},
      {"ButtonSizer", std::regex(R"(\bCreate(Std|Separated)?(Dialog)?ButtonSizer\s*\([^;)]*\bwx(YES_NO|YES|NO)\b)"),
       "Yes and No buttons of a question made outside the message box"},
  };
  return refusals;
}

// Text and choice dialogs: Escape and the close give Cancel only where they have a Cancel.
const std::regex kPrompt(
    R"(\b(new\s+)?(wxTextEntryDialog|wxPasswordEntryDialog|wxNumberEntryDialog|wxSingleChoiceDialog|wxMultiChoiceDialog)\b(\s+\w+)?\s*[({])");
const std::regex kCancelNamed(R"(\bwxCANCEL\b|\bwxCHOICEDLG_STYLE\b)");

// The code of a source with its comments and its string and character literals blanked, lines
// kept where they were.
std::string CodeOnly(const std::string& text) {
  std::string code = text;
  size_t i = 0;
  auto blank_to = [&](size_t end) {
    for (; i < end && i < code.size(); ++i)
      if (code[i] != '\n') code[i] = ' ';
  };
  while (i < code.size()) {
    if (code.compare(i, 2, "//") == 0) {
      blank_to(code.find('\n', i));
    } else if (code.compare(i, 2, "/*") == 0) {
      const size_t end = code.find("*/", i + 2);
      blank_to(end == std::string::npos ? end : end + 2);
    } else if (code.compare(i, 2, "R\"") == 0 && (i == 0 || !std::isalnum(static_cast<unsigned char>(code[i - 1])))) {
      const size_t open = code.find('(', i);
      const std::string close = ")" + code.substr(i + 2, open - i - 2) + "\"";
      const size_t end = code.find(close, open);
      blank_to(end == std::string::npos ? end : end + close.size());
    } else if (code[i] == '"' ||
               (code[i] == '\'' && (i == 0 || !std::isxdigit(static_cast<unsigned char>(code[i - 1]))))) {
      const char quote = code[i];
      size_t end = i + 1;
      while (end < code.size() && code[end] != quote && code[end] != '\n') end += code[end] == '\\' ? 2 : 1;
      blank_to(end + 1);
    } else {
      ++i;
    }
  }
  return code;
}

int LineAt(const std::string& text, size_t offset) {
  return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
}

// Every message box or question of the source `path` (relative to the root) that is not the
// program's own, as "path:line: what: why".
std::vector<std::string> QuestionFaults(const std::string& path, const std::string& text) {
  std::vector<std::string> faults;
  if (kExceptions.count(path)) return faults;
  const std::string code = CodeOnly(text);
  auto refuse = [&](size_t offset, size_t length, const std::string& why) {
    faults.push_back(path + ":" + std::to_string(LineAt(code, offset)) + ": " + code.substr(offset, length) + ": " +
                     why);
  };
  for (const Refusal& refusal : Refusals()) {
    if (code.find(refusal.needle) == std::string::npos) continue;
    for (auto it = std::sregex_iterator(code.begin(), code.end(), refusal.pattern); it != std::sregex_iterator(); ++it)
      refuse(static_cast<size_t>(it->position()), static_cast<size_t>(it->length()), refusal.reason);
  }
  if (code.find("Dialog") == std::string::npos) return faults;
  for (auto it = std::sregex_iterator(code.begin(), code.end(), kPrompt); it != std::sregex_iterator(); ++it) {
    const size_t start = static_cast<size_t>(it->position());
    const size_t end = code.find(';', start);
    const std::string statement = code.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!std::regex_search(statement, kCancelNamed))
      refuse(start, (*it)[2].length(), "a prompt whose construction names no Cancel, which Escape and the close need");
  }
  return faults;
}

// Files that may show a text entry of their own, and why: every other text the user types
// into one is a name, which the program's name prompt (util/gui/name_prompt.h) asks for, so
// that no name comes back empty.
const std::map<std::string, std::string> kTextEntries = {
    {"util/gui/name_prompt.cpp", "the program's name prompt"},
    {"dialogs/configure_data_dlg.cpp",
     "a time resolution, a number the shared reading of typed numbers reads, and refuses empty"},
    {"dialogs/select_channels/select_channels_derived.cpp", "a formula, not a name: an empty one makes no channel"},
};
// Files that end an in-place edit of a label without it being a name, and why.
const std::map<std::string, std::string> kLabelEdits = {
    {"util/gui/file_list.cpp", "only fits its column to the edited text; the list's owner judges the name"},
};
const std::regex kTextEntry(R"(\b(new\s+)?wxTextEntryDialog\b(\s+\w+)?\s*[({])");
const std::regex kLabelEditEnd(R"(\b(EVT_(TREE|LIST)_END_LABEL_EDIT|wxEVT_(TREE|LIST)_END_LABEL_EDIT)\b)");
// The handler an end of an in-place edit is bound to, from the event's name on: a member
// function of an event table (1) or of Bind (2), or a lambda (3).
const std::regex kLabelEditHandler(
    R"(EVT_(?:TREE|LIST)_END_LABEL_EDIT\s*\([^,()]*,\s*&?\s*([\w:]+)\s*\)|wxEVT_(?:TREE|LIST)_END_LABEL_EDIT\s*,\s*(?:&\s*([\w:]+)|(\[)))");

// The block of braces that opens at the first '{' from `from`; empty when none closes.
std::string BlockFrom(const std::string& code, size_t from) {
  const size_t open = code.find('{', from);
  int depth = 0;
  for (size_t i = open; open != std::string::npos && i < code.size(); ++i) {
    if (code[i] == '{') ++depth;
    if (code[i] == '}' && --depth == 0) return code.substr(open, i + 1 - open);
  }
  return {};
}

// The body of the function `name` ("Class::Handler" or "Handler") as the file defines it;
// empty when it does not.
std::string DefinitionBody(const std::string& code, const std::string& name) {
  const std::regex definition("\\b" + name + R"(\s*\([^;{}()]*\)\s*(const\s*)?\{)");
  std::smatch found;
  if (!std::regex_search(code, found, definition)) return {};
  return BlockFrom(code, static_cast<size_t>(found.position()) + static_cast<size_t>(found.length()) - 1);
}

// Why the end of an in-place edit bound at `offset` takes an empty name; none when its handler
// refuses one through the name prompt's refusal.
std::optional<std::string> LabelEditFault(const std::string& code, size_t offset) {
  std::smatch bound;
  const std::string from = code.substr(offset);
  if (!std::regex_search(from, bound, kLabelEditHandler, std::regex_constants::match_continuous))
    return "an in-place name edit bound so that its handler cannot be followed";
  const std::string body = bound[3].matched ? BlockFrom(from, static_cast<size_t>(bound.position(3)))
                                            : DefinitionBody(code, bound[1].matched ? bound[1].str() : bound[2].str());
  if (body.empty()) return "an in-place name edit whose handler is not defined in its file";
  if (body.find("RefuseEmptyLabel(") == std::string::npos)
    return "an in-place name edit whose handler does not refuse an empty name (kordal::gui::RefuseEmptyLabel)";
  return std::nullopt;
}

// Every name the source `path` asks for, or takes from an in-place edit, without the name
// prompt's refusal of an empty name, as "path:line: what: why".
std::vector<std::string> NamePromptFaults(const std::string& path, const std::string& text) {
  std::vector<std::string> faults;
  const std::string code = CodeOnly(text);
  const auto fault = [&](size_t offset, const std::string& what, const std::string& why) {
    faults.push_back(path + ":" + std::to_string(LineAt(code, offset)) + ": " + what + ": " + why);
  };
  if (!kTextEntries.count(path) && code.find("wxTextEntryDialog") != std::string::npos)
    for (auto it = std::sregex_iterator(code.begin(), code.end(), kTextEntry); it != std::sregex_iterator(); ++it)
      fault(static_cast<size_t>(it->position()), it->str(),
            "a text entry of its own, which takes an empty name: ask through kordal::gui::AskName");
  if (kLabelEdits.count(path) || code.find("END_LABEL_EDIT") == std::string::npos) return faults;
  for (auto it = std::sregex_iterator(code.begin(), code.end(), kLabelEditEnd); it != std::sregex_iterator(); ++it)
    if (const std::optional<std::string> why = LabelEditFault(code, static_cast<size_t>(it->position())))
      fault(static_cast<size_t>(it->position()), it->str(), *why);
  return faults;
}

}  // namespace

// Every fault `check` finds in the program's sources, one a line; a walk that finds no sources
// fails.
std::string FaultsOfTheProgram(std::vector<std::string> (*check)(const std::string& path, const std::string& text)) {
  const fs::path root(KORDAL_SOURCE_DIR);
  std::string report;
  const std::vector<std::string> paths = layering_test::ProgramSourcePaths(root);
  for (const std::string& relative : paths) {
    std::ifstream in(root / relative);
    std::stringstream text;
    text << in.rdbuf();
    for (const std::string& fault : check(relative, text.str())) report += fault + "\n";
  }
  EXPECT_GT(paths.size(), 100u) << "the sources were not found under " << root;
  return report;
}

TEST(QuestionBoxes, EveryQuestionIsAskedThroughTheProgramsMessageBox) {
  const std::string faults = FaultsOfTheProgram(QuestionFaults);
  EXPECT_TRUE(faults.empty()) << faults;
}

// The checker itself: what it must refuse, and what it must let pass.
TEST(QuestionBoxes, CheckerRefusesOtherBoxesAndPromptsWithoutCancel) {
  struct Case {
    const char* source;
    int faults;
  } cases[] = {
      {"wxMessageDialog box(this, text, \"KordalRT\", wxYES_NO);", 1},
      {"auto* box = new wxGenericMessageDialog(nullptr, text);", 1},
      {"wxRichMessageDialog dialog(parent, text, caption, style);\ndialog.ShowCheckBox(label);", 1},
      {"if (wxMessageBox(text, \"KordalRT\", wxYES_NO) == wxYES) Delete();", 1},
      {"const wxString name = wxGetTextFromUser(_(\"Name\"));", 1},
      {"sizer->Add(new wxButton(this, wxID_NO, _(\"No\")));", 1},
      {"sizer->Add(CreateStdDialogButtonSizer(wxYES | wxNO), 0, wxALL, 5);", 1},
      {"wxSizer* buttons = CreateButtonSizer(wxYES_NO | wxNO_DEFAULT);", 1},
      {"sizer->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 5);", 0},
      {"wxTextEntryDialog entry(this, _(\"Name\"), caption, value, wxOK | wxCENTRE);", 1},
      {"wxSingleChoiceDialog chooser(&window_, _(\"Type\"), caption,\n    labels);", 1},
      {"wxTextEntryDialog entry(this, _(\"Name\"), caption, value,\n    wxOK | wxCANCEL | wxCENTRE);", 0},
      {"wxSingleChoiceDialog chooser(this, text, caption, choices, nullptr, wxCHOICEDLG_STYLE);", 0},
      {"class wxSingleChoiceDialog;\nusing Runner = std::function<int(wxSingleChoiceDialog& choice)>;", 0},
      {"ShowMessageBox(text, \"KordalRT\", wxYES_NO | wxNO_DEFAULT, this);", 0},
      {"// wxMessageBox would answer Yes to Escape\nShowMessageBox(\"wxID_YES\", caption);", 0},
      {"wxMessageBoxFrame* frame = new wxMessageBoxFrame(nullptr);", 0},
      {"ShowMessageBox(text, wxString(wxMessageBoxCaptionStr), wxOK);", 0},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> faults = QuestionFaults("dialogs/x.cpp", c.source);
    std::string named;
    for (const std::string& fault : faults) named += fault + "\n";
    EXPECT_EQ(static_cast<int>(faults.size()), c.faults) << c.source << "\n" << named;
  }
  const std::vector<std::string> faults = QuestionFaults("app/x.cpp", "int a;\n\n  wxMessageDialog box(this, text);");
  ASSERT_EQ(faults.size(), 1u);
  EXPECT_EQ(faults[0].rfind("app/x.cpp:3: wxMessageDialog: ", 0), 0u) << faults[0];
  EXPECT_TRUE(QuestionFaults("util/gui/messages.cpp", "wxRichMessageDialog dialog(parent, text);").empty());
}

// No name is asked for or edited in place but through the name prompt's refusal of an empty
// one: a diagram's caption and a page's tab were once left blank.
TEST(NamePrompts, EveryNameIsAskedThroughTheNamePrompt) {
  const std::string faults = FaultsOfTheProgram(NamePromptFaults);
  EXPECT_TRUE(faults.empty()) << faults;
  const struct {
    const char* source;
    size_t faults;
  } cases[] = {
      {"wxTextEntryDialog entry(this, _(\"Name\"), caption, value, wxOK | wxCANCEL);", 1},
      {"auto* entry = new wxTextEntryDialog(this, message);", 1},
      {"class wxTextEntryDialog;\n// a wxTextEntryDialog takes any text", 0},
      {"EVT_TREE_END_LABEL_EDIT(kTree, Dlg::OnEndEdit)", 1},
      // The prompt's header included, the handler still takes an empty name.
      {"#include \"util/gui/name_prompt.h\"\nEVT_LIST_END_LABEL_EDIT(kList, Dlg::OnEndEdit)\n"
       "void Dlg::OnEndEdit(wxListEvent& event) { if (kordal::gui::IsEmptyName(event.GetLabel())) return; }",
       1},
      {"EVT_LIST_END_LABEL_EDIT(kList, Dlg::OnEndEdit)\nvoid Dlg::OnEndEdit(wxListEvent& event) {\n"
       "  if (event.IsEditCancelled() || kordal::gui::RefuseEmptyLabel(event, this)) return;\n  Rename();\n}",
       0},
      // Each handler judged by itself: the second takes an empty name.
      {"EVT_TREE_END_LABEL_EDIT(kTree, Dlg::OnEndTree)\nEVT_LIST_END_LABEL_EDIT(kList, Dlg::OnEndList)\n"
       "void Dlg::OnEndTree(wxTreeEvent& e) { if (RefuseEmptyLabel(e, this)) return; }\n"
       "void Dlg::OnEndList(wxListEvent& e) { Rename(e.GetLabel()); }",
       1},
      {"Bind(wxEVT_TREE_END_LABEL_EDIT, [this](wxTreeEvent& e) { if (RefuseEmptyLabel(e, this)) return; });", 0},
      {"Bind(wxEVT_LIST_END_LABEL_EDIT, [this](wxListEvent& e) { Rename(e.GetLabel()); });\n"
       "void Other(wxListEvent& e) { RefuseEmptyLabel(e, this); }",
       1},
      {"Bind(wxEVT_LIST_END_LABEL_EDIT, &Dlg::OnEndEdit, this);\n"
       "void Dlg::OnEndEdit(wxListEvent& e) {\n  if (RefuseEmptyLabel(e, this)) return;\n}",
       0},
      {"Bind(wxEVT_LIST_END_LABEL_EDIT, &Dlg::OnEndEdit, this);", 1},
      {"Connect(kList, wxEVT_LIST_END_LABEL_EDIT, handler);", 1},
      {"const auto name = kordal::gui::AskName(this, {message, caption, current});", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(NamePromptFaults("dialogs/x.cpp", c.source).size(), c.faults) << c.source;
}
