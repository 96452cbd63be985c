/*
 * Synthesises the sounds as complete WAV files in memory. Each is a list of tones and silences,
 * turned into 16-bit samples and put behind a 44-byte header whose sizes depend on the sample
 * count.
 */
#include "app/tones.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace q73::app {

namespace {

constexpr int kSampleRate = 22050;
constexpr double kPi = 3.14159265358979323846;

struct Tone {
  double hertz;  // 0: silence
  int milliseconds;
};

// WAV numbers are little-endian: the low byte goes first, whatever the machine's own order.
void Append16(std::string& out, std::uint16_t value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>(value >> 8));
}
void Append32(std::string& out, std::uint32_t value) {
  Append16(out, static_cast<std::uint16_t>(value & 0xFFFF));
  Append16(out, static_cast<std::uint16_t>(value >> 16));
}

std::string Wav(const std::vector<Tone>& tones) {
  std::string samples;
  for (const Tone& tone : tones) {
    const int count = kSampleRate * tone.milliseconds / 1000;
    // 5 ms up and down at each end, so that no tone clicks.
    const int ramp = kSampleRate / 200;
    for (int i = 0; i < count; ++i) {
      // Rises from 0 to 1 over 110 samples and falls back to 0 at the last; sample 55 has 0.5.
      const double envelope = std::min({1.0, i / double(ramp), (count - 1 - i) / double(ramp)});
      const double value =
          tone.hertz == 0 ? 0 : 0.5 * envelope * std::sin(2 * kPi * tone.hertz * i / kSampleRate);
      // Passing through int16_t keeps the bit pattern of negative samples. The peak is about
      // 16383, half of full scale.
      Append16(samples, static_cast<std::uint16_t>(static_cast<std::int16_t>(value * 32767)));
    }
  }
  std::string wav = "RIFF";
  // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36, plus the samples.
  Append32(wav, static_cast<std::uint32_t>(36 + samples.size()));
  wav += "WAVEfmt ";
  Append32(wav, 16);  // The format chunk's size.
  Append16(wav, 1);   // PCM
  Append16(wav, 1);   // mono
  Append32(wav, kSampleRate);
  Append32(wav, kSampleRate * 2);  // bytes a second
  Append16(wav, 2);                // bytes a sample
  Append16(wav, 16);               // bits a sample
  wav += "data";
  Append32(wav, static_cast<std::uint32_t>(samples.size()));
  return wav + samples;
}

}  // namespace

// The strings are static because playback is asynchronous and reads these bytes after the call
// returns; a temporary would be gone by then.
const std::string& SoundWav(Sound sound) {
  static const std::string success = Wav({{880, 120}, {0, 30}, {1320, 180}});
  static const std::string failure = Wav({{440, 250}, {0, 60}, {330, 250}, {0, 60}, {220, 450}});
  static const std::string refused = Wav({{300, 180}});
  switch (sound) {
    case Sound::kSuccess:
      return success;
    case Sound::kFailure:
      return failure;
    case Sound::kRefused:
      break;
  }
  return refused;
}

}  // namespace q73::app
