/*
 * Simulates strands of hair rooted on a small moving sphere and draws them as textured ribbons.
 * init sets the sizes and builds a mesh whose faces stay fixed, because later updates change just
 * the vertices and normals. advanceTime turns elapsed time into calls of physicsStep, which moves
 * the points and marks the ribbons dirty; render then has buildRibbons rewrite the mesh before
 * drawing. The step clock lives at file level, so its value outlives the effect that set it. init
 * needs a renderer, because buildRibbons reads the view transform.
 */
#include "effects/Effect25.h"

#include "bases/PartSTDFunctions.h"
#include "core/Color.h"
#include "core/mathHelpers.h"
#include "render/Mesh.h"
#include "render/CubeTexture.h"
#include "render/RM_Texture.h"
#include "render/Texture.h"
#include "render/Renderer.h"
#include "render/SphereMapTexture.h"

namespace {

constexpr float twoPi = 6.2831855f;

bool stepClockSet = false;
double lastStepTime = 0;

} // namespace

bool Effect25::hasLastStepTime() { return stepClockSet; }
double Effect25::getLastStepTime() { return lastStepTime; }
void Effect25::resetLastStepTime()
{
    stepClockSet = false;
    lastStepTime = 0;
}

Effect25::Effect25(Renderer* renderer) : Effect(renderer) {}

Effect25::~Effect25() = default;

void Effect25::init()
{
    time = 0;
    segmentLength = 9.0f;
    pointsPerStrand = 20;
    strandsAround = 20;
    strandRows = 7;
    followWeight = 0.7f;
    halfWidth.set(1.3f, 1.3f, 0);

    // Clearing first lets init run again without adding to the old strands.
    strands.clear();
    strands.append(strandsAround * strandRows);
    for (HairStrand& strand : strands) strand.points.setSize(pointsPerStrand);

    texture = rmTexture.getSphereMapTexture("fuzzyobj_envi");

    ribbons = new Mesh;
    Mesh& mesh = *ribbons;
    mesh.setNumberOfMaterials(1);
    Material* material = mesh.getMaterial(0);
    material->twoSided = true;
    material->lit = false;
    material->blendOp = 0;
    mesh.addColors(1, false);
    mesh.getColor(0)->set(1, 1, 1, 1);

    const int segments = pointsPerStrand - 1;
    const int strandCount = strands.getCount();
    mesh.setNumberOfFaces(strandCount * segments * 2);
    for (int s = 0; s < strandCount; s++) {
        for (int k = 0; k < segments; k++) {
            // Vertices advance by 2 per point and faces by 2 per segment, so the strides differ:
            // strand 1 starts at vertex 40 but at face 38. No face joins the last point of a
            // strand to the first of the next.
            int a = 2 * (k + pointsPerStrand * s);
            int f = 2 * (k + segments * s);
            mesh.getFace(f)
                ->setVertexIndices(a, a + 1, a + 3)
                ->normalIndicesFromVertices()
                ->setColorIndices(0, 0, 0)
                ->setMaterial(0);
            mesh.getFace(f + 1)
                ->setVertexIndices(a + 3, a + 2, a)
                ->normalIndicesFromVertices()
                ->setColorIndices(0, 0, 0)
                ->setMaterial(0);
        }
    }
    mesh.addVertices(strandCount * pointsPerStrand * 2, false);
    mesh.addNormals(strandCount * pointsPerStrand * 2, false);

    // Filling the vertices first lets the display start with current positions, so dirty can be
    // cleared.
    buildRibbons();
    dirty = false;
    mesh.createMeshDisplay(renderer, true);
}

void Effect25::physicsStep()
{
    // The centre and the tumble depend on the effect time alone, so several steps in one advance
    // put the roots in the same place and just let the free points settle further.
    float t = float(time);
    Vector3 centre(80 * fastSin(fastSin(t / 7) + 0.31415927f * t), 80 * fastCos(fastSin(0.2f * t) + 0.31415927f * t),
                   80 * fastSin(fastSin(t / 3) + 0.8975979f * t));
    Matrix rx, ry, rz;
    rx.setRotationX(0.8325f * t);
    ry.setRotationY(1.9425f * t);
    rz.setRotationZ(1.3875f * t);
    Matrix tumble = rx * ry * rz;

    const int strandCount = strands.getCount();
    for (int n = 0; n < strandCount; n++) {
        Array<Vector3>& p = strands[n].points;
        if (p.getCount() < 2) continue;
        // Strand 45 is row 2, around 5: a quarter turn about x and two sevenths of a turn about y,
        // combined with the tumble that the strands share.
        int row = n / strandsAround, around = n % strandsAround;
        Matrix turnAround, turnRow;
        turnAround.setRotationX(twoPi * float(around) / float(strandsAround));
        turnRow.setRotationY(twoPi * float(row) / float(strandRows));
        Vector3 root(0, 0, segmentLength);
        root.transformNormal(turnAround * turnRow * tumble);
        p[0] = centre;
        p[1] = centre + root;

        Vector3 previous = (p[1] - p[0]).getNormalized();
        for (int k = 2; k < p.getCount(); k++) {
            // Measured from the point just moved to this point's old place, which makes the hair
            // lag. With weight 0.7, a previous direction (1, 0, 0) and a current one (0, 1, 0)
            // blend to (0.3, 0.7, 0), about (0.39, 0.92, 0) at unit length.
            Vector3 current = (p[k] - p[k - 1]).getNormalized();
            Vector3 direction = (previous + (current - previous) * followWeight).getNormalized();
            p[k] = p[k - 1] + direction * segmentLength;
            previous = direction;
        }
    }
    dirty = true;
}

void Effect25::buildRibbons()
{
    Mesh& mesh = *ribbons;
    Vector3 width = halfWidth;
    width.transformNormal(renderer->getViewTransform());
    const int strandCount = strands.getCount();
    for (int s = 0; s < strandCount; s++) {
        const Array<Vector3>& p = strands[s].points;
        for (int k = 0; k < p.getCount(); k++) {
            *mesh.getVertex(2 * (k + pointsPerStrand * s)) = p[k] - width;
            *mesh.getVertex(2 * (k + pointsPerStrand * s) + 1) = p[k] + width;
        }
    }
    mesh.generateSmoothNormals();
}

void Effect25::advanceTime(double seconds)
{
    // Done before the enabled test and before time moves, so the first advance counts its own
    // seconds as elapsed.
    if (!stepClockSet) {
        stepClockSet = true;
        lastStepTime = time;
    }
    if (!enabled) return;
    time += seconds;
    double elapsed = time - lastStepTime;
    if (elapsed > stepLength) {
        // An elapsed time of 0.04 s gives 2.4, cut to 2 steps. The clock then jumps to the current
        // time, so the remaining 0.4 of a step is not carried over. Advances too short for a step
        // leave the clock alone and add up.
        long long steps = static_cast<long long>(elapsed * 59.999996);
        for (long long i = 0; i < steps; i++) physicsStep();
        lastStepTime = time;
    }
}

void Effect25::render(Object* caller, int pass)
{
    if (!renderer || !drawsIn(pass, passNormal | passScreenFilter | passGlow) || ribbons.isEmpty()) return;

    renderer->setRenderState(RS::lighting, 0);
    renderer->setObjectTransform(placement, 0);
    renderer->setTexture(0, texture.get());
    if (dirty) {
        buildRibbons();
        ribbons->updateMeshDisplay(true, false, false, true);
        dirty = false;
    }
    ribbons->renderMeshDisplay();

    // Set after the draw, so these states serve whatever is drawn next.
    renderer->setRenderState(RS::cullMode, CullMode::ccw);
    renderer->setRenderState(RS::blendOp, BlendOperation::add);
    renderer->setRenderState(RS::zWriteEnable, 1);
    renderer->setRenderState(RS::alphaBlendEnable, 0);
    renderer->setDeferred(1);
}
