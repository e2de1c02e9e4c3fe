// The MP3 stream on arbitrary bytes, looping and not: played through in buffers, sought to
// the middle, the end and past it, paused. Whatever the file, the time never passes the
// length of a stream that does not loop, and nothing sounds after a seek to its end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "host/audio/Mp3Stream.h"

namespace {

int64_t stillClock() { return 1000000000LL; }

bool silent(const std::vector<int16_t>& samples)
{
    for (int16_t s : samples)
        if (s != 0) return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<int16_t> out(size_t(Mp3Stream::bufferFrames) * Mp3Stream::channels);
    for (bool loop : {false, true}) {
        Mp3Stream stream;
        stream.setTimeSource(stillClock);
        if (!stream.open(data, (long long)size, loop)) return 0;
        uint32_t end = stream.lengthMs();
        stream.play();
        for (int i = 0; i < 64 && !stream.hasEnded(); ++i) {
            stream.pull(out.data(), Mp3Stream::bufferFrames);
            if (!loop && stream.timeMs() > end) std::abort();
        }
        stream.setTimeMs(end / 2);
        stream.pull(out.data(), Mp3Stream::bufferFrames);
        for (long long wanted : {(long long)end, (long long)end + 5000}) {
            stream.setTimeMs(wanted);
            if (stream.timeMs() != end) std::abort();
            stream.pull(out.data(), Mp3Stream::bufferFrames);
            if (!loop && (!stream.hasEnded() || !silent(out) || stream.timeMs() != end)) std::abort();
            if (loop && stream.timeMs() > end) std::abort();
        }
        stream.setPaused(true);
        stream.pull(out.data(), Mp3Stream::bufferFrames);
        if (!silent(out)) std::abort();
    }
    return 0;
}
