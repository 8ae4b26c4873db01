/*
 * Checks the registry of analysis types: built-in types take ids 0 to 209 and plug-in types follow
 * in registration order. Tests that register plug-ins first call Initialise_Analysis_Types, except
 * the one showing that registration is refused without it. A successful registration writes the
 * new ids into the plug-in's own array and appends the plug-in to a list; the refusal tests check
 * that ids, type count and list are left alone. Later tests cover the guard that freezes the
 * registry during a run and the order in which plug-in hooks are called.
 */
#include "analysis/analysis_types.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <vector>

#include "tests/support/registry_fixture.h"

namespace {

// A plug-in's type array as a plug-in would fill it.
std::vector<AnalysisTypeDefinition> PluginTypes(const char* prefix, int n) {
  std::vector<AnalysisTypeDefinition> types(n);
  for (int i = 0; i < n; ++i) {
    // A marker the registry would not hand out: still -7 afterwards means a refused registration
    // left the plug-in's array untouched.
    types[i].id = -7;
    std::snprintf(types[i].name, sizeof types[i].name, "%s_%d", prefix, i);
    std::snprintf(types[i].short_name, sizeof types[i].short_name, "%s%d", prefix, i);
    // A bit above the lower 32, so a category narrowed to 32 bits on its way through the registry
    // would come back as 0.
    types[i].category = uint64_t{1} << 55;
    types[i].result_abscissa = 2;
    types[i].requirements[35] = 1;
    // Differs per type, so an entry stored under the wrong id shows up.
    types[i].plot_max = 5.0f + i;
  }
  return types;
}

// The types are taken by non-const reference because registration writes the assigned ids into
// them. Without a table the plug-in offers no hooks.
bool Register(const char* name, std::vector<AnalysisTypeDefinition>& types, PluginFunction* table = nullptr,
              uint32_t interface_number = kPluginInterfaceNumber) {
  return Register_Plugin_Analysis_Types(name, "lib.so", "description", 99, types.data(),
                                        static_cast<uint32_t>(types.size()), table, interface_number);
}

std::vector<int32_t> Ids(const std::vector<AnalysisTypeDefinition>& types) {
  std::vector<int32_t> ids;
  for (const auto& type : types) ids.push_back(type.id);
  return ids;
}

// What callers get for an id with no type behind it: null texts and functions, every category bit
// set, and limits from -FLT_MAX to FLT_MAX, which no finite value exceeds.
void ExpectEveryGetterGivesItsDefault(uint32_t id) {
  EXPECT_EQ(Get_Analysis_Type_Name(id), nullptr);
  EXPECT_EQ(Get_Analysis_Type_Short_Name(id), nullptr);
  EXPECT_EQ(Get_Analysis_Type_Units(id), nullptr);
  EXPECT_EQ(Get_Analysis_Type_Description(id), nullptr);
  EXPECT_EQ(Get_Analysis_Type_Category(id), ~uint64_t{0});
  EXPECT_EQ(Get_Analysis_Type_Kind(id), 0);
  EXPECT_EQ(Get_Analysis_Type_Data_Type(id), 0);
  EXPECT_EQ(Get_Analysis_Type_Unit_Class(id), 0);
  // Requirement 2 is set for built-in type 4, so when id 4 is asked on an empty registry a 0 can
  // only be the default.
  EXPECT_EQ(Get_Analysis_Type_Requirement(id, 2), 0);
  EXPECT_EQ(Get_Analysis_Type_Plot_Min(id), -FLT_MAX);
  EXPECT_EQ(Get_Analysis_Type_Plot_Max(id), FLT_MAX);
  EXPECT_EQ(Get_Analysis_Type_Warning_Min(id), -FLT_MAX);
  EXPECT_EQ(Get_Analysis_Type_Warning_Max(id), FLT_MAX);
  EXPECT_EQ(Get_Analysis_Type_Warning_StdDev(id), FLT_MAX);
  EXPECT_EQ(Get_Analysis_Type_Error_Min(id), -FLT_MAX);
  EXPECT_EQ(Get_Analysis_Type_Error_Max(id), FLT_MAX);
  EXPECT_EQ(Get_Analysis_Type_Error_StdDev(id), FLT_MAX);
  EXPECT_EQ(Get_Analysis_Type_Calculate_Function(id), nullptr);
  EXPECT_EQ(Get_Analysis_Type_Initialise_Function(id), nullptr);
  EXPECT_EQ(Get_Analysis_Type_Complete_Function(id), nullptr);
}

}  // namespace

TEST_F(RegistryTest, EmptyRegistryGivesDefaults) {
  EXPECT_EQ(Number_Of_Analysis_Types(), 0u);
  // Subtracting the 210 built-ins from an empty registry in uint32_t would give 4294967086.
  EXPECT_EQ(Number_Of_Plugin_Analysis_Types(), 0u);  // not an underflowed count
  // The literal and the constant are both expected from failed lookups, which pins the value of
  // kAnalysisTypeNotFound.
  EXPECT_EQ(Find_Analysis_Type("MFB"), 0xFFFFFFFFu);
  EXPECT_EQ(Find_Analysis_Type("BURN_ANGLE_10"), kAnalysisTypeNotFound);
  EXPECT_EQ(Get_Plugin_List(), nullptr);
  ExpectEveryGetterGivesItsDefault(0);
  // Id 4 is valid once the built-in types are loaded, so this shows that the getters check the
  // current size of the registry.
  ExpectEveryGetterGivesItsDefault(4);
}

TEST_F(RegistryTest, InitialisedRegistryHoldsTheBuiltInTypes) {
  Initialise_Analysis_Types();
  EXPECT_EQ(Number_Of_Analysis_Types(), 210u);
  EXPECT_EQ(Number_Of_Plugin_Analysis_Types(), 0u);
  EXPECT_EQ(Find_Analysis_Type("BURN_ANGLE_10"), 4u);
  EXPECT_STREQ(Get_Analysis_Type_Short_Name(4), "MFB10_");
  EXPECT_EQ(Find_Analysis_Type("burn_angle_10"), kAnalysisTypeNotFound);
  EXPECT_EQ(Find_Analysis_Type("BURN_ANGLE_1"), 1u);  // not a prefix match of BURN_ANGLE_10
  // The last built-in: 210 types end at id 209.
  EXPECT_EQ(Find_Analysis_Type("MOTOR_Q"), 209u);
  EXPECT_EQ(Find_Analysis_Type(nullptr), kAnalysisTypeNotFound);
  EXPECT_EQ(Find_Analysis_Type(""), kAnalysisTypeNotFound);
  EXPECT_EQ(Get_Analysis_Type_Requirement(4, 2), 1);
  EXPECT_EQ(Get_Analysis_Type_Requirement(4, 36), 0);
  // Converted to int this index would be -1 and could slip past a check of the upper bound alone.
  EXPECT_EQ(Get_Analysis_Type_Requirement(4, 0xFFFFFFFFu), 0);
  // The first id past the table, where an off-by-one bound would read one entry too far.
  ExpectEveryGetterGivesItsDefault(210);
  ExpectEveryGetterGivesItsDefault(0xFFFFFFFFu);
  // With no plug-in listed there is nobody to object, so validation succeeds, and nobody to fill a
  // volume, so that call reports false.
  EXPECT_TRUE(Validate_Plugin_Analysis_Requests(nullptr, nullptr));
  EXPECT_FALSE(Calculate_Plugin_Volume(nullptr, 0, nullptr));
  EXPECT_TRUE(entries_.empty());
}

// Each id is the size of the registry at that moment: 210 + 0, 1, 2 for the first plug-in, then
// 213 and 214 for the second.
TEST_F(RegistryTest, PluginTypesGetTheNextIdsWrittenBackInLoadOrder) {
  Initialise_Analysis_Types();
  auto first = PluginTypes("FIRST", 3);
  auto second = PluginTypes("SECOND", 2);
  ASSERT_TRUE(Register("first", first));
  ASSERT_TRUE(Register("second", second));

  EXPECT_EQ(Ids(first), (std::vector<int32_t>{210, 211, 212}));
  EXPECT_EQ(Ids(second), (std::vector<int32_t>{213, 214}));
  EXPECT_EQ(Number_Of_Analysis_Types(), 215u);
  EXPECT_EQ(Number_Of_Plugin_Analysis_Types(), 5u);
  EXPECT_EQ(Find_Analysis_Type("SECOND_1"), 214u);
  EXPECT_EQ(Find_Analysis_Type("BURN_ANGLE_10"), 4u);  // built-ins survive the regrowth
  EXPECT_STREQ(Get_Analysis_Type_Short_Name(4), "MFB10_");
  EXPECT_STREQ(Get_Analysis_Type_Short_Name(212), "FIRST2");
  EXPECT_EQ(Get_Analysis_Type_Category(210), uint64_t{1} << 55);
  EXPECT_EQ(Get_Analysis_Type_Requirement(213, 35), 1);
  // Id 214 is the second plug-in's type with i = 1, hence 5 + 1.
  EXPECT_EQ(Get_Analysis_Type_Plot_Max(214), 6.0f);

  const RegisteredPlugin* plugin = Get_Plugin_List();
  ASSERT_NE(plugin, nullptr);
  EXPECT_STREQ(plugin->name, "first");
  EXPECT_STREQ(plugin->file_name, "lib.so");
  EXPECT_STREQ(plugin->description, "description");
  EXPECT_EQ(plugin->plugin_number, 99u);
  EXPECT_EQ(plugin->type_count, 3u);
  ASSERT_NE(plugin->next, nullptr);
  EXPECT_STREQ(plugin->next->name, "second");
  EXPECT_EQ(plugin->next->type_count, 2u);
  EXPECT_EQ(plugin->next->next, nullptr);
}

TEST_F(RegistryTest, OtherInterfaceNumbersAreRefusedWithAWarning) {
  Initialise_Analysis_Types();
  // There is no rule that accepts newer plug-ins: larger numbers are refused just like smaller
  // ones.
  for (uint32_t interface_number : {0u, 226012939u, 226012941u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(interface_number);
    // Cleared in each round, so the warning found below belongs to this interface number and not
    // to an earlier one.
    entries_.clear();
    auto types = PluginTypes("OLD", 2);
    EXPECT_FALSE(Register("old", types, nullptr, interface_number));
    EXPECT_TRUE(Reported(LOG_WARNING, "Plugin incompatible with this version of Kordal\n"));
    EXPECT_EQ(Number_Of_Analysis_Types(), 210u);
    EXPECT_EQ(Ids(types), (std::vector<int32_t>{-7, -7}));
    EXPECT_EQ(Get_Plugin_List(), nullptr);
  }
}

TEST_F(RegistryTest, RegistrationNeedsTheBuiltInTypesFirst) {
  // Without them plug-in types would take ids 0.. that every caller reads as built-ins.
  auto types = PluginTypes("EARLY", 2);
  EXPECT_FALSE(Register("early", types));
  EXPECT_EQ(Number_Of_Analysis_Types(), 0u);
  EXPECT_EQ(Ids(types), (std::vector<int32_t>{-7, -7}));
  EXPECT_EQ(Get_Plugin_List(), nullptr);
}

// A plug-in may supply hooks alone: a null array with a count of 0 is accepted and listed, while a
// null array with a count of 3 is refused.
TEST_F(RegistryTest, RegistrationWithoutTypesOnlyListsThePlugin) {
  Initialise_Analysis_Types();
  EXPECT_TRUE(
      Register_Plugin_Analysis_Types("volume only", "v.so", "", 1, nullptr, 0, nullptr, kPluginInterfaceNumber));
  EXPECT_EQ(Number_Of_Analysis_Types(), 210u);
  ASSERT_NE(Get_Plugin_List(), nullptr);
  EXPECT_EQ(Get_Plugin_List()->type_count, 0u);

  EXPECT_FALSE(Register_Plugin_Analysis_Types("bad", "b.so", "", 1, nullptr, 3, nullptr, kPluginInterfaceNumber));
  EXPECT_EQ(Number_Of_Analysis_Types(), 210u);
  // The refused plug-in was not appended, so "volume only" is still the only entry.
  EXPECT_EQ(Get_Plugin_List()->next, nullptr);
}

// Ids are int32_t, and 210 + 2147483647 = 2147483857 lies beyond the largest one, 2147483647. The
// array really holds one type, so the count has to be refused before the entries are walked.
TEST_F(RegistryTest, ATypeCountBeyondSignedIdsIsRefusedBeforeAnythingIsRead) {
  Initialise_Analysis_Types();
  auto types = PluginTypes("HUGE", 1);
  EXPECT_FALSE(Register_Plugin_Analysis_Types("huge", "h.so", "", 0, types.data(), 0x7FFFFFFFu, nullptr,
                                              kPluginInterfaceNumber));
  EXPECT_TRUE(Reported(LOG_WARNING, "Plugin huge registers too many analysis types (2147483647)\n"));
  EXPECT_EQ(types[0].id, -7);
  EXPECT_EQ(Number_Of_Analysis_Types(), 210u);
  EXPECT_EQ(Get_Plugin_List(), nullptr);
}

// Names and descriptions keep 63 characters and file names 255, each followed by a terminator.
// Cutting a text does not make the registration fail.
TEST_F(RegistryTest, PluginTextsAreCutToTheirFields) {
  Initialise_Analysis_Types();
  const std::string long_text(300, 'x');
  auto types = PluginTypes("LONG", 1);
  std::memset(types[0].units, 'u', sizeof types[0].units);  // no terminator inside the field
  ASSERT_TRUE(Register_Plugin_Analysis_Types(long_text.c_str(), long_text.c_str(), long_text.c_str(), 0, types.data(),
                                             1, nullptr, kPluginInterfaceNumber));
  EXPECT_EQ(std::strlen(Get_Plugin_List()->name), 63u);
  EXPECT_EQ(std::strlen(Get_Plugin_List()->file_name), 255u);
  EXPECT_EQ(std::strlen(Get_Plugin_List()->description), 63u);
  // The plug-in's units had no terminator, so the registry must add its own after nine characters
  // instead of reading on into the next field.
  EXPECT_STREQ(Get_Analysis_Type_Units(210), "uuuuuuuuu");
}

TEST_F(RegistryTest, CopyTakesEveryFieldButTheGaps) {
  AnalysisTypeDefinition source{};
  source.id = 17;
  std::memset(source.name, 'N', sizeof source.name);
  // The two reserved arrays get nonzero bytes; the copy starts zeroed, so the zeros expected there
  // show that they were skipped.
  std::memset(source.reserved_after_name, 0xAA, sizeof source.reserved_after_name);
  std::memset(source.reserved_after_description, 0xBB, sizeof source.reserved_after_description);
  std::strcpy(source.short_name, "S_");
  std::strcpy(source.description, "Description");
  source.category = 1u << 3;
  source.required_abscissa = 1;
  source.result_abscissa = 9;
  source.units_class = 12;
  source.plot_min = -1.5f;
  source.plot_max = 2.5f;
  source.requirements[0] = source.requirements[35] = 1;
  source.warning_min = 1;
  source.warning_max = 2;
  source.warning_std_dev = 3;
  source.error_min = 4;
  source.error_max = 5;
  source.error_std_dev = 6;
  // Any non-null function address will do: the pointer is only compared in this test, never
  // called.
  source.calculate = reinterpret_cast<PluginFunction>(&Find_Analysis_Type);

  AnalysisTypeDefinition copy{};
  ASSERT_TRUE(Copy_Analysis_Type(&source, &copy));
  EXPECT_EQ(copy.id, 17);
  EXPECT_EQ(std::string(copy.name), std::string(63, 'N'));
  EXPECT_EQ(copy.reserved_after_name[0], 0);
  EXPECT_EQ(copy.reserved_after_description[1], 0);
  EXPECT_STREQ(copy.short_name, "S_");
  EXPECT_STREQ(copy.description, "Description");
  EXPECT_EQ(copy.category, 8u);
  EXPECT_EQ(copy.result_abscissa, 9);
  EXPECT_EQ(copy.units_class, 12);
  EXPECT_EQ(copy.plot_min, -1.5f);
  EXPECT_EQ(copy.requirements[35], 1);
  EXPECT_EQ(copy.requirements[1], 0);
  EXPECT_EQ(copy.error_std_dev, 6.0f);
  EXPECT_EQ(copy.calculate, source.calculate);
  // Not set in the source, so null has to stay null.
  EXPECT_EQ(copy.initialise, nullptr);

  EXPECT_FALSE(Copy_Analysis_Type(nullptr, &copy));
  EXPECT_FALSE(Copy_Analysis_Type(&source, nullptr));
}

TEST_F(RegistryTest, InitialisingAgainDropsPluginTypesAndFreeEmptiesIt) {
  Initialise_Analysis_Types();
  auto types = PluginTypes("GONE", 2);
  ASSERT_TRUE(Register("gone", types));
  // A second call rebuilds the registry instead of adding to it. Ids 210 and 211, handed out
  // before, no longer name a type, and the plug-in would have to register again.
  Initialise_Analysis_Types();
  EXPECT_EQ(Number_Of_Analysis_Types(), 210u);
  EXPECT_EQ(Find_Analysis_Type("GONE_0"), kAnalysisTypeNotFound);
  EXPECT_EQ(Get_Plugin_List(), nullptr);

  Free_Analysis_Types();
  EXPECT_EQ(Number_Of_Analysis_Types(), 0u);
  EXPECT_EQ(Find_Analysis_Type("BURN_ANGLE_10"), kAnalysisTypeNotFound);
  ExpectEveryGetterGivesItsDefault(4);
}

TEST_F(RegistryTest, TheRegistryIsNotReplacedWhileAnAnalysisRuns) {
  Initialise_Analysis_Types();
  auto first = PluginTypes("FIRST", 1);
  ASSERT_TRUE(Register("first", first));
  // A reader keeps this pointer during a run. Replacing or growing the table would leave it
  // dangling, which is what the guard prevents.
  const char* readers_view = Get_Analysis_Type_Name(210);
  {
    // Runs are counted: the guard makes 1, the second run 2, and its end brings it back to 1. A
    // plain flag would be cleared by the inner end while the outer run goes on.
    AnalysisRunGuard outer;
    Begin_Analysis_Run();  // a second, overlapping run
    End_Analysis_Run();
    EXPECT_TRUE(Is_Analysis_Running());

    auto late = PluginTypes("LATE", 2);
    EXPECT_FALSE(Register("late", late));
    EXPECT_TRUE(Reported(LOG_WARNING, "Cannot register analysis types while an analysis is running\n"));
    EXPECT_EQ(Ids(late), (std::vector<int32_t>{-7, -7}));
    // During a run both calls do nothing: the count stays at 211, the 210 built-ins and FIRST_0.
    Initialise_Analysis_Types();
    Free_Analysis_Types();
    EXPECT_EQ(Number_Of_Analysis_Types(), 211u);
    // Compares addresses, not text: a rebuilt table with the same names would not do.
    EXPECT_EQ(Get_Analysis_Type_Name(210), readers_view);  // the same table, still valid
    EXPECT_STREQ(readers_view, "FIRST_0");
    EXPECT_EQ(Get_Plugin_List()->next, nullptr);
  }
  // Leaving the block destroyed the guard, which ended the outer run.
  EXPECT_FALSE(Is_Analysis_Running());
  End_Analysis_Run();  // an unmatched end does not wrap the guard round
  EXPECT_FALSE(Is_Analysis_Running());
  auto late = PluginTypes("LATE", 2);
  EXPECT_TRUE(Register("late", late));
  // The ids follow on from 210, so the attempt refused during the run used none up.
  EXPECT_EQ(Ids(late), (std::vector<int32_t>{211, 212}));
}

namespace {
// Hooks are plain function pointers and cannot capture anything, so they record their calls here.
// A test has to clear it before each sequence it checks.
std::vector<int> calls;
// Returning 0 means the volume was not supplied, so the next plug-in is asked.
int DeclineVolume(FileData*, uint32_t, float**) {
  calls.push_back(1);
  return 0;
}
// Writes the channel number into the first entry, which lets the test see that the argument and
// the caller's buffer both came through. The buffer must have room for at least one float.
int FillVolume(FileData*, uint32_t channel, float** volume) {
  calls.push_back(2);
  (*volume)[0] = static_cast<float>(channel);
  return 1;
}
// Would also claim success, so a search that went past FillVolume is visible only through the 3
// left in calls.
int NeverCalled(FileData*, uint32_t, float**) {
  calls.push_back(3);
  return 1;
}
void ValidateFirst(FileData*, AnalysisConfig*) { calls.push_back(10); }
void ValidateThird(FileData*, AnalysisConfig*) { calls.push_back(30); }

// The table is local and gone on return, so the registry has to keep its own copy of the entries.
// Casting to PluginFunction hides each signature; the slot alone tells how an entry must be
// called, so a hook in the wrong slot would be called with the wrong arguments.
void RegisterHooks(const char* name, PluginFunction volume, PluginFunction validate) {
  PluginFunction table[kPluginEntryPoints] = {};
  table[kPluginCalculateVolumeSlot] = volume;
  table[kPluginValidateRequestsSlot] = validate;
  ASSERT_TRUE(Register_Plugin_Analysis_Types(name, "", "", 0, nullptr, 0, table, kPluginInterfaceNumber));
}
}  // namespace

TEST_F(RegistryTest, PluginHooksAreCalledInRegistrationOrder) {
  Initialise_Analysis_Types();
  RegisterHooks("first", reinterpret_cast<PluginFunction>(&DeclineVolume),
                reinterpret_cast<PluginFunction>(&ValidateFirst));
  // Has no validate hook: a null slot must be skipped, not called.
  RegisterHooks("second", reinterpret_cast<PluginFunction>(&FillVolume), nullptr);
  RegisterHooks("third", reinterpret_cast<PluginFunction>(&NeverCalled),
                reinterpret_cast<PluginFunction>(&ValidateThird));
  EXPECT_EQ(Get_Plugin_List()->entry_points[kPluginCalculateVolumeSlot],
            reinterpret_cast<PluginFunction>(&DeclineVolume));

  calls.clear();
  EXPECT_TRUE(Validate_Plugin_Analysis_Requests(nullptr, nullptr));
  // Unlike the volume search, validation does not stop at the first plug-in: both validate hooks
  // run, the first and the third.
  EXPECT_EQ(calls, (std::vector<int>{10, 30}));

  calls.clear();
  float volume[1] = {0};
  // The hook receives the address of this pointer and writes through it into volume.
  float* table = volume;
  // Channel 5: the first plug-in records 1 and declines, the second records 2, stores 5.0 and
  // returns 1, and the third is not asked.
  EXPECT_TRUE(Calculate_Plugin_Volume(nullptr, 5, &table));
  EXPECT_EQ(calls, (std::vector<int>{1, 2}));  // the first plug-in that fills it wins
  EXPECT_EQ(volume[0], 5.0f);
}
