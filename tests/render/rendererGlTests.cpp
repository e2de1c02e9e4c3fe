#include <cmath>

#include "render/RenderLight.h"
#include "renderGlSupport.h"

TEST_F(RendererGlTest, LitMeshThroughTheRenderer)
{
    // A camera 5 units before a quad that faces it; the light's direction is where it travels.
    Matrix camera(Vector3(0, 0, -5));
    renderer->setProjection(Projection(-0.15f, -0.15f, 0.15f, 0.15f, 0.25f, 5500.0f, false));
    struct Case {
        float angle;
        int red;
    };
    for (const Case& c : {Case{0, 255}, Case{1.0471976f, 127}, Case{1.5707964f, 0}}) {
        SCOPED_TRACE(c.angle);
        renderer->clear(3, Color(0, 0, 1, 1), 0, 1.0f);
        renderer->setViewTransform(camera);
        renderer->setObjectTransform(Matrix(), 0);
        Ref<DirectionalRenderLight> light(new DirectionalRenderLight(renderer.get()));
        light->setDiffuse(Color(1, 1, 1, 1));
        light->setDirection(Vector3(std::sin(c.angle), 0, std::cos(c.angle)));
        light->setEnabled(true);
        RenderMaterial material;
        material.diffuse = Color(1, 0, 0, 1);
        renderer->setMaterial(&material);
        renderer->setRenderState(RS::lighting, 1);
        draw(quad(-1, -1, 1, 1, 0, 0, true));
        Ref<Image> p = picture();
        EXPECT_TRUE(near(at(p, 32, 32), uint32_t(c.red) << 16, 3));
        EXPECT_TRUE(near(at(p, 2, 2), 0x0000FF));
        light->setEnabled(false);
    }
}

TEST_F(RendererGlTest, BlendedQuadsAreDrawnBackToFront)
{
    screenSpace();
    renderer->setRenderState(RS::alphaBlendEnable, 1);
    renderer->setRenderState(RS::srcBlend, BlendFactor::srcAlpha);
    renderer->setRenderState(RS::destBlend, BlendFactor::invSrcAlpha);
    renderer->setTextureState(0, TSS::alphaArg1, TextureArg::diffuse);  // alpha from the vertex colour
    renderer->setProjection(Projection(-0.15f, -0.15f, 0.15f, 0.15f, 0.25f, 5500.0f, false));
    renderer->setViewTransform(Matrix(Vector3(0, 0, -5)));
    // The front quad first: red at depth 2, then green behind it at depth 4, overlapping in the
    // middle. Drawn in submission order, the green one would fail the depth test there.
    Quad front = quad(-1.5f, -0.5f, 0.5f, 0.5f, -3, 0x80FF0000);
    Quad back = quad(-0.5f, -0.5f, 3.0f, 0.5f, -1, 0x8000FF00);
    draw(front);
    draw(back);
    renderer->endScene();
    renderer->beginScene();
    Ref<Image> p = picture();
    // Half green under half red: (128, 64, 0) where both lie; each alone elsewhere.
    EXPECT_TRUE(near(at(p, 32, 32), 0x804000, 4));
    EXPECT_TRUE(near(at(p, 8, 32), 0x800000, 4));
    EXPECT_TRUE(near(at(p, 56, 32), 0x008000, 4));
}
