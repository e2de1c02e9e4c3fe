#pragma once

#include <cstdint>
#include <vector>

namespace sample {

// Interleaved 16-bit PCM encoded as MPEG-1 Layer III at a constant bit rate.
std::vector<uint8_t> encodeMp3(const std::vector<int16_t>& interleaved, int channels, int sampleRate, int kbps);

// The show's music: 120 beats per minute, a click on every beat, soft pad chords that change
// at every chord time given (seconds), about -6 dBFS at its peak. Stereo, 44 100 Hz.
std::vector<int16_t> synthesiseSoundtrack(double seconds, const std::vector<double>& chordTimes);
// A plain sine tone (mono, 44 100 Hz) with short fades, for file-layer and decoder tests.
std::vector<int16_t> synthesiseTone(double seconds, double frequency);

} // namespace sample
