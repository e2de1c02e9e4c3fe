// Scene nodes, cameras, lights and the scene container on a recording device: world matrices
// and parents, animated fields, what lights send, lookups, bones, bounds, and drawing with
// callbacks and shadow casters.

#include <cmath>
#include <functional>
#include <memory>

#include "../render/renderTestSupport.h"
#include "render/RenderLight.h"
#include "render/StencilShadow.h"
#include "sceneGraphTestSupport.h"

using namespace scenetest;

namespace {

// Builds small scenes from nodes, interpolators, lights and cameras, then checks the numbers that
// come out: matrices, light values, lookups, bounds, draw counts and shadow casters. Tests that
// need no drawing pass a null renderer or make nodes directly, while the rest use a fixture that
// starts a recording device and compares draw totals before and after a render. Most scene tests
// follow one order: add nodes and name their links, call prepare to resolve them, then set the
// time and query or render. Captured log text stands in for errors, so a test can check that a
// problem was reported once or that a miss was fatal.
constexpr float halfPi = 1.5707964f;

// The defaults place a node exactly on its parent: no move, angle 0 and scale 1. A case can thus
// give just the leading fields, as in {{0, 0, 1}} for a translation alone.
struct NodeSetup {
    Vector3 translation{0, 0, 0};
    Vector4 rotation{1, 0, 0, 0};
    Vector3 scale{1, 1, 1};
    Vector4 scaleOrientation{1, 0, 0, 0};
};

// Makes a node without a mesh, enough for matrix and parent tests. The scale has to be set here,
// since a new node's scale of 0 would collapse each point onto the node's origin.
Ref<OneMesh> node(const char* name, const NodeSetup& s)
{
    Ref<OneMesh> n(new OneMesh(Ref<Mesh>(), name));
    n->setTranslation(s.translation);
    n->setRotation(s.rotation);
    n->setScale(s.scale);
    n->setScaleOrientation(s.scaleOrientation);
    return n;
}

// Keys and values pair up by position, so both lists need the same length. The result is a bare
// new object that the caller must put into a Ref.
PositionInterpolator* positions(const char* name, std::initializer_list<float> keys,
                                std::initializer_list<Vector3> values)
{
    auto* p = new PositionInterpolator(name);
    for (float k : keys) p->addKey(k);
    for (const Vector3& v : values) p->addKeyValue(v);
    return p;
}

// A scene with a renderer on the recording device.
class SceneOnDevice : public ::testing::Test {
protected:
    // A failed start is a fatal assertion in SetUp, so the test body is skipped instead of running
    // on a null renderer.
    void SetUp() override { ASSERT_TRUE(harness.start()); }
    // The shadow object is a global built on this fixture's renderer. TearDown runs before the
    // fixture's members are destroyed, so the global is cleared while that renderer still exists
    // and no later test finds it set.
    void TearDown() override { stencilShadow = nullptr; }

    Renderer* renderer() { return harness.renderer.get(); }
    // A running total since the device started, never a per-frame count; tests keep a value from
    // before the render and compare.
    size_t drawCount() { return harness.device()->draws().size(); }

    RenderHarness harness;
    CaptureLog log;
};

} // namespace

// Pins the order of the parts. In the first case (1, 1, 1) is doubled to (2, 2, 2) and then moved
// by (1, 2, 3) to (3, 4, 5); moving first would give (4, 6, 8). The scale orientation of a quarter
// turn about z lays the stretched x axis along y, so (0, 1, 0) doubles and (1, 0, 0) stays. In the
// last case the parent's quarter turn about y carries the child's (0, 0, 1) to (1, 0, 0), and its
// move adds 5.
TEST(OneMesh, WorldMatrixComposesScaleOrientationRotationTranslationAndParent)
{
    struct Case {
        const char* what;
        NodeSetup node;
        bool withParent;
        NodeSetup parent;
        Vector3 point;
        Vector3 expected;
    } cases[] = {
        {"scale then translation", {{1, 2, 3}, {1, 0, 0, 0}, {2, 2, 2}}, false, {}, {1, 1, 1}, {3, 4, 5}},
        {"scale along the scale orientation, y stretched",
         {{0, 0, 0}, {1, 0, 0, 0}, {2, 1, 1}, {0, 0, 1, halfPi}}, false, {}, {0, 1, 0}, {0, 2, 0}},
        {"scale along the scale orientation, x kept",
         {{0, 0, 0}, {1, 0, 0, 0}, {2, 1, 1}, {0, 0, 1, halfPi}}, false, {}, {1, 0, 0}, {1, 0, 0}},
        {"child under a turned and moved parent", {{0, 0, 1}}, true, {{5, 0, 0}, {0, 1, 0, halfPi}}, {0, 0, 0},
         {6, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ref<OneMesh> n = node("n", c.node);
        Ref<OneMesh> p = node("p", c.parent);
        // The link takes a plain pointer, so p is held in its own Ref until the matrix has been
        // read. Without the link the parent's setup has no effect.
        if (c.withParent) n->setParent(p.get());
        EXPECT_TRUE(nearVector(transformed(c.point, n->getWorldMatrix()), c.expected));
    }
}

TEST(OneMesh, AnimatedFieldsComeFromTheirInterpolators)
{
    // Both keys hold the same value, so the result doesn't depend on time. The node is expected to
    // turn (0.1, 0.1, -0.1) into (1, 1, 1): ten times larger, with z negated.
    Ref<PositionInterpolator> scale(positions("S", {0, 1}, {{0.1f, 0.1f, -0.1f}, {0.1f, 0.1f, -0.1f}}));
    Ref<OrientationInterpolator> turn(new OrientationInterpolator("R"));
    turn->addKey(0);
    turn->addKeyValue(Vector4(0, 1, 0, 0.5f));
    turn->addKey(1);
    turn->addKeyValue(Vector4(0, 1, 0, 1.5f));
    Ref<PositionInterpolator> move(positions("T", {0, 1}, {{0, 0, 0}, {10, 0, 0}}));
    TimeSensor sensor("clock");
    sensor.start(0);
    // Started at 0 and read at 0.25, the clock stands a quarter through its cycle, which puts the
    // move from 0 to 10 at 2.5.
    sensor.setCurrentTime(0.25);
    // The sensor goes to the move alone; the turn is left without one on purpose, to show its
    // value at the first key.
    move->setTimeSensor(&sensor);

    Ref<OneMesh> n = node("n", NodeSetup());
    n->setScaleLink(scale.get());
    n->setRotationLink(turn.get());
    n->setTranslationLink(move.get());
    // An animated scale undoes the scene-space conversion of position interpolators.
    EXPECT_TRUE(nearVector(n->getScale(), Vector3(1, 1, 1)));
    // Without a sensor the interpolator shows its value at fraction 0.
    EXPECT_FLOAT_EQ(n->getRotation().w, 0.5f);
    EXPECT_TRUE(nearVector(n->getTranslation(), Vector3(2.5f, 0, 0)));
    // The node's stored translation is still 0, so 2.5 here shows that the matrix is composed from
    // the linked value as well.
    EXPECT_TRUE(nearVector(n->getWorldMatrix().getTranslation(), Vector3(2.5f, 0, 0)));
}

// Parents are given by name and resolved in prepare, once the whole list is known: in the third
// case "a" names "b" before "b" has been added. That link is made first, so "b" naming "a" would
// close the loop and is refused, leaving "b" a root. In the last case the second "[" skips itself
// and takes the earlier node of that name, with no message.
TEST(MeshContainer, ParentNamesLinkTheLastMatchThatMakesNoCycle)
{
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, const char*>> nodes;  // name, parent name
        std::vector<int> parents;                                 // index of each parent, -1 none
        bool logged;
    } cases[] = {
        {"the second box of two", {{"box", "none"}, {"box", "none"}, {"lid", "box"}}, {-1, -1, 1}, false},
        {"a node named as its own parent", {{"a", "a"}}, {-1}, true},
        {"two nodes naming each other", {{"a", "b"}, {"b", "a"}}, {1, -1}, true},
        // Un-DEF'd Transforms take the token before their keyword as their name.
        {"nested un-DEF'd transforms", {{"[", "none"}, {"[", "["}}, {-1, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh capture for each case, so a message from one case cannot satisfy the next.
        CaptureLog log;
        Ref<MeshContainer> scene(new MeshContainer(nullptr));
        for (auto& [name, parent] : c.nodes) scene->addOneMesh(node(name, NodeSetup()), parent);
        scene->prepare();
        for (size_t i = 0; i < c.parents.size(); ++i) {
            OneMesh* expected = c.parents[i] < 0 ? nullptr : scene->getOneMesh(c.parents[i]).get();
            EXPECT_EQ(scene->getOneMesh(int(i))->getParent(), expected) << i;
            // Walks each finished chain up to its root, so a loop left behind by prepare would
            // show here.
            scene->getOneMesh(int(i))->getWorldMatrix();
        }
        EXPECT_EQ(log.contains("parent would make a cycle"), c.logged) << log.joined();
        EXPECT_FALSE(log.quit());
    }
}

TEST(OneMesh, ADeepParentChainComposesWhole)
{
    std::vector<Ref<OneMesh>> chain;
    for (int i = 0; i < 5000; ++i) {
        chain.push_back(node("link", NodeSetup{{1, 0, 0}}));
        if (i > 0) chain[size_t(i)]->setParent(chain[size_t(i) - 1].get());
    }
    // Each link adds 1 in x, so the last of 5000 stands at exactly 5000, a value float holds
    // without rounding. A walk that stopped at some depth would come out short.
    EXPECT_FLOAT_EQ(chain.back()->getWorldMatrix().m41, 5000.0f);
}

TEST(OneMesh, AParentCycleLinkedByHandIsCut)
{
    // Linked by hand, past the scene's cycle check.
    CaptureLog log;
    Ref<OneMesh> a = node("a", NodeSetup{{1, 0, 0}});
    Ref<OneMesh> b = node("b", NodeSetup{{1, 0, 0}});
    a->setParent(b.get());
    b->setParent(a.get());
    // Each node is the other's parent, so the walk has no root to end at. The test asks for an
    // end, a finite result and one message, but does not fix which sum comes out.
    Matrix m = a->getWorldMatrix();
    EXPECT_TRUE(std::isfinite(m.m41));
    EXPECT_EQ(log.count("parent chain closes a cycle"), 1);
}

// The view matrix holds the camera's position as it is, not its inverse: (1, 2, 3) goes in and (1,
// 2, 3) comes out, not the negated vector. Once a position link is set, its value replaces the
// stored position.
TEST(OneCamera, ViewMatrixIsThePlacementWithItsAnimatedPosition)
{
    OneCamera camera("cam");
    camera.setPosition(Vector3(1, 2, 3));
    Matrix expected;
    expected.setTranslation(1, 2, 3);
    EXPECT_TRUE(camera.getViewMatrix().equals(expected));

    Ref<PositionInterpolator> path(positions("P", {0}, {{4, 5, 6}}));
    camera.setPositionLink(path.get());
    EXPECT_TRUE(nearVector(camera.getViewMatrix().getTranslation(), Vector3(4, 5, 6)));
}

TEST_F(SceneOnDevice, LightsSendTheirPlacedAnimatedValues)
{
    // A quarter turn about y carries +z to +x; the move by 5 is there to show that a direction
    // must ignore it.
    Ref<OneMesh> turned = node("arm", NodeSetup{{5, 0, 0}, {0, 1, 0, halfPi}});
    // A colour is animated through a position interpolator, with x, y, z read as red, green, blue.
    // One key makes it constant, so no sensor is needed.
    Ref<PositionInterpolator> colour(positions("C", {0}, {{0.2f, 0.4f, 0.6f}}));
    Ref<OrientationInterpolator> rotation(new OrientationInterpolator("R"));
    rotation->addKey(0);
    rotation->addKeyValue(Vector4(0, 1, 0, 2));

    // Returns a bare pointer, which each block wraps in a Ref at once. The values are set before
    // the light is switched on, and the blocks then read what reached the render light.
    auto pointLight = [&](Vector3 attenuation, float radius) {
        auto* p = new PointLight("p", renderer());
        p->setIntensity(1);
        p->setColor(Color(1, 0.5f, 0, 1));
        p->setAttenuation(attenuation);
        p->setRadius(radius);
        p->setOn(true);
        return p;
    };
    {
        Ref<PointLight> p(pointLight(Vector3(1, 0, 0), 1));
        auto* sent = static_cast<PointRenderLight*>(p->getRenderLight());
        EXPECT_TRUE(nearColor(sent->diffuse, Color(1, 0.5f, 0, 1)));
        EXPECT_TRUE(nearColor(sent->specular, Color(1, 0.5f, 0, 1)));
        // The intensity sent differs from the 1 that was set; 0.5 equals the mean (1 + 0.5 + 0) /
        // 3 of the colour's channels.
        EXPECT_FLOAT_EQ(sent->getIntensity(), 0.5f);
        EXPECT_TRUE(nearVector(Vector3(sent->attenuation0, sent->attenuation1, sent->attenuation2), Vector3(1, 0, 0)));
        EXPECT_TRUE(sent->isEnabled());
    }
    {
        Ref<PointLight> p(pointLight(Vector3(1, 2, 3), 2));
        auto* sent = static_cast<PointRenderLight*>(p->getRenderLight());
        // The factors are scaled by powers of the radius: with radius 2, (1, 2, 3) becomes (1, 2 /
        // 2, 3 / 4).
        EXPECT_TRUE(
            nearVector(Vector3(sent->attenuation0, sent->attenuation1, sent->attenuation2), Vector3(1, 1, 0.75f)));
        p->setColorLink(colour.get());
        // Sends the light's values again after the link has changed. The pointer taken earlier
        // stays in use, so the update must reach the same render light.
        p->setAgain();
        EXPECT_TRUE(nearColor(sent->diffuse, Color(0.2f, 0.4f, 0.6f, 1)));
    }
    {
        // A radius of 0 cannot scale: the factors go unscaled, reported once.
        Ref<PointLight> p(pointLight(Vector3(1, 2, 3), 0));
        // A second send with the same bad radius, so that the count of 1 below means reported once
        // and not merely sent once.
        p->setAgain();
        auto* sent = static_cast<PointRenderLight*>(p->getRenderLight());
        EXPECT_TRUE(nearVector(Vector3(sent->attenuation0, sent->attenuation1, sent->attenuation2), Vector3(1, 2, 3)));
        EXPECT_EQ(log.count("cannot scale the attenuation"), 1);
    }
    {
        Ref<SpotLight> s(new SpotLight("s", renderer()));
        s->setIntensity(1);
        s->setRadius(1);
        s->setBeamWidth(0.5f);
        s->setCutOffAngle(0.8f);
        s->setOn(true);
        auto* sent = static_cast<SpotRenderLight*>(s->getRenderLight());
        EXPECT_FLOAT_EQ(sent->getIntensity(), 1.0f);
        // Beam width and cut-off angle go through unchanged as theta and phi.
        EXPECT_FLOAT_EQ(sent->theta, 0.5f);
        EXPECT_FLOAT_EQ(sent->phi, 0.8f);
    }
    {
        Ref<DirectionalLight> d(new DirectionalLight("d", renderer()));
        d->setDirection(Vector3(0, 0, 1));
        d->setParent(turned.get());
        d->setOn(true);
        auto* sent = static_cast<DirectionalRenderLight*>(d->getRenderLight());
        // Turned by the parent, not moved by its translation.
        EXPECT_TRUE(nearVector(sent->direction, Vector3(1, 0, 0)));
        // For a linked direction the axis of the rotation value is used as the direction itself
        // and its angle of 2 is ignored: (0, 1, 0, 2) gives (0, 1, 0).
        d->setRotationLink(rotation.get());
        d->setParent(nullptr);
        d->setAgain();
        EXPECT_TRUE(nearVector(sent->direction, Vector3(0, 1, 0)));
    }
}

TEST_F(SceneOnDevice, PlacedLightsFollowTheSceneAndThePreTransform)
{
    Ref<MeshContainer> scene(new MeshContainer(renderer()));
    Ref<PointLight> lamp(new PointLight("lamp", renderer()));
    lamp->setLocation(Vector3(1, 0, 0));
    lamp->setRadius(1);
    scene->addOneLight(lamp, "none");
    scene->prepare();
    // The lamp is not switched on by itself; the scene's switch does it, and the call further down
    // switches it off again.
    scene->setLightsOn(true);
    auto* sent = static_cast<PointRenderLight*>(lamp->getRenderLight());
    EXPECT_TRUE(sent->isEnabled());
    EXPECT_TRUE(nearVector(sent->position, Vector3(1, 0, 0)));

    renderer()->setObjectPreTransform(Matrix(Vector3(0, 10, 0)));
    // Both moves must land on the lamp: 5 in z from the matrix passed here and 10 in y from the
    // renderer's pre-transform, taking (1, 0, 0) to (1, 10, 5).
    scene->placeLights(Matrix(Vector3(0, 0, 5)));
    EXPECT_TRUE(nearVector(sent->position, Vector3(1, 10, 5)));
    // The shared light matrix has to be back at identity after the call, or lights placed later
    // would be moved by this scene's matrix too.
    EXPECT_TRUE(sceneLightMatrix.equals(Matrix()));

    scene->setLightsOn(false);
    EXPECT_FALSE(sent->isEnabled());
}

// Two nodes share the name "box" but hold differently named meshes, which shows which one was
// found. Lookups take the first match, whereas parent names link to the last one. An index past
// the end gives an empty Ref.
TEST(MeshContainer, LookupsTakeTheFirstExactMatchAndAMissIsFatal)
{
    Ref<MeshContainer> scene(new MeshContainer(nullptr));
    addNode(*scene, cube("first"), "box");
    addNode(*scene, cube("second"), "box");
    scene->addOneLight(Ref<OneLight>(new PointLight("lamp", nullptr)), "none");
    for (int i = 0; i < 4; ++i) scene->addOneCamera(Ref<OneCamera>(new OneCamera(String("cam") + i)));
    EXPECT_EQ(scene->getMeshByName("box")->getName(), "first");
    EXPECT_EQ(scene->getOneMeshByName("box").get(), scene->getOneMesh(0).get());
    EXPECT_EQ(scene->getOneCamera(3)->getName(), "cam3");
    EXPECT_TRUE(scene->getOneCamera(4).isEmpty());
    EXPECT_TRUE(Ref<MeshContainer>(new MeshContainer(nullptr))->getOneCamera(0).isEmpty());

    // Runs one failing lookup under its own log, so each must ask to quit by itself. The lookup
    // still returns, with an empty Ref, because the captured quit does not end the program.
    auto miss = [&](auto lookup, const char* message) {
        CaptureLog log;
        EXPECT_TRUE(lookup());
        EXPECT_TRUE(log.quit());
        EXPECT_TRUE(log.contains(message)) << log.joined();
    };
    // Differs from "box" in case alone, so a lookup that ignored case would find a node here.
    miss([&] { return scene->getOneMeshByName("Box").isEmpty(); },
         "MeshContainer::getOneMeshByName - mesh:Box not found");
    miss([&] { return scene->getMeshByName("Box").isEmpty(); }, "MeshContainer::getMeshByName - mesh:Box not found");
    miss([&] { return scene->getOneLightByName("Lamp").isEmpty(); },
         "MeshContainer::getOneLightByName - light:Lamp not found");
    miss([&] { return scene->getOneCameraByName("cam4").isEmpty(); },
         "MeshContainer::getOneCameraByName - camera:cam4 not found");
}

// Bones are recognised by name regardless of case, as "Bone01" and "BONE02" show, and prepare
// attaches them to the remaining node's mesh. Their order in the mesh follows the order in the
// scene, and the mesh points back to the node it skins.
TEST(MeshContainer, NodesNamedBoneSkinEveryOtherNode)
{
    Ref<MeshContainer> scene(new MeshContainer(nullptr));
    addNode(*scene, cube("arm", 1), "arm");
    addNode(*scene, cube("b1", 0.5f, Vector3(-1, 0, 0)), "Bone01");
    addNode(*scene, cube("b2", 0.5f, Vector3(1, 0, 0)), "BONE02");
    scene->prepare();
    Ref<OneMesh> arm = scene->getOneMesh(0);
    EXPECT_TRUE(arm->isSkinned());
    EXPECT_FALSE(arm->isBone());
    EXPECT_TRUE(scene->getOneMesh(1)->isBone());
    EXPECT_TRUE(scene->getOneMesh(2)->isBone());
    Ref<Mesh> mesh = arm->getMesh();
    ASSERT_EQ(mesh->bones.getCount(), 2);
    EXPECT_EQ(mesh->bones[0], scene->getOneMesh(1).get());
    EXPECT_EQ(mesh->bones[1], scene->getOneMesh(2).get());
    EXPECT_EQ(mesh->skinnedNode, arm.get());
}

// The box starts inverted, with its minimum at 10000 and maximum at -10000, and geometry then
// narrows or widens it. A cube from 20000 to 20010 raises the maximum but cannot lower the
// minimum, which stays 10000. With no geometry the start values remain, and the radius is 10000
// times the square root of 3, about 17320.508.
TEST(MeshContainer, BoundingBoxStartsAtTenThousand)
{
    struct Case {
        const char* what;
        float lowX, highX;  // the cube's extent in x; none when equal
        // A negative radius means that the case doesn't check it.
        float minX, maxX, radius;
    } cases[] = {
        {"geometry from 0 to 5", 0, 5, 0, 5, -1},
        {"geometry beyond 10000", 20000, 20010, 10000, 20010, -1},
        {"no geometry", 0, 0, 10000, -10000, 17320.508f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ref<MeshContainer> scene(new MeshContainer(nullptr));
        if (c.highX > c.lowX) {
            // Turns the extent into a half edge and centre: 0 to 5 gives a half edge of 2.5 around
            // x = 2.5.
            float half = (c.highX - c.lowX) / 2;
            addNode(*scene, cube("c", half, Vector3(c.lowX + half, 0, 0)), "c");
        }
        scene->prepare();
        BoundingBox* box = scene->getBoundingBox();
        EXPECT_NEAR(box->min.x, c.minX, 1e-3);
        EXPECT_NEAR(box->max.x, c.maxX, 1e-3);
        if (c.radius >= 0) {
            EXPECT_NEAR(box->radius, c.radius, 1e-2);
        }
    }
}

TEST(MeshContainer, RoutedAnimationFollowsTheSceneTime)
{
    Ref<MeshContainer> scene(new MeshContainer(nullptr));
    addNode(*scene, cube("c"), "mover");
    Ref<TimeSensor> clock(new TimeSensor("clock"));
    clock->setCycleInterval(2);
    scene->addTimeSensor(clock);
    scene->addPositionInterpolator(Ref<PositionInterpolator>(positions("path", {0, 1}, {{0, 0, 0}, {4, 0, 0}})));
    scene->addRoute("clock", "path", "fraction_changed", "fraction");
    scene->addRoute("path", "mover", "value_changed", "translation");
    scene->startTimeSensors(10);
    // Set before prepare on purpose, to show that prepare puts the clock back to 0 and that the
    // time must be set again afterwards.
    scene->setTime(11);
    scene->prepare();
    // Bind poses and the bounds are taken at time 0.
    EXPECT_DOUBLE_EQ(clock->getCurrentTime(), 0.0);
    scene->setTime(11);
    // Started at 10 with a cycle of 2, time 11 is fraction 0.5, so the path from 0 to 4 stands at
    // 2.
    EXPECT_TRUE(nearVector(scene->getOneMesh(0)->getWorldMatrix().getTranslation(), Vector3(2, 0, 0)));
}

TEST(MeshContainer, VertexAnimationMovesOnlyThePointsTheTableHas)
{
    CaptureLog log;
    Ref<MeshContainer> scene(new MeshContainer(nullptr));
    int index = addNode(*scene, cube("c"), "blob");
    // The route to the points names this coordinate name, not the node's own name "blob".
    scene->getOneMesh(index)->setCoord("pts");
    Ref<CoordinateInterpolator> wobble(new CoordinateInterpolator("wobble"));
    wobble->addKey(0);
    // One key with six values makes a table of six points, fewer than the cube's vertices: index 5
    // is the last to be moved and index 7 must keep its place.
    for (int i = 0; i < 6; ++i) wobble->addKeyValue(Vector3(float(i), 7, 7));
    scene->addCoordinateInterpolator(wobble);
    scene->addRoute("wobble", "pts", "value_changed", "point");
    // Copied before prepare, while no animation has touched the vertices yet.
    Vector3 last = scene->getMesh(index)->vertices[7];
    scene->prepare();
    scene->setTime(0.5);
    Ref<Mesh> mesh = scene->getMesh(index);
    EXPECT_TRUE(nearVector(mesh->vertices[5], Vector3(5, 7, 7)));
    EXPECT_TRUE(nearVector(mesh->vertices[7], last));
    EXPECT_EQ(log.count("fewer points than vertices"), 1);
}

TEST_F(SceneOnDevice, RenderHonoursCallbacksDrawFlagsAndShadows)
{
    stencilShadow = new StencilShadow(renderer());
    Ref<MeshContainer> scene(new MeshContainer(renderer()));
    addNode(*scene, cube("a"), "a");
    addNode(*scene, cube("b"), "b");
    addNode(*scene, Ref<Mesh>(new Mesh), "empty");
    scene->prepare();

    struct Calls {
        std::vector<std::string> seen;
    } calls;
    // Captures nothing and reaches the call list through the object pointer given at registration.
    // Returning false keeps the node's mesh from being drawn, yet the post callback still runs.
    auto pre = [](OneMesh* n, void* object, int value) {
        static_cast<Calls*>(object)->seen.push_back("pre " + std::string(n->getName().getText()) + " " +
                                                    std::to_string(value));
        return false;
    };
    auto post = [](OneMesh* n, void* object, int value) {
        static_cast<Calls*>(object)->seen.push_back("post " + std::string(n->getName().getText()) + " " +
                                                    std::to_string(value));
    };
    scene->getOneMesh(0)->setPreRenderCallback(pre, 7, &calls);
    scene->getOneMesh(0)->setPostRenderCallback(post, 8, &calls);
    scene->setDrawFlag(1, 0);
    scene->setShadow(Vector3(0, 10, 0), 4000, true);

    renderer()->setObjectPreTransform(Matrix(Vector3(0, 0, 1)));
    renderer()->setObjectTransform(Matrix(Vector3(3, 0, 0)), 0);
    size_t before = drawCount();
    scene->render(Matrix());
    // a: its callback draws nothing; b: draw flag 0. Both still cast.
    EXPECT_EQ(drawCount(), before);
    EXPECT_EQ(calls.seen, (std::vector<std::string>{"pre a 7", "post a 8"}));
    // Two casters from three nodes: the one with the empty mesh adds none.
    EXPECT_EQ(stencilShadow->getCasterCount(), 2);
    // The caller's transform comes back without the pre-transform multiplied in twice.
    EXPECT_TRUE(renderer()->getCallerObjectTransform(0).equals(Matrix(Vector3(3, 0, 0))));
    // The renderer keeps the caller's transform apart from the combined one: (3, 0, 0) was set,
    // and with the pre-transform's 1 in z it reads (3, 0, 1). A scene that restored the combined
    // matrix would add that 1 again on each render.
    EXPECT_TRUE(nearVector(renderer()->getObjectTransform(0).getTranslation(), Vector3(3, 0, 1)));

    // Removing the callback lets "a" draw again. "b" still has draw flag 0, so the new draws come
    // from "a".
    scene->getOneMesh(0)->setPreRenderCallback(nullptr, 0, nullptr);
    scene->render(Matrix());
    EXPECT_GT(drawCount(), before);

    // Both names of the shadow switch store the negation of their argument.
    for (int name = 0; name < 2; ++name) {
        // Clears the casters left by the render before, so that the 0 below speaks for this pass
        // alone.
        stencilShadow->render();
        // Switches shadows on again before each name is tried, so that each is seen to turn them
        // off by itself.
        scene->setShadow(Vector3(0, 10, 0), 4000, true);
        if (name == 0) scene->setShadowOff(true);
        else scene->setShadowOn(true);
        scene->render(Matrix());
        EXPECT_EQ(stencilShadow->getCasterCount(), 0) << name;
    }
    EXPECT_FALSE(log.quit()) << log.joined();
}

TEST_F(SceneOnDevice, ANodeWhoseSourceNamesNoMeshKeepsItsOwnAndIsDrawn)
{
    Ref<MeshContainer> scene(new MeshContainer(renderer()));
    int owner = addNode(*scene, cube("shared"), "owner");
    int sharer = addNode(*scene, Ref<Mesh>(new Mesh), "sharer");
    int lost = addNode(*scene, cube("own"), "lost");
    // A source is matched against mesh names, not node names, and resolved in prepare. The sharer
    // then holds the very same mesh object as the owner, not a copy.
    scene->getOneMesh(sharer)->setSource("shared");
    scene->getOneMesh(lost)->setSource("nothing");
    scene->prepare();
    EXPECT_EQ(scene->getMesh(sharer).get(), scene->getMesh(owner).get());
    // All three nodes can add draws, so the draw count alone would not show that this one kept a
    // drawable mesh.
    ASSERT_NE(scene->getMesh(lost)->getDisplay(), nullptr);
    size_t before = drawCount();
    scene->render(Matrix());
    EXPECT_GT(drawCount(), before);
    EXPECT_FALSE(log.quit()) << log.joined();
}

// Numbers beyond float (1e999) in a VRML text or a packed scene are read as 0, reported once per
// file, and the scene draws with nothing refused at the device.
TEST_F(SceneOnDevice, NumbersThatAreNotFiniteAreReadAsZeroAndReportedOnce)
{
    const float inf = INFINITY;
    const std::string vrml =
        "DEF Sun PointLight { on TRUE intensity 1e999 color 1 1e999 1 location 0 -1e999 0 radius 1e999 } "
        "DEF Far DirectionalLight { on TRUE direction 1e999 0 0 } "
        "DEF T Transform { translation 1e999 0 0 rotation 0 1 0 1e999 scale 1 1e999 1 children [ Shape { "
        "appearance Appearance { material Material { diffuseColor 1e999 1 1 shininess 1e999 } } "
        "geometry IndexedFaceSet { coord Coordinate { point [ 0 0 0, 1 0 0, 0 1e999 0 ] } "
        "coordIndex [ 0 1 2 -1 ] } } ] }";
    // Puts infinities straight into the objects, writes them to a record and reads that back, so
    // the import has to deal with them. The byte vector stays alive until the import is done.
    auto packed = [&] {
        Ref<MeshContainer> source(new MeshContainer(nullptr, "inf"));
        Ref<Mesh> mesh = cube("c");
        mesh->vertices[0] = Vector3(inf, 0, 0);
        mesh->getMaterial(0)->diffuse = Color(inf, 0, 0, 1);
        int n = addNode(*source, mesh, "n");
        source->getOneMesh(n)->setTranslation(Vector3(inf, 0, 0));
        PointLight* light = new PointLight("l", nullptr);
        light->setLocation(Vector3(0, -inf, 0));
        light->setIntensity(inf);
        light->setOn(true);
        source->addOneLight(Ref<OneLight>(light), "none");
        std::vector<uint8_t> bytes = recordOf(*source);
        Ref<MeshContainer> back(new MeshContainer(renderer()));
        wFile in;
        in.openMemory(bytes.data(), int(bytes.size()));
        // A fatal assertion needs a function that returns nothing, and this lambda returns the
        // scene, so the check is a non-fatal one.
        EXPECT_TRUE(back->importFile(in, "inf"));
        return back;
    };
    struct Case {
        const char* what;
        // Loading is deferred to a call so that it happens inside the loop, after that case's log
        // has begun capturing.
        std::function<Ref<MeshContainer>()> load;
        const char* report;
    } cases[] = {
        {"a VRML text", [&] { return buildVrml(vrml, renderer()); }, "VrmlImport::parse - numbers that are not finite"},
        {"a packed scene", packed, "MeshContainer::import - numbers that are not finite read as 0 in:inf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CaptureLog caseLog;
        Ref<MeshContainer> scene = c.load();
        scene->prepare();
        EXPECT_EQ(caseLog.count(c.report), 1) << caseLog.joined();
        size_t before = drawCount();
        // Two frames at times 0 and 0.5, so values set again after the first frame are checked as
        // well.
        for (int frame = 0; frame < 2; ++frame) {
            renderer()->beginScene();
            scene->setTime(frame * 0.5);
            scene->setLightsOn(true);
            scene->render(Matrix());
            renderer()->endScene();
        }
        EXPECT_GT(drawCount(), before);
        // Messages from the device carry this prefix, so its absence shows that no call was
        // refused there.
        EXPECT_FALSE(caseLog.contains("GfxDevice::")) << caseLog.joined();
        EXPECT_FALSE(caseLog.quit()) << caseLog.joined();
    }
}
