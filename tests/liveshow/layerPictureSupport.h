#pragma once

// A known, asymmetric picture for the layers drawn over it: a mid-grey background, a white
// vertical bar left of the middle, a red block at the top right and a blue block at the bottom
// left. The mode below draws it as the scene of every re-render pass, so that the layers that
// copy the scene show it too.

#include <algorithm>

#include "liveshowTestSupport.h"
#include "render/RenderStates.h"

namespace layerPicture {

// Rectangles as fractions of the picture from its top left corner.
struct Block {
    float left, top, right, bottom;
    Color colour;
};
inline const Block bar{0.20f, 0.0f, 0.30f, 1.0f, Color(1, 1, 1, 1)};
inline const Block red{0.60f, 0.10f, 0.85f, 0.40f, Color(1, 0, 0, 1)};
inline const Block blue{0.10f, 0.65f, 0.45f, 0.90f, Color(0, 0, 1, 1)};
inline const Color background(0.5f, 0.5f, 0.5f, 1);

// Draws the picture over the whole current target; the camera, projection and the states it
// touches are put back as the layers expect them from an owner.
inline void draw(Renderer* renderer, Ref<Mesh>& quad)
{
    renderer->clear(3, background, 0, 1.0f);
    if (quad.isEmpty()) quad = screenFilter::makeQuad(renderer, 1);
    screenFilter::KeptView kept = screenFilter::setScreenSpace(renderer);
    renderer->setRenderState(RS::lighting, 0);
    renderer->setRenderState(RS::zFunc, Compare::always);
    // The picture leaves the depth buffer clear, as a full-screen background would.
    renderer->setRenderState(RS::zWriteEnable, 0);
    renderer->setRenderState(RS::alphaBlendEnable, 0);
    renderer->setTexture(0, nullptr);
    renderer->setTextureState(0, TSS::colorOp, TextureOp::selectArg1);
    renderer->setTextureState(0, TSS::colorArg1, TextureArg::diffuse);
    renderer->setDeferred(0);
    for (const Block* b : {&bar, &red, &blue}) {
        Mesh& m = *quad;
        const float l = b->left - 0.5f, r = b->right - 0.5f, t = 0.5f - b->top, d = 0.5f - b->bottom;
        m.getVertex(0)->set(l, t, 0);
        m.getVertex(1)->set(r, t, 0);
        m.getVertex(2)->set(r, d, 0);
        m.getVertex(3)->set(l, d, 0);
        screenFilter::setColor(m, b->colour);
        screenFilter::draw(m, renderer);
    }
    renderer->setTextureState(0, TSS::colorOp, TextureOp::modulate);
    renderer->setTextureState(0, TSS::colorArg1, TextureArg::texture);
    renderer->setRenderState(RS::zFunc, Compare::lessEqual);
    renderer->setRenderState(RS::zWriteEnable, 1);
    renderer->setDeferred(1);
    renderer->setViewTransform(kept.camera);
    renderer->setProjection(kept.projection);
}

} // namespace layerPicture

// A mode whose scene, in every pass it is asked for, is the known picture.
class PictureMode : public MainPart {
public:
    explicit PictureMode(Renderer* renderer) : MainPart(renderer), renderer(renderer) { setCurrent(); }
    ~PictureMode() override { currentMode = nullptr; }
    void render(Object* caller, int pass) override
    {
        passes.push_back(pass);
        layerPicture::draw(renderer, quad);
    }
    void update(double) override {}

    Renderer* renderer;
    Ref<Mesh> quad;
    std::vector<int> passes;
};

// The layers on the GL device over the known picture, under a turned camera, with an owner
// that hands them the Renderer and answers key slots from a table the test sets.
class PictureLayerGlTest : public SampleGlTest {
protected:
    struct KeyOwner : LayerOwner {
        using LayerOwner::LayerOwner;
        int getKey(int index) override { return index >= 0 && index < 64 ? keys[index] : 0; }
        int keys[64] = {};
    };

    PictureLayerGlTest() : SampleGlTest(160, 120) {}
    void SetUp() override
    {
        SampleGlTest::SetUp();
        if (HasFatalFailure()) return;
        renderer->setProjection(Projection(-0.15f, -0.15f, 0.15f, 0.15f, 0.25f, 5500, false));
        Matrix camera;
        camera.setIdentity();
        camera.setRotationY(0.7f);
        camera.setTranslation(5, 6, 7);
        renderer->setViewTransform(camera);
        mode = std::make_unique<PictureMode>(renderer.get());
        owner = std::make_unique<KeyOwner>(renderer.get());
    }
    void TearDown() override
    {
        mode.reset();
        SampleGlTest::TearDown();
    }
    void drawPicture() { layerPicture::draw(renderer.get(), mode->quad); }

    // Pixel coordinates of a point given as fractions of the picture.
    int px(float fx) const { return std::min(width - 1, int(fx * float(width))); }
    int py(float fy) const { return std::min(height - 1, int(fy * float(height))); }
    uint32_t at(const Image& picture, float fx, float fy) const { return rgbAt(picture, px(fx), py(fy)); }

    std::unique_ptr<PictureMode> mode;
    std::unique_ptr<KeyOwner> owner;
};
