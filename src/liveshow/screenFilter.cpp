/*
 * Holds the drawing steps that screen filters are put together from: a one-colour quad whose
 * coordinates can be shifted, a switch to an identity camera with an orthographic projection and
 * back, and a four-stage set-up that sums four readings of a texture. A filter takes the KeptView
 * from setIdentityScreenSpace, changes the quad and the states, draws, and hands the same KeptView
 * to restore. Nothing is remembered here between calls; the state lives in the Renderer, the quad
 * and that kept view.
 */
#include "liveshow/screenFilter.h"

#include "core/Color.h"
#include "render/Mesh.h"
#include "render/RenderTarget.h"
#include "render/Renderer.h"
#include "render/quadFaces.h"

namespace screenFilter {

namespace {

constexpr int tapStages = 4;

const float corners[4][3] = {{-0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, {0.5f, -0.5f, 0}, {-0.5f, -0.5f, 0}};

float clamped(float v)
{
    // Written as a negated comparison so that a NaN also ends up as 0.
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
    // One colour serves all four vertices, so setColor has a single entry to change.
    m.addColors(1, false);
    m.getColor(0)->set(1, 1, 1, 1);
    m.setNumberOfFaces(2);
    setQuadFaces(m, 0, false);
    m.setNumberOfTextureSets(channels);
    for (int channel = 0; channel < channels; channel++) {
        m.getTexCoordSet(channel)->setCount(4, 2);
        m.getTexFaceSet(channel)->setCount(2);
        setQuadTexFaces(m, channel, false);
        setUnitCoordinates(m, channel);
    }
    // Needs the four vertices and the coordinate sets made above, as it returns early on a smaller
    // mesh.
    resetQuad(m);
    if (renderer) m.createMeshDisplay(renderer, false);
    return quad;
}

void setCoordinates(Mesh& quad, int channel, float u0, float v0, float u1, float v1, float u2, float v2, float u3,
                    float v3)
{
    // A channel the quad does not have is skipped silently, so callers need not check how many it
    // was built with.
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
    // Only channel 0 goes back; shifted coordinates on the higher channels stay until they are set
    // again.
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

KeptView setIdentityScreenSpace(Renderer* renderer)
{
    // Both values are read before anything is replaced; afterwards the old view could no longer be
    // recovered.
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
    renderer->setTextureState(0, TSS::addressU, TextureAddress::wrap);
    renderer->setTextureState(0, TSS::addressV, TextureAddress::wrap);
    renderer->setProjection(kept.projection);
    renderer->setRenderState(RS::zWriteEnable, 1);
    renderer->setRenderState(RS::zFunc, Compare::lessEqual);
    renderer->setRenderState(RS::alphaBlendEnable, 0);
    renderer->setDeferred(1);
    renderer->setViewTransform(kept.camera);
}

void createMissing(Renderer* renderer, Ref<RenderTarget>& target, int size)
{
    // A target that was handed in keeps its own size; size counts only for one made here.
    if (!target.isEmpty()) return;
    target = renderer->createRenderTarget();
    target->setSize(size, size);
}

void setTapStages(Renderer* renderer)
{
    // Alpha passes through unchanged, so every stage weighs its texel with the same quad alpha.
    // With a black quad of alpha 0.2 and four texels of 0.5, the sum is 4 * 0.2 * 0.5 = 0.4.
    // Border addressing keeps a shifted tap from bringing in the opposite edge of the picture.
    for (int stage = 0; stage < tapStages; stage++) {
        renderer->setTextureState(stage, TSS::colorOp, TextureOp::modulateAlphaAddColor);
        renderer->setTextureState(stage, TSS::colorArg1, TextureArg::current);
        renderer->setTextureState(stage, TSS::colorArg2, TextureArg::texture);
        renderer->setTextureState(stage, TSS::alphaOp, TextureOp::selectArg1);
        renderer->setTextureState(stage, TSS::alphaArg1, TextureArg::current);
        renderer->setTextureState(stage, TSS::addressU, TextureAddress::border);
        renderer->setTextureState(stage, TSS::addressV, TextureAddress::border);
    }
}

void bindTapStages(Renderer* renderer, RenderTarget* texture)
{
    for (int stage = 0; stage < tapStages; stage++) renderer->setTexture(stage, texture);
}

} // namespace screenFilter
