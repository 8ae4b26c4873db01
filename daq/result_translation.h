#pragma once
// Translation of stored analysis-result identifiers between file versions.
//
// Files store an analysis result as its position in the result list of the release that
// wrote them, and that list grew and was reordered from release to release. ResultTypeTable
// gives, for each of 132 results, its identifier in each of 23 numberings (-1 where a
// numbering lacks it): columns 0 to 21 are the numberings of older releases, column 22 that
// of the analysis-type registry of newer ones. Two file kinds pick columns by version apart:
// the .daq configuration file (kind 1) and the project file's plot lists (kind 0).
//
// Everything here is constant after its first use and may be called from any thread.
#include <array>
#include <cstdint>

#include "analysis/analysis_settings.h"

inline constexpr uint32_t kResultTableRows = 132;
inline constexpr uint32_t kResultTableColumns = 23;
inline constexpr uint8_t kDAQFileNumbering = 1;
inline constexpr uint8_t kProjectNumbering = 0;

struct ResultTypeRow {
  char name[kChannelNameSize];  // the result's registry identifier text
  int32_t id[kResultTableColumns];
};

// The table, rows in their fixed order (lookups by identifier take the first matching row).
const std::array<ResultTypeRow, kResultTableRows>& ResultTypeTable();

// The column (0 to 22) whose numbering a file of `version` and `kind` uses.
uint32_t ResultTableColumn(uint32_t version, uint8_t kind);

// The identifier under `wanted_version` of the result stored as `id` under `stored_version`
// (kind 1: .daq numbering, 0: project numbering); -1 when either numbering lacks it, or when
// the identifier is a registry identifier the registry or the table does not know. Equal
// versions give the identifier unchanged.
int32_t TranslateResultType(uint32_t id, uint32_t stored_version, uint32_t wanted_version, uint8_t kind);

namespace kordal::daq {

// Resolves the analysis type a CAN signal names. True, with *index set, when `type_name`
// (64 bytes) is a registered identifier. Otherwise, only with `fall_backs`: when it is a
// registered short name, or when `signal_name` without its trailing digits is one, the
// type's identifier replaces `type_name`, *index is set and the result is true. False, with
// nothing changed, when none of these finds a type. Each success is logged.
bool DetermineAnalysisType(char* type_name, const char* signal_name, uint32_t* index, bool fall_backs);

}  // namespace kordal::daq
