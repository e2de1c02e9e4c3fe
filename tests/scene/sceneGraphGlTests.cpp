// A small scene built in code, animated by a routed interpolator over a few times and drawn
// lit by its own directional light on the GL device.

#include "sceneGraphGlSupport.h"

using namespace scenetest;

TEST_F(SceneGlTest, AnAnimatedSceneIsDrawnLitWhereItsAnimationPutsIt)
{
    Ref<MeshContainer> scene(new MeshContainer(renderer.get(), "built"));
    Ref<Mesh> box(new Mesh);
    testmeshes::makeCube(*box, 0.5f, Vector3(), false, true);
    Material& m = box->materials[0];
    m.lit = true;
    m.clearTextureWhenUntextured = true;
    m.diffuse = Color(1, 0.2f, 0.2f, 1);
    m.ambient = Color(0, 0, 0, 1);
    addNode(*scene, box, "box");

    Ref<TimeSensor> clock(new TimeSensor("clock"));
    clock->setCycleInterval(2);
    scene->addTimeSensor(clock);
    Ref<PositionInterpolator> path(new PositionInterpolator("path"));
    path->addKey(0);
    path->addKeyValue(Vector3(-1, 0, 0));
    path->addKey(1);
    path->addKeyValue(Vector3(1, 0, 0));
    scene->addPositionInterpolator(path);
    scene->addRoute("clock", "path", "fraction_changed", "set_fraction");
    scene->addRoute("path", "box", "value_changed", "translation");
    // Travels away from the camera, onto the side that faces it.
    Ref<DirectionalLight> sun(new DirectionalLight("sun", renderer.get()));
    sun->setColor(Color(1, 1, 1, 1));
    sun->setIntensity(2);
    sun->setDirection(Vector3(0, 0, 1));
    scene->addOneLight(sun, "none");
    scene->prepare();
    scene->startTimeSensors(0);
    scene->setLightsOn(true);

    struct Step {
        double time;
        int litColumn;
        int emptyColumn;
    } steps[] = {{0, 53, 107}, {1, 80, 40}, {1.5, 93, 53}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.time);
        beginFrame(5);
        scene->setTime(s.time);
        scene->render(Matrix());
        Ref<Image> picture = endFrame("sceneGraphAnimated" + std::to_string(int(s.time * 10)));
        uint32_t lit = at(picture, s.litColumn, height / 2);
        EXPECT_GT(red(lit), 200) << std::hex << lit;
        EXPECT_LT(green(lit), 80) << std::hex << lit;
        EXPECT_TRUE(isBackground(at(picture, s.emptyColumn, height / 2)))
            << std::hex << at(picture, s.emptyColumn, height / 2);
    }

    // Switched off, the light leaves the box black.
    scene->setLightsOn(false);
    beginFrame(5);
    scene->render(Matrix());
    Ref<Image> dark = endFrame("sceneGraphUnlit");
    EXPECT_LT(red(at(dark, 93, height / 2)), 16);
}
