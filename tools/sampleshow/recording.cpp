/*
 * Collects timed controller and note events in one list and turns that list into a compressed byte
 * block. Events are appended in call order; packed takes a time-ordered copy from sorted, lays it
 * out as little-endian words and hands them to packBytes.
 */
#include "sampleshow/recording.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/wFile.h"

namespace sample {

void Performance::controller(double time, int number, double value)
{
    events.push_back({1, number, float(value), float(time)});
}

void Performance::note(double time, int key, double velocity) { events.push_back({2, key, float(velocity), float(time)}); }

void Performance::press(double time, int slot, double held)
{
    note(time, 48 + slot, 100);
    // The release is stored at once with its later time, so the list can be out of time order
    // until sorted runs.
    note(time + held, 48 + slot, 0);
}

void Performance::sweep(double time, int number, double seconds, double peak)
{
    // Two seconds give 20 steps and so 21 events; at i = 5 the phase is 0.25 and the value 127 x
    // 0.5 = 63.5, rounded to 64.
    int steps = int(std::lround(seconds / 0.1));
    for (int i = 0; i <= steps; ++i) {
        double phase = double(i) / steps; // 0 .. 1
        double value = std::round(peak * (1 - std::fabs(2 * phase - 1)));
        controller(time + i * 0.1, number, value);
    }
}

std::vector<MidiEventRecord> Performance::sorted() const
{
    std::vector<MidiEventRecord> result = events;
    std::stable_sort(result.begin(), result.end(),
                     [](const MidiEventRecord& a, const MidiEventRecord& b) { return a.time < b.time; });
    return result;
}

namespace {
void put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
} // namespace

std::vector<uint8_t> Performance::packed() const
{
    std::vector<MidiEventRecord> list = sorted();
    std::vector<uint8_t> content;
    put32(content, uint32_t(list.size()));
    for (const MidiEventRecord& e : list) {
        uint32_t value, time;
        // Copying the raw bits keeps the floats exact; a cast would drop the fraction.
        std::memcpy(&value, &e.value, 4);
        std::memcpy(&time, &e.time, 4);
        put32(content, uint32_t(e.type));
        put32(content, uint32_t(e.number));
        put32(content, value);
        put32(content, time);
    }
    return packBytes(content);
}

std::vector<uint8_t> packBytes(const std::vector<uint8_t>& content)
{
    std::vector<uint8_t> out(content.size() + content.size() / 8 + 256);
    int length = int(out.size());
    // length goes in as the room available and comes back as the packed size.
    if (!compressMemory(content.data(), int(content.size()), out.data(), length)) {
        std::fprintf(stderr, "sampleshow: packing failed\n");
        std::exit(1);
    }
    out.resize(size_t(length));
    return out;
}

} // namespace sample
