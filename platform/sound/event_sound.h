#pragma once
// Event sounds of the desktop's sound theme (the freedesktop naming: "dialog-warning",
// "dialog-error", ...), played through libcanberra in place of the system's alias sounds.
// Playing does not wait for the sound to end. One sound context serves the process; any
// thread may call.
#include <string>

namespace kordal::sound {

// Starts the theme's sound for `event_id`, described to the sound server by `description`.
// False when nothing could be started: no sound system or device, or no sound for that
// event in the theme; the caller then falls back to the bell.
bool PlayEventSound(const std::string& event_id, const std::string& description);

}  // namespace kordal::sound
