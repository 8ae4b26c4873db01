#pragma once
// Message-box styles and answers as the widget library defines them, for the plain rules
// that decide what a box asks and what its answer means without including the library
// (checked against wxYES, wxNO, ... where the windows include both).
namespace kordal::app {

inline constexpr int kBoxYesNo = 0x2 | 0x8;
inline constexpr int kBoxOk = 0x4;
inline constexpr int kBoxExclamation = 0x100;
inline constexpr int kBoxErrorIcon = 0x200;
inline constexpr int kBoxWarning = kBoxOk | kBoxExclamation;
inline constexpr int kBoxError = kBoxOk | kBoxErrorIcon;
inline constexpr int kBoxQuestion = kBoxYesNo | kBoxExclamation;
inline constexpr int kBoxCancel = 0x10;

inline constexpr int kAnswerYes = 0x2;      // wxYES
inline constexpr int kAnswerNo = 0x8;       // wxNO
inline constexpr int kAnswerCancel = 0x10;  // wxCANCEL

// What the buttons of a question say where Yes and No would not tell what each answer does
// (neither leaves everything as it is); untranslated, as the box's text.
struct AnswerLabels {
  const char* yes;
  const char* no;
  const char* cancel;
};

}  // namespace kordal::app
