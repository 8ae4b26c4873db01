// Event sounds through libcanberra, each case in a fresh process: the sound context is made
// once per process, from the environment that names the driver and device.
#include "platform/sound/event_sound.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

constexpr int kPlayed = 3;
constexpr int kNotPlayed = 4;

[[noreturn]] void PlayAndExit(const char* driver, const char* device, const char* event_id) {
  setenv("CANBERRA_DRIVER", driver, 1);
  setenv("CANBERRA_DEVICE", device, 1);
  std::_Exit(kordal::sound::PlayEventSound(event_id, "test") ? kPlayed : kNotPlayed);
}

// ALSA's "null" device takes any sound, so a theme sound plays wherever the theme is installed.
TEST(EventSound, ThemeSoundPlaysOnTheDevice) {
  EXPECT_EXIT(PlayAndExit("alsa", "null", "dialog-warning"), ::testing::ExitedWithCode(kPlayed), "");
}

TEST(EventSound, UnknownEventOrNoSoundSystemPlaysNothing) {
  EXPECT_EXIT(PlayAndExit("alsa", "null", "kordal-no-such-event"), ::testing::ExitedWithCode(kNotPlayed), "");
  EXPECT_EXIT(PlayAndExit("no-such-driver", "", "dialog-warning"), ::testing::ExitedWithCode(kNotPlayed), "");
}

}  // namespace
