// The kaleidoscope on the recording device with the sample show's objects: its motion, the
// passes it draws in, the eight clipped copies and the states it leaves behind.

#include <cmath>

#include "bases/PartSTDFunctions.h"
#include "core/Vector4.h"
#include "core/mathHelpers.h"
#include "effects/Effect12.h"
#include "effectsTestSupport.h"
#include "scene/MeshContainer.h"
#include "scene/RM_Object.h"

namespace {

// A test here calls make, then advanceTime, and then inspects the matrices or renders into the
// recording device. The draw list keeps growing during a test, so checks work from a count taken
// just before the render.
class Kaleidoscope : public ::testing::Test {
protected:
    // The renderer has to be started before rmTexture and rmObject get its pointer. A failed start
    // returns at the assertion, before they receive it.
    void SetUp() override
    {
        initMath();
        useSampleShow();
        ASSERT_TRUE(gfx.start());
        rmTexture.setRenderer(gfx.renderer.get());
        rmObject.setRenderer(gfx.renderer.get());
    }
    // The order matters: the effect goes first, while its renderer still exists, then rmObject and
    // rmTexture let go of the renderer, and only then is it destroyed. Both managers outlive the
    // fixture and would otherwise keep a dangling pointer.
    void TearDown() override
    {
        if (!expectReport) {
            EXPECT_FALSE(log.quit()) << log.joined();
        }
        kaleidoscope.reset();
        rmObject.setRenderer(nullptr);
        rmTexture.clear();
        rmTexture.setRenderer(nullptr);
        gfx.renderer.reset();
    }
    void make(const char* object)
    {
        kaleidoscope = std::make_unique<Effect12>(gfx.renderer.get());
        kaleidoscope->init(object);
        ASSERT_FALSE(log.quit()) << log.joined();
    }
    // The draws one plain render of the effect's scene makes.
    size_t drawsPerCopy()
    {
        // This measures by really drawing, so the draws stay in the record. Callers take their own
        // first index after calling it.
        size_t before = gfx.device()->draws().size();
        kaleidoscope->getScene()->render(Matrix());
        return gfx.device()->draws().size() - before;
    }
    std::vector<int> states() const
    {
        std::vector<int> all = gfx.renderStates();
        // The mirror flag is appended to the render states, so a single vector comparison covers
        // both.
        all.push_back(gfx.renderer->isMirror());
        return all;
    }
    static float rowLength(const Matrix& m, int row)
    {
        // The length of a row of the 3x3 part is the scale along that axis, whatever the rotation;
        // the translation in the fourth row does not enter.
        return std::sqrt(m.get(row, 0) * m.get(row, 0) + m.get(row, 1) * m.get(row, 1) + m.get(row, 2) * m.get(row, 2));
    }
    static float planeValue(const float* plane, const Vector3& p)
    {
        // The sign tells the side of the plane: positive is the half that clipping keeps, negative
        // the half that is cut away.
        return plane[0] * p.x + plane[1] * p.y + plane[2] * p.z + plane[3];
    }

    CaptureLog log;
    bool expectReport = false;
    RecordingRenderer gfx;
    std::unique_ptr<Effect12> kaleidoscope;
};

} // namespace

TEST_F(Kaleidoscope, FrameAndPlacementMoveWithTheTime)
{
    make("perolObj1");
    EXPECT_TRUE(kaleidoscope->getFrame().equals(Matrix()));
    EXPECT_TRUE(kaleidoscope->getPlacement().equals(Matrix()));
    EXPECT_EQ(kaleidoscope->getName(), String("perolobj1"));

    // A step of zero is enough to compute both matrices, which are identity until the first
    // advance.
    kaleidoscope->advanceTime(0);
    Matrix scale2;
    scale2.scaleAffine(2);
    EXPECT_TRUE(kaleidoscope->getFrame().equals(scale2));
    const Matrix& start = kaleidoscope->getPlacement();
    EXPECT_NEAR(start.m41, 40, 1e-4f);
    EXPECT_NEAR(start.m42, 80, 1e-4f);
    EXPECT_NEAR(start.m43, 80, 1e-4f);

    // Later the frame is still a rotation scaled by 2 and the placement a pure rotation, within
    // the box the object drifts in.
    for (int step = 0; step < 20; step++) {
        // Steps add up: 20 * 0.77 gives the 15.4 checked at the end.
        kaleidoscope->advanceTime(0.77);
        const Matrix& frame = kaleidoscope->getFrame();
        const Matrix& placement = kaleidoscope->getPlacement();
        for (int row = 0; row < 3; row++) {
            ASSERT_NEAR(rowLength(frame, row), 2, 1e-4f);
            ASSERT_NEAR(rowLength(placement, row), 1, 1e-4f);
        }
        EXPECT_TRUE(frame.getTranslation().length() == 0);
        for (float c : {placement.m41, placement.m42, placement.m43}) {
            EXPECT_GE(c, -1e-3f);
            EXPECT_LE(c, 80.001f);
        }
    }
    EXPECT_FALSE(kaleidoscope->getFrame().equals(scale2));
    EXPECT_NEAR(kaleidoscope->getTime(), 15.4, 1e-9);
}

TEST_F(Kaleidoscope, ColoramaInAnyCaseIsLitAndThreeTimesLarger)
{
    make("ColoRAMA");
    EXPECT_EQ(kaleidoscope->getName(), String("colorama"));
    kaleidoscope->advanceTime(1.3);
    // The factor 3 sits in the placement, which has row length 1 for perolObj1; the frame's own
    // scale of 2 is separate from it.
    for (int row = 0; row < 3; row++) EXPECT_NEAR(rowLength(kaleidoscope->getPlacement(), row), 3, 1e-4f);
    kaleidoscope->render(nullptr, passNormal);
    const DrawRecord* draw = gfx.device()->lastDraw();
    ASSERT_NE(draw, nullptr);
    EXPECT_EQ(draw->renderState(RenderState::Lighting), 1u);
}

TEST_F(Kaleidoscope, EightClippedCopiesInItsPasses)
{
    make("perolObj1");
    kaleidoscope->advanceTime(1.7);
    const size_t perCopy = drawsPerCopy();
    ASSERT_GT(perCopy, 0u);
    Renderer& r = *gfx.renderer;
    RecordingDevice& device = *gfx.device();

    // Four of these six passes draw; the other two must leave the states untouched as well as draw
    // nothing.
    for (int pass : {passNormal, passReflection, passScreenFilter, passMirror, passGlow, passProjector}) {
        SCOPED_TRACE(testing::Message() << "pass " << pass);
        const bool draws = pass != passReflection && pass != passProjector;
        // A pass-8 owner draws with a reflection as object pre-transform.
        Matrix pre;
        if (pass == passMirror) pre.setReflection(Vector4(0, 1, 0, 0));
        r.setObjectPreTransform(pre);
        // Bit 0 stands for a clip plane that somebody else has switched on. It must survive the
        // render, and so must the mirror flag set below.
        r.setRenderState(RS::clipPlaneEnable, 1);
        r.setMirror(true);
        std::vector<int> before = states();
        size_t first = device.draws().size();
        kaleidoscope->render(nullptr, pass);
        ASSERT_EQ(device.draws().size() - first, draws ? 8 * perCopy : 0u);
        if (!draws) {
            EXPECT_EQ(states(), before);
            continue;
        }
        // The frame is applied first and the pre-transform after it, so in passMirror the expected
        // octants are reflected too.
        const Matrix toWorld = kaleidoscope->getFrame() * pre;
        for (int d = 0; d < 8; d++) {
            // Bits 0, 1 and 2 of d flip x, y and z. For example d = 5 gives the signs (-1, 1, -1).
            const float s[3] = {(d & 1) ? -1.0f : 1.0f, (d & 2) ? -1.0f : 1.0f, (d & 4) ? -1.0f : 1.0f};
            const Vector3 t = kaleidoscope->getPlacement().getTranslation();
            // The copy's centre lies in its own octant, its neighbour's across each plane.
            Vector3 centre(s[0] * t.x, s[1] * t.y, s[2] * t.z);
            centre.transformCoord(toWorld);
            for (size_t k = 0; k < perCopy; k++) {
                // Draws are recorded copy by copy: with perCopy = 2, octant 3 owns the entries
                // first + 6 and first + 7.
                const DrawRecord& draw = device.draws()[first + d * perCopy + k];
                // Bit 0 was set before the render; bits 1 to 3 are the copy's three octant planes,
                // 15 together.
                EXPECT_EQ(draw.renderState(RenderState::ClipPlaneEnable), 1u | 2u | 4u | 8u);
                EXPECT_EQ(draw.renderState(RenderState::Lighting), 0u);
                EXPECT_EQ(draw.textures[0], kaleidoscope->getCube()->getGfxTexture().get());
                EXPECT_TRUE(draw.state.lightEnabled[0]);
                for (int axis = 0; axis < 3; axis++) {
                    const float* plane = draw.state.clipPlanes[axis + 1];
                    EXPECT_GT(planeValue(plane, centre), 1.0f) << "octant " << d << " plane " << axis + 1;
                    // Negating one coordinate gives the neighbouring copy's centre across that
                    // plane alone. The indexing below relies on x, y and z lying next to each
                    // other in Vector3.
                    Vector3 across(s[0] * t.x, s[1] * t.y, s[2] * t.z);
                    (&across.x)[axis] = -(&across.x)[axis];
                    across.transformCoord(toWorld);
                    EXPECT_LT(planeValue(plane, across), -1.0f) << "octant " << d << " plane " << axis + 1;
                }
            }
        }
        // Only its own clip planes are switched off again; the mirror flag is the kept one and
        // no lock is left.
        EXPECT_EQ(r.getRenderState(RS::clipPlaneEnable), 1);
        EXPECT_TRUE(r.isMirror());
        // A state that is still locked would report itself as not enabled here and ignore later
        // changes.
        for (int index : {int(RS::cullMode), int(RS::lighting), int(RSLock::textures)})
            EXPECT_TRUE(r.isRenderStateEnabled(index));
        // The light seen enabled during the draws must have left its slot again.
        for (int slot = 0; slot < r.getLightSlotCount(); slot++) EXPECT_EQ(r.getLightInSlot(slot), nullptr);
    }
    r.setMirror(false);
    r.setObjectPreTransform(Matrix());
}

TEST_F(Kaleidoscope, MirroredCopiesWhereAnOddNumberOfAxesFlip)
{
    make("perolObj1");
    kaleidoscope->advanceTime(0.4);
    Renderer& r = *gfx.renderer;
    r.setMirror(false);
    // A one-sided material shows the mirror flag as swapped culling.
    MeshContainer& scene = *kaleidoscope->getScene();
    for (int n = 0; n < scene.getOneMeshCount(); n++) {
        Ref<Mesh> mesh = scene.getMesh(n);
        if (mesh.isEmpty() || !mesh->getDisplay()) continue;
        for (int m = 0; m < mesh->getNumMaterials(); m++) mesh->getMaterial(m)->twoSided = false;
        // The display is rebuilt so that the changed twoSided flag reaches the draws.
        mesh->createMeshDisplay(&r, false);
    }
    // Counted only after the rebuild, so that it matches the displays the loop below renders.
    const size_t perCopy = drawsPerCopy();
    for (int pass : {passNormal, passMirror}) {
        SCOPED_TRACE(testing::Message() << "pass " << pass);
        size_t first = gfx.device()->draws().size();
        kaleidoscope->render(nullptr, pass);
        for (int d = 0; d < 8; d++) {
            // Flipping one or three axes reverses the winding, flipping two amounts to a rotation.
            // So d = 3 keeps Ccw, while d = 1 and d = 7 need Cw. In passMirror culling is off for
            // all eight copies.
            bool odd = (((d & 1) != 0) + ((d & 2) != 0) + ((d & 4) != 0)) % 2 == 1;
            Cull expected = pass == passMirror ? Cull::None : odd ? Cull::Cw : Cull::Ccw;
            for (size_t k = 0; k < perCopy; k++) {
                EXPECT_EQ(gfx.device()->draws()[first + d * perCopy + k].renderState(RenderState::CullMode),
                          uint32_t(expected))
                    << "octant " << d;
            }
        }
        EXPECT_FALSE(r.isMirror());
    }
}

TEST_F(Kaleidoscope, NothingWhileDisabled)
{
    make("perolObj1");
    kaleidoscope->advanceTime(0.5);
    kaleidoscope->setEnabled(false);
    // Had the disabled effect kept counting, the time would be 2.5 instead of 0.5.
    kaleidoscope->advanceTime(2);
    EXPECT_DOUBLE_EQ(kaleidoscope->getTime(), 0.5);
    size_t before = gfx.device()->draws().size();
    for (int pass : {passNormal, passScreenFilter, passMirror, passGlow}) kaleidoscope->render(nullptr, pass);
    EXPECT_EQ(gfx.device()->draws().size(), before);
}

TEST_F(Kaleidoscope, MissingObjectIsReportedAndDrawsNothing)
{
    // The report is wanted here, so TearDown must not fail on it. The effect is also built by
    // hand, because make asserts that nothing was reported.
    expectReport = true;
    kaleidoscope = std::make_unique<Effect12>(gfx.renderer.get());
    kaleidoscope->init("noSuchObject");
    EXPECT_TRUE(log.quit());
    EXPECT_NE(log.joined().find("Object not found"), std::string::npos) << log.joined();
    size_t before = gfx.device()->draws().size();
    // Advancing and rendering after the failed init must both work without an object, and the
    // clip-plane state must stay at 0.
    kaleidoscope->advanceTime(0.1);
    kaleidoscope->render(nullptr, passNormal);
    EXPECT_EQ(gfx.device()->draws().size(), before);
    EXPECT_EQ(gfx.renderer->getRenderState(RS::clipPlaneEnable), 0);
}
