/*
 * Draws a blob surface around a group of moving balls whose influences add up. init sets the box,
 * grid and field scale, places the balls and builds the surface once. advanceTime moves the balls
 * and the light but only marks the surface as stale; render rebuilds it when needed, then draws it
 * twice, with the sphere map first and the lit normal map over it. Each ball has a position in box
 * units and one in field units, which must change together.
 */
#include "effects/Effect9.h"

#include <algorithm>

#include "bases/PartSTDFunctions.h"
#include "core/diagnostics.h"
#include "core/mathHelpers.h"
#include "effects/Effect9Tables.h"
#include "io/Image.h"
#include "render/Mesh.h"
#include "render/NormalMapTexture.h"
#include "render/RM_Texture.h"
#include "render/Renderer.h"
#include "render/SphereMapTexture.h"
#include "render/TextureFormat.h"

namespace {

constexpr int metaballCount = 10;
// Squared distances below this count as this, so that a ball's own term stays finite.
constexpr float nearestSquare = 0.0001f;

Matrix rotation(void (Matrix::*axis)(float), float angle)
{
    Matrix m;
    (m.*axis)(angle);
    return m;
}

} // namespace

Effect9::Effect9(Renderer* renderer) : Effect(renderer)
{
    placement.setIdentity();
    buildCubeFaceTable();
}

Effect9::~Effect9() = default;

void Effect9::init()
{
    boxX = boxY = boxZ = 800;
    nx = ny = nz = 30;
    fieldX = fieldY = fieldZ = 4.0f;
    // A lone ball of strength 1 falls to this value at a squared distance of 21/200 = 0.105, which
    // is about 0.324 field units or 65 box units.
    threshold = 200.0f / 21.0f;
    vertexTotal = 0;

    addMetaBalls(metaballCount);

    const int corners = (nx + 1) * (ny + 1) * (nz + 1);
    cellStates.setSize(nx * ny * nz);
    cornerValues.setSize(corners);
    cornerColors.setSize(corners);
    cornerDone.setSize(corners);
    for (Array<int64_t>* cache : {&edgeCacheX, &edgeCacheY, &edgeCacheZ}) {
        cache->setSize(corners);
        for (int64_t& entry : *cache) entry = -1;
    }
    buildCubeOffsets(nx + 1, ny + 1);

    time = 0;
    surface = new Mesh;
    surface->setNumberOfMaterials(1);
    surface->getMaterial(0)->twoSided = false;

    sphereMap = rmTexture.getSphereMapTexture("metaballs_bump");

    normalMap = renderer->createNormalMapTexture();
    Ref<Image> picture = loadImageWithAlpha("metaballs_bump", nullptr, -1, -1);
    if (normalMap.get() && picture.get()) {
        normalMap->create(picture->width, picture->height, true, true, defaultTextureFormat);
        Ref<Image> top = normalMap->getImage(0);
        if (top.get()) top->blit(*picture, 0, 0);
        // The picture has to be in the top level by now, since the smaller levels are made from
        // it; the normals come last.
        normalMap->generateMipLevelsFromTop();
        normalMap->buildNormalMap();
    }

    polygonize();
    // The mesh has no display yet; the flag makes the first draw build the surface again and
    // create one.
    repolygonize = true;
}

void Effect9::addMetaBalls(int count)
{
    if (count != metaballCount) {
        fatalError("Effect9::addMetaBalls - not ten metaballs");
        return;
    }
    const int first = ballColors.getCount();
    ballColors.append(count);
    for (int i = 0; i < count; i++) ballColors[first + i].set(1, 1, 1, 1);
    for (int a = 0; a < count; a++) {
        Ref<Metaball> ball = new Metaball;
        const float r1 = randomFloat();
        const float r2 = randomFloat();
        const float r3 = randomFloat();
        ball->position = Vector3(400 + 200 * r1, 400 + 200 * r2, 400 + 200 * r3);
        // Scales box units to field units: x = 500 becomes 500 * 4 / 800 = 2.5.
        ball->fieldPosition = Vector3(ball->position.x * fieldX / boxX, ball->position.y * fieldY / boxY,
                                      ball->position.z * fieldZ / boxZ);
        ball->strength = 1.0f;
        ball->color = ballColors[first + a];
        *balls.append() = ball;
    }
}

// Positions follow from the clock alone, not from the previous positions, so the paths do not
// depend on the frame rate. Balls past movedBallCount stay where they were.
void Effect9::moveBalls()
{
    const double t = time;
    const int count = std::min(movedBallCount, balls.getCount());
    for (int i = 0; i < count; i++) {
        const double fi = i;
        // The phase constants are large, so the sums are kept in double before the table sine.
        const float sx = fastSin(float(0.8333333 * (double(fastSin(float(1.2 * fi + t))) + 0.2 * (2.3 * t + i + 5431.1235))));
        const float sy = fastSin(
            float(0.8333333 * (double(fastCos(float(0.6666667 * (3.4 * fi + t)))) + 0.3 * (1.2 * t + i + 1234.4321))));
        const float sz = fastCos(
            float(0.8333333 * (double(fastCos(float(1.3333334 * (2.4 * fi + t)))) + 0.1 * (3.4 * t + i + 5678.6787))));
        Metaball& ball = *balls[i];
        // With sines between -1 and 1 a centre stays between about 0.13 and 0.87 of the box, or
        // 104 to 696 of 800 units.
        ball.position = Vector3((0.37037036f * sx + 0.5f) * boxX, (0.37037036f * sy + 0.5f) * boxY,
                                (0.37037036f * sz + 0.5f) * boxZ);
        ball.fieldPosition = Vector3(ball.position.x * fieldX / boxX, ball.position.y * fieldY / boxY,
                                     ball.position.z * fieldZ / boxZ);
    }
}

void Effect9::advanceTime(double seconds)
{
    if (!enabled) return;
    time += seconds;
    moveBalls();
    repolygonize = true;
    placement.setIdentity();
    const float t = float(time);
    Matrix turn = rotation(&Matrix::setRotationX, -0.8651685f * t) * rotation(&Matrix::setRotationY, -1.2857143f * t);
    // Starts from the same vector on each call, so rounding errors do not build up and the light
    // stays 100 units from the origin.
    light = Vector3(0, 0, 100);
    light.transformCoord(turn);
}

float Effect9::fieldAt(const Vector3& q) const
{
    float sum = 0;
    for (int i = balls.getCount() - 1; i >= 0; i--) {
        const Metaball& ball = *balls[i];
        // Contributions add up, which is what joins neighbouring blobs: two balls 0.45 away give
        // 4.94 each, and their sum of 9.88 passes the threshold of 9.52 that neither reaches
        // alone.
        sum += ball.strength / std::max((ball.fieldPosition - q).lengthSquared(), nearestSquare);
    }
    return sum;
}

// Blends from the last ball to the first, so lower indices have the final word. A ball 0.5 away
// has a term of 4 and a share u of 0.42; from the threshold up, a ball replaces the colour
// gathered so far.
Color Effect9::colorAt(const Vector3& q) const
{
    float r = 0, g = 0, b = 0;
    for (int i = balls.getCount() - 1; i >= 0; i--) {
        const Metaball& ball = *balls[i];
        const float term = ball.strength / std::max((ball.fieldPosition - q).lengthSquared(), nearestSquare);
        const float u = term >= threshold ? 1.0f : std::max(0.0f, term / threshold);
        r = u * ball.color.r + (1 - u) * r;
        g = u * ball.color.g + (1 - u) * g;
        b = u * ball.color.b + (1 - u) * b;
    }
    Color colour(r, g, b, 1);
    colour.clamp();
    return colour;
}

// Sums the negative gradient of strength over squared distance, which points away from the balls
// and so out of the surface. p is in box units; the scale is the same on all three axes, so the
// direction holds in both spaces. p must not be a ball centre, where square is 0.
Vector3 Effect9::normalAt(const Vector3& p) const
{
    const Vector3 q(p.x * fieldX / boxX, p.y * fieldY / boxY, p.z * fieldZ / boxZ);
    Vector3 g(0, 0, 0);
    for (int i = balls.getCount() - 1; i >= 0; i--) {
        const Metaball& ball = *balls[i];
        const Vector3 d = q - ball.fieldPosition;
        const float square = d.lengthSquared();
        g += d * (2 * ball.strength / (square * square));
    }
    g.normalize();
    return g;
}

void Effect9::render(Object* caller, int pass)
{
    (void)caller;
    if (!renderer || surface.isEmpty()) return;
    if (!drawsIn(pass, passNormal | passReflection | passScreenFilter | passMirror | passGlow)) return;

    // Rebuilt before the empty-surface test, so that a surface that once came out empty is
    // built again after the balls have moved.
    if (repolygonize) {
        // Runs at most once per clock change, so further passes of the same frame reuse the mesh.
        polygonize();
        repolygonize = false;
        surface->createMeshDisplay(renderer, true);
    }
    if (surfaceVertexCount <= 0) return;

    Matrix view = renderer->getViewTransform();
    // The inverse brings the light and the surface's origin into eye space, where the light
    // direction is then formed.
    view.invert();
    Vector3 lightPoint = light;
    lightPoint.transformCoord(view);
    Vector3 origin = placement.getTranslation();
    origin.transformCoord(view);
    Vector3 direction = origin - lightPoint;
    direction.normalize();
    if (pass == passScreenFilter) direction = direction * -1.0f;
    if (normalMap.get()) normalMap->setLightDirection(direction);

    renderer->setObjectTransform(placement, 0);

    renderer->setRenderState(RS::lighting, 0);
    renderer->setTexture(0, sphereMap.get());
    surface->renderMeshDisplay();

    // Source DESTCOLOR, destination SRCCOLOR: twice the product of the two draws.
    renderer->setRenderState(RS::alphaBlendEnable, 1);
    // A normal map value of 0.5 leaves the first draw as it was: 2 * 0.5 * 0.8 = 0.8.
    renderer->setRenderState(RS::srcBlend, BlendFactor::destColor);
    renderer->setRenderState(RS::destBlend, BlendFactor::srcColor);
    renderer->setRenderState(RS::zWriteEnable, 0);
    renderer->setDeferred(0);
    renderer->setTexture(0, normalMap.get());
    surface->renderMeshDisplay();

    renderer->setRenderState(RS::blendOp, BlendOperation::add);
    renderer->setRenderState(RS::zWriteEnable, 1);
    renderer->setRenderState(RS::alphaBlendEnable, 0);
    renderer->setDeferred(1);
}
