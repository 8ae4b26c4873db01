#pragma once
// ASAM-MCD2 text formulas of a raw value X: arithmetic in degrees (or radians) with a
// sexagesimal angle notation. Each call keeps its own state, so evaluations may run on several threads at once.

#include <string>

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

// What a check of the whole text finds for every X at once.
enum class FormulaCheck {
  kComputes,                // a value, or the missing value of a division by zero, for each X
  kDoesNotParse,            // the text can't be parsed: no value for any X
  kDividesByZeroForEveryX,  // it divides by a zero that does not depend on X: no value for any X
};

// Reads the whole text, past any division by zero. A formula that gives no value for any X
// must not be applied.
FormulaCheck CheckTextFormula(const char* text, FormulaAngles angles);

// Why a formula of this check gives no physical value, as a conversion's loss names it; empty
// for one that computes.
std::string WhyFormulaGivesNoValue(FormulaCheck check);

}  // namespace tarvex
