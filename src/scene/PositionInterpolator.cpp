/*
 * Blends key-framed vectors for a given fraction, and stores, loads and thins the keys. Keys and
 * values lie in two arrays paired by index; import and removeUnusedKeys match their lengths, while
 * getValue copes with unequal ones. The segment field is search state that getValue hands to the
 * key search on each call.
 */
#include "scene/PositionInterpolator.h"

#include "core/diagnostics.h"
#include "core/mathHelpers.h"
#include "core/wFile.h"
#include "scene/TimeSensor.h"
#include "scene/keyFrames.h"

PositionInterpolator::PositionInterpolator(const String& name) : name(name) {}

Vector3 PositionInterpolator::getValue(float fraction)
{
    if (timeSensor) fraction = timeSensor->getFraction();
    // Values are paired with keys by index, so only keys that have a value take part.
    int n = keys.getCount() < keyValues.getCount() ? keys.getCount() : keyValues.getCount();
    if (n == 0) return Vector3(0, 0, 0);
    KeySegment s;
    if (!findKeySegment(keys, n, segment, fraction, s)) return keyValues[n - 1];
    const Vector3& a = keyValues[s.start];
    const Vector3& b = keyValues[s.end];
    // With a.x = 2, b.x = 6 and s.t = 0.25, x becomes 2 + 4 * 0.25 = 3.
    return Vector3(a.x + (b.x - a.x) * s.t, a.y + (b.y - a.y) * s.t, a.z + (b.z - a.z) * s.t);
}

void PositionInterpolator::removeUnusedKeys()
{
    if (keyValues.getCount() == 0) return;
    matchKeyCounts(keys, keyValues, "PositionInterpolator::removeUnusedKeys", name);
    int dropped = thinKeys(keys, keyValues, 0.0002f);
    debugLog(String("Removed:") + String(dropped) + " unused position keys");
}

void PositionInterpolator::serialize(wFile& file)
{
    name.serialize(file);
    keys.serialize(file);
    int32_t n = keyValues.getCount();
    file.write(&n, 4);
    for (int i = 0; i < n; ++i) keyValues[i].serialize(file);
}

void PositionInterpolator::import(wFile& file) { importRecord(file); }

bool PositionInterpolator::importRecord(wFile& file)
{
    name.import(file);
    // Emptied before the tests below, so that a refused record leaves neither keys nor values and
    // getValue answers (0, 0, 0).
    keyValues.clear();
    int32_t n = 0;
    if (!readFloatArray(file, keys) || !readRecordCount(file, 12, n)) {
        keys.clear();
        fatalError(String("PositionInterpolator::import - bad record:") + name);
        return false;
    }
    keyValues.setSize(n);
    for (int i = 0; i < n; ++i) keyValues[i].import(file);
    keepFinite(keys.data(), keys.getCount());
    for (int i = 0; i < n; ++i) keepFinite(&keyValues[i].x, 3);
    matchKeyCounts(keys, keyValues, "PositionInterpolator::import", name);
    // The search state belonged to the former keys, so the search starts afresh.
    segment = 0;
    return true;
}
