/*
 * Moves and draws a swarm of trails on a clock of their own. A field places each head from its
 * index and the clock alone, lets the chain behind it follow, and writes the points to shared
 * buffers. The effect sets the blend states, hands its clock to the field and then has it draw.
 * Points move in the normal pass only, so a glow pass draws what the last normal pass left.
 */
#include "effects/Effect36.h"

#include "bases/PartSTDFunctions.h"
#include "core/Color.h"
#include "core/mathHelpers.h"
#include "render/Renderer.h"

namespace {

constexpr float pi = 3.1415927f;
constexpr float sphereRadius = 500.0f;

} // namespace

uint32_t TrailField::pointColour(int point, int pointCount)
{
    // Point 0 of 16 gives sin(pi) = 0 and f = 0.5, point 8 gives sin(pi / 2) = 1 and f = 1.
    const float f = (fastSin((1.0f - float(point) / float(pointCount)) * pi) + 1.0f) * 0.5f;
    return Color(f, 0.6f * f, 0.3f * f, 1.0f).toARGB();
}

TrailField::TrailField(Renderer* renderer, int streakCount, int trailLength) : renderer(renderer)
{
    if (streakCount > 0) trails.setSize(streakCount);
    // The clock still stands at 0 here, so the chains start around the heads of time 0.
    for (int i = 0; i < trails.getCount(); i++) scatterTrail(trails[i], orbitPoint(i), trailLength);
    buffers.build(renderer, trails.getCount(), trailLength);
    fillVertices();
}

TrailField::~TrailField() = default;

Vector3 TrailField::orbitPoint(int streak) const
{
    const float fi = float(streak);
    const float ft = time * 0.06666667f;
    // The streak index shifts the phases, so heads sharing one clock take different paths. Both
    // turns keep the length of the unit vector, which puts the result 500 units from the origin
    // whatever the angles.
    const float a = fi * 1.11f + ft * 1.33f;
    const float s1 = fastSin(fastSin(a) + fi * 2.11f + ft * 1.07f);
    const float c1 = fastCos(fastCos(a) + fi * 1.07f + ft * 2.11f);
    const float s2 = fastSin(fastCos(a) + fi * 1.07f + ft * 2.11f);
    const float c2 = fastCos(fastSin(a) + fi * 2.11f + ft * 1.07f);
    Matrix turnX, turnY;
    turnX.setRotationX((s1 + 0.3f * s2) * pi);
    turnY.setRotationY((c1 + 0.3f * c2) * pi);
    Vector3 point(0, 0, 1);
    point.transformCoord(turnX);
    point.transformCoord(turnY);
    return point * sphereRadius;
}

void TrailField::update()
{
    for (int i = 0; i < trails.getCount(); i++) followTrail(trails[i], orbitPoint(i), followFactor, linkLength);
}

void TrailField::fillVertices() { buffers.fill(trails, &TrailField::pointColour); }

void TrailField::render(Object* caller, int pass)
{
    (void)caller;
    if (!renderer) return;
    // Put back below on passes that draw nothing too.
    const Matrix kept = renderer->getCallerObjectTransform(0);
    if (pass == passNormal) {
        update();
        fillVertices();
    }
    if (pass == passNormal || (pass & passGlow) != 0) buffers.draw(renderer);
    renderer->setObjectTransform(kept, 0);
}

Effect36::Effect36(Renderer* renderer) : Effect(renderer) {}

Effect36::~Effect36() = default;

void Effect36::init()
{
    time = 0;
    fields.clear();
    *fields.append() = new TrailField(renderer, streakCount, trailLength);
}

void Effect36::advanceTime(double seconds)
{
    // 1.5 seconds of real time advance the clock by 1.
    if (enabled) time += seconds * 0.6666666666666666;
}

void Effect36::render(Object* caller, int pass)
{
    if (!renderer || !drawsIn(pass, passNormal | passScreenFilter | passGlow)) return;

    renderer->setObjectTransform(transform, 0);
    renderer->disableLights();
    renderer->setRenderState(RS::lighting, 0);
    renderer->setTexture(0, nullptr);
    renderer->setRenderState(RS::alphaBlendEnable, 1);
    renderer->setRenderState(RS::srcBlend, BlendFactor::one);
    renderer->setRenderState(RS::destBlend, BlendFactor::invSrcColor);
    renderer->setDeferred(0);
    renderer->setRenderState(RS::zWriteEnable, 0);

    for (int i = 0; i < fields.getCount(); i++) {
        // Set again for each field, so that none depends on the matrix the one before left.
        renderer->setObjectTransform(transform, 0);
        fields[i]->setTime(float(time));
        fields[i]->render(caller, pass);
    }

    renderer->setRenderState(RS::zWriteEnable, 1);
    renderer->setRenderState(RS::alphaBlendEnable, 0);
    renderer->setDeferred(1);
}
