#pragma once

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "bases/MainPart.h"
#include "bases/PartSTDFunctions.h"
#include "core/Color.h"
#include "core/Matrix.h"
#include "core/Projection.h"
#include "effects/effectsTestSupport.h"
#include "io/Image.h"
#include "liveshow/screenFilter.h"
#include "render/Mesh.h"
#include "render/RenderTarget.h"
#include "render/Renderer.h"

// A mode that notes every render it is asked for (caller, pass and the colour surface current
// at that moment) and, when asked for the scene of a screen filter, draws it: the target
// cleared to black, a white square of the given half extent (0.5 fills the target) in the
// middle and a red patch near the top left corner (the fractions of patchLeft ... patchBottom
// of the target), so that a picture turned or flipped on its way through a target shows its
// patch in another corner.
class SceneMode : public MainPart {
public:
    explicit SceneMode(Renderer* renderer) : MainPart(renderer), renderer(renderer) { setCurrent(); }
    ~SceneMode() override { currentMode = nullptr; }

    struct Call {
        Object* caller;
        int pass;
        std::shared_ptr<GfxSurface> surface;
    };
    void render(Object* caller, int pass) override
    {
        calls.push_back({caller, pass, renderer->getDevice()->renderTarget()});
        if (pass != passScreenFilter || squareHalfExtent <= 0) return;
        renderer->clear(3, Color(0, 0, 0, 1), 0, 1.0f);
        if (square.isEmpty()) square = screenFilter::makeQuad(renderer, 1);
        screenFilter::KeptView kept = screenFilter::setIdentityScreenSpace(renderer);
        Matrix scale;
        scale.setIdentity();
        scale.m11 = scale.m22 = squareHalfExtent / 0.5f;
        renderer->setObjectTransform(scale, 0);
        renderer->setRenderState(RS::lighting, 0);
        renderer->setRenderState(RS::zFunc, Compare::always);
        renderer->setTextureState(0, TSS::colorOp, TextureOp::selectArg1);
        renderer->setTextureState(0, TSS::colorArg1, TextureArg::diffuse);
        renderer->setDeferred(0);
        square->renderMeshDisplay();
        renderer->setObjectTransform(Matrix(), 0);
        if (patch.isEmpty()) patch = screenFilter::makeQuad(renderer, 1);
        Mesh& p = *patch;
        p.getVertex(0)->set(patchLeft - 0.5f, 0.5f - patchTop, 0);
        p.getVertex(1)->set(patchRight - 0.5f, 0.5f - patchTop, 0);
        p.getVertex(2)->set(patchRight - 0.5f, 0.5f - patchBottom, 0);
        p.getVertex(3)->set(patchLeft - 0.5f, 0.5f - patchBottom, 0);
        screenFilter::setColor(p, Color(1, 0, 0, 1));
        screenFilter::draw(p, renderer);
        renderer->setViewTransform(kept.camera);
        renderer->setProjection(kept.projection);
    }
    void update(double) override {}

    Renderer* renderer;
    float squareHalfExtent = 0;
    static constexpr float patchLeft = 0.05f, patchTop = 0.05f, patchRight = 0.25f, patchBottom = 0.25f;
    Ref<Mesh> square, patch;
    std::vector<Call> calls;
};

// How much redder than green a pixel is.
inline int redness(uint32_t pixel) { return int((pixel >> 16) & 0xFF) - int((pixel >> 8) & 0xFF); }

// SceneMode's red patch shows around (x, y) of the picture and nowhere that a picture flipped
// left to right, upside down or both would put it.
inline void expectPatchOnlyAt(const Image& picture, int x, int y, int least)
{
    auto at = [&](int px, int py) { return picture.pixels[py * picture.width + px]; };
    EXPECT_GT(redness(at(x, y)), least) << "patch at " << x << "," << y;
    const int fx = picture.width - 1 - x, fy = picture.height - 1 - y;
    for (auto [mx, my] : {std::pair{fx, y}, std::pair{x, fy}, std::pair{fx, fy}})
        EXPECT_LT(std::abs(redness(at(mx, my))), 6) << "flipped patch at " << mx << "," << my;
}

// The screen quad as one draw laid it out: position, diffuse colour word, then two floats per
// channel.
struct QuadDraw {
    const DrawRecord& draw;
    int channels;

    // The recorded vertex at a corner of the quad (0 top left, then clockwise), found by its
    // position.
    int vertexAt(int corner) const
    {
        static const float xs[4] = {-0.5f, 0.5f, 0.5f, -0.5f}, ys[4] = {0.5f, 0.5f, -0.5f, -0.5f};
        for (uint32_t v = draw.minIndex; v < draw.minIndex + draw.numVertices; v++)
            if (std::fabs(draw.vertexFloat(v, 0) - xs[corner]) < 1e-6f &&
                std::fabs(draw.vertexFloat(v, 4) - ys[corner]) < 1e-6f)
                return int(v);
        return -1;
    }
    float u(int channel, int corner) const { return draw.vertexFloat(uint32_t(vertexAt(corner)), 16 + 8 * channel); }
    float v(int channel, int corner) const { return draw.vertexFloat(uint32_t(vertexAt(corner)), 20 + 8 * channel); }
    uint32_t colour() const
    {
        const uint8_t* p = draw.vertex(uint32_t(vertexAt(0)));
        uint32_t word = 0;
        if (p) std::memcpy(&word, p + 12, 4);
        return word;
    }
    // One colour component (shift 24 alpha, 16 red, 8 green, 0 blue) from 0 to 1.
    float component(int shift) const { return float((colour() >> shift) & 0xFF) / 255.0f; }
    bool laidOutAsExpected() const { return draw.stride == uint32_t(16 + 8 * channels) && vertexAt(0) >= 0; }
};

// A filter on the recording device: the Renderer as the application makes it, the scene begun,
// and a mode that notes what it is asked for.
class RecordingFilterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        initMath();
        ASSERT_TRUE(gfx.start());
        mode = std::make_unique<SceneMode>(gfx.renderer.get());
        backBuffer = gfx.device()->renderTarget();
        camera.setIdentity();
        camera.setRotationY(0.4f);
        camera.setTranslation(10, 20, 30);
        gfx.renderer->setViewTransform(camera);
        gfx.renderer->setProjection(outer);
    }
    void TearDown() override
    {
        EXPECT_FALSE(log.quit()) << log.joined();
        mode.reset();
        gfx.renderer.reset();
    }
    Ref<RenderTarget> target(int size)
    {
        Ref<RenderTarget> t = gfx.renderer->createRenderTarget();
        t->setSize(size, size);
        return t;
    }
    static const GfxBaseTexture* textureOf(RenderTarget* target) { return target->getD3DTexture().get(); }
    const std::vector<DrawRecord>& draws() const { return gfx.device()->draws(); }

    // After a filter: the camera and projection as they were, z-write on, z compare
    // LESSEQUAL, blending off, sorted drawing, stage 0 addressing WRAP, the back buffer current.
    void expectRestored() const
    {
        Renderer& r = *gfx.renderer;
        EXPECT_TRUE(r.getViewTransform().equals(camera));
        EXPECT_FLOAT_EQ(r.getProjection().nearZ, outer.nearZ);
        EXPECT_FLOAT_EQ(r.getProjection().right, outer.right);
        EXPECT_FALSE(r.getProjection().orthographic);
        EXPECT_EQ(r.getRenderState(RS::zWriteEnable), 1);
        EXPECT_EQ(r.getRenderState(RS::zFunc), Compare::lessEqual);
        EXPECT_EQ(r.getRenderState(RS::alphaBlendEnable), 0);
        EXPECT_EQ(r.getDeferred(), 1);
        EXPECT_EQ(r.getTextureState(0, TSS::addressU), TextureAddress::wrap);
        EXPECT_EQ(r.getTextureState(0, TSS::addressV), TextureAddress::wrap);
        EXPECT_EQ(gfx.device()->renderTarget(), backBuffer);
    }

    CaptureLog log;
    RecordingRenderer gfx;
    std::unique_ptr<SceneMode> mode;
    std::shared_ptr<GfxSurface> backBuffer;
    Matrix camera;
    const Projection outer{-0.15f, -0.15f, 0.15f, 0.15f, 0.25f, 5500, false};
};

// Every pass value but the normal frame.
inline const std::vector<int>& otherPasses()
{
    static const std::vector<int> passes{passReflection, passScreenFilter, passMirror, passGlow, passProjector};
    return passes;
}

// The owner of a layer under test: it only hands out the Renderer.
struct LayerOwner : PartSTDFunctions {
    explicit LayerOwner(Renderer* renderer) : renderer(renderer) {}
    void render(Object*, int) override {}
    void update(double) override {}
    Renderer* getRenderer() override { return renderer; }
    Renderer* renderer;
};

// A layer of class L under test on the recording device: made with a LayerOwner, initialised
// and switched active.
template <class L>
class RecordingLayerTest : public RecordingFilterTest {
protected:
    void SetUp() override
    {
        RecordingFilterTest::SetUp();
        if (HasFatalFailure()) return;
        owner = std::make_unique<LayerOwner>(gfx.renderer.get());
        layer = std::make_unique<L>(owner.get());
        layer->init();
        layer->setActive(true);
    }
    void TearDown() override
    {
        layer.reset();
        RecordingFilterTest::TearDown();
    }
    std::unique_ptr<LayerOwner> owner;
    std::unique_ptr<L> layer;
};

// The scene of SceneMode as the scene of every re-render pass the layers ask for.
class AnyPassSceneMode : public SceneMode {
public:
    using SceneMode::SceneMode;
    void render(Object* caller, int pass) override { SceneMode::render(caller, passScreenFilter); }
};

// The layers on the GL device: a turned camera, the white square and red patch of SceneMode as
// the scene of every re-render pass, and an owner that hands the layers the Renderer.
class LayerGlTest : public SampleGlTest {
protected:
    LayerGlTest() : SampleGlTest(160, 120) {}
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
        mode = std::make_unique<AnyPassSceneMode>(renderer.get());
        // The square spans a fifth of the picture each way: x 64 to 96, y 48 to 72; the patch
        // x 8 to 40, y 6 to 30.
        mode->squareHalfExtent = 0.1f;
        owner = std::make_unique<LayerOwner>(renderer.get());
    }
    void TearDown() override
    {
        mode.reset();
        SampleGlTest::TearDown();
    }
    void clearPicture() { renderer->clear(3, Color(0.1f, 0.1f, 0.1f, 1), 0, 1.0f); }

    std::unique_ptr<AnyPassSceneMode> mode;
    std::unique_ptr<LayerOwner> owner;
    static constexpr int background = 3 * 25;
};
