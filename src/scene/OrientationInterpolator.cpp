/*
 * Animates a rotation by blending axis-angle keys, and conditions, stores and reads those keys.
 * getValue finds the two keys around a fraction and blends axis and angle component by component.
 * That simple blend needs neighbouring keys with similar axes and small angle steps, which
 * prepareKeys arranges, so it has to run on freshly built keys before they are sampled. Both work
 * on keys and keyValues as parallel arrays.
 */
#include "scene/OrientationInterpolator.h"

#include "core/diagnostics.h"
#include "core/mathHelpers.h"
#include "core/wFile.h"
#include "scene/TimeSensor.h"
#include "scene/keyFrames.h"

namespace {

constexpr float pi = 3.1415927f;
constexpr float twoPi = 6.2831855f;

float axisDistance(float x, float y, float z, const Vector4& a)
{
    return Vector3(x - a.x, y - a.y, z - a.z).length();
}

} // namespace

OrientationInterpolator::OrientationInterpolator(const String& name) : name(name) {}

Vector4 OrientationInterpolator::getValue(float fraction)
{
    // With a sensor the argument is ignored, which is why callers can pass 0.
    if (timeSensor) fraction = timeSensor->getFraction();
    // The shorter array sets the limit, so unequal counts never index past either one.
    int n = keys.getCount() < keyValues.getCount() ? keys.getCount() : keyValues.getCount();
    if (n == 0) return Vector4(0, 0, 0, 0);
    KeySegment s;
    if (!findKeySegment(keys, n, segment, fraction, s)) return keyValues[n - 1];
    const Vector4& a = keyValues[s.start];
    const Vector4& b = keyValues[s.end];
    Vector4 r(a.x + (b.x - a.x) * s.t, a.y + (b.y - a.y) * s.t, a.z + (b.z - a.z) * s.t,
              a.w + (b.w - a.w) * s.t);
    // Blending shortens the axis: halfway from (1, 0, 0) to (0, 1, 0) it is (0.5, 0.5, 0), about
    // 0.71 long.
    r.normalizeAxis();
    return r;
}

void OrientationInterpolator::prepareKeys()
{
    if (keyValues.getCount() == 0) return;
    matchKeyCounts(keys, keyValues, "OrientationInterpolator::prepareKeys", name);
    int n = keyValues.getCount();

    // The same rotation with the axis on the side of the previous key's axis.
    for (int k = 1; k < n; ++k) {
        const Vector4& a = keyValues[k - 1];
        Vector4& b = keyValues[k];
        if (axisDistance(-b.x, -b.y, -b.z, a) < axisDistance(b.x, b.y, b.z, a)) {
            // After an axis (0, 0, 1), the key (0, 0, -1, 0.5) becomes (0, 0, 1, -0.5). This runs
            // before the unwrapping because it changes the sign of angles.
            b.set(-b.x, -b.y, -b.z, -b.w);
        }
    }

    // Angle steps beyond half a turn are unwrapped; the steps are measured on the angles as
    // they stood before this pass.
    if (n > 1) {
        Array<float> original;
        original.setSize(n);
        for (int k = 0; k < n; ++k) original[k] = keyValues[k].w;
        float h = 0;
        for (int k = 1; k < n; ++k) {
            // h gathers the whole turns found so far, and a key gets it before the step to the
            // next key is measured. Angles 3.0 and -3.0 differ by -6.0, so h becomes 6.283 and the
            // second angle 3.283.
            keyValues[k - 1].w += h;
            float d = original[k] - original[k - 1];
            if (d > pi) h -= twoPi;
            if (d < -pi) h += twoPi;
        }
        keyValues[n - 1].w += h;
    }

    // A null rotation has no axis of its own; it takes the next key's so the blend between
    // them turns about one axis.
    for (int k = 1; k < n; ++k) {
        Vector4& a = keyValues[k - 1];
        const Vector4& b = keyValues[k];
        if (a.w < 1e-7f) a.set(b.x, b.y, b.z, a.w);
    }

    int dropped = thinKeys(keys, keyValues, 0.0001f);
    debugLog(String("Removed:") + String(dropped) + " unused rotation keys");
}

void OrientationInterpolator::serialize(wFile& file)
{
    name.serialize(file);
    keys.serialize(file);
    int32_t n = keyValues.getCount();
    file.write(&n, 4);
    for (int i = 0; i < n; ++i) keyValues[i].serialize(file);
}

void OrientationInterpolator::import(wFile& file) { importRecord(file); }

bool OrientationInterpolator::importRecord(wFile& file)
{
    name.import(file);
    keyValues.clear();
    int32_t n = 0;
    if (!readFloatArray(file, keys) || !readRecordCount(file, 16, n)) {
        // keyValues is already empty, so a failed read leaves both arrays empty and getValue
        // returns zeros.
        keys.clear();
        fatalError(String("OrientationInterpolator::import - bad record:") + name);
        return false;
    }
    keyValues.setSize(n);
    for (int i = 0; i < n; ++i) keyValues[i].import(file);
    keepFinite(keys.data(), keys.getCount());
    for (int i = 0; i < n; ++i) keepFinite(&keyValues[i].x, 4);
    matchKeyCounts(keys, keyValues, "OrientationInterpolator::import", name);
    // The old segment belonged to the previous keys and may lie beyond the new ones.
    segment = 0;
    return true;
}
