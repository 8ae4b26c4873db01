#pragma once
// The tool tips GTK shows in windows of their own.
//
// A tool tip stays while the pointer rests on its widget, and GTK hides it only when the
// pointer moves on or clicks: a dialog opened by a key over a resting pointer would keep the
// tip over the window behind it for as long as the dialog is open. HideToolTips lets the
// program hide them when a dialog opens; a tip shows again as usual once the pointer moves
// onto a widget.
//
// GUI thread only. Nothing here fails: with no tip on the screen there is nothing to do.
namespace kordal::platform {

// How many tool tips are on the screen now.
int ShownToolTipCount();
// Hides every tool tip on the screen.
void HideToolTips();

}  // namespace kordal::platform
