// The light projector on the recording device: the depth view from the projector with colour
// writes locked off, the lit re-render under locked states, the projector model, and what it
// leaves behind. The model is a small VRML file written by the fixture.

#include <cmath>
#include <string>
#include <vector>

#include "bases/MainPart.h"
#include "bases/PartSTDFunctions.h"
#include "core/mathHelpers.h"
#include "effects/Effect37.h"
#include "effectsTestSupport.h"
#include "render/DepthTarget.h"
#include "render/Mesh.h"
#include "scene/MeshContainer.h"
#include "scene/RM_Object.h"

namespace {

// Runs the projector effect against a recording device, with a mode that stands for the scene.
// renderProjectorView and renderProjection both call back into the current mode's render with
// passProjector, once for depth and once for the light, and the mode notes what was in force at
// each call. The mode's render itself calls the projector again, so the projector has to ignore
// its own pass or the two would call each other without end. The tests then compare the noted
// calls, the recorded draws and the states left in the renderer.
const int allPasses[] = {passNormal, passReflection, passScreenFilter, passMirror, passGlow, passProjector};

// A mode drawing one triangle as the test bench would: projector view, scene, projection. In the
// projector pass its triangle tries to draw as an ordinary opaque, textured, lit object.
class ProjectorMode : public MainPart {
public:
    ProjectorMode(Renderer* renderer, Effect37* projector)
        : MainPart(renderer), renderer(renderer), projector(projector)
    {
        // Makes this the mode that the projector calls back; the tests call the projector directly
        // and still find entries in calls.
        setCurrent();
        triangle = new Mesh;
        triangle->setNumberOfMaterials(1);
        triangle->setNumberOfVertices(3);
        // The triangle lies in the plane x = 0, square to the projector, which sits at x = -250
        // and looks along +x.
        triangle->getVertex(0)->set(0, -50, -50);
        triangle->getVertex(1)->set(0, 50, -50);
        triangle->getVertex(2)->set(0, 0, 50);
        triangle->addColors(1, false);
        triangle->getColor(0)->set(1, 1, 1, 1);
        triangle->setNumberOfFaces(1);
        triangle->getFace(0)->setVertexIndices(0, 1, 2)->setColorIndices(0, 0, 0);
        // Comes last, when vertices, colours and faces are all in place for the display to be
        // built from.
        triangle->createMeshDisplay(renderer, false);
    }
    // What was in force when render was entered. Camera and projection are held by value because
    // the projector puts the old ones back before the test can look.
    struct Call {
        Object* caller;
        int pass;
        std::shared_ptr<GfxSurface> surface;
        Matrix camera;
        Projection projection;
        // Shows whether waiting geometry was drawn before the mode was called.
        size_t drawsBefore;
    };
    void render(Object* caller, int pass) override
    {
        // Noted before anything else in render, so the entry shows the projector's settings and
        // not those the mode makes below.
        calls.push_back({caller, pass, renderer->getDevice()->renderTarget(), renderer->getViewTransform(),
                         renderer->getProjection(), renderer->getDevice() ? drawCount() : 0});
        projector->renderProjectorView(caller, pass);
        if (pass == passProjector) {
            // These requests go against what the projector needs in its two renders. They have an
            // effect only if a lock is missing, and the recorded draw then shows it.
            renderer->setRenderState(RS::colorWriteEnable, ColorWriteBits::all);
            renderer->setRenderState(RS::zWriteEnable, 1);
            renderer->setRenderState(RS::lighting, 1);
            renderer->setRenderState(RS::alphaBlendEnable, 0);
            renderer->setRenderState(RS::srcBlend, BlendFactor::srcAlpha);
            renderer->setRenderState(RS::destBlend, BlendFactor::invSrcAlpha);
            renderer->setTexture(0, nullptr);
            renderer->setTextureState(0, TSS::texCoordIndex, TexCoordGen::none);
            renderer->setDeferred(1);
        }
        renderer->setObjectTransform(Matrix(), 0);
        triangle->renderMeshDisplay();
        projector->renderProjection(caller, pass);
    }
    void update(double) override {}
    size_t drawCount() const;

    Renderer* renderer;
    Effect37* projector;
    Ref<Mesh> triangle;
    std::vector<Call> calls;
    // Not owned. It stays null until the fixture sets it, and drawCount gives 0 until then.
    RecordingDevice* device = nullptr;
};

size_t ProjectorMode::drawCount() const { return device ? device->draws().size() : 0; }

class LightProjector : public DataFolderTest {
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        initMath();
        // Both paths point at the folder of the written model and end in a slash, so that a file
        // name can be appended directly.
        std::string scenes = (folder / "misc").string() + "/";
        demoConfig.setString("vrmlPath", String(scenes.c_str()));
        demoConfig.setString("objectPath", String(scenes.c_str()));
        rmObject.setRenderer(gfx.renderer.get());
        picture("vanteko", 16, 16, 0xFF3366CC);
        // One triangle, 20 by 30 units, is enough to give the model a draw of its own.
        miscFile("perolobj1.wrl", "#VRML V2.0 utf8\nDEF Lamp Transform { children [ Shape { appearance "
                                  "Appearance { material Material { } } geometry IndexedFaceSet { coord Coordinate "
                                  "{ point [ 0 0 0, 20 0 0, 0 30 0 ] } coordIndex [ 0 1 2 -1 ] } } ] }\n");
        // Paths, renderer, picture and model file must be in place by now, because init loads from
        // them.
        projector = std::make_unique<Effect37>(gfx.renderer.get());
        projector->init();
        mode = std::make_unique<ProjectorMode>(gfx.renderer.get(), projector.get());
        mode->device = gfx.device();
        // Kept as the reference for the target that must be current again after the depth view.
        backBuffer = gfx.device()->renderTarget();
        // The camera stands 500 units from the origin. The matrix places the camera in the world,
        // so it has to be inverted to take world points into camera space.
        camera.setLookAtInverse(Vector3(0, 300, -400), Vector3(0, 0, 0), Vector3(0, 1, 0));
        gfx.renderer->setViewTransform(camera);
        gfx.renderer->setProjection(outer);
    }
    void TearDown() override
    {
        EXPECT_FALSE(log.quit()) << log.joined();
        // Cleared before the mode goes, so that no pointer to a destroyed mode remains. The mode
        // goes before the projector because it holds a plain pointer to it.
        currentMode = nullptr;
        mode.reset();
        projector.reset();
        rmObject.setRenderer(nullptr);
        DataFolderTest::TearDown();
    }
    const std::vector<DrawRecord>& draws() const { return gfx.device()->draws(); }

    // The near plane of 0.5 differs from the projector's 25, so a test can tell which projection
    // is in force.
    const Projection outer{-0.2f, -0.15f, 0.2f, 0.15f, 0.5f, 3000, false};
    Matrix camera;
    std::unique_ptr<Effect37> projector;
    std::unique_ptr<ProjectorMode> mode;
    std::shared_ptr<GfxSurface> backBuffer;
};

} // namespace

TEST_F(LightProjector, InitPlacesTheProjectorAndItsDepthMap)
{
    EXPECT_EQ(projector->getDepthTarget()->getWidth(), 1024);
    EXPECT_EQ(projector->getDepthTarget()->getHeight(), 1024);
    EXPECT_TRUE(projector->getModel() != nullptr);
    EXPECT_TRUE(projector->getTexture() != nullptr);
    Vector3 at = projector->getProjectorCamera().getTranslation();
    EXPECT_NEAR(at.x, -250, 1e-4);
    // Turning the camera's own forward axis into the world must give +x, which from x = -250
    // points at the origin.
    Vector3 forward(0, 0, 1);
    forward.transformNormal(projector->getProjectorCamera());
    EXPECT_NEAR(forward.x, 1, 1e-6);
    EXPECT_FALSE(projector->getProjectorFrustum().aspectCorrection);
    EXPECT_FLOAT_EQ(projector->getProjectorFrustum().farZ, 5500);
    const Matrix& bias = projector->getTextureBias();
    // Together with the offsets this takes -1..1 to 0..1, and the negative m22 turns y over
    // because texture rows run downwards.
    EXPECT_FLOAT_EQ(bias.m11, 0.5f);
    EXPECT_FLOAT_EQ(bias.m22, -0.5f);
    EXPECT_FLOAT_EQ(bias.m33, 16777216.0f);
    // One half plus half a texel of the 1024 map: 0.5 + 0.5 / 1024 = 0.50048828125.
    EXPECT_FLOAT_EQ(bias.m41, 0.50048828125f);
    EXPECT_FLOAT_EQ(bias.m42, 0.50048828125f);
    EXPECT_FLOAT_EQ(bias.m43, -400000.0f);
    EXPECT_TRUE(log.contains("Matrix:lfrustumMatrix")) << log.joined();

    // The origin, seen by the projector straight ahead, lands in the middle of the depth map.
    Matrix toCamera = camera;
    toCamera.invert();
    Vector3 origin(0, 0, 0);
    origin.transformCoord(toCamera);
    // The texture matrix starts from camera space, not world space, so the origin is taken there
    // first.
    Matrix t = projector->textureMatrix(camera);
    // Written out as row vector times matrix to keep w, which the projective divide below needs.
    float x = origin.x * t.m11 + origin.y * t.m21 + origin.z * t.m31 + t.m41;
    float y = origin.x * t.m12 + origin.y * t.m22 + origin.z * t.m32 + t.m42;
    float w = origin.x * t.m14 + origin.y * t.m24 + origin.z * t.m34 + t.m44;
    // Here w is the distance along the projector's axis: 250 from x = -250 to the origin. x is
    // then about 125.12, and x / w is the middle of the map.
    EXPECT_NEAR(w, 250, 1e-2);
    EXPECT_NEAR(x / w, 0.50048828125, 1e-4);
    EXPECT_NEAR(y / w, 0.50048828125, 1e-4);
}

TEST_F(LightProjector, ProjectorViewWritesDepthOnlyFromTheProjector)
{
    // Called directly and not through the mode's render, so a single entry in calls is the
    // projector's own doing.
    projector->renderProjectorView(nullptr, passNormal);

    ASSERT_EQ(mode->calls.size(), 1u);
    const ProjectorMode::Call& call = mode->calls[0];
    EXPECT_EQ(call.caller, projector.get());
    EXPECT_EQ(call.pass, int(passProjector));
    EXPECT_EQ(call.surface, projector->getDepthTarget()->getColorSurface());
    EXPECT_TRUE(call.camera.equals(projector->getProjectorCamera()));
    EXPECT_FLOAT_EQ(call.projection.nearZ, 25.0f);
    // The scene's own colour-write request could not switch colour writes back on.
    ASSERT_EQ(draws().size(), 1u);
    // The mode asked for full colour writes during this pass, so the zero here shows that the lock
    // held.
    EXPECT_EQ(draws()[0].renderState(RenderState::ColorWriteEnable), 0u);
    EXPECT_EQ(draws()[0].renderState(RenderState::ShadeMode), gfxValue(Shade::Flat));
    auto clears = gfx.device()->callsNamed("clear");
    ASSERT_FALSE(clears.empty());
    EXPECT_FLOAT_EQ(float(clears.back().args[2]), 0.975f);

    // The scene is drawn right after this step, so target, camera, projection and states must be
    // back as they were. A colour-write lock left on would keep the scene from showing.
    EXPECT_EQ(gfx.device()->renderTarget(), backBuffer);
    EXPECT_TRUE(gfx.renderer->getViewTransform().equals(camera));
    EXPECT_FLOAT_EQ(gfx.renderer->getProjection().nearZ, 0.5f);
    EXPECT_EQ(gfx.renderer->getRenderState(RS::colorWriteEnable), ColorWriteBits::all);
    EXPECT_TRUE(gfx.renderer->isRenderStateEnabled(RS::colorWriteEnable));
    EXPECT_EQ(gfx.renderer->getRenderState(RS::shadeMode), ShadeMode::gouraud);
}

TEST_F(LightProjector, LitReRenderDrawsEverySurfaceAdditivelyThroughTheDepthMap)
{
    projector->setTime(0.5);
    projector->renderProjection(nullptr, passNormal);

    ASSERT_EQ(mode->calls.size(), 1u);
    EXPECT_EQ(mode->calls[0].caller, projector.get());
    EXPECT_EQ(mode->calls[0].pass, int(passProjector));
    // Unlike the depth view, this render goes to the ordinary target, over the picture already
    // there.
    EXPECT_EQ(mode->calls[0].surface, backBuffer);
    ASSERT_GE(draws().size(), 2u);
    const DrawRecord& lit = draws()[0];
    // What the triangle asked for in the projector pass was locked out.
    EXPECT_EQ(lit.renderState(RenderState::AlphaBlendEnable), 1u);
    // One with One adds the light to the colour already in the picture, and depth writes stay off
    // so that the scene's depth is kept.
    EXPECT_EQ(lit.renderState(RenderState::SrcBlend), gfxValue(Blend::One));
    EXPECT_EQ(lit.renderState(RenderState::DestBlend), gfxValue(Blend::One));
    EXPECT_EQ(lit.renderState(RenderState::ZWriteEnable), 0u);
    EXPECT_EQ(lit.renderState(RenderState::Lighting), 0u);
    // The mode set texture 0 to null, so a texture here means that the texture lock held.
    EXPECT_TRUE(lit.textures[0] != nullptr);
    EXPECT_EQ(lit.stageState(0, StageState::TexCoordIndex), uint32_t(TexCoordIndex::CameraSpacePosition));
    // Four coordinates are produced and divided by the last one, which makes the map spread out
    // with distance from the projector.
    EXPECT_EQ(lit.stageState(0, StageState::TextureTransformFlags),
              uint32_t(TextureTransform::Count4) | uint32_t(TextureTransform::Projected));
    Matrix expected = projector->textureMatrix(camera);
    EXPECT_TRUE(lit.state.textureMatrix[0].equals(expected));

    // Then the model at the projector, a tenth of its size, opaque and writing depth.
    const DrawRecord& model = draws().back();
    // The fourth row of the world matrix holds the position, so m41 is the x of the model.
    EXPECT_NEAR(model.state.world.m41, -250, 1e-3);
    // The length of the first row is the scale along that axis however the model is turned: a side
    // of 30 units shows as 3.
    EXPECT_NEAR(std::sqrt(model.state.world.m11 * model.state.world.m11 + model.state.world.m12 * model.state.world.m12 +
                          model.state.world.m13 * model.state.world.m13),
                0.1, 1e-5);
    EXPECT_EQ(model.renderState(RenderState::ZWriteEnable), 1u);
    EXPECT_EQ(model.renderState(RenderState::AlphaBlendEnable), 0u);

    // A lock left on would make later code's requests for that state go unheeded, so each one is
    // checked.
    for (int index : {int(RSLock::textures), int(RSLock::textureStates), int(RS::alphaBlendEnable), int(RS::srcBlend),
                      int(RS::destBlend), int(RS::zWriteEnable), int(RSLock::deferred), int(RS::lighting)})
        EXPECT_TRUE(gfx.renderer->isRenderStateEnabled(index)) << index;
    EXPECT_EQ(gfx.renderer->getTextureState(0, TSS::texCoordIndex), TexCoordGen::none);
    EXPECT_EQ(gfx.renderer->getTextureState(0, TSS::textureTransformFlags), TextureTransformFlags::disable);
    EXPECT_EQ(gfx.renderer->getDeferred(), 1);
    EXPECT_EQ(gfx.renderer->getRenderState(RS::zWriteEnable), 1);
    EXPECT_EQ(gfx.renderer->getRenderState(RS::alphaBlendEnable), 0);
}

TEST_F(LightProjector, OnlyTheNormalPassOfAnEnabledProjectorActs)
{
    for (bool enabled : {true, false}) {
        projector->setEnabled(enabled);
        for (int pass : allPasses) {
            // Leaves out the one combination that acts; the other eleven must do nothing.
            if (enabled && pass == passNormal) continue;
            SCOPED_TRACE(std::to_string(pass) + (enabled ? " enabled" : " disabled"));
            size_t calls = gfx.device()->calls().size();
            projector->renderProjectorView(nullptr, pass);
            projector->renderProjection(nullptr, pass);
            projector->render(nullptr, pass);
            // Counts device calls of every kind and not just draws, so a stray state change or
            // clear would show up too.
            EXPECT_EQ(gfx.device()->calls().size(), calls);
            EXPECT_TRUE(mode->calls.empty());
        }
    }
    // The loop ends with the projector disabled, so this second is not counted; after enabling,
    // the clock runs at full rate.
    projector->advanceTime(1.0);
    EXPECT_DOUBLE_EQ(projector->getTime(), 0.0);
    projector->setEnabled(true);
    projector->advanceTime(1.0);
    EXPECT_DOUBLE_EQ(projector->getTime(), 1.0);
}

TEST_F(LightProjector, SortedGeometryLeftByTheSceneIsDrawnBeforeTheLitReRender)
{
    // A blended triangle waiting for depth-sorted drawing when the projection starts.
    gfx.renderer->setDeferred(1);
    gfx.renderer->setRenderState(RS::alphaBlendEnable, 1);
    gfx.renderer->setRenderState(RS::srcBlend, BlendFactor::srcAlpha);
    gfx.renderer->setRenderState(RS::destBlend, BlendFactor::invSrcAlpha);
    gfx.renderer->setObjectTransform(Matrix(), 0);
    mode->triangle->renderMeshDisplay();
    // With deferred drawing and blending on, the triangle is held back, so nothing has reached the
    // device yet.
    ASSERT_TRUE(draws().empty());
    projector->renderProjection(nullptr, passNormal);
    ASSERT_GE(draws().size(), 2u);
    // Drawn first, with its own blending, not the projector's additive one.
    EXPECT_EQ(draws()[0].renderState(RenderState::SrcBlend), gfxValue(Blend::SrcAlpha));
    EXPECT_EQ(draws()[0].renderState(RenderState::DestBlend), gfxValue(Blend::InvSrcAlpha));
    EXPECT_EQ(draws()[0].colourTarget, backBuffer.get());
    // The held triangle was out before the mode was called. Drawn later, under the locks, it would
    // have been added as light with One and One in place of its own blending.
    EXPECT_EQ(mode->calls[0].drawsBefore, 1u);
}
