// The light projector on the GL device with the sample show's projector model: a wall facing
// the projector gets light inside the projector's frustum and none outside it.
// Set GFX_TEST_PICTURES to a folder to get the frames as PNG files.

#include <memory>

#include "bases/MainPart.h"
#include "bases/PartSTDFunctions.h"
#include "effects/Effect37.h"
#include "effectsTestSupport.h"
#include "render/Mesh.h"

namespace {

// A square of the given half size in the plane x = 0, facing -x, in one grey.
Ref<Mesh> greySquare(Renderer* renderer, float half, float grey)
{
    Ref<Mesh> mesh(new Mesh);
    mesh->setNumberOfMaterials(1);
    mesh->setNumberOfVertices(4);
    mesh->getVertex(0)->set(0, -half, -half);
    mesh->getVertex(1)->set(0, half, -half);
    mesh->getVertex(2)->set(0, half, half);
    mesh->getVertex(3)->set(0, -half, half);
    mesh->addColors(1, false);
    mesh->getColor(0)->set(grey, grey, grey, 1);
    mesh->setNumberOfFaces(2);
    mesh->getFace(0)->setVertexIndices(0, 1, 2)->setColorIndices(0, 0, 0);
    mesh->getFace(1)->setVertexIndices(2, 3, 0)->setColorIndices(0, 0, 0);
    mesh->createMeshDisplay(renderer, false);
    return mesh;
}

// A wall 150 units in front of the projector, drawn as the effect test bench draws its scene:
// projector view, scene, projection.
class WallMode : public MainPart {
public:
    WallMode(Renderer* renderer, Effect37* projector) : MainPart(renderer), renderer(renderer), projector(projector)
    {
        setCurrent();
        wall = greySquare(renderer, 700, 0.3f);
    }
    void render(Object* caller, int pass) override
    {
        projector->renderProjectorView(caller, pass);
        renderer->setRenderState(RS::lighting, 0);
        renderer->setObjectTransform(Matrix(Vector3(-100, 0, 0)), 0);
        wall->renderMeshDisplay();
        renderer->drawDeferred();
        projector->renderProjection(caller, pass);
    }
    void update(double) override {}

    Renderer* renderer;
    Effect37* projector;
    Ref<Mesh> wall;
};

class LightProjectorGl : public SampleGlTest {
protected:
    void SetUp() override
    {
        SampleGlTest::SetUp();
        if (HasFatalFailure()) return;
        renderer->setProjection(Projection(-0.3f, -0.225f, 0.3f, 0.225f, 0.25f, 5500, false));
        camera.setLookAtInverse(Vector3(-350, 0, -150), Vector3(-100, 0, 0), Vector3(0, 1, 0));
        renderer->setViewTransform(camera);
    }
    void TearDown() override
    {
        currentMode = nullptr;
        SampleGlTest::TearDown();
    }
    Matrix camera;
};

} // namespace

TEST_F(LightProjectorGl, WallIsLitInsideTheFrustumOnly)
{
    Effect37 projector(renderer.get());
    projector.init();
    WallMode mode(renderer.get(), &projector);
    auto draw = [&](const char* name) {
        renderer->clear(3, Color(0, 0, 0, 1), 0, 1.0f);
        mode.render(nullptr, passNormal);
        return frame(name);
    };
    Ref<Image> lit = draw("LightProjectorOn");
    projector.setEnabled(false);
    Ref<Image> off = draw("LightProjectorOff");

    const Vector3 inLight(-100, 40, 40), nearEdge(-100, -70, 0), outside(-100, 0, 150);
    const int wall = brightness(pixelOf(*off, camera, inLight));
    EXPECT_GT(wall, 100);
    EXPECT_NEAR(brightness(pixelOf(*off, camera, outside)), wall, 6);
    // The projected light adds the wall's grey again where the projector sees it.
    EXPECT_GT(brightness(pixelOf(*lit, camera, inLight)), wall + 100);
    EXPECT_GT(brightness(pixelOf(*lit, camera, nearEdge)), wall + 100);
    EXPECT_NEAR(brightness(pixelOf(*lit, camera, outside)), wall, 12);
}

namespace {

// A wall through the origin, 250 units from the projector, and a small square 100 units in
// front of it: the projector's light reaches the wall around the square's shadow.
class OccluderMode : public MainPart {
public:
    OccluderMode(Renderer* renderer, Effect37* projector) : MainPart(renderer), renderer(renderer), projector(projector)
    {
        setCurrent();
        wall = greySquare(renderer, 700, 0.3f);
        occluder = greySquare(renderer, 25, 0.3f);
    }
    void render(Object* caller, int pass) override
    {
        projector->renderProjectorView(caller, pass);
        renderer->setRenderState(RS::lighting, 0);
        renderer->setObjectTransform(Matrix(), 0);
        wall->renderMeshDisplay();
        renderer->setObjectTransform(Matrix(Vector3(-150, 0, 0)), 0);
        occluder->renderMeshDisplay();
        renderer->drawDeferred();
        projector->renderProjection(caller, pass);
    }
    void update(double) override {}

    Renderer* renderer;
    Effect37* projector;
    Ref<Mesh> wall, occluder;
};

} // namespace

// At the scale of the scenes the projector both lights and shadows: the wall 250 units away
// gets the light, except in the shadow of the square (2.5 times its size on the wall).
TEST_F(LightProjectorGl, SceneAtTheOriginIsLitAndShadowed)
{
    Effect37 projector(renderer.get());
    projector.init();
    OccluderMode mode(renderer.get(), &projector);
    auto draw = [&](const char* name) {
        renderer->clear(3, Color(0, 0, 0, 1), 0, 1.0f);
        mode.render(nullptr, passNormal);
        return frame(name);
    };
    Ref<Image> lit = draw("LightProjectorShadowOn");
    projector.setEnabled(false);
    Ref<Image> off = draw("LightProjectorShadowOff");

    // (0, 50, 50) lies in the shadow and shows past the square's edge from the camera.
    const Vector3 inLight(0, -100, 40), inShadow(0, 50, 50), outside(0, 0, 200);
    const int wall = brightness(pixelOf(*off, camera, inLight));
    EXPECT_GT(wall, 100);
    EXPECT_NEAR(brightness(pixelOf(*off, camera, inShadow)), wall, 6);
    EXPECT_GT(brightness(pixelOf(*lit, camera, inLight)), wall + 100);
    EXPECT_NEAR(brightness(pixelOf(*lit, camera, inShadow)), wall, 12);
    EXPECT_NEAR(brightness(pixelOf(*lit, camera, outside)), wall, 12);
}
