/*
 * Checks the table of coordinate keys and the interpolator that plays it. Tables and records are
 * built by hand, so the written bytes, the values read back and the refusal of damaged records can
 * each be compared with known data. Keys after the first are stored as quantised differences,
 * which is why some results are compared within a step and not exactly. The interpolator tests
 * depend on call order: setFraction finds the segment, and getPoint blends with what the last
 * successful search left behind.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "core/wFile.h"
#include "scene/CoordinateInterpolator.h"
#include "scene/CoordinateKeyTable.h"
#include "support/captureLog.h"
#include "support/recordBytes.h"

namespace {

// Little-endian record bytes built by hand.
struct Bytes {
    std::vector<uint8_t> v;
    // Returning the object lets a record be written as one chain; the closing .v copies the bytes
    // out before the temporary ends.
    Bytes& i32(int32_t x)
    {
        put(&x, 4);
        return *this;
    }
    Bytes& f32(float x)
    {
        put(&x, 4);
        return *this;
    }
    Bytes& vec(float x, float y, float z) { return f32(x).f32(y).f32(z); }
    Bytes& i8(int8_t x)
    {
        put(&x, 1);
        return *this;
    }
    void put(const void* p, int n)
    {
        const uint8_t* b = static_cast<const uint8_t*>(p);
        v.insert(v.end(), b, b + n);
    }
};

// Keys and points are filled independently, so the point count need not be a multiple of the key
// count. append returns a pointer to the new slot, which is assigned through.
Ref<CoordinateKeyTable> makeTable(std::vector<float> keys, std::vector<Vector3> points)
{
    Ref<CoordinateKeyTable> t(new CoordinateKeyTable);
    for (float k : keys) *t->getKeys().append() = k;
    for (const Vector3& p : points) *t->getPoints().append() = p;
    return t;
}

bool readBack(const std::vector<uint8_t>& bytes, CoordinateKeyTable& table)
{
    wFile in;
    in.openMemory(bytes.data(), int(bytes.size()));
    return table.importRecord(in);
}

TEST(CoordinateKeyTable, RecordIsByteExact)
{
    // The x differences run from 0 to 2.55. One step is 2.55 * 0.0039215687, about 0.01, and the
    // offset is the middle of the range, 1.275.
    float scaleX = (2.55f - 0.0f) * 0.0039215687f;
    float offsetX = (2.55f + 0.0f) * 0.5f;
    // The key count stands before the keys and again after them, followed by the points per key.
    // The first key's points are plain floats. Each later key has a scale, an offset and three
    // signed bytes per point. Equal differences give scale 0, and the offset alone carries them.
    // In "ragged", 3 points over 2 keys leave 3 / 2 = 1 per key.
    struct Case {
        const char* what;
        Ref<CoordinateKeyTable> table;
        std::vector<uint8_t> expected;
    } cases[] = {
        {"no keys", makeTable({}, {}), Bytes().i32(0).i32(0).v},
        {"one key", makeTable({0.25f}, {Vector3(1, 2, 3), Vector3(4, 5, 6)}),
         Bytes().i32(1).f32(0.25f).i32(1).i32(2).vec(1, 2, 3).vec(4, 5, 6).v},
        {"equal deltas", makeTable({0, 1}, {Vector3(0, 0, 0), Vector3(1, 2, 3)}),
         Bytes().i32(2).f32(0).f32(1).i32(2).i32(1).vec(0, 0, 0).vec(0, 0, 0).vec(1, 2, 3).i8(0).i8(0).i8(0).v},
        {"spread deltas", makeTable({0, 1}, {Vector3(0, 0, 0), Vector3(0, 0, 0), Vector3(0, 0, 0), Vector3(2.55f, 0, 0)}),
         Bytes()
             .i32(2).f32(0).f32(1).i32(2).i32(2)
             .vec(0, 0, 0).vec(0, 0, 0)
             .vec(scaleX, 0, 0).vec(offsetX, 0, 0)
             .i8(-127).i8(0).i8(0).i8(127).i8(0).i8(0)
             .v},
        // Points beyond key count x points per key are not stored.
        {"ragged", makeTable({0, 1}, {Vector3(1, 1, 1), Vector3(1, 1, 1), Vector3(9, 9, 9)}),
         Bytes().i32(2).f32(0).f32(1).i32(2).i32(1).vec(1, 1, 1).vec(0, 0, 0).vec(0, 0, 0).i8(0).i8(0).i8(0).v},
    };
    for (Case& c : cases) EXPECT_EQ(recordOf(*c.table), c.expected) << c.what;

    CoordinateKeyTable spread;
    ASSERT_TRUE(readBack(cases[3].expected, spread));
    ASSERT_EQ(spread.getPoints().getCount(), 4);
    // Decoding is offset + byte * scale: 1.275 - 127 * 0.01 = 0.005 instead of 0, and 1.275 + 127
    // * 0.01 = 2.545 instead of 2.55.
    EXPECT_NEAR(spread.getPoints()[2].x, 0.005f, 1e-6f);
    EXPECT_NEAR(spread.getPoints()[3].x, 2.545f, 1e-6f);
    CoordinateKeyTable exact;
    ASSERT_TRUE(readBack(cases[2].expected, exact));
    // Exact comparison is right here: with scale 0 nothing is rounded.
    EXPECT_EQ(exact.getPoints()[1].x, 1.0f);
    EXPECT_EQ(exact.getPoints()[1].y, 2.0f);
    EXPECT_EQ(exact.getPoints()[1].z, 3.0f);
}

TEST(CoordinateKeyTable, RoundTripStaysWithinOneStepWithoutDrift)
{
    // 40 keys of 30 points drifting steadily plus a wobble, every z delta far beyond 65535.
    std::vector<float> keys;
    std::vector<Vector3> points;
    const int n = 40, p = 30;
    for (int k = 0; k < n; ++k) {
        keys.push_back(k / float(n));
        for (int j = 0; j < p; ++j) {
            float far = 100000.0f * float(k);
            points.push_back(Vector3(0.37f * k + std::sin(float(j + k)), -0.11f * k * j, far + 0.01f * j));
        }
    }
    Ref<CoordinateKeyTable> table = makeTable(keys, points);
    CoordinateKeyTable back;
    ASSERT_TRUE(readBack(recordOf(*table), back));
    ASSERT_EQ(back.getKeyCount(), n);
    ASSERT_EQ(back.getPoints().getCount(), n * p);
    // Starts at 1 because the first key is stored unquantised. Every key is held to a limit from
    // its own differences, so errors that added up from key to key would break it.
    for (int k = 1; k < n; ++k) {
        // The error of each key is at most one quantisation step of that key's own range.
        float range[3] = {0, 0, 0};
        for (int c = 0; c < 3; ++c) {
            float lo = 1e30f, hi = -1e30f;
            for (int j = 0; j < p; ++j) {
                const Vector3& a = points[size_t(k * p + j)];
                const Vector3& b = points[size_t((k - 1) * p + j)];
                float d = c == 0 ? a.x - b.x : c == 1 ? a.y - b.y : a.z - b.z;
                lo = std::min(lo, d);
                hi = std::max(hi, d);
            }
            // The y differences span 0.11 * 29 = 3.19, which allows about 3.19 / 255 * 2 + 0.001 =
            // 0.026.
            range[c] = (hi - lo) / 255.0f * 2.0f + 1e-3f;
        }
        for (int j = 0; j < p; ++j) {
            const Vector3& want = points[size_t(k * p + j)];
            const Vector3& got = back.getPoints()[k * p + j];
            EXPECT_NEAR(got.x, want.x, range[0]) << k << "," << j;
            EXPECT_NEAR(got.y, want.y, range[1]) << k << "," << j;
            // z reaches 3.9 million, where neighbouring floats are 0.25 apart, so the limit also
            // grows with the value.
            EXPECT_NEAR(got.z, want.z, range[2] + std::fabs(want.z) * 1e-6f) << k << "," << j;
        }
    }
}

TEST(CoordinateKeyTable, BadRecordsAreRefused)
{
    // In "negative key count" both counts agree, so comparing them is not enough. In "huge
    // product" 2 * 0x7fffffff overflows a 32-bit int.
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"key count repeated wrongly", Bytes().i32(1).f32(0).i32(2).i32(0).v},
        {"negative points per key", Bytes().i32(1).f32(0).i32(1).i32(-3).v},
        {"points beyond the file", Bytes().i32(1).f32(0).i32(1).i32(1000).vec(0, 0, 0).v},
        {"delta blocks beyond the file", Bytes().i32(3).f32(0).f32(0.5f).f32(1).i32(3).i32(1).vec(0, 0, 0).vec(1, 1, 1).v},
        {"huge product", Bytes().i32(2).f32(0).f32(1).i32(2).i32(0x7fffffff).v},
        {"negative key count", Bytes().i32(-1).i32(-1).v},
    };
    for (Case& c : cases) {
        CaptureLog log;
        CoordinateKeyTable t;
        EXPECT_FALSE(readBack(c.bytes, t)) << c.what;
        // A refused record leaves the table empty, with no keys from the part already read.
        EXPECT_EQ(t.getKeyCount(), 0) << c.what;
        EXPECT_EQ(t.getPoints().getCount(), 0) << c.what;
        EXPECT_TRUE(log.contains("CoordinateKeyTable::import - bad record")) << c.what;
    }
    CoordinateKeyTable none;
    EXPECT_TRUE(readBack(Bytes().i32(0).i32(0).v, none));
    CoordinateKeyTable noPoints;
    // Without points, the second key still has its scale and offset in the record.
    EXPECT_TRUE(readBack(Bytes().i32(2).f32(0).f32(1).i32(2).i32(0).vec(0, 0, 0).vec(0, 0, 0).v, noPoints));
    EXPECT_EQ(noPoints.getKeyCount(), 2);
}

TEST(CoordinateKeyTable, EqualsWithinTolerance)
{
    Ref<CoordinateKeyTable> a = makeTable({0, 1}, {Vector3(1, 2, 3), Vector3(4, 5, 6)});
    Ref<CoordinateKeyTable> near = makeTable({0, 1 + 5e-8f}, {Vector3(1, 2, 3), Vector3(4, 5, 6.0000001f)});
    // A difference of 0.001 in one component is enough to make tables unequal; so is a missing
    // point, even when the shared ones match.
    Ref<CoordinateKeyTable> far = makeTable({0, 1}, {Vector3(1, 2, 3), Vector3(4, 5, 6.001f)});
    Ref<CoordinateKeyTable> shorter = makeTable({0, 1}, {Vector3(1, 2, 3)});
    EXPECT_TRUE(a->equals(*near));
    EXPECT_FALSE(a->equals(*far));
    EXPECT_FALSE(a->equals(*shorter));
}

TEST(CoordinateInterpolator, FindsTheSegmentAndBlendsPoints)
{
    // Two points per key; keys 0 and 0.5.
    CoordinateInterpolator c("Wave");
    c.addKey(0);
    c.addKey(0.5f);
    // Points are stored key after key: 0 and 10 for the first key, 2 and 20 for the second.
    c.addKeyValue(Vector3(0, 0, 0));
    c.addKeyValue(Vector3(10, 0, 0));
    c.addKeyValue(Vector3(2, 0, 0));
    c.addKeyValue(Vector3(20, 0, 0));
    EXPECT_EQ(c.getPointsPerKey(), 2);

    struct Case {
        float fraction;
        float point0;
        float point1;
    } cases[] = {
        {0.25f, 1, 15},
        {0.75f, 2, 20},  // the last key holds to the end of the cycle
        {1.0f, 2, 20},   // end of a cycle that does not loop
        {1.25f, 1, 15},  // fractional part
        {0.0f, 0, 10},
    };
    for (const Case& k : cases) {
        c.setFraction(k.fraction);
        EXPECT_FLOAT_EQ(c.getPoint(0).x, k.point0) << k.fraction;
        EXPECT_FLOAT_EQ(c.getPoint(1).x, k.point1) << k.fraction;
    }
    c.setFraction(0.75f);
    // Offsets count points, so key 1 with two points per key starts at 2. Past the last key both
    // offsets are the same, and the segment runs to the end of the cycle: (0.75 - 0.5) / 0.5 =
    // 0.5.
    EXPECT_EQ(c.getBaseOffset(), 2);
    EXPECT_EQ(c.getNextOffset(), 2);
    EXPECT_FLOAT_EQ(c.getSegmentFraction(), 0.5f);
    // An index outside the points of one key gives a zero vector.
    EXPECT_EQ(c.getPoint(2).x + c.getPoint(-1).x, 0.0f);
}

TEST(CoordinateInterpolator, FractionBeforeTheFirstKeyKeepsThePreviousPoints)
{
    CoordinateInterpolator c;
    EXPECT_EQ(c.getName(), "none");
    c.addKey(0.2f);
    c.addKey(0.6f);
    c.addKeyValue(Vector3(1, 0, 0));
    c.addKeyValue(Vector3(3, 0, 0));
    c.setFraction(0.4f);
    EXPECT_FLOAT_EQ(c.getPoint(0).x, 2);
    // Before the first key the last segment found stays in use, unlike PositionInterpolator, which
    // gives its last value there.
    c.setFraction(0.1f);
    EXPECT_FLOAT_EQ(c.getPoint(0).x, 2);
    c.setFraction(-0.5f);
    EXPECT_FLOAT_EQ(c.getPoint(0).x, 2);

    // A smaller table replacing the one the offsets were found in.
    c.setFraction(0.7f);
    // At 0.7 the offset was 1, the second key. The new table has one point, so the old offset lies
    // outside it and gives zero until setFraction runs again.
    c.setKeyTable(makeTable({0}, {Vector3(5, 0, 0)}));
    EXPECT_FLOAT_EQ(c.getPoint(0).x, 0);
    // An empty Ref does not leave the interpolator without a table, so setFraction and
    // getPointsPerKey still work with no keys.
    c.setKeyTable(Ref<CoordinateKeyTable>());
    ASSERT_TRUE(c.getKeyTable());
    c.setFraction(0.5f);
    EXPECT_EQ(c.getPointsPerKey(), 0);
}

} // namespace
