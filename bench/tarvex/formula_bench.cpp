/*
 * Times EvaluateTextFormula on a short linear text and on a longer one with nested function calls,
 * passing the formula as text on each call while x rises by 1.
 */
#include <benchmark/benchmark.h>

#include "mdf3/text_formula.h"

static void BM_TextFormulaLinear(benchmark::State& state) {
  double x = 0;
  for (auto _ : state) {
    double result = 0;
    benchmark::DoNotOptimize(tarvex::EvaluateTextFormula("2*X+1", &result, x));
    benchmark::DoNotOptimize(result);
    x += 1;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TextFormulaLinear);

static void BM_TextFormulaAngleAndFunctions(benchmark::State& state) {
  double x = 0;
  for (auto _ : state) {
    double result = 0;
    // The literal is split because a hex escape takes in all hex digits after it, so 15 would join
    // \xF8.
    benchmark::DoNotOptimize(
        tarvex::EvaluateTextFormula("SIN(X)*30\xF8"
                                    "15'+SQRT(ABS(X))",
                                    &result, x));
    benchmark::DoNotOptimize(result);
    x += 1;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TextFormulaAngleAndFunctions);
