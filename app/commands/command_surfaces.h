#pragma once
// The main window's two command surfaces as data: the classic tool bar's 28 tools in their
// groups and the ribbon's pages, panels and buttons. MainCommands::BuildToolBar and
// MainCommands::CreateRibbon turn these tables into widgets; keeping them here lets the order,
// ids, texts and pictures be checked without a display. Constant tables; any thread.
#include <span>

namespace kordal::app {

enum class ToolKind { kNormal, kCheck, kRadio };

struct ToolSpec {
  int id;
  const char* text;  // label and tooltip, before translation
  ToolKind kind;
  const char* image;
  const char* disabledImage;
  bool separatorAfter;
};

struct RibbonButtonSpec {
  int page;   // index into RibbonPageLabels()
  int panel;  // 1-based within the page; a new panel starts where this changes
  int id;
  const char* image;
  bool dropDown;
};

// The tool bar's tools from left to right.
std::span<const ToolSpec> ToolBarTools();

// The side of a tool's picture for a display scale factor: 32 times the factor, truncated,
// raised to the first of 16, 20, 24, 32 and 48 that is not smaller, or 64 above 48.
int ToolBarImageSize(double scale_factor);

// The ribbon's page labels in order (fixed English words, never translated).
std::span<const char* const> RibbonPageLabels();
// The ribbon's buttons, page by page and panel by panel.
std::span<const RibbonButtonSpec> RibbonButtons();
// The page and panel whose button bar carries the run buttons.
inline constexpr int kRunButtonPage = 1;
inline constexpr int kRunButtonPanel = 6;
// The page that is active after start-up.
inline constexpr int kRibbonActivePage = 1;

}  // namespace kordal::app
