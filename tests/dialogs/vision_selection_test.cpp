// Choosing VISION data items on the scripted automation fake: without VISION the user is told
// it is not installed; the device walk lists devices with a strategy file and walks the
// children of the others; one device needs no choice; every failing step shows its message
// and adds nothing; chosen names become records with the derived name, type and full texts.
#include "dialogs/daq_channel/vision_selection.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "daq/channel_records.h"
#include "platform/automation/fake_automation.h"
#include "tests/support/log_capture.h"

namespace {

using kordal::automation::Arguments;
using kordal::automation::FakeAutomation;
using kordal::automation::FakeObject;
using kordal::automation::Result;
using kordal::automation::Variant;

class ScriptedVisionUi : public kordal::dialogs::VisionSelectionUi {
 public:
  std::optional<std::size_t> device;
  int device_asked = 0;
  std::vector<std::string> offered;
  std::vector<std::string> warnings;
  std::optional<std::size_t> ChooseDevice(const std::vector<std::string>& names) override {
    ++device_asked;
    offered = names;
    return device;
  }
  void Warn(const std::string& text) override { warnings.push_back(text); }
};

class VisionSelection : public ::testing::Test {
 protected:
  void SetUp() override { kordal::automation::SetServerRegistry(&fake_); }
  void TearDown() override {
    kordal::automation::SetServerRegistry(nullptr);
    kordal::daq::FreeVisionChannelList(&chosen_);
  }

  // A device named `name`: with an active strategy whose file is `file` (none when null) and
  // the children given.
  std::shared_ptr<FakeObject> Device(const std::string& name, const char* file,
                                     std::vector<std::shared_ptr<FakeObject>> children = {}) {
    auto device = fake_.NewObject(name);
    device->SetProperty("Name", name);
    if (file != nullptr) {
      auto strategy = fake_.NewObject(name + ".strategy");
      strategy->SetProperty("Filename", std::string(file));
      device->SetProperty("ActiveStrategy", strategy);
    } else {
      device->SetProperty("ActiveStrategy", kordal::automation::ObjectPtr{});
    }
    if (!children.empty()) {
      auto collection = fake_.NewObject(name + ".devices");
      collection->SetProperty("Count", static_cast<int64_t>(children.size()));
      collection->SetPropertyAnswer("Item", [children](const Arguments& a) -> Result {
        const int64_t i = kordal::automation::AsInteger(Result{a.at(0)}).value_or(0);
        if (i < 1 || i > static_cast<int64_t>(children.size())) return Variant{};
        return Variant{kordal::automation::ObjectPtr(children[static_cast<std::size_t>(i - 1)])};
      });
      device->SetProperty("Devices", collection);
    }
    return device;
  }
  // VISION with the project's root device and a strategy-file interface that answers `answer`
  // and knows the data items of `types` (name to VISION type).
  std::shared_ptr<FakeObject> Vision(std::shared_ptr<FakeObject> root, const std::string& answer,
                                     std::map<std::string, int64_t> types) {
    auto project = fake_.AddServer("Vision.ProjectInterface");
    project->SetProperty("RootDevice", root ? Variant{kordal::automation::ObjectPtr(root)} : Variant{});
    auto strategy = fake_.AddServer("Vision.StrategyFileInterface");
    strategy->SetMethod("Open", int64_t{0});
    strategy->SetMethod("ShowSelectDataItemDialog", answer);
    strategy->SetMethodAnswer("FindOrSearchDataItem", [this, types](const Arguments& a) -> Result {
      const std::string name = kordal::automation::AsText(Result{a.at(0)});
      const auto found = types.find(name);
      if (found == types.end()) return Variant{kordal::automation::ObjectPtr{}};
      auto item = fake_.NewObject("item " + name);
      item->SetProperty("Type", found->second);
      item->SetProperty("Comments", "Comment of " + name);
      item->SetProperty("EngineeringUnits", std::string("kPa"));
      return Variant{kordal::automation::ObjectPtr(item)};
    });
    return strategy;
  }
  VisionChannel* Select() {
    kordal::daq::FreeVisionChannelList(&chosen_);
    chosen_ = kordal::dialogs::SelectVisionChannels(daq_, ui_, nullptr);
    return chosen_;
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const VisionChannel* c = chosen_; c != nullptr; c = c->next) names.emplace_back(c->name);
    return names;
  }

  FakeAutomation fake_;
  ScriptedVisionUi ui_;
  DAQStructure daq_;
  VisionChannel* chosen_ = nullptr;
  LogCapture capture_;
};

TEST_F(VisionSelection, WithoutVisionTheUserIsToldItIsNotInstalled) {
  kordal::automation::SetServerRegistry(nullptr);  // the host: no VISION server here
  EXPECT_EQ(Select(), nullptr);
  EXPECT_EQ(ui_.warnings, std::vector<std::string>{"ATI VISION API is not installed"});
  EXPECT_FALSE(kordal::dialogs::DetermineAvailableVisionDevices(daq_, ui_, nullptr));
}

TEST_F(VisionSelection, TheWalkListsDevicesWithAFileAndWalksTheChildrenOfTheOthers) {
  // root (no strategy) -> [A (a.vst, its child not visited), B (empty file) -> [C (c.vst)], D (none)]
  auto hidden = Device("A.child", "hidden.vst");
  auto root = Device("root", nullptr,
                     {Device("A", "a.vst", {hidden}), Device("B", "", {Device("C", "c.vst")}), Device("D", nullptr)});
  Vision(root, "", {});
  EXPECT_TRUE(kordal::dialogs::DetermineAvailableVisionDevices(daq_, ui_, nullptr));
  EXPECT_EQ(daq_.vision_devices, (std::vector<std::string>{"A", "C"}));
  EXPECT_EQ(daq_.vision_strategy_files, (std::vector<std::string>{"a.vst", "c.vst"}));
  EXPECT_TRUE(fake_.CallsStartingWith("A.child.").empty()) << "a listed device's children are not visited";

  // No device tree at all: logged, and no device to offer.
  FakeAutomation empty;
  kordal::automation::SetServerRegistry(&empty);
  empty.AddServer("Vision.ProjectInterface")->SetProperty("RootDevice", Variant{});
  EXPECT_TRUE(kordal::dialogs::DetermineAvailableVisionDevices(daq_, ui_, nullptr));
  EXPECT_TRUE(daq_.vision_devices.empty());
  EXPECT_TRUE(capture_.Contains("Could not find RootDevice"));
  EXPECT_EQ(Select(), nullptr);
  EXPECT_EQ(ui_.warnings.back(),
            "There are no suitable devices in the current ATI VISION project.  Ensure at least one strategy is added.");
}

TEST_F(VisionSelection, OneDeviceNeedsNoChoiceAndTheChosenItemsBecomeRecords) {
  auto strategy = Vision(Device("root", nullptr, {Device("ECU", "", {Device("ECU1", "/p/e.vst")})}),
                         "Engine.Cyl[1]#Pressure  Knock x.State", {{"Engine.Cyl[1]#Pressure", 4}, {"x.State", 5}});
  ASSERT_NE(Select(), nullptr);
  EXPECT_EQ(ui_.device_asked, 0);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Cyl_1__Pressure", "State"})) << "Knock is unknown to VISION";
  EXPECT_TRUE(capture_.Contains("Could not return data item structure"));
  const VisionChannel& first = *chosen_;
  EXPECT_STREQ(first.data_item, "Engine.Cyl[1]#Pressure");
  EXPECT_STREQ(first.device, "ECU1");
  EXPECT_STREQ(first.description, "Comment of Engine.Cyl[1]#Pressure");
  EXPECT_STREQ(first.units, "kPa");
  EXPECT_EQ(first.variable_type, 21u);
  EXPECT_EQ(first.next->variable_type, 20u);
  EXPECT_EQ(first.rate_code, 5u);
  EXPECT_EQ(first.segment, 0u);
  // The file is opened, VISION's window raised, then its dialog shown, in that order.
  EXPECT_EQ(fake_.CallsStartingWith("Vision.StrategyFileInterface.Open"),
            std::vector<std::string>{"Vision.StrategyFileInterface.Open(\"/p/e.vst\")"});
  std::vector<std::string> order;
  for (const std::string& call : fake_.Calls())
    if (call.find("Open(") != std::string::npos || call.find("Raise") == 0 || call.find("ShowSelect") != std::string::npos)
      order.push_back(call.substr(0, call.find('(')));
  EXPECT_EQ(order, (std::vector<std::string>{"Vision.StrategyFileInterface.Open", "RaiseApplicationWindow",
                                             "Vision.StrategyFileInterface.ShowSelectDataItemDialog"}));
  EXPECT_EQ(fake_.CallsStartingWith("Vision.StrategyFileInterface.ShowSelect"),
            std::vector<std::string>{"Vision.StrategyFileInterface.ShowSelectDataItemDialog(\"StateVariable|Scalar\")"});
}

TEST_F(VisionSelection, NamesSplitAtBlanksAndTheirChannelNames) {
  struct Split {
    std::string answer;
    std::vector<std::string> names;
  };
  for (const Split& c : {Split{"a b", {"a", "b"}}, Split{"a  b", {"a", "b"}}, Split{" a b ", {"a", "b"}},
                         Split{"", {}}, Split{"   ", {}}, Split{"one", {"one"}}})
    EXPECT_EQ(kordal::dialogs::SplitDataItemNames(c.answer), c.names) << "'" << c.answer << "'";
  struct Name {
    std::string item, name;
  };
  for (const Name& c : {Name{"Engine.Cyl[1]#Pressure", "Cyl_1__Pressure"}, Name{"NoDot", "NoDot"},
                        Name{"a.b.", ""}, Name{"x.Caf\xc3\xa9", "Caf_"}, Name{"y." + std::string(80, 'z'), std::string(63, 'z')}})
    EXPECT_EQ(kordal::dialogs::VisionChannelName(c.item), c.name) << c.item;
}

TEST_F(VisionSelection, ALongDataItemKeepsItsWholeNameUpToItsField) {
  const std::string item = "Module." + std::string(200, 'q');
  const std::string device(300, 'd');
  Vision(Device("root", nullptr, {Device(device, "e.vst")}), item, {{item, 3}});
  ASSERT_NE(Select(), nullptr);
  EXPECT_EQ(std::string(chosen_->data_item), item);
  EXPECT_EQ(std::string(chosen_->device), device);
  EXPECT_EQ(std::string(chosen_->name), std::string(63, 'q'));
}

TEST_F(VisionSelection, EveryFailingStepShowsItsMessageAndAddsNothing) {
  struct Case {
    const char* what;
    std::function<void(FakeAutomation&, FakeObject&)> fault;
    std::vector<std::string> warnings;
  };
  const Case cases[] = {
      {"interface", [](FakeAutomation& f, FakeObject&) { f.FailServer("Vision.StrategyFileInterface"); },
       {"Could not create ATI VISION interface"}},
      {"open fails", [](FakeAutomation& f, FakeObject&) { f.FailMember("Vision.StrategyFileInterface.Open"); },
       {"Could not load .vst file"}},
      {"open null", [](FakeAutomation&, FakeObject& s) { s.SetMethod("Open", Variant{}); }, {"Could not load .vst file"}},
      {"open code", [](FakeAutomation&, FakeObject& s) { s.SetMethod("Open", int64_t{3}); },
       {"VISION returned error code 3 whilst loading .vst file"}},
      {"dialog",
       [](FakeAutomation& f, FakeObject&) { f.FailMember("Vision.StrategyFileInterface.ShowSelectDataItemDialog"); },
       {"Could not open ShowSelectDataItemDialog"}},
      {"nothing chosen", [](FakeAutomation&, FakeObject& s) { s.SetMethod("ShowSelectDataItemDialog", std::string()); },
       {}},
  };
  for (const Case& c : cases) {
    FakeAutomation fake;
    kordal::automation::SetServerRegistry(&fake);
    auto project = fake.AddServer("Vision.ProjectInterface");
    auto device = fake.NewObject("ECU");
    auto active = fake.NewObject("strategy");
    active->SetProperty("Filename", std::string("e.vst"));
    device->SetProperty("ActiveStrategy", active);
    device->SetProperty("Name", std::string("ECU"));
    project->SetProperty("RootDevice", device);
    auto strategy = fake.AddServer("Vision.StrategyFileInterface");
    strategy->SetMethod("Open", int64_t{0});
    strategy->SetMethod("ShowSelectDataItemDialog", std::string("a.b"));
    strategy->SetMethodAnswer("FindOrSearchDataItem", [&fake](const Arguments&) -> Result {
      return Variant{kordal::automation::ObjectPtr(fake.NewObject("item"))};
    });
    c.fault(fake, *strategy);
    ui_.warnings.clear();
    EXPECT_EQ(Select(), nullptr) << c.what;
    EXPECT_EQ(ui_.warnings, c.warnings) << c.what;
  }
}

TEST_F(VisionSelection, SeveralDevicesAreChosenFromAndCancelOrAStrayChoiceAddsNothing) {
  Vision(Device("root", nullptr, {Device("A", "a.vst"), Device("B", "b.vst")}), "x.Y", {{"x.Y", 7}});
  ui_.device = 1;
  ASSERT_NE(Select(), nullptr);
  EXPECT_EQ(ui_.offered, (std::vector<std::string>{"A", "B"}));
  EXPECT_STREQ(chosen_->device, "B");
  EXPECT_EQ(chosen_->variable_type, 30u);
  EXPECT_EQ(fake_.CallsStartingWith("Vision.StrategyFileInterface.Open").back(),
            "Vision.StrategyFileInterface.Open(\"b.vst\")");
  ui_.device = std::nullopt;
  EXPECT_EQ(Select(), nullptr);
  ui_.device = 2;
  EXPECT_EQ(Select(), nullptr);
  EXPECT_TRUE(capture_.Contains("Selected device out-of-step with list of devices"));
}

}  // namespace
