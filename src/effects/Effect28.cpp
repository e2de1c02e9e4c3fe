/*
 * Carries particles on a moving grid surface. init builds the cells, gives the particles fixed
 * random places in them and makes the particle set; the corner points get their positions later,
 * at drawing. advanceTime changes nothing but the time, and render calls placeParticles, which
 * first moves the corners and then interpolates the particle positions from them. No position
 * depends on an earlier frame, so uneven frames leave no trace.
 */
#include "effects/Effect28.h"

#include "bases/PartSTDFunctions.h"
#include "core/Matrix.h"
#include "core/mathHelpers.h"
#include "render/Mesh.h"
#include "render/Particles.h"
#include "render/Renderer.h"

Effect28::Effect28(Renderer* renderer) : Effect(renderer) {}

Effect28::~Effect28() = default;

void Effect28::init()
{
    time = 0;
    cellsAcross = 30;
    cellsDown = 30;
    particleCount = 2000;
    extent[0] = extent[1] = extent[2] = 800;

    lattice = new ParticleLattice;
    // A row of 30 cells needs 31 corner points, so 900 cells use 961 points.
    const int across = cellsAcross + 1;
    lattice->points.setSize(across * (cellsDown + 1));
    lattice->cells.setSize(cellsAcross * cellsDown);
    for (int i = 0; i < cellsDown; i++) {
        for (int j = 0; j < cellsAcross; j++) {
            // Points have a stride of 31 and cells one of 30: i = 1 and j = 2 give f = 33, the
            // corners 33, 34, 65 and 64, and cell 32.
            int f = j + across * i;
            lattice->cells[j + cellsAcross * i] = LatticeCell{f, f + 1, f + across + 1, f + across};
        }
    }
    lattice->placements.setSize(particleCount);
    // placeParticles uses the cell number directly as an index, so it must lie in 0 to 899.
    for (LatticePlacement& placement : lattice->placements) {
        // Separate statements keep the order in which the random values are drawn.
        placement.cell = randomInt(cellsAcross * cellsDown);
        placement.u = randomFloat();
        placement.v = randomFloat();
    }

    particles = new Particles(renderer);
    particles->addMaterials(1);
    Material* material = particles->getMaterial(0);
    *material->textureNames.append() = "particle_alpha";
    material->lit = false;
    material->twoSided = false;
    material->srcBlend = 1;
    material->destBlend = 1;
    material->blendOp = 1;
    particles->addParticles(particleCount);
}

void Effect28::advanceTime(double seconds)
{
    if (enabled) time += seconds;
}

void Effect28::moveLattice()
{
    const float twoPi = 6.2831855f;
    // The surface runs at one eighth of the effect time, scaled in double before narrowing to
    // float.
    const float b = float(time * 0.125);
    const int across = cellsAcross + 1;
    for (int i = 0; i <= cellsDown; i++) {
        const float c = float(i) / float(cellsDown);
        for (int j = 0; j <= cellsAcross; j++) {
            const float d = float(j) / float(cellsAcross);
            // The sums count in turns, hence the factor twoPi, and the inner sine shifts them by
            // up to one turn. The outer sine keeps the coordinate within the extent of its axis.
            // At time 0 the corner with c = d = 0 lies at the origin.
            float x = extent[0] * fastSin(twoPi * (fastSin(0.57f * b + 1.52f * c + 1.2f * d) + 1.15f * c + 1.1f * d + 1.01f * b));
            float y = extent[1] * fastSin(twoPi * (fastSin(1.2f * b + 1.71f * c + 1.37f * d) + 1.27f * c + 0.87f * b + 1.2f * d));
            float z = extent[2] * fastSin(twoPi * (fastSin(2.1f * b + 1.63f * c + 1.27f * d) + 1.38f * c + 1.3f * d + 0.77f * b));
            lattice->points[j + across * i].set(x, y, z);
        }
    }
}

void Effect28::placeParticles()
{
    if (lattice.isEmpty() || particles.isEmpty()) return;
    moveLattice();
    // Taking the smaller count keeps both arrays within their bounds.
    const int count = lattice->placements.getCount() < particles->getNumParticles() ? lattice->placements.getCount()
                                                                                   : particles->getNumParticles();
    const float rotation = float(time);
    for (int i = 0; i < count; i++) {
        const LatticePlacement& place = lattice->placements[i];
        const LatticeCell& cell = lattice->cells[place.cell];
        const Vector3& a = lattice->points[cell.a];
        const Vector3& b = lattice->points[cell.b];
        const Vector3& c = lattice->points[cell.c];
        const Vector3& d = lattice->points[cell.d];
        // With u = 0.25 and v = 0.5 this goes a quarter of the way along both edges and then
        // halfway between them. Neighbouring cells share corner points, so the surface stays
        // joined as it moves.
        Vector3 top = a + (b - a) * place.u;
        Vector3 bottom = d + (c - d) * place.u;
        Particle* particle = particles->getParticle(i);
        particle->material = 0;
        particle->position = bottom + (top - bottom) * place.v;
        particle->rotation = rotation;
        particle->size = 27;
        particle->color = Color(0.6f, 0.6f, 0.6f, 1);
    }
}

void Effect28::render(Object* caller, int pass)
{
    (void)caller;
    if (!drawsIn(pass, passNormal | passGlow)) return;
    // Before init there is nothing to draw.
    if (particles.isEmpty() || !renderer) return;
    renderer->setRenderState(RS::lighting, 0);
    // Drawing does not change the time, so a second pass in the same frame gives the same
    // positions.
    placeParticles();
    renderer->setObjectTransform(Matrix(), 0);
    // Deferred mode 0 locked: the set draws its quads at once instead of collecting them for
    // depth sorting.
    renderer->setDeferred(0);
    renderer->setRenderStateEnabled(RSLock::deferred, false);
    particles->render();
    // The lock has to come off before mode 1 can be set again for later drawing.
    renderer->setRenderStateEnabled(RSLock::deferred, true);
    renderer->setDeferred(1);
    renderer->setRenderState(RS::zWriteEnable, 1);
    renderer->setRenderState(RS::alphaBlendEnable, 0);
}
