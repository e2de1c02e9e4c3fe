/*
 * Draws water in two stages per render call: the scene is rendered again into a texture from below
 * the surface, then one flat square is drawn with that texture distorted by a bump map. init has
 * to run with a renderer first, since render returns early without the display, bump map or
 * target. render derives an anchor from the eye, passes it to scrollDetailTexture and placement,
 * and swaps the renderer's camera and projection for the duration of the re-render. The effect's
 * clock drives the bobbing, the scrolling and the bump matrix alike.
 */
#include "effects/Effect17.h"

#include "bases/PartSTDFunctions.h"
#include "core/Color.h"
#include "core/Matrix.h"
#include "core/Projection.h"
#include "core/mathHelpers.h"
#include "effects/reRender.h"
#include "io/Image.h"
#include "render/BumpMapTexture.h"
#include "render/CubeTexture.h"
#include "render/Mesh.h"
#include "render/RM_Texture.h"
#include "render/RenderTarget.h"
#include "render/Renderer.h"
#include "render/SphereMapTexture.h"
#include "render/Texture.h"

namespace {

constexpr float quarterTurn = -1.5707964f;

// The square lies in the XY plane; this turn lays it into the XZ plane, facing up.
Matrix layFlat()
{
    Matrix turn;
    turn.setRotationX(quarterTurn);
    return turn;
}

} // namespace

Effect17::Effect17(Renderer* renderer) : Effect(renderer) {}

Effect17::~Effect17() = default;

// The translation acts first and the turn second, so an anchor (x, y, z) lands at (x, z, -y). An
// eye at (10, 20, 30) with a surface height of -150 gives the anchor (10, -30, -150) and puts the
// square's centre at (10, -150, 30).
Matrix Effect17::placement(const Vector3& anchor)
{
    return Matrix(anchor) * layFlat();
}

// Swings between about -200 and -100, one full bob taking 2 pi seconds; the eye's own height plays
// no part.
float Effect17::surfaceHeight() const
{
    return fastSin(float(time)) * -50.0f - 150.0f;
}

void Effect17::init()
{
    time = 0;
    rows = columns = 1;
    mesh = new Mesh;
    Mesh& m = *mesh;
    m.setNumberOfMaterials(1);
    m.getMaterial(0)->twoSided = true;
    m.setNumberOfTextureSets(3);
    int vertexCount = (rows + 1) * (columns + 1);
    m.setNumberOfVertices(vertexCount);
    m.setNumberOfNormals(vertexCount);
    for (int channel = 0; channel < 3; channel++) {
        m.getTexCoordSet(channel)->setCount(vertexCount, 2);
        m.getTexFaceSet(channel)->setCount(rows * columns * 2);
    }
    m.setNumberOfFaces(rows * columns * 2);
    m.addColors(1, false);
    m.getColor(0)->set(0.5f, 0.5f, 0.5f, 1);

    for (int i = 0; i <= rows; i++) {
        for (int j = 0; j <= columns; j++) {
            int v = j + i * (columns + 1);
            float u = float(j) / float(columns), w = -(float(i) / float(rows));
            m.getVertex(v)->set((float(j) / float(columns) - 0.5f) * 2 * halfSize,
                                (float(i) / float(rows) - 0.5f) * 2 * halfSize, 0);
            m.getTexCoordSet(0)->get(v)->set(u, w, 0, 0);
            m.getTexCoordSet(1)->get(v)->set(u * detailRepeat, w * detailRepeat, 0, 0);
            m.getTexCoordSet(2)->get(v)->set(u, w, 0, 0);
        }
    }
    for (int i = 0; i < rows; i++) {
        for (int j = 0; j < columns; j++) {
            int h = j + i * (columns + 1);
            int f = 2 * (j + i * columns);
            // Both triangles share the diagonal from h to h + columns + 2. With one row and one
            // column they are (0, 1, 3) and (3, 2, 0).
            int first[3] = {h, h + 1, h + columns + 2};
            int second[3] = {h + columns + 2, h + columns + 1, h};
            m.getFace(f)->setVertexIndices(first[0], first[1], first[2])->normalIndicesFromVertices()->setColorIndices(0, 0, 0);
            m.getFace(f + 1)->setVertexIndices(second[0], second[1], second[2])->normalIndicesFromVertices();
            m.getFace(f + 1)->setColorIndices(0, 0, 0);
            for (int channel = 0; channel < 3; channel++) {
                m.getTexFaceSet(channel)->get(f)->setIndices(first[0], first[1], first[2]);
                m.getTexFaceSet(channel)->get(f + 1)->setIndices(second[0], second[1], second[2]);
            }
        }
    }
    m.generateSmoothNormals();
    if (!renderer) return;
    m.createMeshDisplay(renderer, true);

    bump = renderer->createBumpMapTexture();
    Ref<Image> picture = loadImageWithAlpha("BUMP", nullptr, -1, -1);
    bump->create(picture->width, picture->height, true);
    Ref<Image> top = bump->getImage(0);
    if (top && !top->isEmpty()) top->blit(*picture, 0, 0);
    bump->generateMipLevelsFromTop();
    bump->buildBumpMap();

    texture = rmTexture.getTexture("WATER");

    target = renderer->createRenderTarget();
    target->setSize(reflectionSize, reflectionSize);
}

void Effect17::scrollDetailTexture(const Vector3& anchor)
{
    if (mesh.isEmpty() || mesh->getNumTextureSets() < 2) return;
    Vector3 turned = anchor;
    turned.transformNormal(layFlat());
    TexCoordSet* detail = mesh->getTexCoordSet(1);
    for (int i = 0; i <= rows; i++) {
        for (int j = 0; j <= columns; j++) {
            // Adding the eye's x in units of the square's width cancels the square's own movement.
            // One tile is 5000 / 30, about 166.7 units, so an eye moving that far along x shifts u
            // by 1. The time term is divided by detailRepeat and multiplied back, which makes the
            // scroll one tile per second.
            float u = (float(j) / float(columns) + float(time) / detailRepeat + turned.x / (2 * halfSize)) *
                      detailRepeat;
            float v = (turned.z / (2 * halfSize) - float(i) / float(rows)) * detailRepeat;
            detail->get(j + i * (columns + 1))->set(u, v, 0, 0);
        }
    }
    mesh->updateMeshDisplay(false, false, true, false);
}

void Effect17::advanceTime(double seconds)
{
    if (enabled) time += seconds;
}

void Effect17::render(Object* caller, int pass)
{
    if (!renderer || !drawsIn(pass, passNormal | passGlow)) return;
    if (mesh.isEmpty() || !mesh->getDisplay() || bump.isEmpty() || target.isEmpty()) return;

    Projection kept = renderer->getProjection();
    Matrix camera = renderer->getViewTransform();
    // Half the square's width divided by the tangent of half the horizontal viewing angle: nearZ
    // 1, left -1 and right 1 give 2500 * 1 / 1 = 2500.
    float distance = halfSize * kept.nearZ / ((kept.right - kept.left) * 0.5f);
    Vector3 eye = camera.getTranslation();
    Vector3 anchor(eye.x, -eye.z, surfaceHeight());

    scrollDetailTexture(anchor);

    // The reflection camera sits below the surface looking straight up, at the distance at
    // which the square exactly fills the outer projection's field of view.
    renderer->setObjectTransform(placement(anchor - Vector3(0, 0, distance)), 0);
    Matrix below = renderer->getObjectTransform(0);
    // The near plane coincides with the water surface, so whatever lies between this camera and
    // the surface is cut off, and the reflection reaches 5500 units above it.
    Projection upwards(-halfSize, -halfSize, halfSize, halfSize, distance, distance + 5500, false);
    upwards.setAspectCorrection(false);
    renderer->setProjection(upwards);
    renderer->setViewTransform(below);
    reRenderScene(renderer, target.get(), this, passReflection);
    // Camera and projection have to be back before the surface is drawn, since it belongs to the
    // outer view.
    renderer->setViewTransform(camera);
    renderer->setProjection(kept);

    // Elements 0 and 1 form one sine and cosine pair, 2 and 3 another that runs pi / 8 ahead. Both
    // go round once every pi seconds and keep the length 0.05, so the distortion changes direction
    // but not strength.
    float angle = 2 * float(time);
    bump->setBumpMatrixElement(0, fastSin(angle) * bumpAmplitude);
    bump->setBumpMatrixElement(1, fastCos(angle) * bumpAmplitude);
    bump->setBumpMatrixElement(2, fastSin(angle + 0.3926991f) * bumpAmplitude);
    bump->setBumpMatrixElement(3, fastCos(angle + 0.3926991f) * bumpAmplitude);

    renderer->setTexture(0, texture.get());
    BumpMapTexture::setStages(renderer, 1, bump.get(), target.get());
    renderer->setObjectTransform(placement(anchor), 0);
    renderer->setRenderState(RS::alphaBlendEnable, 1);
    renderer->setRenderState(RS::srcBlend, BlendFactor::one);
    // With the add operation the result is source + picture * source: a source of 0.5 over a
    // picture value of 0.4 gives 0.5 + 0.2 = 0.7, while a black source gives black.
    renderer->setRenderState(RS::destBlend, BlendFactor::srcColor);
    renderer->setRenderState(RS::zWriteEnable, 0);
    renderer->setDeferred(0);
    mesh->renderMeshDisplay();

    // The reflection target must not stay bound as a texture, because the next render call draws
    // into it again.
    for (int stage = 0; stage < 3; stage++) renderer->setTexture(stage, nullptr);
    renderer->setRenderState(RS::zWriteEnable, 1);
    renderer->setRenderState(RS::alphaBlendEnable, 0);
    renderer->setDeferred(1);
}
