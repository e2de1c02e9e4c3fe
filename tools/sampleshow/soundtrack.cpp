/*
 * Synthesises 16-bit test audio and encodes PCM as MP3 through LAME. The soundtrack is mixed in
 * double precision, pads first and clicks on top, and only then scaled to integers, so the layers
 * can't clip while they add up. Both synthesisers work at one fixed rate, which the caller has to
 * pass to encodeMp3 along with the matching channel count.
 */
#include "sampleshow/soundtrack.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <lame.h>

#include "sampleshow/noise.h"
#include "sampleshow/sampleMath.h"

namespace sample {

std::vector<uint8_t> encodeMp3(const std::vector<int16_t>& interleaved, int channels, int sampleRate, int kbps)
{
    lame_global_flags* lame = lame_init();
    lame_set_in_samplerate(lame, sampleRate);
    // Setting the output rate as well stops LAME from choosing a lower one for small bit rates.
    lame_set_out_samplerate(lame, sampleRate);
    lame_set_num_channels(lame, channels);
    lame_set_mode(lame, channels == 1 ? MONO : JOINT_STEREO);
    lame_set_brate(lame, kbps);
    lame_set_quality(lame, 5);
    // A plain stream of audio frames: no leading information frame, no tags.
    lame_set_bWriteVbrTag(lame, 0);
    if (lame_init_params(lame) < 0) {
        std::fprintf(stderr, "sampleshow: lame_init_params failed\n");
        std::exit(1);
    }
    std::vector<uint8_t> out;
    // A frame is one sample per channel; an incomplete last frame is dropped by the division.
    const int frames = int(interleaved.size()) / channels;
    const int block = 8192;
    // LAME's worst case for one call is 1.25 x samples + 7200 bytes, here 17440. A larger block
    // needs a larger buffer, which the formula provides.
    std::vector<unsigned char> buffer(size_t(block) * 5 / 4 + 7200);
    std::vector<int16_t> mono;
    for (int start = 0; start < frames; start += block) {
        int count = std::min(block, frames - start);
        int written;
        if (channels == 2) {
            written = lame_encode_buffer_interleaved(lame, const_cast<short*>(interleaved.data() + size_t(start) * 2),
                                                     count, buffer.data(), int(buffer.size()));
        } else {
            // The call takes separate left and right pointers, so a single channel is handed over
            // as both.
            mono.assign(interleaved.begin() + start, interleaved.begin() + start + count);
            written = lame_encode_buffer(lame, mono.data(), mono.data(), count, buffer.data(), int(buffer.size()));
        }
        if (written < 0) {
            std::fprintf(stderr, "sampleshow: mp3 encoding failed (%d)\n", written);
            std::exit(1);
        }
        out.insert(out.end(), buffer.begin(), buffer.begin() + written);
    }
    // LAME holds back samples until a frame is full; the flush brings out the rest and must come
    // before lame_close.
    int flushed = lame_encode_flush(lame, buffer.data(), int(buffer.size()));
    if (flushed > 0) out.insert(out.end(), buffer.begin(), buffer.begin() + flushed);
    lame_close(lame);
    return out;
}

namespace {
constexpr int rate = 44100;

// Equal temperament with note 69 at 440 Hz: twelve notes down halve it, so 57 gives 220 Hz.
double midiFrequency(double note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

// Chords as MIDI notes (root position plus a bass note an octave below).
struct Chord {
    int bass;
    int notes[3];
};
constexpr Chord progression[] = {
    {45, {57, 60, 64}}, // A minor
    {41, {57, 60, 65}}, // F major
    {48, {55, 60, 64}}, // C major
    {43, {55, 59, 62}}, // G major
    {50, {57, 62, 65}}, // D minor
    {40, {55, 59, 64}}, // E minor
};
} // namespace

std::vector<int16_t> synthesiseSoundtrack(double seconds, const std::vector<double>& chordTimes)
{
    const size_t frames = size_t(seconds * rate);
    std::vector<double> left(frames, 0.0), right(frames, 0.0);

    // Pad chords: each segment from one chord time to the next, with soft attack and release.
    std::vector<double> bounds = chordTimes;
    // The end time closes the last segment, so three chord times give three segments and an empty
    // list leaves only the clicks. The times must rise and stay within the length, because to -
    // from is unsigned.
    bounds.push_back(seconds);
    for (size_t s = 0; s + 1 < bounds.size(); ++s) {
        // The six chords repeat, so the seventh segment is A minor again.
        const Chord& chord = progression[s % (sizeof progression / sizeof progression[0])];
        size_t from = size_t(bounds[s] * rate), to = std::min(frames, size_t(bounds[s + 1] * rate));
        double segmentLength = double(to - from) / rate;
        for (int v = 0; v < 4; ++v) {
            double note = v == 0 ? chord.bass : chord.notes[v - 1];
            double f = midiFrequency(note);
            double pan = v == 0 ? 0.5 : 0.2 + 0.3 * v;
            double level = v == 0 ? 0.16 : 0.09;
            for (size_t i = from; i < to; ++i) {
                double t = double(i - from) / rate;
                // The lowest of the three values wins: in a 2 s segment t = 0.1 gives 0.25 and t =
                // 1.85 gives 0.5. Each chord starts and ends near silence, so the change of pitch
                // makes no click.
                double envelope = std::min({1.0, t / 0.4, (segmentLength - t) / 0.3});
                if (envelope < 0) envelope = 0;
                // two slightly detuned partials and a soft octave give the pad its body
                double phase = 2 * pi * f * t;
                double sample = std::sin(phase) + 0.5 * std::sin(phase * 1.003 + 0.7) + 0.25 * std::sin(phase * 2.0);
                // A slow swell with a 4 s period moves the level between 0.7 and 1; adding v
                // shifts it for each voice.
                sample *= level * envelope * (0.85 + 0.15 * std::sin(2 * pi * 0.25 * t + v));
                left[i] += sample * (1 - pan);
                right[i] += sample * pan;
            }
        }
    }

    // A click on every beat (120 per minute), stronger on the first beat of each bar.
    Sequence noise(20240611);
    for (int beat = 0; double(beat) * 0.5 < seconds; ++beat) {
        size_t start = size_t(beat * 0.5 * rate);
        double strength = beat % 4 == 0 ? 0.32 : 0.2;
        double pitch = beat % 4 == 0 ? 1760 : 1320;
        // A click lasts 1323 samples. By then the envelope is down to about 0.005, so cutting it
        // off can't be heard; the second test stops a click that would run past the end.
        for (size_t i = 0; i < size_t(0.03 * rate) && start + i < frames; ++i) {
            double t = double(i) / rate;
            double envelope = std::exp(-t * 180);
            double s = (std::sin(2 * pi * pitch * t) * 0.8 + (noise.next() * 2 - 1) * 0.2) * strength * envelope;
            left[start + i] += s;
            right[start + i] += s;
        }
    }

    // Normalise to a peak of half the full scale (about -6 dBFS) and fade the very end.
    double peak = 1e-9;
    for (size_t i = 0; i < frames; ++i) peak = std::max({peak, std::fabs(left[i]), std::fabs(right[i])});
    // The peak starts at 1e-9, so a silent mix doesn't divide by zero. One gain for both channels
    // keeps the stereo balance; a peak of 0.8 gives 0.625.
    double gain = 0.5 / peak;
    std::vector<int16_t> pcm(frames * 2);
    for (size_t i = 0; i < frames; ++i) {
        // Only the last 22050 frames are below 1: with 11025 left the factor is 0.5.
        double fade = std::min(1.0, double(frames - i) / (0.5 * rate));
        pcm[2 * i] = int16_t(std::lround(left[i] * gain * fade * 32767));
        pcm[2 * i + 1] = int16_t(std::lround(right[i] * gain * fade * 32767));
    }
    return pcm;
}

std::vector<int16_t> synthesiseTone(double seconds, double frequency)
{
    size_t frames = size_t(seconds * rate);
    std::vector<int16_t> pcm(frames);
    for (size_t i = 0; i < frames; ++i) {
        double t = double(i) / rate;
        // Ramps of 10 ms at both ends avoid clicks; a tone shorter than 20 ms never reaches the
        // full level.
        double envelope = std::min({1.0, t / 0.01, (seconds - t) / 0.01});
        pcm[i] = int16_t(std::lround(std::sin(2 * pi * frequency * t) * envelope * 0.5 * 32767));
    }
    return pcm;
}

} // namespace sample
