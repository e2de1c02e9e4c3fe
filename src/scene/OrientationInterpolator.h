#pragma once

#include "core/Array.h"
#include "core/Object.h"
#include "core/String.h"
#include "core/Vector4.h"

class TimeSensor;

// Key-framed rotations, each an axis (x, y, z) and an angle w in radians. The four components
// are blended linearly and the axis normalised afterwards; prepareKeys makes the keys
// continuous so that this blend follows the shorter way. Driven like PositionInterpolator.
class OrientationInterpolator : public Object {
public:
    explicit OrientationInterpolator(const String& name = String());

    void addKey(float key) { *keys.append() = key; }
    void addKeyValue(const Vector4& value) { *keyValues.append() = value; }
    String getName() const { return name; }
    void setName(const String& value) { name = value; }
    const Array<float>& getKeys() const { return keys; }
    const Array<Vector4>& getKeyValues() const { return keyValues; }

    void setTimeSensor(TimeSensor* sensor) { timeSensor = sensor; }
    TimeSensor* getTimeSensor() const { return timeSensor; }

    // The rotation at the linked sensor's fraction, or at the given one without a sensor, with
    // a unit axis; the last key's value for a fraction before the first key; (0, 0, 0, 0)
    // without keys.
    Vector4 getValue(float fraction);

    // Turns every axis to the side of the previous key's, unwraps the angles, gives null
    // rotations the axis of the next key, and drops keys that a straight line reproduces within
    // 0.0001; logs how many were dropped. Unpaired keys or values are cut off first.
    void prepareKeys();

    // Record: name, keys, int32 n, n Vector4 records (x, y, z, angle). Sensor and search state are not stored.
    void serialize(wFile& file) override;
    void import(wFile& file) override;
    // The same read; false for a record that the file cannot hold (the keys are then empty).
    bool importRecord(wFile& file);

private:
    Array<float> keys;
    Array<Vector4> keyValues;
    String name;
    int segment = 0;
    TimeSensor* timeSensor = nullptr;
};
