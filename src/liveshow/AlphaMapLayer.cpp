/*
 * Lays a computed cloud pattern over the screen as a darkening overlay. init computes the pattern
 * once and stores it in the texture's alpha; without a Renderer no texture is made and render
 * returns early. After that setAmount sets the target, update moves the time, and render turns the
 * eased amount into an alpha test, so the cloud changes shape without the texture being rewritten.
 */
#include "liveshow/AlphaMapLayer.h"

#include <cmath>

#include "core/Color.h"
#include "core/Matrix.h"
#include "core/Projection.h"
#include "core/mathHelpers.h"
#include "io/Image.h"
#include "liveshow/TextureLayer.h"
#include "render/Mesh.h"
#include "render/RenderStates.h"
#include "render/Renderer.h"
#include "render/Texture.h"
#include "render/TextureFormat.h"

namespace {

constexpr int copies = 5;
constexpr float quadHalfExtent = 0.7f;

} // namespace

int32_t cloudPatternValue(int r, int c, int width, int height)
{
    const float x = float(c) / float(width) * 21, y = float(r) / float(height) * 21;
    const float s1 = fastSin(fastCos(1.2f * y + 2.3f * x) + 1.5f * y + 3.4f * x);
    const float s2 = fastCos(fastSin(3.5f * y + 1.4f * x) + 2.2f * y + 1.3f * x);
    // Brings the sum of the two waves from -2..2 into 0..1. The distance below is 0 at the centre
    // and about 0.707 in a corner, so results stay at or below about 46340.
    const float n = ((s1 + s2) * 0.5f + 1) * 0.5f;
    const float dx = float(c - width / 2) / float(width), dy = float(r - height / 2) / float(height);
    const float d = std::sqrt(dx * dx + dy * dy);
    return int32_t(n * d * 65535);
}

CloudAlphaTest cloudAlphaTest(float amount)
{
    // Amount 0.25 gives 31.875, cut to 31, so alpha up to 31 passes. At 0.5 the test flips to
    // alpha above 0, and at 1 to alpha above 127.
    if (amount < 0.5f) return {int(amount * 127.5f), Compare::lessEqual};
    return {int((amount - 0.5f) * 255), Compare::greater};
}

AlphaMapLayer::AlphaMapLayer(PartSTDFunctions* owner) : PartSTD(owner) {}

AlphaMapLayer::~AlphaMapLayer() = default;

void AlphaMapLayer::init()
{
    Renderer* renderer = getRenderer();
    time = 0;
    quad = overlayLayer::makeQuad(nullptr, 1);
    Mesh& m = *quad;
    m.getVertex(0)->set(-quadHalfExtent, quadHalfExtent, 0);
    m.getVertex(1)->set(quadHalfExtent, quadHalfExtent, 0);
    m.getVertex(2)->set(quadHalfExtent, -quadHalfExtent, 0);
    m.getVertex(3)->set(-quadHalfExtent, -quadHalfExtent, 0);
    if (renderer) m.createMeshDisplay(renderer, true);
    targetAmount = 0;
    currentAmount = 0;
    width = height = patternSize;
    values.setSize(width * height);
    for (int r = 0; r < height; r++)
        for (int c = 0; c < width; c++) values[r * width + c] = cloudPatternValue(r, c, width, height);
    if (!renderer) return;
    texture = renderer->createTexture();
    texture->create(width, height, false, defaultTextureFormat);
    fillTexture(0);
}

void AlphaMapLayer::fillTexture(int)
{
    if (texture.isEmpty()) return;
    Ref<Image> level = texture->getImage(0);
    // The values are copied index by index, so a level of another size is left untouched.
    if (level.isEmpty() || level->isEmpty() || level->width * level->height != values.getCount()) return;
    for (int i = 0; i < values.getCount(); i++) {
        // The factor is 1/65536, so 65535 becomes just under 1.
        float a = float(values[i]) * 1.52587890625e-05f;
        if (a < 0) a = 0;
        if (a > 1) a = 1;
        level->pixels[i] = Color(0.55f, 0.55f, 0.55f, a).toARGB();
    }
    texture->finalize();
}

void AlphaMapLayer::setAmount(float value)
{
    // An amount below the threshold stops the drawing at once, without a fade-out; only
    // currentAmount eases on.
    setActive(value >= overlayLayer::activeThreshold);
    targetAmount = value;
}

void AlphaMapLayer::update(double seconds)
{
    if (active) time += seconds;
}

void AlphaMapLayer::render(Object*, int passFlags)
{
    currentAmount = overlayLayer::eased(currentAmount, targetAmount);
    if (!active || passFlags != passNormal || quad.isEmpty() || texture.isEmpty()) return;
    Renderer* renderer = getRenderer();
    if (!renderer) return;

    const Matrix camera = renderer->getViewTransform();
    const Projection kept = overlayLayer::begin(renderer);
    renderer->setRenderState(RS::zWriteEnable, 0);
    renderer->setRenderState(RS::alphaBlendEnable, 1);
    // These factors multiply the screen by the texel's colour, so alpha acts only through the
    // alpha test. Where all five copies pass, 0.55 to the fifth power leaves about 5% of the
    // brightness.
    renderer->setRenderState(RS::srcBlend, BlendFactor::zero);
    renderer->setRenderState(RS::destBlend, BlendFactor::srcColor);
    renderer->setRenderState(RS::alphaTestEnable, 1);
    const CloudAlphaTest test = cloudAlphaTest(currentAmount);
    renderer->setRenderState(RS::alphaRef, test.reference);
    renderer->setRenderState(RS::alphaFunc, test.function);
    renderer->setTexture(0, texture.get());

    for (int k = 0; k < copies; k++) {
        // Each copy runs a third of a radian ahead of the one before, so the copies tilt out of
        // step.
        const float phase = float(time) + float(k) / 3;
        Matrix scale, tiltX, tiltY;
        scale.m11 = scale.m22 = scale.m33 = 1 + 0.2f * float(k);
        tiltX.setRotationX(fastSin(phase) * 0.4f);
        tiltY.setRotationY(fastCos(phase) * 0.4f);
        renderer->setObjectTransform(scale * tiltX * tiltY * camera, 0);
        quad->renderMeshDisplay();
    }

    renderer->setProjection(kept);
    renderer->setRenderState(RS::alphaBlendEnable, 0);
    renderer->setRenderState(RS::alphaTestEnable, 0);
    renderer->setRenderState(RS::zWriteEnable, 1);
    renderer->setDeferred(1);
}
