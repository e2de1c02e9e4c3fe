/*
 * Exercises animation from clock to scene: a time sensor turns time into a cycle fraction,
 * interpolators turn a fraction into a blended position or rotation, and routes join both to
 * cameras, nodes and lights. A linked sensor supplies the fraction that getValue uses, so the
 * interpolator tests rest on the same cycle rules as the sensor tests. Records are built byte by
 * byte or taken from an object, then imported into a fresh one. Captured log messages are part of
 * the expected results. Route resolving runs against a fake scene that writes links down as text.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "core/wFile.h"
#include "scene/CoordinateInterpolator.h"
#include "scene/OrientationInterpolator.h"
#include "scene/PositionInterpolator.h"
#include "scene/Route.h"
#include "scene/TimeSensor.h"
#include "support/captureLog.h"
#include "support/recordBytes.h"

namespace {

// Copies the four bytes in the machine's own order; memcpy keeps this free of pointer casts and
// alignment demands.
void appendInt(std::vector<uint8_t>& bytes, int32_t v)
{
    uint8_t b[4];
    std::memcpy(b, &v, 4);
    bytes.insert(bytes.end(), b, b + 4);
}

// The length counts only the characters, yet the terminating zero is written as well: "Clock"
// becomes a length of 5 and six more bytes, ten in all. Leaving the zero out would shift every
// field after the name.
void appendString(std::vector<uint8_t>& bytes, const char* text)
{
    appendInt(bytes, int32_t(std::strlen(text)));
    bytes.insert(bytes.end(), text, text + std::strlen(text) + 1);
}

// Keys and values are added by separate calls, so lists of different lengths give an interpolator
// with unequal counts, which the pairing test relies on. The result is a bare pointer from new;
// callers put it in a Ref at once.
PositionInterpolator* makePosition(const char* name, std::vector<float> keys, std::vector<Vector3> values)
{
    auto* p = new PositionInterpolator(name);
    for (float k : keys) p->addKey(k);
    for (const Vector3& v : values) p->addKeyValue(v);
    return p;
}

TEST(TimeSensor, FractionOfTheCycle)
{
    // With looping, the fractional part is kept along with its sign: 2.25 gives 0.25 and -0.25
    // stays -0.25. Without looping, exactly one cycle gives 1, while three cycles give a value
    // just under 1.
    struct Case {
        bool loop;
        bool started;
        float interval;
        // Counted in cycles, not seconds: 0.25 with an interval of 4 sets the clock to 10 + 0.25 *
        // 4 = 11.
        double elapsed;
        float expected;
    } cases[] = {
        {true, true, 1.0f, 2.25, 0.25f},
        {true, true, 1.0f, -0.25, -0.25f},
        {false, true, 1.0f, 3.0, 0.99999988f},
        {false, true, 1.0f, 1.0, 1.0f},
        {false, true, 4.0f, 0.25, 0.25f},
        {false, true, 1.0f, -0.5, -0.5f},
        {true, false, 1.0f, 0.7, 0.0f},
    };
    for (const Case& c : cases) {
        TimeSensor sensor("T");
        sensor.setLoop(c.loop);
        sensor.setCycleInterval(c.interval);
        // The last row skips this call, so its clock reads 10.7 but its fraction must still be 0,
        // looping or not.
        if (c.started) sensor.start(10.0);
        sensor.setCurrentTime(10.0 + c.elapsed * c.interval);
        EXPECT_FLOAT_EQ(sensor.getFraction(), c.expected) << c.elapsed << " loop " << c.loop;
    }
}

TEST(TimeSensor, SensorThatWasNotStartedGivesZero)
{
    TimeSensor fresh("T");
    fresh.setCurrentTime(123.0);
    EXPECT_FLOAT_EQ(fresh.getFraction(), 0.0f);
}

TEST(TimeSensor, CycleIntervalNotPositiveBecomesOneSecond)
{
    CaptureLog log;
    // NaN compares false with every number, so a plain "<= 0" test would let it through; it is
    // listed to hold the check to "not greater than zero".
    for (float bad : {0.0f, -2.0f, std::numeric_limits<float>::quiet_NaN()}) {
        TimeSensor sensor("Clock");
        sensor.setCycleInterval(bad);
        EXPECT_FLOAT_EQ(sensor.getCycleInterval(), 1.0f);
    }
    // One message for each of the three bad values.
    EXPECT_EQ(log.count("TimeSensor::setCycleInterval - cycleInterval not positive"), 3);

    // The same from a record.
    std::vector<uint8_t> bytes;
    // The record is the name, one loop byte and the interval as a float: 10 + 1 + 4 = 15 bytes for
    // this sensor.
    appendString(bytes, "Clock");
    bytes.push_back(1);
    float zero = 0;
    bytes.insert(bytes.end(), reinterpret_cast<uint8_t*>(&zero), reinterpret_cast<uint8_t*>(&zero) + 4);
    wFile in;
    in.openMemory(bytes.data(), int(bytes.size()));
    TimeSensor read;
    // A zero interval is replaced and not refused: the import succeeds, the loop flag read before
    // it is kept, and no quit is requested. The message differs from the setter's, so the two
    // paths can be told apart in the log.
    EXPECT_TRUE(read.importRecord(in));
    EXPECT_TRUE(read.getLoop());
    EXPECT_FLOAT_EQ(read.getCycleInterval(), 1.0f);
    EXPECT_TRUE(log.contains("TimeSensor::import - cycleInterval not positive"));
    EXPECT_FALSE(log.quit());
}

TEST(PositionInterpolator, InterpolatesBetweenKeysAndHoldsTheLast)
{
    // Each row gives the keys and one x per key. For 0.99 the segment runs from 0.5 to 1, so the
    // blend is 0.49 / 0.5 = 0.98 and x is 10 + 0.98 * 10 = 19.8. A fraction of exactly 1 must not
    // wrap to 0, or a finished animation would jump back to its start. No keys at all gives a zero
    // vector.
    struct Case {
        std::vector<float> keys;
        std::vector<float> xs;
        float fraction;
        float expected;
    } cases[] = {
        {{0, 0.5f, 1}, {0, 10, 20}, 0.25f, 5},
        {{0, 0.5f, 1}, {0, 10, 20}, 0.75f, 15},
        {{0, 0.5f, 1}, {0, 10, 20}, 0.99f, 19.8f},
        {{0, 0.5f, 1}, {0, 10, 20}, 1.25f, 5},  // fractional part
        {{0.2f, 0.6f}, {1, 2}, 0.1f, 2},        // before the first key: the last value
        {{0.2f, 0.6f}, {1, 2}, 0.8f, 2},        // the last key holds to the end
        {{0.2f, 0.6f}, {1, 2}, -0.3f, 2},       // negative
        {{0, 1}, {0, 10}, 1.0f, 10},            // the end of a cycle that does not loop
        {{}, {}, 0.5f, 0},
    };
    for (const Case& c : cases) {
        std::vector<Vector3> values;
        // The three components are different multiples of x, so a swapped or skipped component
        // shows up.
        for (float x : c.xs) values.push_back(Vector3(x, 2 * x, -x));
        Ref<PositionInterpolator> p(makePosition("P", c.keys, values));
        Vector3 v = p->getValue(c.fraction);
        EXPECT_NEAR(v.x, c.expected, 1e-5f) << c.fraction;
        EXPECT_NEAR(v.y, 2 * c.expected, 1e-5f) << c.fraction;
        EXPECT_NEAR(v.z, -c.expected, 1e-5f) << c.fraction;
    }
}

TEST(PositionInterpolator, SearchFromTheCachedSegmentFindsEveryFraction)
{
    Ref<PositionInterpolator> p(makePosition("P", {0, 0.25f, 0.5f, 0.75f},
                                             {Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(2, 0, 0), Vector3(3, 0, 0)}));
    // One object answers the whole sequence, which jumps forwards and backwards, so a position
    // remembered from the previous call must not limit the next search. After 0.9, past the last
    // key, 0.3 must find the second segment again: 1 + 0.05 / 0.25 = 1.2.
    const float order[] = {0.1f, 0.6f, 0.9f, 0.3f, 0.05f, 0.8f, 0.55f};
    const float expected[] = {0.4f, 2.4f, 3.0f, 1.2f, 0.2f, 3.0f, 2.2f};
    for (int i = 0; i < 7; ++i) EXPECT_NEAR(p->getValue(order[i]).x, expected[i], 1e-5f) << order[i];
}

TEST(PositionInterpolator, LinkedSensorReplacesTheFraction)
{
    // Declared before the interpolator that links to it, so it is destroyed after it.
    TimeSensor sensor("T");
    sensor.setCycleInterval(2.0f);
    Ref<PositionInterpolator> p(makePosition("P", {0, 1}, {Vector3(0, 0, 0), Vector3(10, 0, 0)}));
    p->setTimeSensor(&sensor);
    // The argument 0.9 would give 9; the linked sensor overrides it.
    EXPECT_FLOAT_EQ(p->getValue(0.9f).x, 0);  // idle sensor: fraction 0
    sensor.start(0);
    sensor.setCurrentTime(1.0);
    // One second of a two-second cycle is 0.5, half way from 0 to 10. The same fraction can be
    // read back from the sensor afterwards with getLastFraction.
    EXPECT_FLOAT_EQ(p->getValue(0).x, 5);
    EXPECT_FLOAT_EQ(sensor.getLastFraction(), 0.5f);
    sensor.setCurrentTime(2.0);  // exactly one cycle, not looping
    EXPECT_FLOAT_EQ(p->getValue(0).x, 10);
    EXPECT_FLOAT_EQ(sensor.getFraction(), 1.0f);
}

TEST(PositionInterpolator, RemoveUnusedKeysThinsStraightRuns)
{
    CaptureLog log;
    // The key at 1/3 lies on the straight line from key 0 to 2/3, so dropping it changes nothing.
    // The key at 2/3 must stay: a line from the first key to the last would already have y = 2/3
    // there instead of 0.
    Ref<PositionInterpolator> p(makePosition("P", {0, 1 / 3.0f, 2 / 3.0f, 1},
                                             {Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(2, 0, 0), Vector3(3, 1, 0)}));
    p->removeUnusedKeys();
    ASSERT_EQ(p->getKeys().getCount(), 3);
    EXPECT_FLOAT_EQ(p->getKeys()[1], 2 / 3.0f);
    EXPECT_FLOAT_EQ(p->getKeyValues()[1].x, 2);
    EXPECT_FLOAT_EQ(p->getKeyValues()[2].y, 1);
    EXPECT_EQ(log.count("Removed:1 unused position keys"), 1);

    // Two keys have nothing between them to drop, but the count of zero is still logged.
    Ref<PositionInterpolator> two(makePosition("Q", {0, 1}, {Vector3(0, 0, 0), Vector3(1, 0, 0)}));
    two->removeUnusedKeys();
    EXPECT_EQ(two->getKeys().getCount(), 2);
    EXPECT_EQ(log.count("Removed:0 unused position keys"), 1);

    Ref<PositionInterpolator> none(new PositionInterpolator("R"));
    none->addKey(0);
    none->removeUnusedKeys();
    // With a single key the clean-up logs nothing, not even about the missing value, so the total
    // stays at the two "Removed" lines from above.
    EXPECT_EQ(log.lines().size(), 2u);
}

TEST(PositionInterpolator, KeysAndValuesOfDifferentCountsArePaired)
{
    CaptureLog log;
    // The third key has no value. The pairs are 0 with x = 0 and 0.5 with x = 4, so at 0.9 the
    // second pair holds.
    Ref<PositionInterpolator> p(makePosition("Move", {0, 0.5f, 1}, {Vector3(0, 0, 0), Vector3(4, 0, 0)}));
    // Before the clean-up only the paired keys take part.
    EXPECT_FLOAT_EQ(p->getValue(0.9f).x, 4);
    // The clean-up makes the cut permanent and logs both old counts along with the interpolator's
    // name.
    p->removeUnusedKeys();
    EXPECT_EQ(p->getKeys().getCount(), 2);
    EXPECT_EQ(p->getKeyValues().getCount(), 2);
    EXPECT_TRUE(log.contains("PositionInterpolator::removeUnusedKeys - 3 keys and 2 values, both cut to 2:Move"));

    // The opposite case: the surplus value is ignored and the only key holds its own value, 1.
    Ref<PositionInterpolator> moreValues(makePosition("M", {0}, {Vector3(1, 0, 0), Vector3(2, 0, 0)}));
    EXPECT_FLOAT_EQ(moreValues->getValue(0.5f).x, 1);
}

TEST(OrientationInterpolator, PrepareKeysMakesRotationsContinuous)
{
    CaptureLog log;
    // Values are an axis in x, y, z and an angle in radians in w. Going from 3 to -3 would sweep
    // almost a full turn backwards, so -3 becomes -3 + 2 * pi = 3.2831853, a step of only 0.28. An
    // opposite axis is flipped together with its angle: -0.6 about -y equals 0.6 about +y. A zero
    // angle has no direction of its own, so it takes its neighbour's axis. A single key stays as
    // it is.
    struct Case {
        std::vector<Vector4> in;
        std::vector<Vector4> out;
    } cases[] = {
        {{Vector4(0, 1, 0, 3.0f), Vector4(0, 1, 0, -3.0f)}, {Vector4(0, 1, 0, 3.0f), Vector4(0, 1, 0, 3.2831853f)}},
        {{Vector4(0, 1, 0, -3.0f), Vector4(0, 1, 0, 3.0f)}, {Vector4(0, 1, 0, -3.0f), Vector4(0, 1, 0, -3.2831853f)}},
        {{Vector4(0, 1, 0, 0.5f), Vector4(0, -1, 0, -0.6f)}, {Vector4(0, 1, 0, 0.5f), Vector4(0, 1, 0, 0.6f)}},
        {{Vector4(1, 0, 0, 0), Vector4(0, 0, 1, 1)}, {Vector4(0, 0, 1, 0), Vector4(0, 0, 1, 1)}},
        {{Vector4(0, 1, 0, -2.0f)}, {Vector4(0, 1, 0, -2.0f)}},
    };
    for (const Case& c : cases) {
        Ref<OrientationInterpolator> o(new OrientationInterpolator("O"));
        for (size_t i = 0; i < c.in.size(); ++i) {
            o->addKey(float(i) / float(c.in.size()));
            o->addKeyValue(c.in[i]);
        }
        o->prepareKeys();
        ASSERT_EQ(o->getKeyValues().getCount(), int(c.out.size()));
        for (size_t i = 0; i < c.out.size(); ++i) {
            const Vector4& v = o->getKeyValues()[int(i)];
            EXPECT_NEAR(v.x, c.out[i].x, 1e-5f);
            EXPECT_NEAR(v.y, c.out[i].y, 1e-5f);
            EXPECT_NEAR(v.z, c.out[i].z, 1e-5f);
            EXPECT_NEAR(v.w, c.out[i].w, 1e-4f);
        }
    }
    // prepareKeys also thins the keys and logs once per call, here for all five cases, including
    // the one with a single key.
    EXPECT_EQ(log.count("Removed:0 unused rotation keys"), 5);
}

TEST(OrientationInterpolator, ThinsAndBlendsWithAUnitAxis)
{
    CaptureLog log;
    Ref<OrientationInterpolator> o(new OrientationInterpolator("Spin"));
    // The keys are evenly spaced and the angles rise by 1, 1 and 0.4. The second key therefore
    // lies on a straight run and goes, while the third marks the change of speed and stays.
    const float angles[] = {0.1f, 1.1f, 2.1f, 2.5f};
    for (int i = 0; i < 4; ++i) {
        o->addKey(i / 3.0f);
        o->addKeyValue(Vector4(0, 0, 1, angles[i]));
    }
    o->prepareKeys();
    EXPECT_EQ(o->getKeys().getCount(), 3);
    EXPECT_TRUE(log.contains("Removed:1 unused rotation keys"));

    Ref<OrientationInterpolator> blend(new OrientationInterpolator("B"));
    blend->addKey(0);
    blend->addKey(1);
    blend->addKeyValue(Vector4(1, 0, 0, 1));
    blend->addKeyValue(Vector4(0, 1, 0, 2));
    // Halfway between the x and y axes the plain average is (0.5, 0.5, 0), with length 0.707;
    // scaling it to unit length gives 0.70710678 in both components. The angle is blended on its
    // own: (1 + 2) / 2 = 1.5.
    Vector4 v = blend->getValue(0.5f);
    EXPECT_NEAR(v.x, 0.70710678f, 1e-5f);
    EXPECT_NEAR(v.y, 0.70710678f, 1e-5f);
    EXPECT_NEAR(v.w, 1.5f, 1e-6f);
    Ref<OrientationInterpolator> empty(new OrientationInterpolator("E"));
    Vector4 zero = empty->getValue(0.3f);
    EXPECT_EQ(zero.x + zero.y + zero.z + zero.w, 0.0f);
}

TEST(AnimationRecords, WriteAndReadBack)
{
    TimeSensor sensor("Clock");
    sensor.setLoop(true);
    sensor.setCycleInterval(2.5f);
    // The sensor's record is compared byte for byte; the other types below are checked through
    // size or by reading them back.
    std::vector<uint8_t> expected;
    appendString(expected, "Clock");
    expected.push_back(1);
    float interval = 2.5f;
    expected.insert(expected.end(), reinterpret_cast<uint8_t*>(&interval), reinterpret_cast<uint8_t*>(&interval) + 4);
    EXPECT_EQ(recordOf(sensor), expected);

    Ref<PositionInterpolator> p(makePosition("Move", {0, 0.5f}, {Vector3(1, 2, 3), Vector3(4, 5, 6)}));
    std::vector<uint8_t> bytes = recordOf(*p);
    // Name length 4, "Move" with its zero 5, key count 4, two keys 8, value count 4, two vectors
    // 24: 49 bytes.
    EXPECT_EQ(bytes.size(), 4 + 5 + 4 + 8 + 4 + 24u);
    wFile in;
    in.openMemory(bytes.data(), int(bytes.size()));
    PositionInterpolator back;
    ASSERT_TRUE(back.importRecord(in));
    EXPECT_EQ(back.getName(), "Move");
    EXPECT_EQ(back.getKeys().getCount(), 2);
    EXPECT_FLOAT_EQ(back.getKeyValues()[1].z, 6);

    Ref<OrientationInterpolator> o(new OrientationInterpolator("Turn"));
    o->addKey(0);
    o->addKeyValue(Vector4(0, 1, 0, 1.5f));
    // The buffer is reused for the next record, so the earlier reader must not be used from here
    // on; each record gets a new wFile.
    bytes = recordOf(*o);
    wFile in2;
    in2.openMemory(bytes.data(), int(bytes.size()));
    OrientationInterpolator back2;
    ASSERT_TRUE(back2.importRecord(in2));
    EXPECT_FLOAT_EQ(back2.getKeyValues()[0].w, 1.5f);

    Route r("A", "B", "fraction", "translation");
    bytes = recordOf(r);
    wFile in3;
    in3.openMemory(bytes.data(), int(bytes.size()));
    Route back3;
    back3.import(in3);
    EXPECT_EQ(back3.getFromNode(), "A");
    EXPECT_EQ(back3.getToNode(), "B");
    EXPECT_EQ(back3.getFromField(), "fraction");
    EXPECT_EQ(back3.getToField(), "translation");
}

TEST(AnimationRecords, BadCountsAreRefused)
{
    // The counts are checked against what the file can hold. 1 << 28 vectors of 12 bytes come to
    // 3221225472, more than a signed 32-bit size can express, so a check that multiplies in int
    // would overflow. Unequal counts such as 2 and 1 are not an error.
    struct Case {
        int32_t keyCount;
        int32_t valueCount;
        bool good;
    } cases[] = {{1, 1, true}, {-1, 0, false}, {1000000, 0, false}, {1, -5, false}, {1, 1 << 28, false}, {2, 1, true}};
    for (const Case& c : cases) {
        CaptureLog log;
        std::vector<uint8_t> bytes;
        appendString(bytes, "P");
        appendInt(bytes, c.keyCount);
        // At most four entries are written whatever the count claims, so the large counts point
        // far beyond the end of the record. Four zero bytes read as the key 0.0f.
        for (int i = 0; i < c.keyCount && i < 4; ++i) appendInt(bytes, 0);
        appendInt(bytes, c.valueCount);
        for (int i = 0; i < c.valueCount && i < 4; ++i) bytes.insert(bytes.end(), 12, 0);
        wFile in;
        in.openMemory(bytes.data(), int(bytes.size()));
        PositionInterpolator p;
        EXPECT_EQ(p.importRecord(in), c.good) << c.keyCount << " " << c.valueCount;
        // Holds for good and bad records alike: 2 keys and 1 value are cut to match, and a refused
        // record leaves no unequal lists behind.
        EXPECT_EQ(p.getKeys().getCount(), p.getKeyValues().getCount());
        // A refused record also requests a quit, unlike the bad cycle interval above.
        EXPECT_EQ(log.quit(), !c.good);
    }
}

TEST(Route, SplitsRouteTexts)
{
    // The node ends at the first dot. The field is what follows the first underscore after that
    // dot, or the whole rest if there is none: "A.b.c_d_e" splits into "A" and "b.c_d_e", which
    // leaves "d_e".
    struct Case {
        const char* text;
        const char* node;
        const char* field;
    } cases[] = {
        {"Timer.fraction_changed", "Timer", "changed"},
        {"Move.set_translation", "Move", "translation"},
        {"Pts.set_point", "Pts", "point"},
        {"Lamp.color", "Lamp", "color"},
        {"Lamp", "Lamp", ""},
        {"Lamp.", "Lamp", ""},
        {"Lamp.set_", "Lamp", ""},
        {".set_scale", "", "scale"},
        {"A.b.c_d_e", "A", "d_e"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        // Both start out non-empty, so a result that was never written would fail the rows
        // expecting an empty text.
        String node("x"), field("y");
        splitRouteText(c.text, node, field);
        EXPECT_EQ(node, c.node) << c.text;
        EXPECT_EQ(field, c.field) << c.text;
    }
}

// Cameras, nodes and lights by name; records every link made as text.
class FakeTargets : public RouteTargets {
public:
    // The coords list runs parallel to nodes, and kinds to lights. The getters index them without
    // a bounds check, so each pair must have the same length.
    std::vector<std::string> cameras, nodes, coords, lights;
    std::vector<int> kinds;
    std::vector<std::string> links;

    int getCameraCount() const override { return int(cameras.size()); }
    String getCameraName(int i) const override { return cameras[i].c_str(); }
    int getNodeCount() const override { return int(nodes.size()); }
    String getNodeName(int i) const override { return nodes[i].c_str(); }
    String getNodeCoordName(int i) const override { return coords[i].c_str(); }
    int getLightCount() const override { return int(lights.size()); }
    String getLightName(int i) const override { return lights[i].c_str(); }
    int getLightKind(int i) const override { return kinds[i]; }
    void linkPosition(RouteTarget t, int i, RouteField f, PositionInterpolator* p) override
    {
        links.push_back(describe(t, i, f) + " <- " + p->getName().getText());
    }
    void linkOrientation(RouteTarget t, int i, RouteField f, OrientationInterpolator* o) override
    {
        links.push_back(describe(t, i, f) + " <- " + o->getName().getText());
    }
    void linkCoordinate(int i, CoordinateInterpolator* c) override
    {
        // The call carries no target or field, so both are fixed here to keep the text in the same
        // form as the other links.
        links.push_back(describe(RouteTarget::node, i, RouteField::coordinate) + " <- " + c->getName().getText());
    }

private:
    static std::string describe(RouteTarget t, int i, RouteField f)
    {
        // Both tables are indexed by the enumerator's value, so their order must follow
        // RouteTarget and RouteField; a new enumerator needs its text in the same place.
        static const char* targets[] = {"camera", "node", "light"};
        static const char* fields[] = {"position", "orientation", "translation", "rotation", "scale",
                                       "scaleOrientation", "coordinate", "location", "color"};
        return std::string(targets[int(t)]) + std::to_string(i) + "." + fields[int(f)];
    }
};

TEST(Route, ResolvesEachSourceToTheFirstFittingTarget)
{
    Array<Ref<TimeSensor>> sensors;
    Array<Ref<PositionInterpolator>> positions;
    Array<Ref<OrientationInterpolator>> orientations;
    Array<Ref<CoordinateInterpolator>> coordinates;
    *sensors.append() = new TimeSensor("Timer");
    *positions.append() = new PositionInterpolator("Move");
    *positions.append() = new PositionInterpolator("Both");
    *orientations.append() = new OrientationInterpolator("Turn");
    *orientations.append() = new OrientationInterpolator("Move");
    *coordinates.append() = new CoordinateInterpolator("Wave");
    RouteSources sources{sensors, positions, orientations, coordinates};

    // A camera takes a position whatever the field says, while a node needs a known one: "center"
    // links nothing. The name "Move" belongs to two interpolators, and the field picks between
    // them. "Wave" reaches node 0 through its coordinate name "Pts", and only with the field
    // "point".
    struct Case {
        const char* from;
        const char* to;
        const char* field;
        const char* link;  // "" for none; "sensor" for a sensor link on the named interpolator
    } cases[] = {
        {"Timer", "Move", "set_fraction", "sensor:Move"},
        {"Timer", "Turn", "", "sensor:Turn"},
        {"Timer", "Wave", "", "sensor:Wave"},
        {"Timer", "Cam", "", ""},
        {"Move", "Cam", "anything", "camera0.position <- Move"},
        {"Both", "Cam", "translation", "camera0.position <- Both"},
        {"Move", "Box", "translation", "node1.translation <- Move"},
        {"Move", "Box", "scale", "node1.scale <- Move"},
        {"Move", "Box", "rotation", "node1.rotation <- Move"},  // the orientation interpolator "Move"
        {"Move", "Box", "center", ""},
        {"Move", "Sun", "color", "light0.color <- Move"},
        {"Move", "Sun", "location", ""},
        {"Move", "Bulb", "position", "light1.location <- Move"},
        {"Move", "Bulb", "location", "light1.location <- Move"},
        {"Move", "Spot", "translation", "light2.location <- Move"},
        {"Move", "Spot", "color", "light2.color <- Move"},
        {"Turn", "Cam", "", "camera0.orientation <- Turn"},
        {"Turn", "Box", "scaleOrientation", "node1.scaleOrientation <- Turn"},
        {"Turn", "Sun", "rotation", "light0.rotation <- Turn"},
        {"Turn", "Bulb", "rotation", ""},
        {"Turn", "Spot", "rotation", "light2.rotation <- Turn"},
        {"Wave", "Pts", "point", "node0.coordinate <- Wave"},
        {"Wave", "Pts", "coord", ""},
        {"Wave", "Box", "point", ""},
        {"Nobody", "Box", "translation", ""},
    };
    for (const Case& c : cases) {
        // The interpolators are shared by all rows, so a sensor linked in one row would otherwise
        // show up as the result of the next.
        for (auto& p : positions) p->setTimeSensor(nullptr);
        for (auto& o : orientations) o->setTimeSensor(nullptr);
        coordinates[0]->setTimeSensor(nullptr);
        FakeTargets t;
        t.cameras = {"Cam"};
        t.nodes = {"Mesh", "Box"};
        t.coords = {"Pts", "noCoord"};
        t.lights = {"Sun", "Bulb", "Spot"};
        // In the rows above, kind 2 accepts color and rotation but no location, kind 3 accepts a
        // location but no rotation, and kind 4 accepts all three.
        t.kinds = {2, 3, 4};
        resolveRoute(Route(c.from, c.to, "", c.field), sources, t);
        std::string link = t.links.empty() ? "" : t.links[0];
        // A sensor link is stored on the interpolator and not reported to the targets, so it has
        // to be looked up here and replaces the recorded text.
        for (auto& p : positions) {
            if (p->getTimeSensor()) link = std::string("sensor:") + p->getName().getText();
        }
        for (auto& o : orientations) {
            if (o->getTimeSensor()) link = std::string("sensor:") + o->getName().getText();
        }
        if (coordinates[0]->getTimeSensor()) link = "sensor:Wave";
        EXPECT_EQ(link, c.link) << c.from << " -> " << c.to << "." << c.field;
        // One route makes at most one link, even where several sources share its name.
        EXPECT_LE(t.links.size(), 1u);
    }
}

} // namespace
