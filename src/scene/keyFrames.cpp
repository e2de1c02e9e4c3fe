/*
 * Loads key-frame tracks held as parallel arrays, where keys[i] is the time of values[i], thins
 * them and finds the interval a time falls in. matchKeyCounts() gives both arrays one length,
 * which thinKeys() relies on because it takes its count from the keys alone.
 */
#include "scene/keyFrames.h"

#include "core/String.h"
#include "core/Vector3.h"
#include "core/Vector4.h"
#include "core/diagnostics.h"
#include "core/mathHelpers.h"
#include "core/wFile.h"

// Starts at the segment found last time and wraps round, so small time steps match within a try or
// two. A time before the first key returns false.
bool findKeySegment(const Array<float>& keys, int n, int& segment, float g, KeySegment& found)
{
    if (n <= 0) return false;
    // Handled apart because the intervals below exclude their end.
    if (g == 1.0f) {
        segment = n - 1;
        found.start = found.end = n - 1;
        found.t = 0;
        return true;
    }
    g = fraction(g);
    segment %= n;
    for (int i = 0; i <= n; ++i) {
        int l = segment + i;
        int a = l % n;
        int b = (l + 1) % n;
        float s = keys[a];
        float e = keys[b];
        // The last key holds until 1: with keys 0 and 0.5, time 0.75 gives start and end 1 and t
        // 0.5.
        if (l == n - 1) {
            b = a;
            e = 1.0f;
        }
        if (s <= g && g < e) {
            found.start = a;
            found.end = b;
            found.t = (g - s) / (e - s);
            // Can be n or more after wrapping; the modulo on the next call brings it back.
            segment = l;
            return true;
        }
    }
    return false;
}

bool readRecordCount(wFile& file, long long elementBytes, int32_t& count)
{
    count = 0;
    file.read(&count, 4);
    // The 64-bit product keeps a large count from overflowing past this check.
    if (count < 0 || (long long)count * elementBytes > (long long)file.remaining()) {
        count = 0;
        return false;
    }
    return true;
}

bool readFloatArray(wFile& file, Array<float>& values)
{
    values.clear();
    int32_t n = 0;
    if (!readRecordCount(file, 4, n)) return false;
    values.setSize(n);
    if (n > 0) file.read(values.data(), n * 4);
    return true;
}

template <class Value>
void matchKeyCounts(Array<float>& keys, Array<Value>& values, const char* where, const String& name)
{
    int k = keys.getCount();
    int v = values.getCount();
    if (k == v) return;
    int n = k < v ? k : v;
    debugLog(String(where) + " - " + String(k) + " keys and " + String(v) + " values, both cut to " +
             String(n) + ":" + name);
    keys.setSize(n);
    values.setSize(n);
}

namespace {

int componentCount(const Vector3&) { return 3; }
int componentCount(const Vector4&) { return 4; }
float component(const Vector3& v, int c) { return c == 0 ? v.x : c == 1 ? v.y : v.z; }
float component(const Vector4& v, int c) { return c == 0 ? v.x : c == 1 ? v.y : c == 2 ? v.z : v.w; }

} // namespace

// Drops an inner key when the line from the last kept key through it comes within tolerance of the
// next key's value in every component. For keys 0, 0.25, 1 with x 0, 1, 4, s is 0.25 and predicted
// and actual are both 4, so the middle key goes.
template <class Value>
int thinKeys(Array<float>& keys, Array<Value>& values, float tolerance)
{
    int n = keys.getCount();
    if (n < 3) return 0;
    Array<float> keptKeys;
    Array<Value> keptValues;
    *keptKeys.append() = keys[0];
    *keptValues.append() = values[0];
    int last = 0;
    int dropped = 0;
    for (int k = 1; k <= n - 2; ++k) {
        float s = (keys[k] - keys[last]) / (keys[k + 1] - keys[last]);
        bool keep = false;
        for (int c = 0; c < componentCount(values[k]); ++c) {
            float predicted = (component(values[k], c) - component(values[last], c)) / s;
            float actual = component(values[k + 1], c) - component(values[last], c);
            if (absFloat(actual - predicted) >= tolerance) keep = true;
        }
        if (keep) {
            *keptKeys.append() = keys[k];
            *keptValues.append() = values[k];
            last = k;
        } else {
            ++dropped;
        }
    }
    *keptKeys.append() = keys[n - 1];
    *keptValues.append() = values[n - 1];
    keys = keptKeys;
    values = keptValues;
    return dropped;
}

// The template bodies live in this file, so another value type needs its own line here.
template int thinKeys<Vector3>(Array<float>&, Array<Vector3>&, float);
template int thinKeys<Vector4>(Array<float>&, Array<Vector4>&, float);

template void matchKeyCounts<Vector3>(Array<float>&, Array<Vector3>&, const char*, const String&);
template void matchKeyCounts<Vector4>(Array<float>&, Array<Vector4>&, const char*, const String&);
