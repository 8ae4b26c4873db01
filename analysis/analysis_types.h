#pragma once
// The process-wide registry of analysis types: the built-in results and those that
// analysis plug-ins add at run time. Everything else names a result by its index here.
//
// Written only on the GUI thread (start-up, plug-in loading, exit) and read without
// locks afterwards; writers refuse to replace the table while an analysis runs.
#include <cstddef>
#include <cstdint>

struct FileData;
struct AnalysisConfig;

// An entry point of a plug-in, stored untyped; its user casts it to the real prototype.
using PluginFunction = void (*)();

inline constexpr uint32_t kNumberOfBuiltinAnalysisTypes = 210;
inline constexpr uint32_t kPluginInterfaceNumber = 226012940;
inline constexpr uint32_t kAnalysisTypeNotFound = 0xFFFFFFFFu;
inline constexpr uint32_t kAnalysisRequirementFlags = 36;  // one per channel type
inline constexpr std::size_t kPluginEntryPoints = 8;       // slots 0-6 exports, 7 logmessage
inline constexpr std::size_t kPluginExports = 7;
inline constexpr std::size_t kPluginCalculateVolumeSlot = 5;
inline constexpr std::size_t kPluginValidateRequestsSlot = 6;
inline constexpr std::size_t kPluginLogSlot = 7;

// Binary layout shared with plug-ins: 624 bytes, little-endian, texts zero-terminated.
struct AnalysisTypeDefinition {
  int32_t id;
  char name[64];
  uint8_t reserved_after_name[4];
  uint64_t category;  // the single bit of the producing calculation group, or 0
  int32_t required_abscissa;
  int32_t result_abscissa;
  int32_t units_class;
  char short_name[64];
  char units[10];
  char description[256];
  uint8_t reserved_after_description[2];
  float plot_min;
  float plot_max;
  int32_t requirements[kAnalysisRequirementFlags];
  float warning_min;
  float warning_max;
  float warning_std_dev;
  float error_min;
  float error_max;
  float error_std_dev;
  PluginFunction calculate;
  PluginFunction initialise;
  PluginFunction complete;
};

static_assert(sizeof(AnalysisTypeDefinition) == 624);
static_assert(offsetof(AnalysisTypeDefinition, id) == 0);
static_assert(offsetof(AnalysisTypeDefinition, name) == 4);
static_assert(offsetof(AnalysisTypeDefinition, category) == 72);
static_assert(offsetof(AnalysisTypeDefinition, required_abscissa) == 80);
static_assert(offsetof(AnalysisTypeDefinition, result_abscissa) == 84);
static_assert(offsetof(AnalysisTypeDefinition, units_class) == 88);
static_assert(offsetof(AnalysisTypeDefinition, short_name) == 92);
static_assert(offsetof(AnalysisTypeDefinition, units) == 156);
static_assert(offsetof(AnalysisTypeDefinition, description) == 166);
static_assert(offsetof(AnalysisTypeDefinition, plot_min) == 424);
static_assert(offsetof(AnalysisTypeDefinition, plot_max) == 428);
static_assert(offsetof(AnalysisTypeDefinition, requirements) == 432);
static_assert(offsetof(AnalysisTypeDefinition, warning_min) == 576);
static_assert(offsetof(AnalysisTypeDefinition, warning_max) == 580);
static_assert(offsetof(AnalysisTypeDefinition, warning_std_dev) == 584);
static_assert(offsetof(AnalysisTypeDefinition, error_min) == 588);
static_assert(offsetof(AnalysisTypeDefinition, error_max) == 592);
static_assert(offsetof(AnalysisTypeDefinition, error_std_dev) == 596);
static_assert(offsetof(AnalysisTypeDefinition, calculate) == 600);
static_assert(offsetof(AnalysisTypeDefinition, initialise) == 608);
static_assert(offsetof(AnalysisTypeDefinition, complete) == 616);

// One registered plug-in, kept in registration order.
struct RegisteredPlugin {
  char name[64];
  char file_name[256];
  char description[64];
  uint32_t plugin_number;  // the plug-in's own value, not interpreted
  uint32_t type_count;
  PluginFunction entry_points[kPluginExports];
  RegisteredPlugin* next;
};

// The prototypes of the two plug-in exports that the host itself calls.
using PluginCalculateVolume = int (*)(FileData* file, uint32_t channel, float** volume);
using PluginValidateRequests = void (*)(FileData* file, AnalysisConfig* config);

// The registration callback handed to a plug-in's RegisterAnalysisChannels.
using RegisterPluginCallback = bool (*)(const char* name, const char* file_name, const char* description,
                                        uint32_t plugin_number, AnalysisTypeDefinition* types, uint32_t type_count,
                                        PluginFunction* entry_points, uint32_t interface_number);

// Life cycle
void Initialise_Analysis_Types();
void Free_Analysis_Types();
bool Register_Plugin_Analysis_Types(const char* name, const char* file_name, const char* description,
                                    uint32_t plugin_number, AnalysisTypeDefinition* types, uint32_t type_count,
                                    PluginFunction* entry_points, uint32_t interface_number);
bool Copy_Analysis_Type(const AnalysisTypeDefinition* source, AnalysisTypeDefinition* destination);

// Analysis runs hold this guard (a count, so several may overlap) for as long as any
// thread may read the registry; the registry is not replaced or freed while it is held.
void Begin_Analysis_Run();
void End_Analysis_Run();
bool Is_Analysis_Running();

class AnalysisRunGuard {
 public:
  AnalysisRunGuard() { Begin_Analysis_Run(); }
  ~AnalysisRunGuard() { End_Analysis_Run(); }
  AnalysisRunGuard(const AnalysisRunGuard&) = delete;
  AnalysisRunGuard& operator=(const AnalysisRunGuard&) = delete;
};

// Getters: a bad id, or no registry, gives the documented default.
uint32_t Number_Of_Analysis_Types();
uint32_t Number_Of_Plugin_Analysis_Types();
const char* Get_Analysis_Type_Name(uint32_t id);
const char* Get_Analysis_Type_Short_Name(uint32_t id);
const char* Get_Analysis_Type_Units(uint32_t id);
const char* Get_Analysis_Type_Description(uint32_t id);
uint64_t Get_Analysis_Type_Category(uint32_t id);
int32_t Get_Analysis_Type_Kind(uint32_t id);
int32_t Get_Analysis_Type_Data_Type(uint32_t id);
int32_t Get_Analysis_Type_Unit_Class(uint32_t id);
int32_t Get_Analysis_Type_Requirement(uint32_t id, uint32_t channel_type);
float Get_Analysis_Type_Plot_Min(uint32_t id);
float Get_Analysis_Type_Plot_Max(uint32_t id);
float Get_Analysis_Type_Warning_Min(uint32_t id);
float Get_Analysis_Type_Warning_Max(uint32_t id);
float Get_Analysis_Type_Warning_StdDev(uint32_t id);
float Get_Analysis_Type_Error_Min(uint32_t id);
float Get_Analysis_Type_Error_Max(uint32_t id);
float Get_Analysis_Type_Error_StdDev(uint32_t id);
PluginFunction Get_Analysis_Type_Calculate_Function(uint32_t id);
PluginFunction Get_Analysis_Type_Initialise_Function(uint32_t id);
PluginFunction Get_Analysis_Type_Complete_Function(uint32_t id);
uint32_t Find_Analysis_Type(const char* identifier);
const RegisteredPlugin* Get_Plugin_List();

// Calls into the registered plug-ins, in registration order.
bool Validate_Plugin_Analysis_Requests(FileData* file, AnalysisConfig* config);
bool Calculate_Plugin_Volume(FileData* file, uint32_t channel, float** volume);

// The compiled-in table (builtin_types.cpp): fills record `index` < kNumberOfBuiltinAnalysisTypes.
bool Get_Builtin_Analysis_Type(uint32_t index, AnalysisTypeDefinition* record);
