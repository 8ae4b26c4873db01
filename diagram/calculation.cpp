#include "diagram/calculation.h"

#include <cstdlib>
#include <map>
#include <mutex>

#include "analysis/filedata.h"
#include "diagram/plot_list.h"

KordalRTCalculation::KordalRTCalculation(PlotData* plot_in, PlotAxis* axis_in, const std::string&, const std::string&,
                                         const std::string&)
    : plot(plot_in), axis(axis_in) {
  if (!axis) return;
  kordal::diagram::ReleaseCalculationRecord(axis);
  kind = static_cast<int32_t>(axis->abscissa_kind);
}

KordalRTCalculation::~KordalRTCalculation() = default;

bool KordalRTCalculation::Calculate(uint32_t) { return false; }
bool KordalRTCalculation::IsValid() const { return false; }
std::string KordalRTCalculation::GetTypeName() const { return {}; }
bool KordalRTCalculation::Save(FILE*, int) const { return false; }
bool KordalRTCalculation::Load(FILE*, int) { return false; }

namespace kordal::diagram {
namespace {

std::mutex& TableMutex() {
  static std::mutex mutex;
  return mutex;
}

std::map<std::string, CalculationKind>& Table() {
  static std::map<std::string, CalculationKind> table;
  return table;
}

// A copy of the kind's entry, so that no lock is held while the kind's function runs.
bool FindKind(const std::string& type_name, CalculationKind* kind) {
  std::lock_guard lock(TableMutex());
  const auto found = Table().find(type_name);
  if (found == Table().end()) return false;
  *kind = found->second;
  return true;
}

template <typename Make>
std::unique_ptr<KordalRTCalculation> MakeSafely(Make make) {
  try {
    return make();
  } catch (...) {
    return nullptr;
  }
}

}  // namespace

void ReleaseCalculationRecord(PlotAxis* axis) {
  if (!axis) return;
  ChannelData* record = axis->channel_data;
  if (!record) return;
  if (axis->owns_data) {
    std::free(record->data);
    record->data = nullptr;
  }
  if (axis->owns_channel_data) {
    std::free(record);
    axis->channel_data = nullptr;
  }
}

bool RegisterCalculationKind(const std::string& type_name, CalculationKind kind) {
  if (type_name.empty() || !kind.copy || !kind.create) return false;
  std::lock_guard lock(TableMutex());
  Table()[type_name] = std::move(kind);
  return true;
}

void UnregisterCalculationKind(const std::string& type_name) {
  std::lock_guard lock(TableMutex());
  Table().erase(type_name);
}

bool IsCalculationKindRegistered(const std::string& type_name) {
  std::lock_guard lock(TableMutex());
  return Table().count(type_name) != 0;
}

std::unique_ptr<KordalRTCalculation> CopyCalculation(const KordalRTCalculation& other, PlotData* plot, PlotAxis* axis) {
  CalculationKind kind;
  if (!FindKind(other.GetTypeName(), &kind)) return nullptr;
  return MakeSafely([&] { return kind.copy(plot, axis, other); });
}

std::unique_ptr<KordalRTCalculation> CreateCalculation(const std::string& type_name, PlotData* plot, PlotAxis* axis) {
  CalculationKind kind;
  if (!FindKind(type_name, &kind)) return nullptr;
  return MakeSafely([&] { return kind.create(plot, axis); });
}

}  // namespace kordal::diagram
