// The window's sounds, made by the program itself so that they are the same on every station
// and need no sound files: short sine tones, written as a WAV file in memory (16-bit mono PCM)
// that the system plays while the window goes on.
#pragma once

#include <string>

namespace q73::app {

enum class Sound { kSuccess, kFailure, kRefused };

// The WAV file's bytes of a sound: a success rises (two short tones), a failure falls and lasts
// longer (three low tones), a refused scan is one short low tone.
const std::string& SoundWav(Sound sound);

}  // namespace q73::app
