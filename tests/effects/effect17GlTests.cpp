// The reflecting water on the GL device with the sample show's water and bump pictures: the
// scene that the current mode draws in the reflection pass shows on the surface.
// Set GFX_TEST_PICTURES to a folder to get the frames as PNG files.

#include <cstdlib>
#include <memory>

#include "bases/MainPart.h"
#include "bases/PartSTDFunctions.h"
#include "core/mathHelpers.h"
#include "effects/Effect17.h"
#include "effectsTestSupport.h"
#include "render/Mesh.h"
#include "render/RenderTarget.h"

namespace {

// In the reflection pass it paints the target in its colour; in the outer pass it draws the
// water, as a mode showing the effect does.
class ReflectedMode : public MainPart {
public:
    ReflectedMode(Renderer* renderer, Effect17* water) : MainPart(renderer), renderer(renderer), water(water)
    {
        setCurrent();
    }
    void render(Object* caller, int pass) override
    {
        if (pass == passReflection) {
            renderer->clear(3, sky, 0, 1.0f);
            if (cloud) {
                renderer->setObjectTransform(Matrix(cloudAt), 0);
                cloud->renderMeshDisplay();
            }
        }
        water->render(caller, pass);
    }
    void update(double) override {}

    Renderer* renderer;
    Effect17* water;
    Color sky{0, 0, 0, 1};
    // A white square hanging over the water, drawn only in the reflection.
    Mesh* cloud = nullptr;
    Vector3 cloudAt;
};

// A horizontal white square of 600 x 600 units around its origin.
Ref<Mesh> whiteSquare(Renderer* renderer)
{
    Ref<Mesh> mesh(new Mesh);
    mesh->setNumberOfMaterials(1);
    mesh->setNumberOfVertices(4);
    mesh->getVertex(0)->set(-300, 0, -300);
    mesh->getVertex(1)->set(300, 0, -300);
    mesh->getVertex(2)->set(300, 0, 300);
    mesh->getVertex(3)->set(-300, 0, 300);
    mesh->addColors(1, false);
    mesh->getColor(0)->set(1, 1, 1, 1);
    mesh->setNumberOfFaces(2);
    mesh->getFace(0)->setVertexIndices(0, 1, 2)->setColorIndices(0, 0, 0);
    mesh->getFace(1)->setVertexIndices(2, 3, 0)->setColorIndices(0, 0, 0);
    mesh->createMeshDisplay(renderer, false);
    return mesh;
}

class BumpWaterGl : public SampleGlTest {
protected:
    void SetUp() override
    {
        SampleGlTest::SetUp();
        if (HasFatalFailure()) return;
        renderer->setProjection(Projection(-0.15f, -0.15f, 0.15f, 0.15f, 0.25f, 5500, false));
    }
    void TearDown() override
    {
        currentMode = nullptr;
        SampleGlTest::TearDown();
    }
};

} // namespace

TEST_F(BumpWaterGl, ReflectionOfTheSceneShowsOnTheSurface)
{
    Effect17 water(renderer.get());
    water.init();
    ReflectedMode mode(renderer.get(), &water);
    water.advanceTime(0.7);
    // Looking down at the water from just above it.
    Matrix camera;
    camera.setRotationX(0.6f);
    camera.setTranslation(300, 0, 200);
    renderer->setViewTransform(camera);
    auto draw = [&](Color sky, const char* name) {
        mode.sky = sky;
        renderer->clear(3, Color(0, 0, 0, 1), 0, 1.0f);
        mode.render(nullptr, passNormal);
        return frame(name);
    };
    Ref<Image> dark = draw(Color(0, 0, 0, 1), "BumpWaterDarkSky");
    Ref<Image> green = draw(Color(0.2f, 1, 0.2f, 1), "BumpWaterGreenSky");
    Ref<Image> white = draw(Color(1, 1, 1, 1), "BumpWaterWhiteSky");

    int greener = 0, lit = 0, darkLit = 0;
    for (int y = height / 2; y < height; y++) {
        for (int x = 0; x < width; x++) {
            int at = y * width + x;
            uint32_t d = dark->pixels[at], g = green->pixels[at], w = white->pixels[at];
            darkLit += (d & 0xFFFFFF) != 0;
            lit += channel(w, 0) + channel(w, 8) + channel(w, 16) > 60;
            greener += channel(g, 8) > channel(g, 16) + 20 && channel(g, 8) > channel(g, 0) + 10;
        }
    }
    const int lowerHalf = width * height / 2;
    // The water multiplies its own colour with the reflection: a black sky leaves it black, a
    // white one shows the water colour, a green one tints it green.
    EXPECT_LT(darkLit, lowerHalf / 20);
    EXPECT_GT(lit, lowerHalf * 3 / 4);
    EXPECT_GT(greener, lowerHalf / 2);
}

TEST_F(BumpWaterGl, ThingsAboveTheWaterShowBelowThem)
{
    Effect17 water(renderer.get());
    water.init();
    ReflectedMode mode(renderer.get(), &water);
    Ref<Mesh> square = whiteSquare(renderer.get());
    mode.cloud = square.get();
    Matrix camera;
    camera.setRotationX(0.6f);
    renderer->setViewTransform(camera);
    struct Centre {
        double x = 0, y = 0;
        int count = 0;
    };
    auto draw = [&](Vector3 at, const char* name) {
        mode.cloudAt = at;
        renderer->clear(3, Color(0, 0, 0, 1), 0, 1.0f);
        mode.render(nullptr, passNormal);
        Ref<Image> picture = frame(name);
        Centre c;
        for (int y = 0; y < height; y++) {
            for (int x = 0; x < width; x++) {
                uint32_t p = picture->pixels[y * width + x];
                if (channel(p, 0) + channel(p, 8) + channel(p, 16) <= 40) continue;
                c.x += x;
                c.y += y;
                c.count++;
            }
        }
        if (c.count > 0) {
            c.x /= c.count;
            c.y /= c.count;
        }
        return c;
    };
    Centre leftFar = draw(Vector3(-400, 300, 1000), "BumpWaterCloudLeftFar");
    Centre rightFar = draw(Vector3(400, 300, 1000), "BumpWaterCloudRightFar");
    Centre leftNear = draw(Vector3(-400, 300, 500), "BumpWaterCloudLeftNear");
    for (const Centre* c : {&leftFar, &rightFar, &leftNear}) {
        EXPECT_GT(c->count, width * height / 50);
        EXPECT_LT(c->count, width * height / 3);
    }
    // Left of the eye shows on the left, right on the right, nearer lower in the picture.
    EXPECT_LT(leftFar.x, width * 0.4);
    EXPECT_GT(rightFar.x, width * 0.6);
    EXPECT_GT(leftNear.y, leftFar.y + height / 10);
}
