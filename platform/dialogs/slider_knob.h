#pragma once
// A slider's knob drawn where its value stands.
//
// GTK places a slider's knob when the slider is next laid out, not when its value or range
// changes. A slider in the main window's status bar was at times left out of that layout: its
// knob stayed drawn where it stood until the window next changed (a box, a focus change), so
// a cycle field over a cleared acquisition showed the knob at its last cycle. PlaceSliderKnob
// lays the slider out again at once, in the place it has, so that the knob shows the value
// the program has just set.
//
// The slider is passed as the widget library's native handle (GtkRange* here). GUI thread only.
// Nothing is reported: a handle that is not a slider, or one not yet on the screen, is left alone.
namespace kordal::platform {

using NativeSlider = void*;

void PlaceSliderKnob(NativeSlider slider);

}  // namespace kordal::platform
