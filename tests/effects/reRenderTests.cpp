// Rendering the scene again into a component's own target through the current mode.

#include <memory>
#include <vector>

#include "bases/MainPart.h"
#include "effects/reRender.h"
#include "effectsTestSupport.h"
#include "render/Mesh.h"
#include "render/RenderTarget.h"

namespace {

// A mode that notes every render it is asked for: the caller, the pass, the colour surface
// current at that moment and the wanted alpha-blending state.
class NotingMode : public MainPart {
public:
    explicit NotingMode(Renderer* renderer) : MainPart(renderer), renderer(renderer) { setCurrent(); }

    struct Call {
        Object* caller;
        int pass;
        std::shared_ptr<GfxSurface> surface;
        int alphaBlending;
    };
    void render(Object* caller, int pass) override
    {
        calls.push_back(
            {caller, pass, renderer->getDevice()->renderTarget(), renderer->getRenderState(RS::alphaBlendEnable)});
    }
    void update(double) override {}

    Renderer* renderer;
    std::vector<Call> calls;
};

class ReRender : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(gfx.start());
        target = gfx.renderer->createRenderTarget();
        target->setSize(64, 64);
        backBuffer = gfx.device()->renderTarget();
    }
    void TearDown() override
    {
        currentMode = nullptr;
        target = nullptr;
        gfx.renderer.reset();
    }

    // One alpha-blended triangle: under depth-sorted drawing it waits for the end of the pass.
    Ref<Mesh> blendedTriangle()
    {
        Ref<Mesh> mesh(new Mesh);
        mesh->setNumberOfMaterials(1);
        Material* material = mesh->getMaterial(0);
        material->blendOp = 1;
        material->srcBlend = 4;
        material->destBlend = 5;
        mesh->setNumberOfVertices(3);
        mesh->getVertex(0)->set(0, 0, 1);
        mesh->getVertex(1)->set(1, 0, 1);
        mesh->getVertex(2)->set(0, 1, 1);
        mesh->setNumberOfFaces(1);
        mesh->getFace(0)->setVertexIndices(0, 1, 2);
        mesh->createMeshDisplay(gfx.renderer.get(), false);
        return mesh;
    }

    RecordingRenderer gfx;
    Ref<RenderTarget> target;
    std::shared_ptr<GfxSurface> backBuffer;
    CaptureLog log;
};

} // namespace

TEST_F(ReRender, PendingGeometryStaysInTheOuterPictureAndTheModeRendersIntoTheTarget)
{
    NotingMode mode(gfx.renderer.get());
    Object component;
    Ref<Mesh> triangle = blendedTriangle();
    gfx.renderer->setDeferred(1);
    triangle->renderMeshDisplay();
    ASSERT_EQ(gfx.renderer->getDeferredTriangleCount(), 1);
    ASSERT_TRUE(gfx.device()->draws().empty());
    gfx.renderer->setRenderState(RS::alphaBlendEnable, 1);

    reRenderScene(gfx.renderer.get(), target.get(), &component, passScreenFilter);

    // The triangle of the outer pass was drawn once, into the back buffer.
    ASSERT_EQ(gfx.device()->draws().size(), 1u);
    EXPECT_EQ(gfx.device()->draws()[0].colourTarget, backBuffer.get());
    // The mode drew into the component's target, from the default states.
    ASSERT_EQ(mode.calls.size(), 1u);
    EXPECT_EQ(mode.calls[0].caller, &component);
    EXPECT_EQ(mode.calls[0].pass, int(passScreenFilter));
    EXPECT_EQ(mode.calls[0].surface, target->getColorSurface());
    EXPECT_EQ(mode.calls[0].alphaBlending, 0);
    // And the outer pass goes on in its own target, with nothing left pending.
    EXPECT_EQ(gfx.device()->renderTarget(), backBuffer);
    EXPECT_EQ(gfx.renderer->getDeferredTriangleCount(), 0);
    EXPECT_FALSE(log.quit()) << log.joined();
}

TEST_F(ReRender, WithoutACurrentModeOnlyTheTargetsSwitch)
{
    currentMode = nullptr;
    reRenderScene(gfx.renderer.get(), target.get(), nullptr, passGlow);
    EXPECT_EQ(gfx.device()->renderTarget(), backBuffer);
    EXPECT_EQ(gfx.device()->callsNamed("setRenderTarget").size(), 2u);
    EXPECT_FALSE(log.quit()) << log.joined();
}
