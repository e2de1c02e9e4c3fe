/*
 * Compares key tables and packs them into a file and back. The writer stores the first key in full
 * and squeezes the change to each later key into bytes, keeping its own copy of what the reader
 * will have. The reader checks the counts against the file before it sizes the points, then adds
 * the changes up key by key. Both sides must keep the same field order and the same arithmetic.
 */
#include "scene/CoordinateKeyTable.h"

#include <cmath>
#include <cstdint>

#include "core/String.h"
#include "core/diagnostics.h"
#include "core/wFile.h"
#include "scene/keyFrames.h"

namespace {

// 1/255 as a float: 255 steps span the range of one key's deltas.
constexpr float stepOfRange = 0.0039215687f;

float& axis(Vector3& v, int c) { return c == 0 ? v.x : c == 1 ? v.y : v.z; }
float axis(const Vector3& v, int c) { return c == 0 ? v.x : c == 1 ? v.y : v.z; }

// The byte of one delta component. In-range data gives -127 to 127; a component whose deltas
// are all equal has scale 0 and gets 0, as does anything that is not a finite number.
int8_t quantise(float delta, float offset, float scale)
{
    if (scale == 0) return 0;
    // With deltas from -1 to 1 the scale is about 0.00784 and the offset 0, so a delta of 1 gives
    // 127.5, is cut to 127 and comes back as about 0.996.
    float q = std::trunc((delta - offset) / scale);
    // Only NaN differs from itself. This test has to precede the cast, as converting a non-finite
    // float to an integer is undefined.
    if (!(q == q) || std::isinf(q)) return 0;
    if (q > 127) q = 127;
    if (q < -127) q = -127;
    return int8_t(q);
}

} // namespace

int CoordinateKeyTable::getPointsPerKey() const
{
    int n = keys.getCount();
    // The division drops a remainder: 10 points over 4 keys give 2 per key, and the last two
    // points belong to no key.
    return n > 0 ? points.getCount() / n : 0;
}

bool CoordinateKeyTable::equals(const CoordinateKeyTable& other) const
{
    if (keys.getCount() != other.keys.getCount()) return false;
    if (points.getCount() != other.points.getCount()) return false;
    for (int i = 0; i < keys.getCount(); ++i) {
        if (std::fabs(keys[i] - other.keys[i]) > 1e-7f) return false;
    }
    for (int i = 0; i < points.getCount(); ++i) {
        if ((points[i] - other.points[i]).length() > 1e-7f) return false;
    }
    return true;
}

void CoordinateKeyTable::serialize(wFile& file)
{
    keys.serialize(file);
    int32_t n = keys.getCount();
    file.write(&n, 4);
    // A table without keys ends here; the reader likewise reads a points-per-key count only when
    // there is at least one key.
    if (n < 1) return;
    int32_t p = points.getCount() / n;
    file.write(&p, 4);
    Array<Vector3> rebuilt;
    rebuilt.setSize(p);
    for (int j = 0; j < p; ++j) {
        points[j].serialize(file);
        rebuilt[j] = points[j];
    }
    Array<Vector3> delta;
    delta.setSize(p);
    Array<int8_t> bytes;
    bytes.setSize(3 * p);
    for (int k = 1; k < n; ++k) {
        for (int j = 0; j < p; ++j) delta[j] = points[k * p + j] - rebuilt[j];
        // The range starts from the first delta, so deltas of any size are represented.
        Vector3 lo = p > 0 ? delta[0] : Vector3(0, 0, 0);
        Vector3 hi = lo;
        for (int j = 1; j < p; ++j) {
            for (int c = 0; c < 3; ++c) {
                if (axis(delta[j], c) < axis(lo, c)) axis(lo, c) = axis(delta[j], c);
                if (axis(delta[j], c) > axis(hi, c)) axis(hi, c) = axis(delta[j], c);
            }
        }
        Vector3 scale = (hi - lo) * stepOfRange;
        Vector3 offset = (hi + lo) * 0.5f;
        scale.serialize(file);
        offset.serialize(file);
        for (int j = 0; j < p; ++j) {
            for (int c = 0; c < 3; ++c) {
                int8_t b = quantise(axis(delta[j], c), axis(offset, c), axis(scale, c));
                bytes[3 * j + c] = b;
                // The same sum as in importRecord. If one of them changes alone, the copy no
                // longer follows the reader and the errors pile up.
                axis(rebuilt[j], c) = axis(rebuilt[j], c) + (axis(scale, c) * float(b) + axis(offset, c));
            }
        }
        if (p > 0) file.write(bytes.data(), 3 * p);
    }
}

void CoordinateKeyTable::import(wFile& file) { importRecord(file); }

bool CoordinateKeyTable::importRecord(wFile& file)
{
    int32_t n = 0;
    int32_t p = 0;
    bool good = readFloatArray(file, keys);
    if (good) {
        file.read(&n, 4);
        good = n == keys.getCount();
    }
    if (good && n >= 1) {
        file.read(&p, 4);
        // The first key's points in full, then scale, offset and three bytes per point for
        // every further key, all within what the file still holds.
        long long need = 12LL * p + (long long)(n - 1) * (24LL + 3LL * p);
        // For 3 keys of 10 points the need is 120 + 2 * (24 + 30) = 228 bytes. The 64-bit sum
        // keeps large counts from wrapping round before the comparison.
        good = p >= 0 && need <= (long long)file.remaining();
    }
    if (!good) {
        keys.clear();
        points.clear();
        fatalError("CoordinateKeyTable::import - bad record");
        return false;
    }
    if (n <= 0) return true;
    points.clear();
    points.setSize(n * p);
    for (int j = 0; j < p; ++j) points[j].import(file);
    Array<int8_t> bytes;
    bytes.setSize(3 * p);
    for (int k = 1; k < n; ++k) {
        Vector3 scale;
        Vector3 offset;
        scale.import(file);
        offset.import(file);
        if (p > 0) file.read(bytes.data(), 3 * p);
        for (int j = 0; j < p; ++j) {
            // The previous key must already be rebuilt, so the keys have to be read in ascending
            // order.
            const Vector3& previous = points[(k - 1) * p + j];
            Vector3& point = points[k * p + j];
            for (int c = 0; c < 3; ++c) {
                axis(point, c) = axis(previous, c) +
                                 (axis(scale, c) * float(bytes[3 * j + c]) + axis(offset, c));
            }
        }
    }
    return true;
}
