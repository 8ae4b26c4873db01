// The options dialog on a real display, run modally as the main window's command runs it and
// driven with the real mouse and keyboard: its size and grid, every way out of the modal run
// and what each stores, the language notice, Reset, the headless state, the small borders and
// the grid's limits. With KORDAL_SCREENSHOT_DIR set, the dialog is also saved there.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/fileconf.h>
#include <wx/propgrid/propgrid.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "app/shared/app_options.h"
#include "app/main_frame.h"
#include "app/commands/options_dialog.h"
#include "app/shared/startup_settings.h"
#include "tests/app/gui/gui_support.h"
#include "tests/app/gui/main_frame_fixture.h"
#include "tests/dialogs/gui/typed_rows.h"
#include "util/gui/messages.h"
#include "util/gui/window_helpers.h"

namespace {

using kordal::test::RunEventLoopFor;
using kordal::test::RunEventLoopUntil;
using kordal::test::SaveScreenshot;
using kordal::test::StoreSetting;
using namespace kordal::app;

class OptionsDialog : public kordal::test::MainFrameTest {
 protected:
  OptionsDialog() : MainFrameTest("kordal_options") {}

  void SetUp() override {
    MainFrameTest::SetUp();
    kordal::gui::SetDisplaySizeSource([] { return wxSize(1600, 1200); });
    kordal::gui::SetHeadlessAnswerDelay(std::chrono::milliseconds(1));
    MakeFrame(wxSize(900, 700))->Show();
    RunEventLoopFor(100);
  }
  void TearDown() override {
    kordal::gui::SetHeadless(false);
    kordal::gui::SetDisplaySizeSource(nullptr);
    MainFrameTest::TearDown();
  }

  // The registry file as it stands on disk ("" when there is none).
  std::string RegistryText() {
    OpenRegistry()->Flush();
    std::ifstream in(RegistryFile());
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  wxString Stored(const wxString& key) {
    wxString value;
    return OpenRegistry()->Read(key, &value) ? value : wxString("<missing>");
  }

  // Runs the dialog modally and does `inside` once it shows; the modal run's answer. The
  // notices the dialog showed are counted in notices_.
  //
  // The input that ends the run must reach the modal loop itself, not a loop nested in it
  // (ending the modal loop from a nested GTK loop only ends the nested one): `inside` ends
  // with such input and returns at once (Finish). A run still going three seconds later is a
  // failure, ended by a timer of the modal loop.
  int RunModal(const std::function<void(Properties&)>& inside) {
    Properties dialog(frame_, &options_, frame_->Commands().GetPropertiesTarget());
    dialog.SetLanguageNotice([this](const wxString& text) {
      ++notices_;
      notice_ = text;
    });
    wxTimer guard;
    guard.Bind(wxEVT_TIMER, [&dialog](wxTimerEvent&) {
      if (!dialog.IsModal()) return;
      ADD_FAILURE() << "the modal run did not end";
      dialog.EndModal(-1);
    });
    dialog.CallAfter([&dialog, &guard, inside] {
      RunEventLoopUntil([&dialog] { return dialog.IsShownOnScreen(); }, 2000);
      RunEventLoopFor(100);
      inside(dialog);
      guard.StartOnce(3000);
    });
    return dialog.ShowModal();
  }

  // Clicks a button with the real mouse and leaves the click to the modal loop.
  static void Finish(Properties& dialog, int id) {
    wxWindow* button = dialog.FindWindow(id);
    wxUIActionSimulator user;
    dialog.Raise();
    RunEventLoopFor(50);
    user.MouseMove(button->GetScreenRect().GetPosition() + button->GetSize() / 2);
    RunEventLoopFor(50);
    user.MouseClick();
  }
  // Presses a key and leaves it to the modal loop.
  static void FinishWithKey(int key) {
    wxUIActionSimulator user;
    user.Char(key);
  }

  // Clicks a window with the real mouse at its centre (raising the dialog first, since other
  // test programs may share the display).
  static void Click(wxWindow* window) {
    wxUIActionSimulator user;
    wxGetTopLevelParent(window)->Raise();
    RunEventLoopFor(50);
    user.MouseMove(window->GetScreenRect().GetPosition() + window->GetSize() / 2);
    RunEventLoopFor(50);
    user.MouseClick();
    RunEventLoopFor(100);
  }
  static void ClickButton(Properties& dialog, int id) { Click(dialog.FindWindow(id)); }

  static void Key(int key) {
    wxUIActionSimulator user;
    user.Char(key);
    RunEventLoopFor(50);
  }

  // Opens the value cell of a property with the real mouse; true when its editor shows.
  static bool ClickValue(Properties& dialog, const wxString& name) {
    wxPropertyGrid* grid = dialog.Grid();
    wxPGProperty* property = grid->GetPropertyByName(name);
    if (!property) return false;
    grid->EnsureVisible(property);
    RunEventLoopFor(50);
    const auto editing = [grid, property] {
      return grid->GetSelection() == property && grid->GetEditorControl() != nullptr;
    };
    for (int attempt = 0; attempt < 3 && !editing(); ++attempt) {
      const wxRect row = grid->GetPropertyRect(property, property);
      int x = 0, y = 0;
      grid->CalcScrolledPosition(0, row.y, &x, &y);
      const wxPoint cell(grid->GetSplitterPosition() + 40, y + row.height / 2);
      wxUIActionSimulator user;
      dialog.Raise();
      user.MouseMove(grid->ClientToScreen(cell));
      RunEventLoopFor(50);
      user.MouseClick();
      RunEventLoopUntil(editing, 500);
    }
    return editing();
  }

  // Types `text` over the value of a text or number property, then Enter.
  static void TypeValue(Properties& dialog, const wxString& name, const wxString& text) {
    ASSERT_TRUE(ClickValue(dialog, name)) << name;
    auto* editor = wxDynamicCast(dialog.Grid()->GetEditorControl(), wxTextCtrl);
    ASSERT_NE(editor, nullptr) << name;
    editor->SetFocus();
    RunEventLoopFor(50);
    wxUIActionSimulator user;
    user.Char(WXK_END);
    for (size_t i = 0; i < editor->GetValue().length() + 2; ++i) user.Char(WXK_BACK);
    user.Text(text.utf8_str());
    RunEventLoopFor(50);
    user.Char(WXK_RETURN);
    RunEventLoopFor(150);
  }

  AppOptions options_;
  int notices_ = 0;
  wxString notice_;
};

// The dialog opens centred on the main window, not at the screen's top-left corner.
TEST_F(OptionsDialog, OpensCentredOnTheMainWindow) {
  wxPoint offset(1000, 1000);
  RunModal([&](Properties& dialog) {
    offset =
        (dialog.GetScreenPosition() + dialog.GetSize() / 2) - (frame_->GetScreenPosition() + frame_->GetSize() / 2);
    Finish(dialog, wxID_CANCEL);
  });
  EXPECT_LE(std::abs(offset.x), 2);
  EXPECT_LE(std::abs(offset.y), 2);
}

TEST_F(OptionsDialog, HalfTheDisplayAtLeast560By430WithItsGridAndButtons) {
  RunModal([this](Properties& dialog) {
    EXPECT_EQ(dialog.GetSize(), wxSize(800, 600));
    EXPECT_EQ(dialog.GetTitle(), "Properties");
    EXPECT_FALSE(dialog.HasFlag(wxSYSTEM_MENU));
    EXPECT_FALSE(dialog.HasFlag(wxCLOSE_BOX));
    wxPropertyGrid* grid = dialog.Grid();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->GetId(), kPropertiesGridId);
    EXPECT_EQ(grid->GetColumnCount(), 3u);
    EXPECT_EQ(wxDynamicCast(dialog.FindWindow(kPropertiesResetId), wxButton)->GetLabel(), "Reset Settings");
    EXPECT_EQ(wxDynamicCast(dialog.FindWindow(wxID_OK), wxButton)->GetLabel(), "OK");
    EXPECT_EQ(wxDynamicCast(dialog.FindWindow(wxID_CANCEL), wxButton)->GetLabel(), "Cancel");
    EXPECT_EQ(dialog.GetDefaultItem(), dialog.FindWindow(wxID_OK));
    // "Reset Settings" left, OK then Cancel right, all along the bottom below the grid.
    const wxRect reset = dialog.FindWindow(kPropertiesResetId)->GetRect();
    const wxRect ok = dialog.FindWindow(wxID_OK)->GetRect();
    const wxRect cancel = dialog.FindWindow(wxID_CANCEL)->GetRect();
    EXPECT_EQ(reset.x, 10);
    EXPECT_EQ(cancel.GetRight(), dialog.GetClientSize().x - 11);
    EXPECT_EQ(cancel.x, ok.GetRight() + 11);
    EXPECT_GT(ok.y, grid->GetRect().GetBottom());

    // The labels shown and the kinds, in order, with the choice labels of two rows.
    wxArrayString labels;
    for (wxPropertyGridIterator it = grid->GetIterator(wxPG_ITERATE_ALL); !it.AtEnd(); ++it)
      labels.Add((*it)->GetLabel());
    ASSERT_EQ(labels.size(), 23u);
    EXPECT_EQ(labels[0], "Interface");
    EXPECT_EQ(labels[2], "Crash Reports");
    EXPECT_EQ(labels[4], "Check for latest NI drivers");
    EXPECT_EQ(labels[10], "Remote Server");
    EXPECT_EQ(labels[12], "Ethernet Port");
    EXPECT_EQ(labels[18], "Diagram Style");
    EXPECT_EQ(labels[22], "Height");
    EXPECT_TRUE(grid->GetPropertyByName("Graphics")->IsCategory());
    EXPECT_EQ(grid->GetPropertyByName("Clipboard Width")->GetParent(), grid->GetPropertyByName("Clipboard"));
    EXPECT_EQ(grid->GetPropertyByName("Language")->GetValueAsString(), wxString::FromUTF8("English"));
    const wxPGChoices& languages = grid->GetPropertyByName("Language")->GetChoices();
    EXPECT_EQ(languages.GetLabel(2), wxString::FromUTF8("Espa\xC3\xB1ol"));
    EXPECT_EQ(languages.GetValue(2), 735);
    EXPECT_EQ(grid->GetPropertyByName("Acquisition Information")->GetValueAsString(), "Rotate");
    EXPECT_EQ(grid->GetPropertyByName("Headless")->GetValueAsString(), "False");

    // The limits of the two integers and the two clipboard sizes.
    struct Limit {
      const char* name;
      wxVariant minimum, maximum;
      const char* units;
    };
    for (const Limit& l :
         {Limit{"Remote Port", 0L, 65535L, ""}, Limit{"Minimum Display Update", 10L, 10000L, "ms"},
          Limit{"Clipboard Width", 1.0, 10000.0, "mm"}, Limit{"Clipboard Height", 1.0, 10000.0, "mm"}}) {
      wxPGProperty* p = grid->GetPropertyByName(l.name);
      ASSERT_NE(p, nullptr) << l.name;
      EXPECT_EQ(p->GetAttribute(wxPG_ATTR_MIN), l.minimum) << l.name;
      EXPECT_EQ(p->GetAttribute(wxPG_ATTR_MAX), l.maximum) << l.name;
      EXPECT_EQ(p->GetAttribute(wxPG_ATTR_UNITS).GetString(), l.units) << l.name;
    }
    SaveScreenshot("s10.png", &dialog);
    Finish(dialog, wxID_CANCEL);
  });
}

TEST_F(OptionsDialog, ASmallDisplayGivesTheLeastSize) {
  kordal::gui::SetDisplaySizeSource([] { return wxSize(800, 600); });
  RunModal([](Properties& dialog) {
    EXPECT_EQ(dialog.GetSize(), wxSize(560, 430));
    dialog.EndModal(wxID_CANCEL);
  });
}

TEST_F(OptionsDialog, EscapeAndACloseRequestStoreNothing) {
  StoreSetting("Language", "fr");
  const std::string before = RegistryText();
  options_.minimumDisplayUpdate = 40;
  const auto edit = [](Properties& dialog) {
    OptionsGridValues v = dialog.GridValues();
    v.minimumDisplayUpdate = 500;
    v.interfaceKind = 2;
    dialog.SetGridValues(v);
  };
  EXPECT_EQ(RunModal([&](Properties& dialog) {
              edit(dialog);
              dialog.Grid()->SetFocus();
              FinishWithKey(WXK_ESCAPE);
            }),
            wxID_CANCEL);
  EXPECT_EQ(RunModal([&](Properties& dialog) {
              edit(dialog);
              dialog.Close();
            }),
            0);
  EXPECT_EQ(RegistryText(), before);
  EXPECT_EQ(options_.minimumDisplayUpdate, 40);
  EXPECT_EQ(notices_, 0);
}

TEST_F(OptionsDialog, OKInTheRunningLanguageShowsNoNoticeAndStoresEnglish) {
  StoreSetting("Language", "fr");
  EXPECT_EQ(RunModal([](Properties& dialog) { Finish(dialog, wxID_OK); }), wxID_OK);
  EXPECT_EQ(notices_, 0);
  EXPECT_EQ(Stored("Language"), "en");
}

TEST_F(OptionsDialog, AnotherLanguageShowsTheNoticeOnceAndStoresItsCode) {
  const wxString running = wxGetLocale() ? wxGetLocale()->GetName() : wxString();
  EXPECT_EQ(RunModal([](Properties& dialog) {
              // Deutsch is the next language after English: chosen with the keyboard.
              ASSERT_TRUE(ClickValue(dialog, "Language"));
              dialog.Grid()->GetEditorControl()->SetFocus();
              Key(WXK_DOWN);
              RunEventLoopUntil([&] { return dialog.GridValues().language == kLanguageGerman; }, 1000);
              ASSERT_EQ(dialog.GridValues().language, kLanguageGerman);
              Finish(dialog, wxID_OK);
            }),
            wxID_OK);
  EXPECT_EQ(notices_, 1);
  EXPECT_EQ(notice_, "In order for change of language to take effect please close and reopen KordalRT");
  EXPECT_EQ(Stored("Language"), "de");
  EXPECT_EQ(wxGetLocale() ? wxGetLocale()->GetName() : wxString(), running);
  EXPECT_EQ(RunningLanguage(), kLanguageDefault);
}

std::atomic<int>& HeadlessPauses() {
  static std::atomic<int> pauses{0};
  return pauses;
}

TEST_F(OptionsDialog, AHeadlessProgramNeverWaitsOnTheNotice) {
  // The program's own notice: the headless-aware box, which answers without a user after its
  // pause (counted here, and taking no time).
  kordal::gui::SetHeadless(true);
  HeadlessPauses() = 0;
  kordal::gui::SetHeadlessPause([](std::chrono::milliseconds) { HeadlessPauses().fetch_add(1); });
  EXPECT_EQ(RunModal([](Properties& dialog) {
              dialog.SetLanguageNotice(nullptr);
              OptionsGridValues v = dialog.GridValues();
              v.language = kLanguageItalian;
              dialog.SetGridValues(v);
              Finish(dialog, wxID_OK);
            }),
            wxID_OK);
  kordal::gui::SetHeadlessPause(nullptr);
  EXPECT_EQ(HeadlessPauses().load(), 1) << "the notice went to the headless box";
  EXPECT_EQ(Stored("Language"), "it");
  EXPECT_EQ(notices_, 0);
}

TEST_F(OptionsDialog, ResetThenCancelStoresNothingAndKeepsThreeRows) {
  StoreSetting("CheckForNIUpdates", "1");
  StoreSetting("NewGUI", "2");
  StoreSetting("CrashDumps", "2");
  options_.renderingEngine = 3;
  options_.remotePort = 1234;
  const std::string before = RegistryText();
  EXPECT_EQ(RunModal([](Properties& dialog) {
              ClickButton(dialog, kPropertiesResetId);
              const OptionsGridValues v = dialog.GridValues();
              EXPECT_TRUE(v.checkForNIUpdates);
              EXPECT_EQ(v.newGUI, 2);
              EXPECT_EQ(v.renderingEngine, 3);
              EXPECT_EQ(v.crashDumps, 1);
              EXPECT_EQ(v.remotePort, 22221);
              EXPECT_TRUE(v.checkForUpdates);
              EXPECT_TRUE(dialog.IsShown());
              Finish(dialog, wxID_CANCEL);
            }),
            wxID_CANCEL);
  EXPECT_EQ(RegistryText(), before);
  EXPECT_EQ(options_.remotePort, 1234u);
  EXPECT_EQ(options_.renderingEngine, 3);
}

TEST_F(OptionsDialog, ResetThenOKStoresTheDefaults) {
  StoreSetting("Interface", "2");
  StoreSetting("Language", "it");
  StoreSetting("CrashDumps", "0");
  StoreSetting("CheckForUpdates", "0");
  StoreSetting("UploadCrashReports", "2");
  StoreSetting("cDAQ", "1");
  StoreSetting("ClipboardWidth", "120");
  StoreSetting("ClipboardHeight", "90");
  options_.headless = false;
  options_.analyseLoadedData = false;
  options_.reloadDataAtStart = true;
  options_.SetRemoteAddress("192.0.2.9");
  options_.remotePort = 80;
  options_.antiAliasing = true;
  options_.showFrameRate = true;
  options_.minimumDisplayUpdate = 300;
  options_.acquisitionInformation = 5;
  EXPECT_EQ(RunModal([](Properties& dialog) {
              ClickButton(dialog, kPropertiesResetId);
              Finish(dialog, wxID_OK);
            }),
            wxID_OK);
  EXPECT_EQ(Stored("Interface"), "1");
  EXPECT_EQ(Stored("Language"), "en");
  EXPECT_EQ(Stored("CrashDumps"), "1");
  EXPECT_EQ(Stored("CheckForUpdates"), "1");
  EXPECT_EQ(Stored("UploadCrashReports"), "1");
  EXPECT_EQ(Stored("cDAQ"), "0");
  EXPECT_DOUBLE_EQ(OpenRegistry()->ReadDouble("ClipboardWidth", 0), 79.8);
  EXPECT_DOUBLE_EQ(OpenRegistry()->ReadDouble("ClipboardHeight", 0), 56.24);
  EXPECT_TRUE(options_.analyseLoadedData);
  EXPECT_FALSE(options_.reloadDataAtStart);
  EXPECT_EQ(options_.RemoteAddress(), "127.0.0.1");
  EXPECT_EQ(options_.remotePort, 22221u);
  EXPECT_FALSE(options_.antiAliasing);
  EXPECT_FALSE(options_.showFrameRate);
  EXPECT_EQ(options_.minimumDisplayUpdate, 10);
  EXPECT_EQ(options_.acquisitionInformation, -1);
  EXPECT_EQ(notices_, 0);
}

TEST_F(OptionsDialog, HeadlessHidesTheMainWindowAndClearedShowsIt) {
  EXPECT_EQ(RunModal([](Properties& dialog) {
              OptionsGridValues v = dialog.GridValues();
              v.headless = true;
              dialog.SetGridValues(v);
              Finish(dialog, wxID_OK);
            }),
            wxID_OK);
  EXPECT_TRUE(options_.headless);
  EXPECT_FALSE(frame_->IsShown());
  EXPECT_TRUE(kordal::gui::IsHeadless());

  EXPECT_EQ(RunModal([](Properties& dialog) {
              EXPECT_EQ(dialog.Grid()->GetPropertyByName("Headless")->GetValueAsString(), "True");
              OptionsGridValues v = dialog.GridValues();
              v.headless = false;
              dialog.SetGridValues(v);
              dialog.FindWindow(wxID_OK)->SetFocus();
              FinishWithKey(WXK_RETURN);
            }),
            wxID_OK);
  EXPECT_FALSE(options_.headless);
  EXPECT_TRUE(frame_->IsShown());
  EXPECT_FALSE(kordal::gui::IsHeadless());
}

TEST_F(OptionsDialog, SmallBordersAtOnceAndTheStatusItems) {
  ASSERT_FALSE(frame_->Windows().HasSmallBorders());
  struct Case {
    int item;
    const char* label;
  };
  for (const Case& c : {Case{-1, "Rotate"}, Case{32, "Last Resync Reason"}}) {
    options_.acquisitionInformation = 7;
    EXPECT_EQ(RunModal([&c](Properties& dialog) {
                OptionsGridValues v = dialog.GridValues();
                v.newGUI = 2;
                v.acquisitionInformation = c.item;
                dialog.SetGridValues(v);
                EXPECT_EQ(dialog.Grid()->GetPropertyByName("Acquisition Information")->GetValueAsString(), c.label);
                EXPECT_EQ(dialog.Grid()->GetPropertyByName("New GUI")->GetValueAsString(), "Small Borders");
                Finish(dialog, wxID_OK);
              }),
              wxID_OK);
    EXPECT_TRUE(frame_->Windows().HasSmallBorders());
    EXPECT_EQ(Stored("NewGUI"), "2");
    EXPECT_EQ(options_.acquisitionInformation, c.item);
  }
  EXPECT_EQ(RunModal([](Properties& dialog) {
              ClickButton(dialog, kPropertiesResetId);  // keeps Small Borders
              OptionsGridValues v = dialog.GridValues();
              v.newGUI = 1;
              dialog.SetGridValues(v);
              Finish(dialog, wxID_OK);
            }),
            wxID_OK);
  EXPECT_FALSE(frame_->Windows().HasSmallBorders());
}

TEST_F(OptionsDialog, TypedNumbersOutsideTheLimitsAreRefused) {
  // The refusal's box goes through the headless-aware message box, which answers at once.
  kordal::gui::SetHeadless(true);
  struct Case {
    const char* name;
    const char* typed;
    double kept;
  };
  for (const Case& c :
       {Case{"Remote Port", "70000", 22221}, Case{"Remote Port", "8080", 8080}, Case{"Remote Port", "65535", 65535},
        Case{"Minimum Display Update", "9", 10}, Case{"Minimum Display Update", "10001", 10},
        Case{"Minimum Display Update", "10000", 10000}, Case{"Clipboard Width", "0.5", 79.8},
        Case{"Clipboard Width", "10000.5", 79.8}, Case{"Clipboard Width", "1", 1}}) {
    RunModal([&c](Properties& dialog) {
      TypeValue(dialog, c.name, c.typed);
      // A refused value may stay in its open editor; the property keeps the value it had.
      EXPECT_DOUBLE_EQ(dialog.Grid()->GetPropertyValue(c.name).GetDouble(), c.kept) << c.name << " " << c.typed;
      dialog.EndModal(wxID_CANCEL);
    });
  }
}

TEST_F(OptionsDialog, ATypedAddressAndPortReachTheRecordThroughOK) {
  EXPECT_EQ(RunModal([](Properties& dialog) {
              TypeValue(dialog, "Remote IP Address", "192.0.2.44");
              TypeValue(dialog, "Remote Port", "8080");
              Finish(dialog, wxID_OK);
            }),
            wxID_OK);
  EXPECT_EQ(options_.RemoteAddress(), "192.0.2.44");
  EXPECT_EQ(options_.remotePort, 8080u);
}

// After a refused number the grid follows the selection to another row, which takes the next
// number typed, with one box for the refusal.
TEST_F(OptionsDialog, AfterARefusalTheGridFollowsTheSelectionToAnotherRow) {
  dialogs_test::ExpectTheGridToFollowAfterARefusal(
      [this] { return std::make_unique<Properties>(frame_, &options_, frame_->Commands().GetPropertiesTarget()); });
}

}  // namespace
