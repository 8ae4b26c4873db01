/*
 * Keeps the table of analysis type records and the list of plug-ins that extended it.
 * Initialise_Analysis_Types fills the table from the compiled-in rows; a later registration builds
 * a longer copy, appends the plug-in's records and swaps it in, so it has to come after
 * initialisation. Getters go through record(), which turns a bad id into null and lets the caller
 * fall back to a default, while Find_Analysis_Type goes from a name to an id. Text pointers handed
 * out lead into the table itself and die when it is replaced or freed. A counter raised by
 * Begin_Analysis_Run and lowered by End_Analysis_Run blocks such changes.
 */
#include "analysis/analysis_types.h"

#include <atomic>
#include <cfloat>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

#include "util/log.h"

namespace {

// Invariant: count is 0 exactly when table is null, and table[i].id == i.
AnalysisTypeDefinition* table = nullptr;
uint32_t count = 0;
// Head of a singly linked list that owns its nodes; free_plugin_list deletes them.
RegisteredPlugin* plugins = nullptr;
std::atomic<int> running_analyses{0};

// Ids are signed 32-bit in the shared record, so the table never grows past that.
constexpr uint64_t kMaxAnalysisTypes = std::numeric_limits<int32_t>::max();

// Copies at most N - 1 characters and zero-fills the rest, so the field is terminated
// at its last byte whatever the source holds.
template <std::size_t N>
void copy_text(char (&destination)[N], const char* source) {
  // strnlen stops at N - 1, so an unterminated source is not read further. With N = 10, a
  // 12-character text gives 9 characters and one zero; a null source gives all zeros.
  const std::size_t length = source ? strnlen(source, N - 1) : 0;
  if (length > 0) std::memcpy(destination, source, length);
  std::memset(destination + length, 0, N - length);
}

// The single bounds check behind the getters. The pointer is valid only until the table is next
// replaced or freed.
const AnalysisTypeDefinition* record(uint32_t id) { return table && id < count ? &table[id] : nullptr; }

// Field is deduced from both the member pointer and the fallback, so the two types must match
// exactly; that is why callers pass ~uint64_t{0} or PluginFunction{} and not a bare 0 or nullptr.
template <typename Field>
Field field_or(uint32_t id, Field AnalysisTypeDefinition::*field, Field fallback) {
  const auto* type = record(id);
  return type ? type->*field : fallback;
}

template <std::size_t N>
const char* text_or_null(uint32_t id, char (AnalysisTypeDefinition::*field)[N]) {
  const auto* type = record(id);
  return type ? type->*field : nullptr;
}

bool registry_may_change(const char* action) {
  if (running_analyses.load() == 0) return true;
  logmessage(LOG_WARNING, "Cannot %s analysis types while an analysis is running\n", action);
  return false;
}

void free_plugin_list() {
  while (plugins) {
    // The link has to be read before the node that holds it is deleted.
    RegisteredPlugin* next = plugins->next;
    delete plugins;
    plugins = next;
  }
}

void free_table() {
  delete[] table;
  table = nullptr;
  count = 0;
}

// The trailing () zeroes the records, reserved bytes included. Returns null on failure, which
// callers must test.
AnalysisTypeDefinition* allocate_records(uint64_t records) {
  auto* fresh = new (std::nothrow) AnalysisTypeDefinition[records]();
  if (!fresh) logmessage(LOG_FATAL, "Cannot allocate memory\n");
  return fresh;
}

void check_id(const AnalysisTypeDefinition& type, uint32_t index) {
  if (type.id < 0 || static_cast<uint32_t>(type.id) != index)
    logmessage(LOG_FATAL, "Analysis configuration mismatched (%d)\n", static_cast<int>(index));
}

bool append_plugin(const char* name, const char* file_name, const char* description, uint32_t plugin_number,
                   uint32_t type_count, const PluginFunction* entry_points) {
  auto* node = new (std::nothrow) RegisteredPlugin();
  if (!node) {
    logmessage(LOG_FATAL, "Out of memory\n");
    return false;
  }
  copy_text(node->name, name);
  copy_text(node->file_name, file_name);
  copy_text(node->description, description);
  node->plugin_number = plugin_number;
  node->type_count = type_count;
  if (entry_points)
    for (std::size_t slot = 0; slot < kPluginExports; ++slot) node->entry_points[slot] = entry_points[slot];
  // Walking the address of each link lets an empty list and a filled one share the same code, and
  // appending at the end keeps registration order.
  RegisteredPlugin** tail = &plugins;
  while (*tail) tail = &(*tail)->next;
  *tail = node;
  return true;
}

}  // namespace

// Copies field by field so that texts pass through copy_text and end up terminated even if a
// plug-in's were not. The reserved bytes are not copied, and a new field in the record needs a
// line here.
bool Copy_Analysis_Type(const AnalysisTypeDefinition* source, AnalysisTypeDefinition* destination) {
  if (!source || !destination) return false;
  destination->id = source->id;
  copy_text(destination->name, source->name);
  destination->category = source->category;
  destination->required_abscissa = source->required_abscissa;
  destination->result_abscissa = source->result_abscissa;
  destination->units_class = source->units_class;
  copy_text(destination->short_name, source->short_name);
  copy_text(destination->units, source->units);
  copy_text(destination->description, source->description);
  destination->plot_min = source->plot_min;
  destination->plot_max = source->plot_max;
  std::memcpy(destination->requirements, source->requirements, sizeof destination->requirements);
  destination->warning_min = source->warning_min;
  destination->warning_max = source->warning_max;
  destination->warning_std_dev = source->warning_std_dev;
  destination->error_min = source->error_min;
  destination->error_max = source->error_max;
  destination->error_std_dev = source->error_std_dev;
  destination->calculate = source->calculate;
  destination->initialise = source->initialise;
  destination->complete = source->complete;
  return true;
}

// Plug-ins are dropped along with the table, because their types live in it. If allocation fails,
// the registry stays empty with count 0.
void Initialise_Analysis_Types() {
  if (!registry_may_change("reinitialise")) return;
  free_table();
  free_plugin_list();
  std::unique_ptr<AnalysisTypeDefinition[]> fresh(allocate_records(kNumberOfBuiltinAnalysisTypes));
  if (!fresh) return;
  for (uint32_t index = 0; index < kNumberOfBuiltinAnalysisTypes; ++index) {
    AnalysisTypeDefinition builtin{};
    Get_Builtin_Analysis_Type(index, &builtin);
    Copy_Analysis_Type(&builtin, &fresh[index]);
    check_id(fresh[index], index);
  }
  // The new table is published only once its records are filled.
  table = fresh.release();
  count = kNumberOfBuiltinAnalysisTypes;
}

void Free_Analysis_Types() {
  if (!registry_may_change("free")) return;
  free_table();
  free_plugin_list();
}

bool Register_Plugin_Analysis_Types(const char* name, const char* file_name, const char* description,
                                    uint32_t plugin_number, AnalysisTypeDefinition* types, uint32_t type_count,
                                    PluginFunction* entry_points, uint32_t interface_number) {
  if (interface_number != kPluginInterfaceNumber) {
    logmessage(LOG_WARNING, "Plugin incompatible with this version of Kordal\n");
    return false;
  }
  // Plug-in ids start after the built-ins; before those exist they would collide with them.
  if ((count == 0) != (table == nullptr) || count < kNumberOfBuiltinAnalysisTypes) return false;
  if (!registry_may_change("register")) return false;
  // A plug-in may register zero types, with a null array, and still take part through its entry
  // points.
  if (type_count > 0 && !types) {
    logmessage(LOG_WARNING, "Plugin %.64s passed no analysis types\n", name ? name : "");
    return false;
  }
  // The sum is 64-bit because a 32-bit one could wrap: 210 + 4294967295 would become 209 and pass
  // the limit check.
  const uint64_t total = uint64_t{count} + type_count;
  if (total > kMaxAnalysisTypes) {
    logmessage(LOG_WARNING, "Plugin %.64s registers too many analysis types (%u)\n", name ? name : "", type_count);
    return false;
  }
  std::unique_ptr<AnalysisTypeDefinition[]> fresh(allocate_records(total));
  if (!fresh) return false;
  for (uint32_t index = 0; index < count; ++index) {
    check_id(table[index], index);
    Copy_Analysis_Type(&table[index], &fresh[index]);
  }
  for (uint32_t added = 0; added < type_count; ++added) {
    const auto id = static_cast<int32_t>(count + added);
    // The id is also written into the caller's array, so the plug-in can read back what it was
    // given. With count 210 and three types, they get 210, 211 and 212.
    types[added].id = id;
    Copy_Analysis_Type(&types[added], &fresh[count + added]);
  }
  // The old table is still the copy source above, so it can be deleted only now.
  delete[] table;
  table = fresh.release();
  count = static_cast<uint32_t>(total);
  return append_plugin(name, file_name, description, plugin_number, type_count, entry_points);
}

void Begin_Analysis_Run() { ++running_analyses; }

void End_Analysis_Run() {
  int current = running_analyses.load();
  // A failed exchange reloads current, so the loop retests it. An End without a matching Begin
  // leaves the counter at 0 instead of making it negative.
  while (current > 0 && !running_analyses.compare_exchange_weak(current, current - 1)) {
  }
}

bool Is_Analysis_Running() { return running_analyses.load() > 0; }

uint32_t Number_Of_Analysis_Types() { return table ? count : 0; }

uint32_t Number_Of_Plugin_Analysis_Types() {
  return table && count > kNumberOfBuiltinAnalysisTypes ? count - kNumberOfBuiltinAnalysisTypes : 0;
}

const char* Get_Analysis_Type_Name(uint32_t id) { return text_or_null(id, &AnalysisTypeDefinition::name); }
const char* Get_Analysis_Type_Short_Name(uint32_t id) { return text_or_null(id, &AnalysisTypeDefinition::short_name); }
const char* Get_Analysis_Type_Units(uint32_t id) { return text_or_null(id, &AnalysisTypeDefinition::units); }
const char* Get_Analysis_Type_Description(uint32_t id) {
  return text_or_null(id, &AnalysisTypeDefinition::description);
}
// The default has all bits set, which keeps a bad id distinct from a type with no group, whose
// category is 0.
uint64_t Get_Analysis_Type_Category(uint32_t id) {
  return field_or(id, &AnalysisTypeDefinition::category, ~uint64_t{0});
}
int32_t Get_Analysis_Type_Kind(uint32_t id) { return field_or(id, &AnalysisTypeDefinition::required_abscissa, 0); }
int32_t Get_Analysis_Type_Data_Type(uint32_t id) { return field_or(id, &AnalysisTypeDefinition::result_abscissa, 0); }
int32_t Get_Analysis_Type_Unit_Class(uint32_t id) { return field_or(id, &AnalysisTypeDefinition::units_class, 0); }
int32_t Get_Analysis_Type_Requirement(uint32_t id, uint32_t channel_type) {
  const auto* type = record(id);
  return type && channel_type < kAnalysisRequirementFlags ? type->requirements[channel_type] : 0;
}
float Get_Analysis_Type_Plot_Min(uint32_t id) { return field_or(id, &AnalysisTypeDefinition::plot_min, -FLT_MAX); }
float Get_Analysis_Type_Plot_Max(uint32_t id) { return field_or(id, &AnalysisTypeDefinition::plot_max, FLT_MAX); }
float Get_Analysis_Type_Warning_Min(uint32_t id) {
  return field_or(id, &AnalysisTypeDefinition::warning_min, -FLT_MAX);
}
float Get_Analysis_Type_Warning_Max(uint32_t id) { return field_or(id, &AnalysisTypeDefinition::warning_max, FLT_MAX); }
float Get_Analysis_Type_Warning_StdDev(uint32_t id) {
  return field_or(id, &AnalysisTypeDefinition::warning_std_dev, FLT_MAX);
}
float Get_Analysis_Type_Error_Min(uint32_t id) { return field_or(id, &AnalysisTypeDefinition::error_min, -FLT_MAX); }
float Get_Analysis_Type_Error_Max(uint32_t id) { return field_or(id, &AnalysisTypeDefinition::error_max, FLT_MAX); }
float Get_Analysis_Type_Error_StdDev(uint32_t id) {
  return field_or(id, &AnalysisTypeDefinition::error_std_dev, FLT_MAX);
}
PluginFunction Get_Analysis_Type_Calculate_Function(uint32_t id) {
  return field_or(id, &AnalysisTypeDefinition::calculate, PluginFunction{});
}
PluginFunction Get_Analysis_Type_Initialise_Function(uint32_t id) {
  return field_or(id, &AnalysisTypeDefinition::initialise, PluginFunction{});
}
PluginFunction Get_Analysis_Type_Complete_Function(uint32_t id) {
  return field_or(id, &AnalysisTypeDefinition::complete, PluginFunction{});
}

// Exact, case-sensitive match; the lowest id wins, so a built-in hides a plug-in type of the same
// name. Names over 63 characters were cut when stored and no longer match in full.
uint32_t Find_Analysis_Type(const char* identifier) {
  if (!identifier || !table) return kAnalysisTypeNotFound;
  for (uint32_t id = 0; id < count; ++id)
    if (std::strncmp(table[id].name, identifier, sizeof table[id].name) == 0) return id;
  return kAnalysisTypeNotFound;
}

const RegisteredPlugin* Get_Plugin_List() { return plugins; }

// The validators return nothing, so the result is true even with no plug-ins.
bool Validate_Plugin_Analysis_Requests(FileData* file, AnalysisConfig* config) {
  for (const RegisteredPlugin* plugin = plugins; plugin; plugin = plugin->next)
    if (auto validate = reinterpret_cast<PluginValidateRequests>(plugin->entry_points[kPluginValidateRequestsSlot]))
      validate(file, config);
  return true;
}

// Plug-ins are asked in turn until one returns exactly 1; later ones are then not called. Any
// other value passes the request on.
bool Calculate_Plugin_Volume(FileData* file, uint32_t channel, float** volume) {
  for (const RegisteredPlugin* plugin = plugins; plugin; plugin = plugin->next)
    if (auto calculate = reinterpret_cast<PluginCalculateVolume>(plugin->entry_points[kPluginCalculateVolumeSlot]))
      if (calculate(file, channel, volume) == 1) return true;
  return false;
}
