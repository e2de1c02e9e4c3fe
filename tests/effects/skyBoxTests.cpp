// The sky box: placed around the eye, drawn before the scene with the depth test of its pass.

#include <cmath>

#include "bases/PartSTDFunctions.h"
#include "effects/SkyBox.h"
#include "effectsTestSupport.h"
#include "render/Mesh.h"

namespace {

// Checks where the sky box is placed and what it sends to a recording device, without looking at
// pixels. The fixture writes a one-colour picture and sets a projection with near distance 0.25;
// each test then builds its own box, and those that load the picture call init before render.
// Results are read back from the renderer's object transform, the recorded draws and the device's
// call list. The base SetUp has to run first, because it creates the folder and the renderer used
// here.
class SkyBoxTest : public DataFolderTest {
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        picture("sky", 8, 8, 0xFF4080C0);
        gfx.renderer->setProjection(Projection(-0.15f, -0.15f, 0.15f, 0.15f, 0.25f, 5500, false));
    }
};

} // namespace

TEST_F(SkyBoxTest, CentredOnTheEyeMovedForwardByTheNearDistance)
{
    SkyBox box(gfx.renderer.get());
    box.init("sky");
    struct Case {
        const char* name;
        Vector3 eye;
        float turn;  // about y
        Vector3 centre;
    };
    const Case cases[] = {
        {"at the origin", Vector3(0, 0, 0), 0, Vector3(0, 0, 0.25f)},
        {"moved", Vector3(10, -3, 4), 0, Vector3(10, -3, 4.25f)},
        {"turned to +x", Vector3(1, 2, 3), 1.5707964f, Vector3(1.25f, 2, 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Matrix camera;
        camera.setRotationY(c.turn);
        camera.setTranslation(c.eye);
        gfx.renderer->setViewTransform(camera);
        // The scene's own object transform does not move the box.
        Matrix scene(Vector3(100, 100, 100));
        gfx.renderer->setObjectTransform(scene, 0);
        box.render(nullptr, passNormal);
        // Render leaves its own placement in slot 0, so reading it afterwards shows whether the
        // 100, 100, 100 set above was replaced.
        Matrix placed = gfx.renderer->getObjectTransform(0);
        EXPECT_NEAR(placed.m41, c.centre.x, 1e-4);
        EXPECT_NEAR(placed.m42, c.centre.y, 1e-4);
        EXPECT_NEAR(placed.m43, c.centre.z, 1e-4);
        // Never turned with the camera: the same sides stay in the same places of the world.
        for (int r = 0; r < 3; r++)
            for (int k = 0; k < 3; k++) EXPECT_FLOAT_EQ(placed.get(r, k), r == k ? SkyBox::scale : 0.0f);
    }
    // Its corners lie 5500 units from the centre.
    EXPECT_NEAR(std::sqrt(3.0f) * 0.5f * SkyBox::scale, 5500.0f, 0.01f);
}

TEST_F(SkyBoxTest, DrawsEverySideWithItsPassDepthTest)
{
    SkyBox box(gfx.renderer.get());
    box.init("sky");
    struct Case {
        int pass;
        uint32_t zFunc;
    };
    for (const Case& c : {Case{passNormal, 8}, Case{passReflection, 8}, Case{passMirror, 4}, Case{passGlow, 4}}) {
        SCOPED_TRACE(c.pass);
        // Draws pile up over the four passes, so each pass counts from here.
        size_t first = gfx.device()->draws().size();
        // Blending is switched on beforehand so that the 0 recorded in each draw must come from
        // the box itself.
        gfx.renderer->setRenderState(RS::alphaBlendEnable, 1);
        box.render(nullptr, c.pass);
        const std::vector<DrawRecord>& draws = gfx.device()->draws();
        ASSERT_EQ(draws.size() - first, 6u);
        uint32_t triangles = 0;
        for (size_t i = first; i < draws.size(); i++) {
            triangles += draws[i].primitiveCount;
            EXPECT_EQ(draws[i].renderState(RenderState::ZFunc), c.zFunc);
            EXPECT_EQ(draws[i].renderState(RenderState::AlphaBlendEnable), 0u);
            EXPECT_TRUE(draws[i].textures[0] != nullptr);
        }
        // Six sides of two triangles each.
        EXPECT_EQ(triangles, 12u);
        EXPECT_EQ(gfx.renderer->getRenderState(RS::zFunc), Compare::lessEqual);
    }
    EXPECT_FALSE(log.quit()) << log.joined();
}

TEST_F(SkyBoxTest, WithoutInitItOnlyClears)
{
    SkyBox box(gfx.renderer.get());
    size_t mark = gfx.device()->mark();
    box.render(nullptr, passNormal);
    box.render(nullptr, passMirror);
    EXPECT_TRUE(gfx.device()->draws().empty());
    // Two renders give one clear, since the mirror pass does not clear.
    EXPECT_EQ(gfx.device()->callsNamed("clear").size(), 1u);
    EXPECT_EQ(gfx.device()->callsSince(mark).size(), 1u);
    EXPECT_FALSE(log.quit()) << log.joined();
}
