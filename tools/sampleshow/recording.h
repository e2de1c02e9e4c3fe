#pragma once

#include <cstdint>
#include <vector>

namespace sample {

// One recorded MIDI event as the replay reads it: type 1 controller, 2 note; the value 0..127
// as received (0 releases a note); the time in seconds of the demo clock.
struct MidiEventRecord {
    int32_t type;
    int32_t number;
    float value;
    float time;
};

// A performance being written down. Key slots are the live show's: slot s is MIDI key 48 + s.
class Performance {
public:
    void controller(double time, int number, double value);
    void note(double time, int key, double velocity);
    // A key slot pressed at `time` for `held` seconds (velocity 100, then a release).
    void press(double time, int slot, double held = 0.2);
    // A controller moved 0 -> peak -> 0 over `seconds`, one value every 0.1 s.
    void sweep(double time, int number, double seconds, double peak = 127);

    // Events sorted by time, equal times in the order they were added.
    std::vector<MidiEventRecord> sorted() const;
    // The recording file: int32 count, 16 bytes per event, little-endian, packed as one zlib
    // stream (level 9) by the program's own packer.
    std::vector<uint8_t> packed() const;

private:
    std::vector<MidiEventRecord> events;
};

// The packed form of a content block (as the file layer writes .dmo, .qln and .pkd).
std::vector<uint8_t> packBytes(const std::vector<uint8_t>& content);

} // namespace sample
