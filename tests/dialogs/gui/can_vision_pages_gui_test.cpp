// The Edit DAQ Channel dialog's CAN signal and ATI VISION pages on a real display: a new CAN
// channel's read-out, a CAN database written here (read back by python3-canmatrix as the
// independent check) filling the lists and the fields, the multiplexer kept until OK, the
// database button's settings, and the VISION page over the scriptable automation fake. With
// KORDAL_SCREENSHOT_DIR set, the CAN page with its database open is saved as a picture.
#include <gtest/gtest.h>
#include <wx/bitmap.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/fileconf.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <array>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/daq_channel/can_signal_page.h"
#include "dialogs/configure_daq/channel_add.h"
#include "dialogs/daq_channel/edit_daq_channel_dlg.h"
#include "platform/automation/fake_automation.h"
#include "tests/daq/daq_fixture.h"
#include "tests/dialogs/gui/editor_window.h"
#include "tests/dialogs/gui/typed_keys.h"

namespace {

using dialogs_test::RunLoopUntil;
namespace fs = std::filesystem;

constexpr const char* kDatabase = R"(VERSION ""

NS_ :

BS_:

BU_: ECU

BO_ 416 EngineData: 8 ECU
 SG_ EngSpeed : 0|16@1+ (0.125,0) [0|8191.875] "rpm" ECU
 SG_ OilTemp : 16|8@1+ (1,-40) [-40|215] "degC" ECU

BO_ 2566848530 Status: 8 ECU
 SG_ Mux M : 0|4@1+ (1,0) [0|15] "" ECU
 SG_ Boost m2 : 8|16@1+ (0.00024414435,0) [0|16] "bar" ECU

CM_ SG_ 416 EngSpeed "Crank speed";
)";

class CANVisionPagesTest : public daq_test::DaqTest {
 protected:
  void SetUp() override {
    DaqTest::SetUp();
    window_.Open();
    daq().engine.number_of_strokes = 4;
    daq().segments_per_cycle = 4;
    folder_ = fs::temp_directory_path() / ("kordal_candb_" + std::to_string(::getpid()));
    fs::create_directories(folder_);
    database_ = folder_ / "engine.dbc";
    std::ofstream(database_) << kDatabase;
    registry_ = std::make_shared<wxFileConfig>("KordalRT", "Meridel", (folder_ / "test.conf").string());
    kordal::dialogs::SetCANdbRegistry([this] { return registry_; });
    kordal::dialogs::SetNewCANChannel("OILP", std::nullopt, &record_);
  }
  void TearDown() override {
    kordal::dialogs::SetCANdbRegistry(nullptr);
    kordal::dialogs::SetCANdbFileDialog(nullptr);
    registry_.reset();
    window_.Close();
    fs::remove_all(folder_);
    DaqTest::TearDown();
  }

  std::unique_ptr<wxEditDAQChannel> Dialog(int mode, void* record) {
    return std::make_unique<wxEditDAQChannel>(window_.parent(), &daq(), mode, record);
  }
  std::unique_ptr<wxEditDAQChannel> CANDialog(int mode = kordal::dialogs::kEditCANSignalMode) {
    return Dialog(mode, &record_);
  }
  void UseDatabase() { registry_->Write("Filenames/CANdb", wxString(database_.string())); }

  template <class Control>
  static Control* Find(wxWindow& dialog, int id) {
    return dynamic_cast<Control*>(dialog.FindWindow(id));
  }
  static std::vector<std::string> Items(wxWindow& dialog, int id) {
    std::vector<std::string> items;
    wxChoice* choice = Find<wxChoice>(dialog, id);
    for (unsigned i = 0; i < choice->GetCount(); ++i) items.push_back(choice->GetString(i).utf8_string());
    return items;
  }
  static std::string Chosen(wxWindow& dialog, int id) {
    return Find<wxChoice>(dialog, id)->GetStringSelection().utf8_string();
  }
  static std::string Value(wxWindow& dialog, int id) { return Find<wxTextCtrl>(dialog, id)->GetValue().utf8_string(); }
  static std::string Readout(wxWindow& dialog) { return dialog.FindWindow(1010)->GetLabel().utf8_string(); }
  static void Choose(wxWindow& dialog, int id, const std::string& item) {
    ASSERT_TRUE(dialogs_test::ChooseAndNotify(dialog, id, item)) << item;
  }
  static void Type(wxWindow& dialog, int id, const char* text) { Find<wxTextCtrl>(dialog, id)->SetValue(text); }
  static std::vector<std::string> Press(wxEditDAQChannel& dialog, int button, int* result) {
    return dialogs_test::PressInModalRun(dialog, button, result);
  }
  static void Screenshot(wxEditDAQChannel& dialog, const char* name) {
    const char* folder = std::getenv("KORDAL_SCREENSHOT_DIR");
    if (folder == nullptr || !fs::is_directory(folder)) return;
    dialog.Show();
    dialog.Raise();
    RunLoopUntil([] { return false; }, 300);
    wxWindowDC dc(&dialog);
    const wxSize size = dialog.GetClientSize();
    wxBitmap bitmap(size);
    wxMemoryDC memory(bitmap);
    memory.Blit(0, 0, size.x, size.y, &dc, 0, 0);
    memory.SelectObject(wxNullBitmap);
    bitmap.SaveFile((fs::path(folder) / name).string(), wxBITMAP_TYPE_PNG);
  }

  dialogs_test::EditorWindow window_;
  fs::path folder_, database_;
  std::shared_ptr<wxFileConfig> registry_;
  CANInputChannel record_{};
};

TEST_F(CANVisionPagesTest, ANewCANChannelShowsItsDefaultsAndTheirRange) {
  auto dialog = CANDialog(kordal::dialogs::kAddCANSignalMode);
  EXPECT_EQ(dialog->GetTitle(), "Add Channel: \"OILP\"");
  EXPECT_EQ(Value(*dialog, 1006), "000");
  EXPECT_EQ(Chosen(*dialog, 1039), "11-bit");
  EXPECT_EQ(Chosen(*dialog, 1037), "Unsigned Word");
  EXPECT_EQ(Readout(*dialog), "Min: 0 Max: 255 Res: 1");
  EXPECT_EQ(Items(*dialog, 1036), (std::vector<std::string>{"0 (0 deg)", "1 (180 deg)", "2 (360 deg)", "3 (540 deg)"}));
  EXPECT_FALSE(dialog->FindWindow(wxEditDAQChannel::ID_PROPERTIES)->IsEnabled());
  Choose(*dialog, 1037, "Signed Word");
  Type(*dialog, 1003, "16");
  Type(*dialog, 1009, "0.001");
  EXPECT_EQ(Readout(*dialog), "Min: -32.768 Max: 32.767 Res: 0.001");
  Type(*dialog, 1009, "");
  EXPECT_EQ(Readout(*dialog), "Min: ? Max: ? Res: ?");
  Choose(*dialog, 1037, "Double");
  EXPECT_EQ(Readout(*dialog), "Min: -1.79769e+308 Max: 1.79769e+308 Res: 2.22045e-16");
  Type(*dialog, 1004, "bar");
  EXPECT_EQ(dialog->FindWindow(1020)->GetLabel(), "bar/bit");
  EXPECT_EQ(dialog->FindWindow(1019)->GetLabel(), "bar");
}

TEST_F(CANVisionPagesTest, OKRefusesAFieldThatDoesNotReadNamingItAndTellsOfAnEmptyStartBit) {
  auto dialog = CANDialog();
  Type(*dialog, 1007, "64");
  Type(*dialog, 1003, "0");
  int result = 0;
  EXPECT_EQ(Press(*dialog, wxEditDAQChannel::ID_OK, &result),
            (std::vector<std::string>{"Start Bit: \"64\" is not between 0 and 63."}));
  EXPECT_EQ(result, wxID_CANCEL) << "the dialog stayed open";
  Type(*dialog, 1007, "");
  Type(*dialog, 1003, "8");
  EXPECT_EQ(Press(*dialog, wxEditDAQChannel::ID_OK, &result),
            std::vector<std::string>{"Start Bit: \"\" is not a number."})
      << "an empty start bit is told, not refused silently";
  EXPECT_EQ(result, wxID_CANCEL);
  EXPECT_EQ(record_.signal.start_bit, 7u) << "a refused OK writes nothing";
  Type(*dialog, 1007, "63");
  Type(*dialog, 1003, "9");
  EXPECT_EQ(Press(*dialog, wxEditDAQChannel::ID_OK, &result), std::vector<std::string>{"Message must be within 64 bits"});
  Type(*dialog, 1007, "7");
  Type(*dialog, 1003, "8");
  Choose(*dialog, 1039, "29-bit");
  Type(*dialog, 1006, "1FFFFFFF");
  EXPECT_TRUE(Press(*dialog, wxEditDAQChannel::ID_OK, &result).empty());
  EXPECT_EQ(result, wxID_OK);
  EXPECT_EQ(record_.message.identifier, 0x9FFFFFFFu);
  EXPECT_STREQ(record_.message.name, "0x1FFFFFFF");
  EXPECT_STREQ(record_.signal.name, "OILP");
}

// The page's number fields typed into from the keyboard, in the C and the German locale, then
// OK without Return: every key stays as typed; a text the field cannot read, or a number outside
// what the field sets can hold, is refused with one box naming the field and the text, the
// dialog staying open on the field and the record untouched; a number read is stored exactly
// and shown so when the page opens again.
TEST_F(CANVisionPagesTest, TypedNumbersAreStoredExactlyOrRefusedNamingTheFieldAndTheText) {
  using dialogs_test::kFloatRange;
  const char kGerman[] = "de_DE.UTF-8";
  const struct {
    const char* locale;
    int field;
    const char* typed;
    std::string refusal;  // empty: stored
  } cases[] = {
      {"C", 1009, "abc", "Slope: \"abc\" is not a number."},
      {"C", 1009, "1,5", "Slope: \"1,5\" is not a number here: write it as 1.5."},
      {"C", 1009, "1e308", "Slope: \"1e308\"" + kFloatRange},
      {"C", 1008, "-1e308", "Offset: \"-1e308\"" + kFloatRange},
      {"C", 1008, "abc", "Offset: \"abc\" is not a number."},
      {"C", 1007, "abc", "Start Bit: \"abc\" is not a number."},
      {"C", 1007, "99999999999", "Start Bit: \"99999999999\" is not between 0 and 63."},
      {"C", 1006, "0x7G0", "Message ID: \"0x7G0\" is not a hexadecimal number."},
      {"C", 1006, "1,5", "Message ID: \"1,5\" is not a hexadecimal number."},
      {"C", 1009, "0.02", ""},
      {kGerman, 1009, "1.5", "Slope: \"1.5\" is not a number here: write it as 1,5."},
      {kGerman, 1009, "1,5", ""},
  };
  const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + " into " + std::to_string(c.field) + " in " + c.locale);
    kordal::dialogs::SetNewCANChannel("OILP", std::nullopt, &record_);
    const CANInputChannel before = record_;
    ASSERT_NE(std::setlocale(LC_NUMERIC, c.locale), nullptr) << "no " << c.locale << ": scripts/setup builds it";
    auto dialog = CANDialog();
    const dialogs_test::KeyedOutcome outcome = dialogs_test::TypeKeysAndPressOK(
        *dialog, Find<wxTextCtrl>(*dialog, c.field), c.typed, wxEditDAQChannel::ID_OK);
    ASSERT_TRUE(outcome.typed) << "the field did not show the keys as typed";
    if (!c.refusal.empty()) {
      dialogs_test::ExpectRefused(outcome, c.refusal, c.typed);
      EXPECT_EQ(record_.factor, before.factor);
      EXPECT_EQ(record_.offset, before.offset);
      EXPECT_EQ(record_.signal.start_bit, before.signal.start_bit);
      EXPECT_EQ(record_.message.identifier, before.message.identifier);
    } else {
      EXPECT_TRUE(outcome.boxes.empty()) << outcome.boxes.front();
      EXPECT_FALSE(outcome.stayed_open);
      EXPECT_EQ(record_.factor, std::string(c.typed) == "0.02" ? 0.02f : 1.5f);
      auto reopened = CANDialog();
      EXPECT_EQ(Value(*reopened, 1009), c.typed) << "the stored slope shown again";
    }
    std::setlocale(LC_NUMERIC, saved.c_str());
  }
}

// The database as python3-canmatrix reads it: "name start length factor" of each signal.
std::vector<std::string> CanmatrixSignals(const fs::path& file) {
  const std::string command =
      "/usr/bin/python3 -c \"import canmatrix.formats as f, sys; m = f.loadp_flat(sys.argv[1]);\n"
      "[print(s.name, s.get_startbit(bit_numbering=1), s.size, float(s.factor)) for fr in m.frames for s in "
      "fr.signals]\" " +
      file.string() + " 2>/dev/null";
  std::vector<std::string> lines;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    std::array<char, 256> line{};
    while (std::fgets(line.data(), line.size(), pipe) != nullptr) {
      std::string text(line.data());
      if (!text.empty() && text.back() == '\n') text.pop_back();
      lines.push_back(text);
    }
    pclose(pipe);
  }
  return lines;
}

TEST_F(CANVisionPagesTest, DatabaseFillsSignalsAndFieldsAsCanmatrixReadsThem) {
  const std::vector<std::string> independent = CanmatrixSignals(database_);
  UseDatabase();
  auto dialog = CANDialog();
  EXPECT_EQ(Value(*dialog, 1002), database_.string());
  EXPECT_EQ(Items(*dialog, 1041), (std::vector<std::string>{"EngineData [0x1A0]", "Status [0x18FF0012]"}));
  EXPECT_EQ(Find<wxChoice>(*dialog, 1041)->GetSelection(), wxNOT_FOUND) << "the stored message is not listed";
  Choose(*dialog, 1041, "EngineData [0x1A0]");
  EXPECT_EQ(Items(*dialog, 1040), (std::vector<std::string>{"EngSpeed", "OilTemp"}));
  Choose(*dialog, 1040, "EngSpeed");
  EXPECT_EQ(Value(*dialog, 1006), "1A0");
  EXPECT_EQ(Value(*dialog, 1007), "0");
  EXPECT_EQ(Value(*dialog, 1003), "16");
  EXPECT_EQ(Value(*dialog, 1009), "0.125");
  EXPECT_EQ(Value(*dialog, 1004), "rpm");
  EXPECT_EQ(Value(*dialog, 1005), "Crank speed");
  EXPECT_EQ(Chosen(*dialog, 1038), "Intel");
  if (!independent.empty()) {
    EXPECT_EQ(independent.front(), "EngSpeed 0 16 0.125");
    EXPECT_EQ(independent.back(), "Boost 8 16 0.00024414435");
  }
  Choose(*dialog, 1041, "Status [0x18FF0012]");
  Choose(*dialog, 1040, "Boost");
  EXPECT_EQ(Value(*dialog, 1006), "18FF0012");
  EXPECT_EQ(Chosen(*dialog, 1039), "29-bit");
  EXPECT_EQ(Value(*dialog, 1009), "0.00024414435") << "%.9g, not %f";
  EXPECT_EQ(Find<wxComboBox>(*dialog, 1000)->GetValue(), "2");
  Screenshot(*dialog, "can_signal_page.png");
  dialog->Hide();

  int result = 0;
  Press(*dialog, wxID_CANCEL, &result);
  EXPECT_EQ(result, wxID_CANCEL);
  EXPECT_EQ(record_.message.multiplexer.length, 0u) << "Cancel leaves the multiplexer as it was";
  EXPECT_TRUE(Press(*dialog, wxEditDAQChannel::ID_OK, &result).empty());
  EXPECT_EQ(result, wxID_OK);
  EXPECT_STREQ(record_.message.name, "Status");
  EXPECT_EQ(record_.message.identifier, 0x98FF0012u);
  EXPECT_STREQ(record_.signal.name, "Boost");
  EXPECT_EQ(record_.signal.multiplex_value, 2);
  EXPECT_EQ(record_.factor, 0.00024414435f);
  EXPECT_STREQ(record_.message.multiplexer.name, "Mux");
  EXPECT_EQ(record_.message.multiplexer.length, 4u);

  // Reopened, the stored message and signal are selected.
  auto again = CANDialog();
  EXPECT_EQ(Chosen(*again, 1041), "Status [0x18FF0012]");
  EXPECT_EQ(Chosen(*again, 1040), "Boost");
}

TEST_F(CANVisionPagesTest, TheDatabaseButtonRemembersFileAndFolder) {
  auto dialog = CANDialog();
  EXPECT_TRUE(Items(*dialog, 1041).empty());
  wxString offered;
  kordal::dialogs::SetCANdbFileDialog([&](wxWindow*, const wxString& folder) -> std::optional<wxString> {
    offered = folder;
    return wxString(database_.string());
  });
  wxCommandEvent press(wxEVT_BUTTON, wxEditDAQChannel::ID_BROWSE);
  dialog->ProcessWindowEvent(press);
  EXPECT_TRUE(offered.EndsWith("KordalRT"));
  EXPECT_EQ(registry_->Read("Pathnames/CANdb", ""), wxString(folder_.string()));
  EXPECT_EQ(registry_->Read("Filenames/CANdb", ""), wxString(database_.string()));
  EXPECT_EQ(Items(*dialog, 1041).size(), 2u);
  EXPECT_EQ(Value(*dialog, 1002), database_.string());

  // A corrupt file: told so, and the lists still resolve against the database before it.
  const fs::path corrupt = folder_ / "corrupt.dbc";
  std::ofstream(corrupt) << "BO_ x y z\n SG_ : : :\n\x01\x02";
  kordal::dialogs::SetCANdbFileDialog([&](wxWindow*, const wxString&) -> std::optional<wxString> {
    return wxString(corrupt.string());
  });
  {
    // The box runs its own modal loop, in which the answerer's timer closes it.
    dialogs_test::MessageBoxAnswerer answer;
    wxCommandEvent again(wxEVT_BUTTON, wxEditDAQChannel::ID_BROWSE);
    dialog->ProcessWindowEvent(again);
    EXPECT_EQ(answer.texts(), std::vector<std::string>{"Unable to open CAN database \"" + corrupt.string() + "\""});
  }
  EXPECT_EQ(registry_->Read("Filenames/CANdb", ""), wxString(database_.string()));
  Choose(*dialog, 1041, "EngineData [0x1A0]");
  EXPECT_EQ(Items(*dialog, 1040).size(), 2u);
}

class VisionPageTest : public CANVisionPagesTest {
 protected:
  void SetUp() override {
    CANVisionPagesTest::SetUp();
    kordal::automation::SetServerRegistry(&fake_);
    auto project = fake_.AddServer("Vision.ProjectInterface");
    auto root = Device("Root", "", nullptr);
    auto children = fake_.NewObject("root.devices");
    auto ecu = Device("ECU", "c:/ecu.vst", nullptr);
    auto hidden = Device("Hidden", "c:/hidden.vst", nullptr);
    auto ecu_children = fake_.NewObject("ecu.devices");
    ecu_children->SetProperty("Count", int64_t{1});
    ecu_children->SetProperty("Item", hidden);
    ecu->SetProperty("Devices", ecu_children);  // never walked: the ECU has a strategy file
    auto tcu = Device("TCU", "c:/tcu.vst", nullptr);
    children->SetProperty("Count", int64_t{2});
    children->SetPropertyAnswer("Item", [ecu, tcu](const kordal::automation::Arguments& a) -> kordal::automation::Result {
      return std::get<int64_t>(a.at(0)) == 1 ? kordal::automation::Variant{ecu} : kordal::automation::Variant{tcu};
    });
    root->SetProperty("Devices", children);
    project->SetProperty("RootDevice", root);
    record_ = VisionChannel{};
    std::snprintf(record_.name, sizeof record_.name, "%s", "Lambda");
    std::snprintf(record_.device, sizeof record_.device, "%s", "TCU");
    record_.variable_type = 21;
    record_.rate_code = 17;
    record_.segment = 1;
  }
  void TearDown() override {
    kordal::automation::SetServerRegistry(nullptr);
    CANVisionPagesTest::TearDown();
  }
  std::shared_ptr<kordal::automation::FakeObject> Device(const std::string& name, const std::string& file,
                                                         std::shared_ptr<kordal::automation::FakeObject>) {
    auto device = fake_.NewObject(name);
    device->SetProperty("Name", name);
    auto strategy = fake_.NewObject(name + ".strategy");
    strategy->SetProperty("Name", name + " strategy");
    strategy->SetProperty("Filename", file);
    device->SetProperty("ActiveStrategy", strategy);
    return device;
  }

  kordal::automation::FakeAutomation fake_;
  VisionChannel record_{};
};

TEST_F(VisionPageTest, ListsDevicesWithStrategiesAndKeepsTheStoredType) {
  auto dialog = Dialog(kordal::dialogs::kEditVisionChannelMode, &record_);
  EXPECT_EQ(Items(*dialog, 1041), (std::vector<std::string>{"ECU [ECU strategy]", "TCU [TCU strategy]"}));
  EXPECT_EQ(Chosen(*dialog, 1041), "TCU [TCU strategy]");
  EXPECT_EQ(Items(*dialog, 1037).size(), 22u);
  EXPECT_EQ(Chosen(*dialog, 1037), "Event 3");
  EXPECT_EQ(Chosen(*dialog, 1040), "1 (180 deg)");
  EXPECT_FALSE(dialog->FindWindow(wxEditDAQChannel::ID_PROPERTIES)->IsEnabled());
  int result = 0;
  EXPECT_TRUE(Press(*dialog, wxEditDAQChannel::ID_OK, &result).empty());
  EXPECT_EQ(result, wxID_OK);
  EXPECT_EQ(record_.variable_type, 21u) << "kept without \"...\"";
  EXPECT_EQ(record_.rate_code, 17u);
  EXPECT_STREQ(record_.device, "TCU");
}

TEST_F(VisionPageTest, AChosenRateIsStoredAndADeviceVisionNoLongerListsIsRefused) {
  auto dialog = Dialog(kordal::dialogs::kEditVisionChannelMode, &record_);
  Choose(*dialog, 1037, "Event 1");
  int result = 0;
  EXPECT_TRUE(Press(*dialog, wxEditDAQChannel::ID_OK, &result).empty());
  EXPECT_EQ(record_.rate_code, 15u);

  std::snprintf(record_.device, sizeof record_.device, "%s", "Gone");
  auto gone = Dialog(kordal::dialogs::kEditVisionChannelMode, &record_);
  EXPECT_EQ(Find<wxChoice>(*gone, 1041)->GetSelection(), wxNOT_FOUND);
  EXPECT_EQ(Press(*gone, wxEditDAQChannel::ID_OK, &result), std::vector<std::string>{"You must select a valid device"});
  EXPECT_EQ(result, wxID_CANCEL);
  EXPECT_STREQ(record_.device, "Gone");
}

TEST_F(VisionPageTest, ThePickFillsParameterUnitsDescriptionAndType) {
  auto strategy = fake_.AddServer("Vision.StrategyFileInterface");
  strategy->SetMethod("Open", int64_t{0});
  strategy->SetMethod("ShowSelectDataItemDialog", std::string("Engine.Speed"));
  auto item = fake_.NewObject("item");
  item->SetProperty("Type", int64_t{7});
  item->SetProperty("Comments", std::string("Engine speed"));
  item->SetProperty("EngineeringUnits", std::string("rpm"));
  strategy->SetMethod("FindOrSearchDataItem", item);
  auto dialog = Dialog(kordal::dialogs::kEditVisionChannelMode, &record_);
  wxCommandEvent press(wxEVT_BUTTON, wxEditDAQChannel::ID_BROWSE);
  dialog->ProcessWindowEvent(press);
  EXPECT_EQ(fake_.CallsStartingWith("Vision.StrategyFileInterface.Open").back(),
            "Vision.StrategyFileInterface.Open(\"c:/tcu.vst\")");
  EXPECT_EQ(Value(*dialog, 1007), "Engine.Speed");
  EXPECT_EQ(Value(*dialog, 1009), "rpm");
  EXPECT_EQ(Value(*dialog, 1005), "Engine speed");
  int result = 0;
  EXPECT_TRUE(Press(*dialog, wxEditDAQChannel::ID_OK, &result).empty());
  EXPECT_EQ(record_.variable_type, 30u);
  EXPECT_STREQ(record_.data_item, "Engine.Speed");
  EXPECT_STREQ(record_.units, "rpm");
}

TEST_F(VisionPageTest, AStoredSegmentPastTheCycleIsRefused) {
  daq().engine.number_of_strokes = 2;
  daq().segments_per_cycle = 6;
  record_.segment = 6;
  auto dialog = Dialog(kordal::dialogs::kEditVisionChannelMode, &record_);
  EXPECT_EQ(Items(*dialog, 1040), (std::vector<std::string>{"0 (0 deg)", "1 (60 deg)", "2 (120 deg)", "3 (180 deg)",
                                                             "4 (240 deg)", "5 (300 deg)"}));
  int result = 0;
  EXPECT_EQ(Press(*dialog, wxEditDAQChannel::ID_OK, &result),
            std::vector<std::string>{"You must specify a valid segment"});
  EXPECT_EQ(result, wxID_CANCEL);
}

}  // namespace
