#pragma once
// ASAM-MCD2 text formulas of a raw value X: arithmetic in degrees (or radians) with a
// sexagesimal angle notation. Each call keeps its own state, so evaluations may run on several threads at once.

namespace tarvex {

enum TextFormulaCode : int {
  kFormulaOk = 0,
  kFormulaSyntaxError = 7,  // also unknown names, stray characters, an empty text, a full stack
  kFormulaDivisionByZero = 8,
};

// The angles of the trigonometric functions: MDF 3 text formulas work in degrees, the
// algebraic conversions of MDF 4 in radians.
enum class FormulaAngles { kDegrees, kRadians };

// Evaluates the NUL-terminated formula for X = x. On an error *result is 0.
int EvaluateTextFormula(const char* text, double* result, double x, FormulaAngles angles = FormulaAngles::kDegrees);

// True when the whole formula parses, whatever it divides by zero: it gives a value, or the
// missing value of a division by zero, for each X. A formula that can't be parsed has no
// value for any X and must not be applied.
bool TextFormulaParses(const char* text, FormulaAngles angles);

}  // namespace tarvex
