/*
 * Decodes one MP3 held in memory through mpg123 and works out which of its frames is heard now,
 * which lags what has been decoded. pull() runs on the output's thread, fills the device's buffer
 * and logs what each stretch of device frames holds. The time calls go the other way: from the
 * device frame heard, by the server's word or the model, back through that log to a stream frame.
 * Functions ending in Locked rely on the caller holding the mutex, which is not recursive, so they
 * must not call the public methods.
 */
#include "host/audio/Mp3Stream.h"

#include <sys/types.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

#include <mpg123.h>

namespace {

constexpr int bytesPerFrame = Mp3Stream::channels * 2;

mpg123_ssize_t readBytes(void* handle, void* buffer, size_t bytes)
{
    auto* reader = static_cast<Mp3Stream::Reader*>(handle);
    long long left = reader->size - reader->position;
    if (left <= 0) return 0;
    long long n = std::min<long long>(left, (long long)bytes);
    std::memcpy(buffer, reader->data + reader->position, size_t(n));
    reader->position += n;
    return mpg123_ssize_t(n);
}

// A target equal to size is valid, and the next read there gives 0, the end of the data. A target
// outside the bytes leaves the position as it was.
off_t seekBytes(void* handle, off_t offset, int whence)
{
    auto* reader = static_cast<Mp3Stream::Reader*>(handle);
    long long base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? reader->position : reader->size;
    long long target = base + (long long)offset;
    if (target < 0 || target > reader->size) return off_t(-1);
    reader->position = target;
    return off_t(target);
}

int64_t steadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

Mp3Stream::Mp3Stream() = default;

Mp3Stream::~Mp3Stream()
{
    // The lock only waits out a pull already running, so the output must have let go of the stream
    // before it is destroyed.
    std::lock_guard<std::mutex> lock(mutex);
    closeLocked();
}

bool Mp3Stream::open(const void* bytes, long long size, bool loop)
{
    std::lock_guard<std::mutex> lock(mutex);
    // Closing comes before the arguments are checked, so a failed open also ends the stream that
    // was open before.
    closeLocked();
    if (!bytes || size <= 0) return false;

    int error = MPG123_OK;
    decoder = mpg123_new(nullptr, &error);
    if (!decoder) return false;
    mpg123_param(decoder, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS, 0.0);
    // Clears every format the decoder would accept, so the one added next is the only one left and
    // the decoder must convert to it.
    mpg123_format_none(decoder);
    mpg123_format(decoder, sampleRate, MPG123_STEREO, MPG123_ENC_SIGNED_16);
    reader.data = static_cast<const uint8_t*>(bytes);
    reader.size = size;
    reader.position = 0;

    // The reader functions have to be in place before the handle is opened. The scan goes through
    // the whole data, so the length read below is counted, not estimated.
    bool ok = mpg123_replace_reader_handle(decoder, readBytes, seekBytes, nullptr) == MPG123_OK &&
              mpg123_open_handle(decoder, &reader) == MPG123_OK && mpg123_scan(decoder) == MPG123_OK;
    long rate = 0;
    int channelCount = 0;
    int encoding = 0;
    ok = ok && mpg123_getformat(decoder, &rate, &channelCount, &encoding) == MPG123_OK && rate == sampleRate &&
         channelCount == channels && encoding == MPG123_ENC_SIGNED_16;
    off_t frames = ok ? mpg123_length(decoder) : off_t(-1);
    if (frames <= 0) {
        closeLocked();
        return false;
    }
    length = frames;
    looping = loop;
    // Needs length set first: with length still 0, frame 0 would count as the end and the decoder
    // would not be moved.
    seekFramesLocked(0);
    return true;
}

void Mp3Stream::close()
{
    std::lock_guard<std::mutex> lock(mutex);
    closeLocked();
}

void Mp3Stream::closeLocked()
{
    // The decoder holds a pointer to reader, so it goes before reader is cleared.
    if (decoder) {
        mpg123_close(decoder);
        mpg123_delete(decoder);
    }
    decoder = nullptr;
    reader = Reader();
    looping = false;
    playing = false;
    paused = false;
    length = 0;
    position = 0;
    // The device goes on pulling: what it pulled and where it plays stay, what it holds is of
    // no stream.
    firstPiece = 0;
    pieceCount = 0;
    putDevice = -1;
    putFrame = 0;
    floorMs = 0;
    loopPending = false;
    loopDevice = 0;
}

bool Mp3Stream::isOpen()
{
    std::lock_guard<std::mutex> lock(mutex);
    return decoder != nullptr;
}

void Mp3Stream::play()
{
    std::lock_guard<std::mutex> lock(mutex);
    if (!decoder) return;
    seekFramesLocked(0);
    floorMs = 0;
    putLocked();
    playing = true;
    paused = false;
}

// Call it after the seek, as it copies position. With 4096 frames pulled and a seek to frame
// 44100, the time stays at 1000 ms until device frame 4096 is heard. A loop restart still pending
// from before must not reset the new floor.
void Mp3Stream::putLocked()
{
    putDevice = pulledFrames;
    putFrame = position;
    loopPending = false;
}

void Mp3Stream::setPaused(bool pause)
{
    double server = serverHeard();
    std::lock_guard<std::mutex> lock(mutex);
    if (!decoder || paused == pause) return;
    // Frozen where the sound is heard at the pause, at what the clock may already have been
    // told, so the time never goes back. What the device pulled before still plays, and after
    // the resume the time goes on from where it is heard then.
    if (pause) floorMs = timeMsLocked(server);
    // Set only after the time is taken above, because timeMsLocked returns floorMs itself once
    // paused is true.
    paused = pause;
}

void Mp3Stream::setVolume(int value)
{
    std::lock_guard<std::mutex> lock(mutex);
    volume = std::clamp(value, 0, 255);
}

int Mp3Stream::getVolume()
{
    std::lock_guard<std::mutex> lock(mutex);
    return volume;
}

bool Mp3Stream::isPaused()
{
    std::lock_guard<std::mutex> lock(mutex);
    return paused;
}

bool Mp3Stream::isPlaying()
{
    std::lock_guard<std::mutex> lock(mutex);
    return playing;
}

// Asking with the mutex held could deadlock: the server's thread takes its own lock and then this
// mutex in pull().
double Mp3Stream::serverHeard()
{
    HeardClock* clock = heardClock.load();
    double frames = -1.0;
    if (clock && !clock->heardFrames(frames)) frames = -1.0;
    return frames;
}

uint32_t Mp3Stream::timeMs()
{
    double server = serverHeard();
    std::lock_guard<std::mutex> lock(mutex);
    uint32_t ms = timeMsLocked(server);
    if (playing) floorMs = ms;
    return ms;
}

long long Mp3Stream::heardDeviceLocked(double server)
{
    double heard = server >= 0.0 ? server : model.played(now());
    // Keeps the answer between the last one and what was pulled, also when the source changes
    // between server and model. With 5000 heard last and 6144 pulled, 4800 gives 5000 and 7000
    // gives 6144.
    heardDevice = std::clamp((long long)heard, heardDevice, pulledFrames);
    return heardDevice;
}

long long Mp3Stream::heardFramesLocked(double server)
{
    if (!playing) return position;
    long long device = heardDeviceLocked(server);
    if (putDevice >= 0) {
        if (device < putDevice) return putFrame;
        putDevice = -1;
    }
    // Without this the floor would hold the time near the old end after a loop starts again.
    if (loopPending && device >= loopDevice) {
        floorMs = 0;
        loopPending = false;
    }
    // The newest piece that began by the heard frame; before the oldest kept, the oldest.
    for (int i = pieceCount - 1; i >= 0; --i) {
        // With device frames 0 to 1023 playing from stream frame 0 and silence standing at 1024
        // after them, device frame 500 gives 500 and 1500 gives 1024.
        const Piece& piece = pieces[size_t((firstPiece + i) % int(pieces.size()))];
        if (piece.device > device && i > 0) continue;
        long long into = std::clamp(device - piece.device, 0LL, piece.frames);
        return piece.moves ? piece.stream + into : piece.stream;
    }
    return position;
}

uint32_t Mp3Stream::timeMsLocked(double server)
{
    if (!decoder) return 0;
    if (paused && playing) return floorMs;
    // Has to come before the floor is applied, since it may reset floorMs at a loop's restart.
    long long heard = heardFramesLocked(server);
    long long ms = heard > 0 ? framesToMs(heard) : 0;
    if (!looping) ms = std::min<long long>(ms, framesToMs(length));
    if (playing && ms < floorMs) ms = floorMs;
    return uint32_t(ms);
}

void Mp3Stream::setTimeMs(long long ms)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (!decoder) return;
    // For example, 1 ms becomes frame 45, which reads back as 1 ms; frame 44 would read back as 0.
    ms = std::clamp<long long>(ms, 0, framesToMs(length));
    // Rounded up, so that the position reads back as the same whole millisecond; the last
    // millisecond is the end itself.
    long long frame = ms == framesToMs(length) ? length : std::min(length, (ms * sampleRate + 999) / 1000);
    seekFramesLocked(frame);
    // While paused this value is the reported time, so a seek shows at once.
    floorMs = std::min<uint32_t>(uint32_t(ms), framesToMs(position));
    putLocked();
}

uint32_t Mp3Stream::lengthMs()
{
    std::lock_guard<std::mutex> lock(mutex);
    return framesToMs(length);
}

long long Mp3Stream::lengthFrames()
{
    std::lock_guard<std::mutex> lock(mutex);
    return length;
}

bool Mp3Stream::hasEnded()
{
    double server = serverHeard();
    std::lock_guard<std::mutex> lock(mutex);
    // Decoding to the end is not enough: the device may still have the last frames queued.
    return decoder && !looping && position >= length && heardFramesLocked(server) >= length;
}

void Mp3Stream::seekFramesLocked(long long frame)
{
    // The end is where the scan put it: in a damaged file the decoder may land short of it and
    // still have frames to give.
    if (frame >= length) {
        position = length;
        return;
    }
    off_t reached = mpg123_seek(decoder, off_t(frame), SEEK_SET);
    // The decoder's own answer is taken, as it may land elsewhere than asked; a failed seek leaves
    // position alone.
    if (reached >= 0) position = reached;
}

int Mp3Stream::decodeLocked(int16_t* out, int frames)
{
    size_t done = 0;
    int result = MPG123_NEW_FORMAT;
    // A format notice carries no samples; the format is fixed, so reading simply goes on.
    for (int attempt = 0; attempt < 4 && result == MPG123_NEW_FORMAT && done == 0; ++attempt)
        result = mpg123_read(decoder, reinterpret_cast<unsigned char*>(out), size_t(frames) * bytesPerFrame, &done);
    // The end of the data and a decoding error both come out as 0 frames, and pull() treats them
    // alike.
    return int(done / bytesPerFrame);
}

void Mp3Stream::addPiece(long long frames, long long stream, bool moves)
{
    if (frames <= 0) return;
    if (pieceCount > 0) {
        Piece& last = pieces[size_t((firstPiece + pieceCount - 1) % int(pieces.size()))];
        // Steady playback extends one piece instead of using a new one per pull, so the ring fills
        // only through changes such as seeks, pauses and loops.
        bool follows = last.device + last.frames == pulledFrames && last.moves == moves &&
                       (moves ? last.stream + last.frames == stream : last.stream == stream);
        if (follows) {
            last.frames += frames;
            pulledFrames += frames;
            return;
        }
    }
    if (pieceCount == int(pieces.size())) {
        firstPiece = (firstPiece + 1) % int(pieces.size());
        --pieceCount;
    }
    pieces[size_t((firstPiece + pieceCount) % int(pieces.size()))] = Piece{pulledFrames, frames, stream, moves};
    ++pieceCount;
    // pulledFrames advances only in this function, so every frame handed to the device, silence
    // included, must pass through it.
    pulledFrames += frames;
}

void Mp3Stream::pull(int16_t* out, int frames)
{
    if (frames <= 0) return;
    std::lock_guard<std::mutex> lock(mutex);
    int64_t start = now();
    int filled = 0;
    if (decoder && playing && !paused) {
        bool wrapped = false;
        while (filled < frames) {
            // Never past the counted length, however many frames the decoder would still give.
            int wanted = int(std::min<long long>(frames - filled, std::max(0LL, length - position)));
            int got = wanted > 0 ? decodeLocked(out + filled * channels, wanted) : 0;
            if (got > 0) {
                addPiece(got, position, true);
                filled += got;
                position += got;
                wrapped = false;
                continue;
            }
            // A stream that gives nothing right after starting again would loop for ever.
            if (!looping || wrapped) break;
            seekFramesLocked(0);
            loopPending = true;
            // The frames before the restart are already counted, so this is the first device frame
            // of the new start. For a length of 1500 and pulls of 1024, the second pull gives 476
            // frames, restarts at device frame 1500 and fills the other 548 from stream frame 0.
            loopDevice = pulledFrames;
            wrapped = true;
        }
        // A decoder that runs dry early still counts as having reached the end, so hasEnded() can
        // come true. It must precede the silence below, which is logged at position.
        if (!looping && filled < frames) position = length;
        if (!looping) position = std::min(position, length);
        if (volume != 255) {
            // Computed in int, as the product exceeds 16 bits: a sample of 10000 at volume 128
            // becomes 5019.
            for (int i = 0; i < filled * channels; ++i) out[i] = int16_t(int(out[i]) * volume / 255);
        }
    }
    if (filled < frames) {
        std::memset(out + filled * channels, 0, size_t(frames - filled) * bytesPerFrame);
        addPiece(frames - filled, position, false);
    }
    lastPull = now();
    model.pulled(start, lastPull, frames);
}

long long Mp3Stream::pulledDeviceFrames()
{
    std::lock_guard<std::mutex> lock(mutex);
    return pulledFrames;
}

void Mp3Stream::setTimeSource(int64_t (*nowNanoseconds)())
{
    std::lock_guard<std::mutex> lock(mutex);
    timeSource = nowNanoseconds;
}

int64_t Mp3Stream::now() const { return timeSource ? timeSource() : steadyNanoseconds(); }
