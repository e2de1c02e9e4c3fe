#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include <lame/lame.h>

// Encodes a sine tone of an exact number of frames as MP3 (with the encoder's gapless tag, so
// a decoder trims the padding and gives back exactly that many frames).
inline std::vector<uint8_t> makeToneMp3(int frames, int sampleRate = 44100, int channels = 2,
                                        double frequency = 440.0, double amplitude = 0.5)
{
    std::vector<short> left(static_cast<size_t>(frames)), right(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) {
        double s = amplitude * 32767.0 * std::sin(2.0 * M_PI * frequency * i / sampleRate);
        left[size_t(i)] = right[size_t(i)] = short(std::lround(s));
    }
    lame_t lame = lame_init();
    lame_set_in_samplerate(lame, sampleRate);
    lame_set_out_samplerate(lame, sampleRate);
    lame_set_num_channels(lame, channels);
    lame_set_mode(lame, channels == 1 ? MONO : JOINT_STEREO);
    lame_set_brate(lame, 128);
    lame_set_quality(lame, 7);
    lame_set_bWriteVbrTag(lame, 1);
    lame_init_params(lame);

    std::vector<uint8_t> out(size_t(frames) * 5 / 4 + 7200 + 16384);
    int n = lame_encode_buffer(lame, left.data(), channels == 1 ? nullptr : right.data(), frames, out.data(),
                               int(out.size()));
    int total = n > 0 ? n : 0;
    n = lame_encode_flush(lame, out.data() + total, int(out.size()) - total);
    total += n > 0 ? n : 0;
    out.resize(size_t(total));
    // The gapless tag sits in the first frame, written once the length is known.
    std::vector<uint8_t> tag(8192);
    size_t tagBytes = lame_get_lametag_frame(lame, tag.data(), tag.size());
    if (tagBytes > 0 && tagBytes <= out.size()) std::copy(tag.begin(), tag.begin() + long(tagBytes), out.begin());
    lame_close(lame);
    return out;
}
