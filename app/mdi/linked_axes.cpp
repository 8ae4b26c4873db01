#include "app/mdi/linked_axes.h"

#include "plot/axis_ranges.h"

namespace kordal::app {

namespace {

AxisRange ReadY(const kordal::plot::PlotState& state, int axis) {
  AxisRange r;
  kordal::plot::GetYAxisRange(state, &r.minimum, &r.maximum, &r.steps, &r.magnitude, axis);
  return r;
}

}  // namespace

std::optional<LinkedRanges> ReadLinkedRanges(const kordal::plot::PlotState& source) {
  LinkedRanges ranges;
  ranges.abscissa = kordal::plot::GetAbscissaType(source, &ranges.calculated);
  kordal::plot::GetXAxisRange(source, &ranges.x.minimum, &ranges.x.maximum, &ranges.x.steps, &ranges.x.magnitude);
  bool left = false, right = false;
  kordal::plot::GetUsedYAxes(source, &left, &right);
  if (left) {
    ranges.left = ReadY(source, 0);
    ranges.right = right ? ReadY(source, 1) : ranges.left;
  } else if (right) {
    ranges.right = ReadY(source, 1);
    ranges.left = ranges.right;
  } else {
    return std::nullopt;
  }
  return ranges;
}

bool ApplyLinkedRanges(const LinkedRanges& ranges, kordal::plot::PlotState& target, bool copy_x, bool copy_y) {
  uint32_t calculated = 0;
  if (kordal::plot::GetAbscissaType(target, &calculated) != ranges.abscissa || calculated != ranges.calculated)
    return false;
  if (copy_x)
    kordal::plot::SetXAxisRange(target, ranges.x.minimum, ranges.x.maximum, ranges.x.steps, ranges.x.magnitude);
  if (copy_y) {
    kordal::plot::SetYAxisRange(target, ranges.left.minimum, ranges.left.maximum, ranges.left.steps,
                                ranges.left.magnitude, 0);
    kordal::plot::SetYAxisRange(target, ranges.right.minimum, ranges.right.maximum, ranges.right.steps,
                                ranges.right.magnitude, 1);
  }
  return true;
}

}  // namespace kordal::app
