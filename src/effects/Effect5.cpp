/*
 * Turns a picture into a field of boxes, one per pixel, with the colour from red, green and blue
 * and the height from alpha. init builds the boxes twice, first at a uniform height to get normals
 * and a display, then with the real values, and sets rebuild so that drawBoxes renews the display
 * once. advanceTime updates the tumbling rotation, which worldMatrix combines with a pulsing scale
 * and the position at each draw.
 */
#include "effects/Effect5.h"

#include "bases/PartSTDFunctions.h"
#include "core/diagnostics.h"
#include "core/mathHelpers.h"
#include "io/Image.h"
#include "render/Mesh.h"
#include "render/Renderer.h"

namespace {

// The half height per unit of alpha: alpha 255 gives a box 340 units tall.
constexpr float heightPerAlpha = 0.6666667f;

} // namespace

Effect5::Effect5(Renderer* renderer) : Effect(renderer) {}

Effect5::~Effect5() = default;

// Writes the eight corners of box g: v to v + 3 go round the bottom and v + 4 to v + 7 lie
// directly above them. h is half the height, so the box is centred on y = 0.
void Effect5::placeBox(int g, float x0, float z0, float h)
{
    const int v = 8 * g;
    const float xs[4] = {x0, x0 + cellX, x0 + cellX, x0};
    const float zs[4] = {z0, z0, z0 + cellZ, z0 + cellZ};
    for (int k = 0; k < 4; k++) {
        boxes->getVertex(v + k)->set(xs[k], -h, zs[k]);
        boxes->getVertex(v + 4 + k)->set(xs[k], h, zs[k]);
    }
}

void Effect5::init(Ref<Image> newPicture)
{
    tumble.setIdentity();
    time = 0;
    cellX = cellSize;
    cellZ = cellSize;
    picture = newPicture;
    const bool hasPixels = !picture.isEmpty() && !picture->isEmpty();
    const int w = hasPixels ? picture->width : 0;
    const int h = hasPixels ? picture->height : 0;
    const int count = w * h;

    boxes = new Mesh;
    Mesh& mesh = *boxes;
    mesh.setNumberOfMaterials(1);
    mesh.getMaterial(0)->lit = true;
    mesh.getMaterial(0)->twoSided = false;
    mesh.setNumberOfFaces(12 * count);
    mesh.setNumberOfVertices(8 * count);
    mesh.setNumberOfNormals(8 * count);
    mesh.addColors(count, false);

    // The field is centred on the origin of its own space, so the position is its centre.
    const float left = float(w) * cellX / 2;
    const float front = float(h) * cellZ / 2;
    for (int i = 0; i < h; i++) {
        for (int j = 0; j < w; j++) {
            const int g = j + i * w;
            const int v = 8 * g;
            const int f = 12 * g;
            // Half height 1 gives the side faces an area to take normals from; a pixel with alpha
            // 0 later flattens its box completely.
            placeBox(g, cellX * float(j) - left, cellZ * float(i) - front, 1);
            auto face = [&](int n, int a, int b, int c) {
                mesh.getFace(f + n)
                    ->setVertexIndices(a, b, c)
                    ->normalIndicesFromVertices()
                    ->setColorIndices(g, g, g)
                    ->setMaterial(0);
            };
            face(0, v, v + 1, v + 2);
            face(1, v + 2, v + 3, v);
            face(2, v + 6, v + 5, v + 4);
            face(3, v + 4, v + 7, v + 6);
            // Each turn makes the wall between corners k - 1 and k, and the modulo leads the
            // fourth back to corner 0. The walls fill faces 4 to 11. The material is one-sided, so
            // the index order decides which side shows.
            for (int k = 1; k <= 4; k++) {
                const int q = k % 4;
                face(2 + 2 * k, v + 4 + q, v + q, v + k - 1);
                face(3 + 2 * k, v + k - 1, v + k + 3, v + 4 + q);
            }
            mesh.getColor(g)->set(0, 0, 0, 1);
        }
    }
    if (count == 0) {
        // Nothing to show; a display of an empty mesh would be reported as fatal.
        debugLog("Effect5::init - empty picture, no boxes");
        // Clears a request left by an earlier init, since this mesh has no display to renew.
        rebuild = false;
        return;
    }
    // The normals are those of the boxes of height 2 and are kept for the real heights.
    mesh.generateSmoothNormals();
    mesh.createMeshDisplay(renderer, false);

    for (int i = 0; i < h; i++) {
        for (int j = 0; j < w; j++) {
            const int g = j + i * w;
            const uint32_t pixel = picture->pixels[g];
            // Alpha sits in the top byte, then red, green and blue. 0x80FF0000 gives pure red and
            // a half height of 128 * 0.6666667, about 85.3.
            mesh.getColor(g)->set(float((pixel >> 16) & 0xFF) / 255, float((pixel >> 8) & 0xFF) / 255,
                                  float(pixel & 0xFF) / 255, 1);
            placeBox(g, cellX * float(j) - left, cellZ * float(i) - front, float(pixel >> 24) * heightPerAlpha);
        }
    }
    rebuild = true;
}

void Effect5::setPosition(const Vector3& newPosition) { position = newPosition; }

void Effect5::advanceTime(double seconds)
{
    if (!enabled) return;
    time += seconds;
    const float t = float(time);
    // Fields at different depths tumble out of step: 100 units in z shift both angles by 0.5
    // radians. The angles come from the total time, so no rounding error builds up in the matrix.
    const float phase = 0.005f * position.z;
    Matrix aboutX, aboutY;
    aboutX.setRotationX(phase - 0.2483871f * t);
    aboutY.setRotationY(phase - 0.31935483f * t);
    tumble = aboutX * aboutY;
}

Matrix Effect5::worldMatrix() const
{
    Matrix m;
    // The factor swings between about 0.15 and 0.95, so the boxes are never flattened or mirrored
    // by it. It comes before the tumble to act along the boxes' own axis, and the position is
    // added last so that neither affects it.
    m.m22 = 0.4f * fastSin(0.01f * position.z + 1.33f * float(time)) + 0.55f;
    m *= tumble;
    m.setTranslation(m.getTranslation() + position);
    return m;
}

void Effect5::drawBoxes()
{
    renderer->setObjectTransform(worldMatrix(), 0);
    // The fill of the picture changed the positions and colours after the first display build.
    if (rebuild) {
        rebuild = false;
        boxes->createMeshDisplay(renderer, false);
    }
    renderer->setTexture(0, nullptr);
    boxes->renderMeshDisplay();
}

void Effect5::render(Object* caller, int pass)
{
    (void)caller;
    if (!renderer || boxes.isEmpty() || !boxes->getDisplay()) return;
    if (drawsIn(pass, passNormal | passMirror | passGlow)) {
        renderer->setRenderState(RS::alphaBlendEnable, 1);
        renderer->setRenderState(RS::srcBlend, BlendFactor::one);
        renderer->setRenderState(RS::destBlend, BlendFactor::one);
        // Additive colours give the same sum in any order, and without depth writes the near boxes
        // do not hide those behind them.
        renderer->setRenderState(RS::zWriteEnable, 0);
        renderer->setDeferred(0);
        drawBoxes();
        // These are fixed values, not the ones found on entry, and both blend factors stay at one.
        renderer->setRenderState(RS::zWriteEnable, 1);
        renderer->setRenderState(RS::zFunc, Compare::lessEqual);
        renderer->setRenderState(RS::alphaBlendEnable, 0);
        renderer->setDeferred(1);
    } else if (drawsIn(pass, passScreenFilter)) {
        drawBoxes();
    }
}
