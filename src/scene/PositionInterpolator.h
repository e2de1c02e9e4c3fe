#pragma once

#include "core/Array.h"
#include "core/Object.h"
#include "core/String.h"
#include "core/Vector3.h"

class TimeSensor;

// Key-framed Vector3 values, linearly interpolated: positions, scales, and the red, green and
// blue of colour animation. Driven by the time sensor a route links to it, else by the
// fraction its reader passes.
class PositionInterpolator : public Object {
public:
    explicit PositionInterpolator(const String& name = String());

    void addKey(float key) { *keys.append() = key; }
    void addKeyValue(const Vector3& value) { *keyValues.append() = value; }
    String getName() const { return name; }
    void setName(const String& value) { name = value; }
    const Array<float>& getKeys() const { return keys; }
    const Array<Vector3>& getKeyValues() const { return keyValues; }

    void setTimeSensor(TimeSensor* sensor) { timeSensor = sensor; }
    TimeSensor* getTimeSensor() const { return timeSensor; }

    // The value at the linked sensor's fraction, or at the given one without a sensor; the
    // last key's value for a fraction before the first key; (0, 0, 0) without keys.
    Vector3 getValue(float fraction);

    // Drops keys that a straight line through their neighbours reproduces within 0.0002, and
    // logs how many. Keys without a value, or values without a key, are cut off first.
    void removeUnusedKeys();

    // Record: name, keys, int32 n, n Vector3 records. Sensor and search state are not stored.
    void serialize(wFile& file) override;
    void import(wFile& file) override;
    // The same read; false for a record that the file cannot hold (the keys are then empty).
    bool importRecord(wFile& file);

private:
    Array<float> keys;
    Array<Vector3> keyValues;
    String name;
    int segment = 0;
    TimeSensor* timeSensor = nullptr;
};
