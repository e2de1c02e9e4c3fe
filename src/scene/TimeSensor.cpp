/*
 * Computes how far a cycle has run from the start time, the current time and the cycle length. The
 * scene must call start and keep setCurrentTime up to date before getFraction gives moving values.
 * Both ways of setting the length keep it positive, since getFraction divides by it.
 */
#include "scene/TimeSensor.h"

#include <cstdint>

#include "core/diagnostics.h"
#include "core/mathHelpers.h"
#include "core/wFile.h"

namespace {

// The second largest float below 1 (1 - 2^-23): a finished cycle that does not loop stays
// inside the last key segment.
constexpr float endOfCycle = 0.99999988f;

// The comparison is false for NaN as well, so that is refused along with zero and negatives.
bool validInterval(float seconds) { return seconds > 0; }

} // namespace

TimeSensor::TimeSensor(const String& name) : name(name) {}

void TimeSensor::setCycleInterval(float seconds)
{
    if (!validInterval(seconds)) {
        debugLog(String("TimeSensor::setCycleInterval - cycleInterval not positive, 1 used for:") +
                 name);
        seconds = 1.0f;
    }
    cycleInterval = seconds;
}

float TimeSensor::getFraction()
{
    if (!running) return lastFraction;
    // Subtracted in double so that late scene times keep their precision. Start 10, current 13 and
    // interval 2 give 1.5, which without loop becomes endOfCycle.
    float f = float((currentTime - startTime) / double(cycleInterval));
    if (loop) {
        f = fraction(f);
    } else if (f > 1.0f) {
        f = endOfCycle;
    }
    lastFraction = f;
    return f;
}

void TimeSensor::serialize(wFile& file)
{
    name.serialize(file);
    uint8_t flag = loop ? 1 : 0;
    file.write(&flag, 1);
    file.write(&cycleInterval, 4);
}

void TimeSensor::import(wFile& file) { importRecord(file); }

bool TimeSensor::importRecord(wFile& file)
{
    name.import(file);
    // One byte for the loop flag and four for the interval.
    if (file.remaining() < 5) {
        fatalError(String("TimeSensor::import - record cut short:") + name);
        return false;
    }
    uint8_t flag = 0;
    file.read(&flag, 1);
    loop = flag != 0;
    float seconds = 1.0f;
    file.read(&seconds, 4);
    if (!validInterval(seconds)) {
        debugLog(String("TimeSensor::import - cycleInterval not positive, 1 used for:") + name);
        seconds = 1.0f;
    }
    cycleInterval = seconds;
    return true;
}
