#include "liveshow/ScreenFilter1.h"

#include "app/PartSTDFunctions.h"
#include "core/Color.h"
#include "effects/reRender.h"
#include "render/Mesh.h"
#include "render/RenderTarget.h"
#include "render/Renderer.h"

namespace screenFilter {

namespace {

constexpr int tapStages = 4;

const float corners[4][3] = {{-0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, {0.5f, -0.5f, 0}, {-0.5f, -0.5f, 0}};

float clamped(float v)
{
    if (!(v > 0)) return 0;
    return v < 1 ? v : 1;
}

} // namespace

Ref<Mesh> makeQuad(Renderer* renderer, int channels)
{
    Ref<Mesh> quad(new Mesh);
    Mesh& m = *quad;
    m.setNumberOfMaterials(1);
    m.setNumberOfVertices(4);
    m.addColors(1, false);
    m.getColor(0)->set(1, 1, 1, 1);
    m.setNumberOfFaces(2);
    m.getFace(0)->setVertexIndices(0, 1, 2)->setColorIndices(0, 0, 0)->setMaterial(0);
    m.getFace(1)->setVertexIndices(2, 3, 0)->setColorIndices(0, 0, 0)->setMaterial(0);
    m.setNumberOfTextureSets(channels);
    for (int channel = 0; channel < channels; channel++) {
        m.getTexCoordSet(channel)->setCount(4, 2);
        m.getTexFaceSet(channel)->setCount(2);
        m.getTexFaceSet(channel)->get(0)->setIndices(0, 1, 2);
        m.getTexFaceSet(channel)->get(1)->setIndices(2, 3, 0);
        setUnitCoordinates(m, channel);
    }
    resetQuad(m);
    if (renderer) m.createMeshDisplay(renderer, false);
    return quad;
}

void setCoordinates(Mesh& quad, int channel, float u0, float v0, float u1, float v1, float u2, float v2, float u3,
                    float v3)
{
    if (channel < 0 || channel >= quad.getNumTextureSets()) return;
    TexCoordSet* set = quad.getTexCoordSet(channel);
    if (set->getCount() < 4) return;
    set->get(0)->set(u0, v0, 0, 0);
    set->get(1)->set(u1, v1, 0, 0);
    set->get(2)->set(u2, v2, 0, 0);
    set->get(3)->set(u3, v3, 0, 0);
}

void setUnitCoordinates(Mesh& quad, int channel) { setCoordinates(quad, channel, 0, 0, 1, 0, 1, 1, 0, 1); }

void resetQuad(Mesh& quad)
{
    if (quad.getNumVertices() < 4) return;
    for (int v = 0; v < 4; v++) quad.getVertex(v)->set(corners[v][0], corners[v][1], corners[v][2]);
    setUnitCoordinates(quad, 0);
}

void setColor(Mesh& quad, const Color& colour)
{
    if (quad.getNumColors() < 1) return;
    quad.getColor(0)->set(clamped(colour.r), clamped(colour.g), clamped(colour.b), clamped(colour.a));
}

void draw(Mesh& quad, Renderer* renderer)
{
    quad.createMeshDisplay(renderer, false);
    quad.renderMeshDisplay();
}

KeptView setScreenSpace(Renderer* renderer)
{
    KeptView kept{renderer->getViewTransform(), renderer->getProjection()};
    Matrix identity;
    identity.setIdentity();
    renderer->setObjectTransform(identity, 0);
    renderer->setViewTransform(identity);
    Projection screen(-1, -1, 1, 1, 1, 1000, true);
    screen.setAspectCorrection(false);
    renderer->setProjection(screen);
    return kept;
}

void restore(Renderer* renderer, const KeptView& kept)
{
    renderer->setTextureState(0, 0, 0);
    renderer->setTextureState(0, 1, 0);
    renderer->setProjection(kept.projection);
    renderer->setRenderState(0, 1);
    renderer->setRenderState(1, 3);
    renderer->setRenderState(11, 0);
    renderer->setDeferred(1);
    renderer->setViewTransform(kept.camera);
}

void createMissing(Renderer* renderer, Ref<RenderTarget>& target, int size)
{
    if (!target.isEmpty()) return;
    target = renderer->createRenderTarget();
    target->setSize(size, size);
}

void setTapStages(Renderer* renderer)
{
    for (int stage = 0; stage < tapStages; stage++) {
        renderer->setTextureState(stage, 10, 17);
        renderer->setTextureState(stage, 12, 0);
        renderer->setTextureState(stage, 13, 3);
        renderer->setTextureState(stage, 11, 1);
        renderer->setTextureState(stage, 14, 0);
        renderer->setTextureState(stage, 0, 3);
        renderer->setTextureState(stage, 1, 3);
    }
}

void bindTapStages(Renderer* renderer, RenderTarget* texture)
{
    for (int stage = 0; stage < tapStages; stage++) renderer->setTexture(stage, texture);
}

} // namespace screenFilter

ScreenFilter1::ScreenFilter1(Renderer* renderer) : renderer(renderer) {}

ScreenFilter1::~ScreenFilter1() = default;

void ScreenFilter1::setTargets(Ref<RenderTarget> a, Ref<RenderTarget> b, Ref<RenderTarget> scene)
{
    targetA = a;
    targetB = b;
    sceneTarget = scene;
}

void ScreenFilter1::init(int, float newWidth)
{
    if (!renderer) return;
    quad = screenFilter::makeQuad(renderer, 4);
    screenFilter::createMissing(renderer, targetA, screenFilter::targetSize);
    screenFilter::createMissing(renderer, targetB, screenFilter::targetSize);
    screenFilter::createMissing(renderer, sceneTarget, screenFilter::targetSize);
    halfTaps = 2;
    intensity = 0.2f;
    width = newWidth * 0.33333334f;
}

void ScreenFilter1::update(double) {}

void ScreenFilter1::render(Object*, int passFlags)
{
    if (!(passFlags & passNormal) || !renderer || quad.isEmpty()) return;
    if (targetA.isEmpty() || targetB.isEmpty() || sceneTarget.isEmpty()) return;
    Mesh& m = *quad;

    Ref<RenderTarget> kept = renderer->getTarget();
    reRenderScene(renderer, sceneTarget.get(), this, passScreenFilter);
    screenFilter::KeptView view = screenFilter::setScreenSpace(renderer);

    renderer->setRenderState(4, 0);
    renderer->setRenderState(11, 1);
    renderer->setRenderState(9, 1);
    renderer->setRenderState(10, 1);
    renderer->setRenderState(0, 0);
    renderer->setRenderState(1, 7);
    renderer->setDeferred(0);

    screenFilter::bindTapStages(renderer, sceneTarget.get());
    screenFilter::setTapStages(renderer);

    // Horizontal: the four shifted copies are summed in one draw, one per stage.
    renderer->setTarget(targetA.get());
    renderer->clear(3, Color(0, 0, 0, 0), 0, 1.0f);
    screenFilter::setColor(m, Color(0, 0, 0, intensity));
    const int taps = 2 * halfTaps;
    for (int i = 0; i < taps; i++) {
        float offset = float(i - halfTaps) * width / float(halfTaps);
        screenFilter::setCoordinates(m, i, -offset, 0, 1 - offset, 0, 1 - offset, 1, -offset, 1);
    }
    screenFilter::draw(m, renderer);

    // Vertical: one additive draw after each channel is moved, so the channels not yet moved
    // still carry their horizontal shift; the glow's brightness comes from these four draws.
    screenFilter::bindTapStages(renderer, targetA.get());
    renderer->setTarget(targetB.get());
    renderer->clear(3, Color(0, 0, 0, 0), 0, 1.0f);
    for (int i = 0; i < taps; i++) {
        float offset = float(i - halfTaps) * width / float(halfTaps);
        screenFilter::setCoordinates(m, i, 0, -offset, 1, -offset, 1, 1 - offset, 0, 1 - offset);
        screenFilter::draw(m, renderer);
    }

    renderer->setTexture(0, targetB.get());
    renderer->setTarget(kept.get());
    screenFilter::resetQuad(m);
    screenFilter::setColor(m, Color(1, 1, 1, 1));
    m.createMeshDisplay(renderer, false);
    renderer->resetTextureStates();
    m.renderMeshDisplay();

    screenFilter::restore(renderer, view);
}
