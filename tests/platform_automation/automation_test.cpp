// The automation facade: the host's registry creates nothing (no "Vision.*" or "Word.*" server
// here), the fake answers what a test scripted, logs every call in order and fails any member
// or server it is told to; the readers of results tell failure, empty and values apart.
#include "platform/automation/automation.h"

#include <gtest/gtest.h>

#include "platform/automation/fake_automation.h"

namespace {

using kordal::automation::Arguments;
using kordal::automation::FakeAutomation;
using kordal::automation::Result;
using kordal::automation::Variant;

// Tests in this fixture may point the facade's one shared registry at a fake that lives on the
// test body's own stack.
class Automation : public ::testing::Test {
 protected:
  // The fake is a local of the test body and is already destroyed when this runs. Without the
  // reset, the next test in the process would call through a dangling pointer. A null registry
  // brings the host's own back, which the first test relies on in whatever order the tests run.
  void TearDown() override { kordal::automation::SetServerRegistry(nullptr); }
};

TEST_F(Automation, TheHostRegistryHoldsNoServer) {
  // The empty name is tried as well: it must yield null like an unknown server.
  for (const char* server : {"Vision.ProjectInterface", "Vision.StrategyFileInterface", "Word.Application", ""}) {
    EXPECT_EQ(kordal::automation::GetInstance(server, true), nullptr) << server;
    EXPECT_EQ(kordal::automation::CreateInstance(server), nullptr) << server;
  }
  EXPECT_FALSE(kordal::automation::RaiseApplicationWindow("VISION", "VISION.exe"));
}

TEST_F(Automation, TheFakeAnswersScriptedMembersAndLogsEveryCall) {
  FakeAutomation fake;
  kordal::automation::SetServerRegistry(&fake);
  // The object returned here is the very one GetInstance hands out later, so the test can script
  // it before or after the lookup.
  auto project = fake.AddServer("Vision.ProjectInterface");
  auto devices = fake.NewObject("devices");
  devices->SetProperty("Count", int64_t{2});
  // The answer is computed at each read from the arguments passed: Item with 2 gives "child" +
  // "2". A read without an argument would throw from at(0).
  devices->SetPropertyAnswer("Item", [](const Arguments& arguments) -> Result {
    return Variant{std::string("child") + kordal::automation::Describe(arguments.at(0))};
  });
  project->SetProperty("Devices", devices);
  project->SetMethod("Open", int64_t{0});

  EXPECT_EQ(kordal::automation::CreateInstance("Word.Application"), nullptr);  // unknown server
  auto instance = kordal::automation::GetInstance("Vision.ProjectInterface", true);
  ASSERT_EQ(instance, project);
  auto collection = kordal::automation::AsObject(instance->GetProperty("Devices"));
  ASSERT_EQ(collection, devices);
  EXPECT_EQ(kordal::automation::AsInteger(collection->GetProperty("Count")), 2);
  EXPECT_EQ(kordal::automation::AsText(collection->GetProperty("Item", {int64_t{2}})), "child2");
  EXPECT_EQ(kordal::automation::AsInteger(instance->CallMethod("Open", {std::string("a.vst")})), 0);
  EXPECT_FALSE(instance->GetProperty("Missing").has_value());  // a member it was not given
  // A put needs no earlier SetProperty: the value is kept under the member's name, and PutValue
  // reads it back without adding a log entry.
  EXPECT_TRUE(instance->PutProperty("Visible", true));
  EXPECT_EQ(project->PutValue("Visible"), Variant{true});

  // The whole log is compared, so scripting calls must leave no entry, while the refused server
  // and the missing member must. A property read is logged in the same form as a method call, with
  // texts quoted and integers bare.
  EXPECT_EQ(fake.Calls(), (std::vector<std::string>{
                              "CreateInstance(\"Word.Application\")",
                              "GetInstance(\"Vision.ProjectInterface\", true)",
                              "Vision.ProjectInterface.Devices()",
                              "devices.Count()",
                              "devices.Item(2)",
                              "Vision.ProjectInterface.Open(\"a.vst\")",
                              "Vision.ProjectInterface.Missing()",
                              "Vision.ProjectInterface.Visible = true",
                          }));
}

TEST_F(Automation, AnyMemberOrServerCanBeMadeToFail) {
  FakeAutomation fake;
  kordal::automation::SetServerRegistry(&fake);
  auto project = fake.AddServer("Vision.ProjectInterface");
  fake.AddServer("Vision.StrategyFileInterface");
  project->SetProperty("RootDevice", fake.NewObject("root"));
  project->SetMethod("Open", int64_t{0});
  // A failure is keyed by the object's name, a dot and the member, as in the log, and overrides an
  // answer scripted before it. Visible below was never scripted and can still be made to fail.
  fake.FailMember("Vision.ProjectInterface.RootDevice");
  fake.FailMember("Vision.ProjectInterface.Open");
  fake.FailMember("Vision.ProjectInterface.Visible");
  fake.FailServer("Vision.StrategyFileInterface");

  EXPECT_FALSE(project->GetProperty("RootDevice").has_value());
  EXPECT_FALSE(project->CallMethod("Open", {}).has_value());
  EXPECT_FALSE(project->PutProperty("Visible", true));
  // A refused put stores nothing.
  EXPECT_FALSE(project->PutValue("Visible").has_value());
  EXPECT_EQ(kordal::automation::CreateInstance("Vision.StrategyFileInterface"), nullptr);
  EXPECT_EQ(kordal::automation::GetInstance("Vision.StrategyFileInterface", false), nullptr);
  // Three member calls and two server calls make the five; PutValue is not counted.
  EXPECT_EQ(fake.Calls().size(), 5u);  // failed calls are logged too
  fake.SetWindowPresent(true);
  EXPECT_TRUE(kordal::automation::RaiseApplicationWindow("VISION", "VISION.exe"));
  // The prefix filter leaves out the five calls logged earlier.
  EXPECT_EQ(fake.CallsStartingWith("RaiseApplicationWindow"),
            std::vector<std::string>{"RaiseApplicationWindow(\"VISION\", \"VISION.exe\")"});
}

TEST_F(Automation, ReadersTellFailureEmptyAndValuesApart) {
  struct Case {
    Result result;
    bool null;
    std::optional<int64_t> integer;
    std::string text;
  };
  // A double is read as an integer only when it is whole: 3.0 gives 3, 3.5 gives nothing rather
  // than 3. AsText does not convert numbers, and returns "" for a failure and for an empty text
  // alike; only IsNull separates those two.
  const Case cases[] = {
      {std::nullopt, true, std::nullopt, ""},
      {Variant{}, true, std::nullopt, ""},
      {Variant{kordal::automation::ObjectPtr{}}, true, std::nullopt, ""},
      {Variant{int64_t{3}}, false, 3, ""},
      {Variant{3.0}, false, 3, ""},
      {Variant{3.5}, false, std::nullopt, ""},
      {Variant{true}, false, 1, ""},
      {Variant{std::string("")}, false, std::nullopt, ""},
      {Variant{std::string("a b")}, false, std::nullopt, "a b"},
  };
  for (const Case& c : cases) {
    // A failed result holds no value to describe, so it is tested before being dereferenced.
    const std::string shown = c.result ? kordal::automation::Describe(*c.result) : "failed";
    EXPECT_EQ(kordal::automation::IsNull(c.result), c.null) << shown;
    EXPECT_EQ(kordal::automation::AsInteger(c.result), c.integer) << shown;
    EXPECT_EQ(kordal::automation::AsText(c.result), c.text) << shown;
  }
}

}  // namespace
