#include "app/mdi/linked_axes.h"

#include <gtest/gtest.h>

#include "analysis/abscissa.h"
#include "analysis/analysis_types.h"
#include "diagram/plot_list.h"
#include "plot/axis_ranges.h"

namespace kordal::app {
namespace {

using kordal::plot::PlotState;

// A plot list of one plot per y side in `sides` (0 left, 1 right) over `abscissa`, with the
// calculated-axis code `calculated`; freed with the list.
struct List {
  List(uint32_t abscissa, uint32_t calculated, std::initializer_list<int> sides) {
    for (int side : sides) {
      PlotData* plot = AppendPlot(&head);
      plot->x_axis = NewPlotAxis();
      plot->x_axis->abscissa_kind = abscissa;
      plot->x_axis->data_source_type = PLOT_ABSCISSA;
      plot->x_axis->analysis_type = calculated;
      plot->y_axis = NewPlotAxis();
      plot->y_axis->abscissa_kind = abscissa;
      plot->y_axis->axis_index = side;
    }
  }
  ~List() { FreePlotList(&head); }
  PlotData* head = nullptr;
};

AxisRange Y(const PlotState& s, int axis) {
  AxisRange r;
  kordal::plot::GetYAxisRange(s, &r.minimum, &r.maximum, &r.steps, &r.magnitude, axis);
  return r;
}
AxisRange X(const PlotState& s) {
  AxisRange r;
  kordal::plot::GetXAxisRange(s, &r.minimum, &r.maximum, &r.steps, &r.magnitude);
  return r;
}

TEST(LinkedAxes, CopiesToTheSameAbscissaAndCalculatedCodeOnly) {
  List source_list(ABSCISSA_CRANKANGLE, CALC_CRANKANGLE, {0, 1});
  PlotState source(nullptr, nullptr, source_list.head);
  kordal::plot::SetXAxisRange(source, -20.0f, 60.0f, 8, 0);
  kordal::plot::SetYAxisRange(source, 0.0f, 50.0f, 5, 1, 0);
  kordal::plot::SetYAxisRange(source, 1.0f, 3.0f, 2, -1, 1);
  const std::optional<LinkedRanges> ranges = ReadLinkedRanges(source);
  ASSERT_TRUE(ranges);

  List same_list(ABSCISSA_CRANKANGLE, CALC_CRANKANGLE, {0, 1});
  PlotState same(nullptr, nullptr, same_list.head);
  same.geometry_calculated = true;
  EXPECT_TRUE(ApplyLinkedRanges(*ranges, same, true, false));
  EXPECT_FALSE(same.geometry_calculated);
  EXPECT_FLOAT_EQ(X(same).minimum, -20.0f);
  EXPECT_FLOAT_EQ(X(same).maximum, 60.0f);
  EXPECT_EQ(X(same).steps, 8u);
  EXPECT_FLOAT_EQ(Y(same, 0).maximum, 10.0f);  // y not asked for
  EXPECT_TRUE(ApplyLinkedRanges(*ranges, same, false, true));
  EXPECT_FLOAT_EQ(Y(same, 0).maximum, 50.0f);
  EXPECT_FLOAT_EQ(Y(same, 1).minimum, 1.0f);
  EXPECT_EQ(Y(same, 1).magnitude, -1);

  const struct {
    uint32_t abscissa, calculated;
  } others[] = {{ABSCISSA_CYCLE, 0}, {ABSCISSA_CRANKANGLE, CALC_CRANKANGLE + 1}, {ABSCISSA_TIME, 0}};
  for (const auto& o : others) {
    List other_list(o.abscissa, o.calculated, {0});
    PlotState other(nullptr, nullptr, other_list.head);
    EXPECT_FALSE(ApplyLinkedRanges(*ranges, other, true, true)) << o.abscissa << " " << o.calculated;
    EXPECT_FLOAT_EQ(X(other).minimum, -10.0f);
    EXPECT_FLOAT_EQ(Y(other, 0).maximum, 10.0f);
  }
}

TEST(LinkedAxes, OneUsedSideStandsForBoth) {
  List left_only(ABSCISSA_CYCLE, 0, {0});
  PlotState left(nullptr, nullptr, left_only.head);
  kordal::plot::SetYAxisRange(left, 2.0f, 4.0f, 2, 0, 0);
  std::optional<LinkedRanges> r = ReadLinkedRanges(left);
  ASSERT_TRUE(r);
  EXPECT_FLOAT_EQ(r->right.minimum, 2.0f);
  EXPECT_FLOAT_EQ(r->right.maximum, 4.0f);

  List right_only(ABSCISSA_CYCLE, 0, {1});
  PlotState right(nullptr, nullptr, right_only.head);
  kordal::plot::SetYAxisRange(right, 5.0f, 9.0f, 4, 0, 1);
  r = ReadLinkedRanges(right);
  ASSERT_TRUE(r);
  EXPECT_FLOAT_EQ(r->left.minimum, 5.0f);
  EXPECT_FLOAT_EQ(r->left.maximum, 9.0f);

  List none(ABSCISSA_CYCLE, 0, {});
  PlotState empty(nullptr, nullptr, none.head);
  EXPECT_FALSE(ReadLinkedRanges(empty));
}

}  // namespace
}  // namespace kordal::app
