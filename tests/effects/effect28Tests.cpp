// The particle lattice on the recording device: the lattice's cells, where the particles sit
// on the flowing surface, and how and in which passes the set is drawn.

#include <cmath>

#include "bases/PartSTDFunctions.h"
#include "core/mathHelpers.h"
#include "effects/Effect28.h"
#include "effectsTestSupport.h"
#include "render/Mesh.h"
#include "render/Particles.h"

namespace {

// The picture put in place before each test carries the name that the effect's material asks for,
// particle_alpha. The tests share no effect: each one builds its own on the recording device, so
// its clock starts at 0.
class ParticleLatticeTest : public QuietDataFolderTest {
protected:
    void SetUp() override
    {
        QuietDataFolderTest::SetUp();
        initMath();
        picture("particle_alpha", 16, 16, 0xFFFFFFFF);
    }
    // Taken before a render as a mark: the records from this index on belong to that render.
    size_t draws() const { return gfx.device()->draws().size(); }
};

float distance(const Vector3& a, const Vector3& b) { return (a - b).length(); }

} // namespace

TEST_F(ParticleLatticeTest, CellsJoinNeighbouringPointsAndPlacementsStayInside)
{
    Effect28 effect(gfx.renderer.get());
    effect.init();
    ParticleLattice& lattice = *effect.getLattice();
    ASSERT_EQ(lattice.points.getCount(), 961);
    ASSERT_EQ(lattice.cells.getCount(), 900);
    // A row has 31 points but 30 cells, so cell x + 30 * y starts at point x + 31 * y. Cell 30
    // opens the second row and starts at point 31, because point 30 ends the first row and starts
    // no cell. Cell 899 starts at 928, and its c is 928 + 32 = 960, the last point.
    struct Case {
        int cell, a;
    } cases[] = {{0, 0}, {29, 29}, {30, 31}, {1 + 30 * 5, 1 + 31 * 5}, {899, 29 + 31 * 29}};
    for (const Case& c : cases) {
        const LatticeCell& cell = lattice.cells[c.cell];
        // The corners run round the cell: a and b on one row, then c and d on the next row in the
        // opposite direction.
        EXPECT_EQ(std::vector<int>({cell.a, cell.b, cell.c, cell.d}), std::vector<int>({c.a, c.a + 1, c.a + 32, c.a + 31}))
            << c.cell;
    }
    ASSERT_EQ(lattice.placements.getCount(), 2000);
    ASSERT_EQ(effect.getParticles()->getNumParticles(), 2000);
    // The placements are random, so the test checks ranges instead of values. A cell number
    // outside 0 to 899 would index past the cells.
    for (const LatticePlacement& p : lattice.placements) {
        ASSERT_TRUE(p.cell >= 0 && p.cell < 900);
        ASSERT_TRUE(p.u >= 0 && p.u <= 1 && p.v >= 0 && p.v <= 1);
    }
    Material& material = *effect.getParticles()->getMaterial(0);
    EXPECT_EQ(material.textureNames[0], "particle_alpha");
    EXPECT_EQ(std::vector<int>({material.srcBlend, material.destBlend, material.blendOp}), std::vector<int>({1, 1, 1}));
}

TEST_F(ParticleLatticeTest, ParticlesSitBetweenTheEdgesOfTheirCell)
{
    Effect28 effect(gfx.renderer.get());
    effect.init();
    effect.setTime(13.7);
    ParticleLattice& lattice = *effect.getLattice();
    struct Case {
        int cell;
        float u, v;
    } cases[] = {{0, 0, 1}, {417, 0.25f, 1}, {417, 0.25f, 0}, {899, 1, 0}, {200, 0.5f, 0.5f}};
    // Replaces the first five random placements with known ones. This must come before
    // placeParticles, which turns placements into positions at the time set above.
    for (int i = 0; i < 5; i++) lattice.placements[i] = LatticePlacement{cases[i].cell, cases[i].u, cases[i].v};
    effect.placeParticles();
    for (int i = 0; i < 5; i++) {
        const Case& c = cases[i];
        SCOPED_TRACE(i);
        const LatticeCell& cell = lattice.cells[c.cell];
        const Vector3 &a = lattice.points[cell.a], &b = lattice.points[cell.b], &cc = lattice.points[cell.c],
                      &d = lattice.points[cell.d];
        // v = 1 on the edge a-b, v = 0 on the edge d-c, in between the mean of both.
        Vector3 top = a + (b - a) * c.u, bottom = d + (cc - d) * c.u;
        // Exact for v of 1, 0 and 0.5 alone; a new case with another v would be compared with the
        // midpoint. Cell 0 with u 0, v 1 gives point 0, and cell 899 with u 1, v 0 gives point
        // 960.
        Vector3 expected = c.v == 1 ? top : c.v == 0 ? bottom : (top + bottom) * 0.5f;
        const Particle& p = *effect.getParticles()->getParticle(i);
        EXPECT_LT(distance(p.position, expected), 1e-2);
        EXPECT_EQ(p.material, 0);
        EXPECT_FLOAT_EQ(p.rotation, 13.7f);
        EXPECT_FLOAT_EQ(p.size, 27);
        EXPECT_EQ(p.color.toARGB(), Color(0.6f, 0.6f, 0.6f, 1).toARGB());
    }
    // The surface stays within the extent and its corners are apart.
    for (const Vector3& p : lattice.points) ASSERT_TRUE(std::fabs(p.x) <= 800 && std::fabs(p.y) <= 800 && std::fabs(p.z) <= 800);
    // Points 0 and 960 are opposite corners. A surface collapsed into one point would pass the
    // bounds check above but not this one.
    EXPECT_GT(distance(lattice.points[0], lattice.points[960]), 10);
}

TEST_F(ParticleLatticeTest, TheSameTimeGivesTheSamePicture)
{
    Effect28 effect(gfx.renderer.get());
    effect.init();
    // At time 0 the surface's first corner lies at the origin.
    effect.placeParticles();
    EXPECT_LT(effect.getLattice()->points[0].length(), 1e-3);

    // Copies the positions, since the next render moves the same particles.
    auto positions = [&] {
        std::vector<Vector3> all;
        for (int i = 0; i < 2000; i++) all.push_back(effect.getParticles()->getParticle(i)->position);
        return all;
    };
    effect.setTime(4.25);
    effect.render(nullptr, passNormal);
    std::vector<Vector3> first = positions();
    effect.advanceTime(1.5);
    effect.render(nullptr, passNormal);
    std::vector<Vector3> later = positions();
    int moved = 0;
    for (int i = 0; i < 2000; i++) moved += distance(first[i], later[i]) > 1;
    EXPECT_GT(moved, 1500);
    // The clock goes from 4.25 to 5.75 and back. Equal positions show that they follow from the
    // time and the fixed placements, not from the frames drawn before, and that both passes place
    // them alike.
    effect.setTime(4.25);
    effect.render(nullptr, passGlow);
    std::vector<Vector3> again = positions();
    for (int i = 0; i < 2000; i++) ASSERT_LT(distance(first[i], again[i]), 1e-4) << i;
}

TEST_F(ParticleLatticeTest, DrawsAtOnceInPassesOneAndSixteenAndRestoresTheStates)
{
    Effect28 effect(gfx.renderer.get());
    // Before init there is nothing to draw.
    effect.render(nullptr, passNormal);
    EXPECT_EQ(draws(), 0u);
    effect.init();
    Renderer& r = *gfx.renderer;
    for (int pass : {1, 2, 4, 8, 16, 32}) {
        SCOPED_TRACE(pass);
        // Switched on again for every pass, so the zero recorded in the draw must come from this
        // render.
        r.setRenderState(RS::lighting, 1);
        size_t first = draws();
        effect.render(nullptr, pass);
        if (pass != passNormal && pass != passGlow) {
            EXPECT_EQ(draws(), first);
            continue;
        }
        ASSERT_GT(draws(), first);
        const DrawRecord& d = gfx.device()->draws()[first];
        EXPECT_EQ(d.renderState(RenderState::Lighting), 0u);
        EXPECT_EQ(d.renderState(RenderState::AlphaBlendEnable), 1u);
        EXPECT_TRUE(d.state.world.equals(Matrix()));
        // Every quad drawn, nothing left collected for a later sort.
        uint32_t triangles = 0;
        // Summed because the set may be split over several draws: 2000 quads of two triangles make
        // 4000.
        for (size_t i = first; i < draws(); i++) triangles += gfx.device()->draws()[i].primitiveCount;
        EXPECT_EQ(triangles, 4000u);
        EXPECT_EQ(r.getDeferredTriangleCount(), 0);
        EXPECT_EQ(r.getDeferred(), 1);
        EXPECT_TRUE(r.isRenderStateEnabled(RSLock::deferred));
        EXPECT_EQ(r.getRenderState(RS::zWriteEnable), 1);
        EXPECT_EQ(r.getRenderState(RS::alphaBlendEnable), 0);
    }

    effect.setEnabled(false);
    effect.advanceTime(2);
    EXPECT_EQ(effect.getTime(), 0);
    size_t first = draws();
    effect.render(nullptr, passNormal);
    effect.render(nullptr, passGlow);
    EXPECT_EQ(draws(), first);
    effect.setEnabled(true);
    // The clock reads 2, not 4: time passed while disabled is not caught up.
    effect.advanceTime(2);
    EXPECT_DOUBLE_EQ(effect.getTime(), 2);
}
