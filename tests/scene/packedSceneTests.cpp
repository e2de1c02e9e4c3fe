// The packed scene file: the record layout, a VRML scene written and read back record by
// record, and corrupt files refused with the program's message.

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "../tools/sampleTestSupport.h"
#include "sceneGraphTestSupport.h"

using namespace scenetest;

namespace {

// Little-endian pieces of a hand-made file.
struct Bytes {
    // The file so far. Each method appends to it and returns the object, so a record can be
    // written as one chain in file order.
    std::vector<uint8_t> b;
    Bytes& i32(int32_t v)
    {
        uint8_t x[4];
        std::memcpy(x, &v, 4);
        b.insert(b.end(), x, x + 4);
        return *this;
    }
    Bytes& f32(float v)
    {
        uint8_t x[4];
        std::memcpy(x, &v, 4);
        b.insert(b.end(), x, x + 4);
        return *this;
    }
    Bytes& u8(uint8_t v)
    {
        b.push_back(v);
        return *this;
    }
    // The length leaves out the closing null, but the null is written too: "x" becomes 1, 0, 0, 0,
    // 'x', 0, six bytes.
    Bytes& str(const char* text)
    {
        i32(int32_t(std::strlen(text)));
        b.insert(b.end(), text, text + std::strlen(text) + 1);
        return *this;
    }
    Bytes& floats(std::initializer_list<float> values)
    {
        for (float v : values) f32(v);
        return *this;
    }
};

// What may be wrong in the hand-made file.
struct Layout {
    // The light's kind stands twice in the file, before its name and again at the start of its
    // record. The reader accepts the light only if both agree and the kind is known.
    int32_t lightKind = 3;
    int32_t lightRecordKind = 3;
    // 0 stands for a node without a mesh, so no mesh data follows it.
    int32_t nodeTag = 0;
    // Must equal the number of nodes, which is one here. The light parent names and the draw flags
    // are likewise held against the lights and the nodes.
    int32_t nodeParentCount = 1;
    int32_t lightParentCount = 1;
    // Must equal the number of interpolators, as each one has an index into the list of key
    // tables.
    int32_t keyIndexCount = 1;
    int32_t keyIndex = 0;
    // The byte in front of each table: 0 means that a table follows, 1 that the entry is empty. An
    // index must not name an empty entry.
    uint8_t keyEntry = 0;
    int32_t keyCountAgain = 2;
    int32_t drawFlagCount = 1;
    int32_t sensorCount = 1;
    int32_t interpolators = 1;
    int32_t tables = 1;              // all equal
    // Needs an entry for each index written, that is keyIndexCount of them or three if that is
    // more, because sceneFile does not check the length.
    std::vector<int32_t> keyIndices; // when given, instead of keyIndex for each
};

// A scene with a time sensor, a coordinate interpolator and its key table, one node without a
// mesh and one point light; everything else empty.
std::vector<uint8_t> sceneFile(const Layout& l = Layout())
{
    Bytes f;
    f.str("x");
    f.i32(l.sensorCount).str("clock").u8(1).f32(2);
    f.i32(0).i32(0);
    f.i32(l.interpolators);
    // An interpolator is only a name at this point. Its keys stand in the table list further down
    // and are tied to it by index.
    for (int i = 0; i < l.interpolators; ++i) f.str("wave");
    f.i32(1).str("n").str("noSource").str("noCoord");
    f.floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    f.floats({1, 0, 0, 0}).floats({0, 0, 0}).floats({1, 1, 1}).floats({1, 0, 0, 0});
    f.i32(l.nodeTag).u8(0).f32(0).u8(0).u8(0);
    f.i32(1).i32(l.lightKind).str("l").i32(l.lightRecordKind).u8(1);
    f.floats({1, 2, 3}).floats({1, 0, 0}).f32(1).floats({1, 1, 1, 1}).f32(10);
    f.i32(0).i32(0);
    f.i32(l.tables);
    for (int t = 0; t < l.tables; ++t) {
        f.u8(l.keyEntry);
        // An empty entry, or one with an unknown byte, is that byte alone.
        if (l.keyEntry != 0) continue;
        // Two keys, 0 and 1, with one point per key. The second key's point reads back as (1, 2,
        // 3) although its three closing bytes are 0, so here the value comes from the floats
        // before them.
        f.i32(2).floats({0, 1}).i32(l.keyCountAgain).i32(1).floats({0, 0, 0});
        f.floats({0, 0, 0}).floats({1, 2, 3}).u8(0).u8(0).u8(0);
    }
    f.i32(l.nodeParentCount);
    // At most three names are written, so a very large count would make a short file that breaks
    // its promise, not a huge one.
    for (int i = 0; i < l.nodeParentCount && i < 3; ++i) f.str("none");
    f.i32(l.lightParentCount);
    for (int i = 0; i < l.lightParentCount && i < 3; ++i) f.str("none");
    f.i32(l.keyIndexCount);
    for (int i = 0; i < l.keyIndexCount && i < 3; ++i) f.i32(l.keyIndices.empty() ? l.keyIndex : l.keyIndices[size_t(i)]);
    f.floats({0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    f.i32(l.drawFlagCount);
    for (int i = 0; i < l.drawFlagCount && i < 3; ++i) f.u8(1);
    return f.b;
}

// The name passed here is the one used in the corrupt file message. The scene's own name comes
// from the file.
bool readScene(MeshContainer& scene, const std::vector<uint8_t>& bytes)
{
    wFile in;
    in.openMemory(bytes.data(), int(bytes.size()));
    return scene.importFile(in, "x");
}

// Writes the scene, reads it into a new one and prepares only the new one. The caller prepares the
// source if it needs that. A failed read is reported with EXPECT because ASSERT cannot be used in
// a function that returns a value.
Ref<MeshContainer> roundTrip(MeshContainer& scene)
{
    std::vector<uint8_t> bytes = recordOf(scene);
    Ref<MeshContainer> back(new MeshContainer(nullptr));
    EXPECT_TRUE(readScene(*back, bytes));
    back->prepare();
    return back;
}

// Compares two lists element by element through the bytes each element writes. The element
// functions take an index and return something that can be dereferenced. A count mismatch ends
// only this function, and the calling test goes on.
template <class A, class B>
void expectSameRecords(const char* what, int count, int countBack, A element, B elementBack)
{
    ASSERT_EQ(count, countBack) << what;
    for (int i = 0; i < count; ++i) {
        std::vector<uint8_t> a = recordOf(*element(i)), b = recordOf(*elementBack(i));
        // Counts the leading bytes that agree, so a failure names the place of the first
        // difference.
        size_t k = 0;
        while (k < a.size() && k < b.size() && a[k] == b[k]) ++k;
        EXPECT_EQ(a, b) << what << " " << i << " first difference at " << k << " of " << a.size();
    }
}

} // namespace

// The size is 6 bytes for the name "x", 12 counts of 4 bytes, ten floats and the draw flag count:
// 6 + 48 + 40 + 4 = 98.
TEST(PackedScene, AnEmptySceneIs98Bytes)
{
    Ref<MeshContainer> scene(new MeshContainer(nullptr, "x"));
    std::vector<uint8_t> bytes = recordOf(*scene);
    ASSERT_EQ(bytes.size(), 98u);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 6), (std::vector<uint8_t>{1, 0, 0, 0, 'x', 0}));
    // The twelve counts, from the time sensors to the key table indices, are all zero.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 6, bytes.begin() + 54), std::vector<uint8_t>(48, 0));
}

TEST(PackedScene, TheHandMadeLayoutReadsAndWritesBackByteForByte)
{
    CaptureLog log;
    std::vector<uint8_t> file = sceneFile();
    Ref<MeshContainer> scene(new MeshContainer(nullptr));
    // Shadow is switched on before reading to show that the import switches it off again.
    scene->setShadow(Vector3(0, 1, 0), 100, true);
    ASSERT_TRUE(readScene(*scene, file));
    EXPECT_FALSE(log.quit()) << log.joined();
    EXPECT_EQ(scene->getName(), "x");
    EXPECT_EQ(scene->getOneMeshCount(), 1);
    EXPECT_EQ(scene->getOneLight(0)->getName(), "l");
    EXPECT_TRUE(scene->getOneLight(0)->isOn());
    EXPECT_FLOAT_EQ(scene->getTimeSensor(0)->getCycleInterval(), 2.0f);
    EXPECT_FALSE(scene->isShadowOn());
    // Nothing is prepared or moved in time between reading and writing, so the bytes must be those
    // of the file.
    EXPECT_EQ(recordOf(*scene), file);
}

// Each case starts from the valid layout and breaks one rule. The unknown kind 7 is set in both
// places, so that it is refused for being unknown and not for a mismatch. The index 1 is out of
// range because the list has a single table, and the million sensors are followed by just one.
TEST(PackedScene, CorruptFilesAreRefusedAndLeaveAnEmptyScene)
{
    struct Case {
        const char* what;
        Layout layout;
    } cases[] = {
        {"an unknown light kind", [] { Layout l; l.lightKind = l.lightRecordKind = 7; return l; }()},
        {"a light record of another kind", [] { Layout l; l.lightRecordKind = 2; return l; }()},
        {"a node mesh tag 3", [] { Layout l; l.nodeTag = 3; return l; }()},
        {"more parent names than nodes", [] { Layout l; l.nodeParentCount = 2; return l; }()},
        {"fewer light parent names than lights", [] { Layout l; l.lightParentCount = 0; return l; }()},
        {"a key table index count other than the interpolators", [] { Layout l; l.keyIndexCount = 2; return l; }()},
        {"a key table index beyond the list", [] { Layout l; l.keyIndex = 1; return l; }()},
        {"a key table index naming an empty entry", [] { Layout l; l.keyEntry = 1; return l; }()},
        {"a key table entry byte that is neither 0 nor 1", [] { Layout l; l.keyEntry = 2; return l; }()},
        {"a key table whose second key count differs", [] { Layout l; l.keyCountAgain = 3; return l; }()},
        {"draw flags for other nodes", [] { Layout l; l.drawFlagCount = 2; return l; }()},
        {"a count beyond the file", [] { Layout l; l.sensorCount = 1000000; return l; }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A log for each case, so that the message of an earlier case cannot pass for this one's.
        CaptureLog log;
        Ref<MeshContainer> scene(new MeshContainer(nullptr));
        EXPECT_FALSE(readScene(*scene, sceneFile(c.layout)));
        EXPECT_TRUE(log.quit());
        EXPECT_TRUE(log.contains("MeshContainer::import - corrupt file:x")) << log.joined();
        // What was read before the fault must be gone too. The wrong draw flag count stands near
        // the end of the file, after the node and the light, and still both lists are empty.
        EXPECT_EQ(scene->getOneMeshCount(), 0);
        EXPECT_EQ(scene->getOneLightCount(), 0);
        // The emptied scene has to stand being prepared and animated.
        scene->prepare();
        scene->setTime(1);
    }
}

TEST(PackedScene, EveryTruncationIsRefused)
{
    std::vector<uint8_t> file = sceneFile();
    // Runs from the empty file to the file short of its last byte. The full length is left out
    // because that file is valid.
    for (size_t n = 0; n < file.size(); ++n) {
        CaptureLog log;
        Ref<MeshContainer> scene(new MeshContainer(nullptr));
        EXPECT_FALSE(readScene(*scene, std::vector<uint8_t>(file.begin(), file.begin() + long(n)))) << n;
        EXPECT_TRUE(log.contains("MeshContainer::import - corrupt file:x")) << n;
    }
}

// The three interpolators have equal keys and points. The list keeps an entry for each of them,
// but only entry 0 holds a table. Entries 1 and 2 are empty, and all three indices name entry 0.
TEST(PackedScene, EqualKeyTablesAreWrittenOnce)
{
    Ref<MeshContainer> scene(new MeshContainer(nullptr));
    for (int i = 0; i < 3; ++i) {
        Ref<CoordinateInterpolator> c(new CoordinateInterpolator(String("wave") + i));
        c->addKey(0);
        c->addKey(1);
        c->addKeyValue(Vector3(0, 0, 0));
        c->addKeyValue(Vector3(1, 2, 3));
        scene->addCoordinateInterpolator(c);
    }
    Ref<MeshContainer> back = roundTrip(*scene);
    ASSERT_EQ(back->getKeyTableCount(), 3);
    EXPECT_TRUE(back->getKeyTable(0));
    EXPECT_TRUE(back->getKeyTable(1).isEmpty());
    EXPECT_TRUE(back->getKeyTable(2).isEmpty());
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(back->getKeyTableIndex(i), 0);
        // The same object is expected, not merely an equal table.
        EXPECT_EQ(back->getCoordinateInterpolator(i)->getKeyTable().get(), back->getKeyTable(0).get());
    }
    EXPECT_TRUE(nearVector(back->getKeyTable(0)->getPoints()[1], Vector3(1, 2, 3)));
}

// A file whose index names the second of two equal tables twice: sharing them must leave every
// interpolator its table, and the scene written back must read again.
TEST(PackedScene, ATableNamedTwiceStaysWithBothUsersWhenShared)
{
    CaptureLog log;
    Layout l;
    l.interpolators = 3;
    l.tables = 2;
    l.keyIndexCount = 3;
    // Interpolator 0 uses table 0, and interpolators 1 and 2 both use table 1, which has the same
    // content. If sharing emptied entry 1 after moving only interpolator 1 to table 0,
    // interpolator 2 would be left without a table.
    l.keyIndices = {0, 1, 1};
    Ref<MeshContainer> scene(new MeshContainer(nullptr));
    ASSERT_TRUE(readScene(*scene, sceneFile(l))) << log.joined();
    scene->prepare();
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        Ref<CoordinateKeyTable> table = scene->getCoordinateInterpolator(i)->getKeyTable();
        ASSERT_TRUE(table);
        // The index and the pointer must tell the same story, since the index is what gets
        // written.
        EXPECT_EQ(table.get(), scene->getKeyTable(scene->getKeyTableIndex(i)).get());
        EXPECT_TRUE(nearVector(table->getPoints()[1], Vector3(1, 2, 3)));
    }
    // An index left on an emptied entry would make this second read fail, as the reader refuses
    // such a file.
    Ref<MeshContainer> again(new MeshContainer(nullptr));
    EXPECT_TRUE(readScene(*again, recordOf(*scene)));
    EXPECT_FALSE(log.quit()) << log.joined();
}

TEST_F(SampleShowReads, ASampleSceneReadsBackRecordByRecord)
{
    for (const char* name : {"importtest", "bonetest"}) {
        SCOPED_TRACE(name);
        VrmlImport vrml(nullptr);
        vrml.loadVrml(name);
        Ref<MeshContainer> scene(vrml.createMeshContainer());
        scene->prepare();
        // Shadow is on in the source, so the check below shows that the scene read back does not
        // take it over.
        scene->setShadow(Vector3(0, 1, 0), 10, true);
        Ref<MeshContainer> back = roundTrip(*scene);
        // As the loader does after a VRML import: prepared again, the vertices animated at time 0
        // give the bounds that the scene read back computes from them.
        scene->prepare();
        EXPECT_EQ(back->getName(), name);
        EXPECT_FALSE(back->isShadowOn());
        // Skinning recomputes the vertices from the bind pose; they agree to rounding, and with
        // them taken over every other byte of the records must agree.
        ASSERT_EQ(scene->getOneMeshCount(), back->getOneMeshCount());
        for (int i = 0; i < scene->getOneMeshCount(); ++i) {
            // Nodes without skinning must match to the byte as they are, and a skinned node
            // without a mesh has no vertices to compare.
            if (!scene->getOneMesh(i)->isSkinned() || !scene->getMesh(i)) continue;
            Array<Vector3>& v = scene->getMesh(i)->vertices;
            Array<Vector3>& vBack = back->getMesh(i)->vertices;
            ASSERT_EQ(v.getCount(), vBack.getCount());
            for (int k = 0; k < v.getCount(); ++k) EXPECT_TRUE(nearVector(v[k], vBack[k], 1e-3f)) << k;
            // Must come after the tolerance check and before the node records are compared.
            // Otherwise rounding in the vertices would fail the comparison of bytes.
            vBack = v;
        }
        expectSameRecords("node", scene->getOneMeshCount(), back->getOneMeshCount(),
                          [&](int i) { return scene->getOneMesh(i); }, [&](int i) { return back->getOneMesh(i); });
        expectSameRecords("light", scene->getOneLightCount(), back->getOneLightCount(),
                          [&](int i) { return scene->getOneLight(i); }, [&](int i) { return back->getOneLight(i); });
        expectSameRecords("camera", scene->getOneCameraCount(), back->getOneCameraCount(),
                          [&](int i) { return scene->getOneCamera(i); }, [&](int i) { return back->getOneCamera(i); });
        expectSameRecords(
            "sensor", scene->getTimeSensorCount(), back->getTimeSensorCount(),
            [&](int i) { return scene->getTimeSensor(i); }, [&](int i) { return back->getTimeSensor(i); });
        expectSameRecords("route", scene->getRouteCount(), back->getRouteCount(),
                          [&](int i) { return scene->getRoute(i); }, [&](int i) { return back->getRoute(i); });
        expectSameRecords(
            "position interpolator", scene->getPositionInterpolatorCount(), back->getPositionInterpolatorCount(),
            [&](int i) { return scene->getPositionInterpolator(i); },
            [&](int i) { return back->getPositionInterpolator(i); });
        expectSameRecords("orientation interpolator", scene->getOrientationInterpolatorCount(),
                          back->getOrientationInterpolatorCount(),
                          [&](int i) { return scene->getOrientationInterpolator(i); },
                          [&](int i) { return back->getOrientationInterpolator(i); });
        expectSameRecords("coordinate interpolator", scene->getCoordinateInterpolatorCount(),
                          back->getCoordinateInterpolatorCount(),
                          [&](int i) { return scene->getCoordinateInterpolator(i); },
                          [&](int i) { return back->getCoordinateInterpolator(i); });
        for (int i = 0; i < scene->getOneMeshCount(); ++i) {
            EXPECT_EQ(scene->getNodeParentName(i), back->getNodeParentName(i));
            EXPECT_EQ(scene->getDrawFlag(i), back->getDrawFlag(i));
            OneMesh* parent = scene->getOneMesh(i)->getParent();
            OneMesh* parentBack = back->getOneMesh(i)->getParent();
            // The two scenes have nodes of their own, so parents are compared by name, with "-"
            // for a node that has none. This checks the resolved link, while the parent name above
            // is the stored text.
            EXPECT_EQ(parent ? parent->getName() : String("-"), parentBack ? parentBack->getName() : String("-"));
            // A node that shares its mesh shares it again.
            if (scene->getOneMesh(i)->getSource() != "noSource") {
                EXPECT_EQ(back->getMesh(i)->getName(), scene->getMesh(i)->getName());
            }
        }
        for (int i = 0; i < scene->getOneLightCount(); ++i) {
            EXPECT_EQ(scene->getLightParentName(i), back->getLightParentName(i));
        }
        // The key deltas are lossy: the points come back within a step of their range.
        for (int i = 0; i < scene->getCoordinateInterpolatorCount(); ++i) {
            const Array<Vector3>& points = scene->getCoordinateInterpolator(i)->getKeyTable()->getPoints();
            const Array<Vector3>& pointsBack = back->getCoordinateInterpolator(i)->getKeyTable()->getPoints();
            // Stops before the loop, which would otherwise index past the end of a shorter list.
            ASSERT_EQ(points.getCount(), pointsBack.getCount());
            for (int p = 0; p < points.getCount(); ++p) EXPECT_TRUE(nearVector(points[p], pointsBack[p], 0.05f)) << p;
        }
    }
}

// Goes through every scene of the sample with a coarser check than the test above: no report of
// the three kinds below while building, and equal counts after reading back.
TEST_F(SampleShowReads, EverySampleSceneBuildsWithoutAReportAndReadsBack)
{
    int scenes = 0;
    for (const auto& entry : std::filesystem::directory_iterator(samplePath("data/vrml"))) {
        if (entry.path().extension() != ".wrl") continue;
        // The import takes the name without folder and extension.
        std::string name = entry.path().stem().string();
        SCOPED_TRACE(name);
        VrmlImport vrml(nullptr);
        vrml.loadVrml(name.c_str());
        Ref<MeshContainer> scene(vrml.createMeshContainer());
        scene->prepare();
        // The log is not cleared between scenes, so a report from one scene also fails the ones
        // after it. The first name in the failures is the one to look at.
        EXPECT_FALSE(log.contains("out of range")) << log.joined();
        EXPECT_FALSE(log.contains("polygons")) << log.joined();
        EXPECT_FALSE(log.contains("after a Sphere")) << log.joined();
        Ref<MeshContainer> back = roundTrip(*scene);
        EXPECT_EQ(back->getOneMeshCount(), scene->getOneMeshCount());
        EXPECT_EQ(back->getOneLightCount(), scene->getOneLightCount());
        EXPECT_EQ(back->getRouteCount(), scene->getRouteCount());
        ++scenes;
    }
    // An empty folder would run no checks and pass, so at least 21 scenes must have been read.
    EXPECT_GT(scenes, 20);
}
