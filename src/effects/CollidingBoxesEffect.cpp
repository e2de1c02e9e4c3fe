/*
 * Flies textured boxes at each other and backs a box off when corners of another lie inside it.
 * CollidingBoxesEffect::init makes the boxes through addBox, and CollidingBox::init places each
 * one and builds its mesh. advanceTime goes over the boxes in rounds: move them, count the corners
 * inside each, then push each back by its count. The counting reads both the transform and its
 * inverse, so code that changes one must renew the other at once.
 */
#include "effects/CollidingBoxesEffect.h"

#include "bases/PartSTDFunctions.h"
#include "core/Color.h"
#include "render/Mesh.h"
#include "render/Renderer.h"

CollidingBox::CollidingBox(CollidingBoxesEffect* owner) : owner(owner) {}

CollidingBox::~CollidingBox() = default;

void CollidingBox::init(const String& textureName, const Vector3& size, const Matrix& placement,
                        const Vector3& stepVelocity)
{
    // buildMesh reads halfSize, so it has to be set before that call.
    halfSize = size;
    transform = placement;
    // The corner test may run before the first step: the inverse has to match from the start.
    inverseTransform = placement;
    inverseTransform.invert();
    velocity = stepVelocity;
    acceleration.set(0, 0, 0);
    buildMesh(textureName);
}

void CollidingBox::buildMesh(const String& textureName)
{
    mesh = new Mesh;
    Mesh& m = *mesh;
    m.setNumberOfMaterials(1);
    Material* material = m.getMaterial(0);
    *material->textureNames.append() = textureName;
    material->twoSided = false;
    material->lit = false;
    material->blendOp = 0;
    m.setNumberOfTextureSets(1);
    m.addColors(1, false);
    *m.getColor(0) = Color(0.5f, 0.5f, 0.5f, 1);

    m.setNumberOfVertices(8);
    m.setNumberOfNormals(8);
    for (int i = 0; i < 8; i++) {
        // Bit 0 of i picks +x, bit 1 picks -y and bit 2 picks +z: with half size 100, corner 5 is
        // (100, 100, 100). The face table relies on this numbering.
        Vector3 corner((i & 1) ? halfSize.x : -halfSize.x, (i & 2) ? -halfSize.y : halfSize.y,
                       (i & 4) ? halfSize.z : -halfSize.z);
        *m.getVertex(i) = corner;
        *m.getNormal(i) = corner.getNormalized();
    }

    // Two triangles in a row make one side. For indices a, b, c the product (b - a) x (c - a)
    // points out of the box in every row; the material is one-sided, so keep that winding.
    static const int faces[12][3] = {{0, 1, 3}, {3, 2, 0}, {1, 5, 7}, {7, 3, 1}, {4, 5, 1}, {1, 0, 4},
                                     {2, 3, 7}, {7, 6, 2}, {6, 7, 5}, {5, 4, 6}, {6, 4, 0}, {0, 2, 6}};
    m.setNumberOfFaces(12);
    TexFaceSet* texFaces = m.getTexFaceSet(0);
    TexCoordSet* coords = m.getTexCoordSet(0);
    coords->setCount(4, 2);
    static const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int t = 0; t < 4; t++) coords->get(t)->set(uv[t][0], uv[t][1], 0, 0);
    texFaces->setCount(12);
    for (int f = 0; f < 12; f++) {
        const int* v = faces[f];
        m.getFace(f)->setVertexIndices(v[0], v[1], v[2])->setNormalIndices(v[0], v[1], v[2])->setColorIndices(0, 0, 0)->setMaterial(0);
        // The pair shares the diagonal from picture corner 0 to 2, so each side shows the whole
        // picture once.
        if (f % 2 == 0)
            texFaces->get(f)->setIndices(0, 1, 2);
        else
            texFaces->get(f)->setIndices(2, 3, 0);
    }
    // Without a renderer no display is made here, and render skips a box that has none.
    if (owner && owner->getRenderer()) m.createMeshDisplay(owner->getRenderer(), false);
}

void CollidingBox::move()
{
    // The velocity changes before it is applied, so a pushBack right after takes back the same
    // shift.
    velocity += acceleration;
    transform.setTranslation(transform.getTranslation() + velocity);
    inverseTransform = transform;
    inverseTransform.invert();
}

void CollidingBox::step()
{
    move();
    if (!owner) return;
    // Each push takes effect before the next box is tested, so the order of the boxes matters
    // here, unlike in advanceTime.
    for (Ref<CollidingBox>& other : owner->getBoxes())
        if (other.get() != this && !other.isEmpty()) resolveCorners(*other);
}

int CollidingBox::cornersInside(const CollidingBox& other) const
{
    int inside = 0;
    const Vector3& h = other.halfSize;
    for (int i = 0; i < 8; i++) {
        Vector3 c((i & 1) ? -h.x : h.x, (i & 2) ? -h.y : h.y, (i & 4) ? -h.z : h.z);
        // From the other box's axes to the world, then into this box's axes, where the test is a
        // plain range check even for turned boxes.
        c.transformCoord(other.transform);
        c.transformCoord(inverseTransform);
        inside += -halfSize.x <= c.x && c.x <= halfSize.x && -halfSize.y <= c.y && c.y <= halfSize.y &&
                  -halfSize.z <= c.z && c.z <= halfSize.z;
    }
    return inside;
}

void CollidingBox::pushBack(int steps)
{
    Vector3 p = transform.getTranslation();
    for (int i = 0; i < steps; i++) p -= velocity;
    transform.setTranslation(p);
    inverseTransform = transform;
    inverseTransform.invert();
}

void CollidingBox::resolveCorners(const CollidingBox& other) { pushBack(cornersInside(other)); }

CollidingBoxesEffect::CollidingBoxesEffect(Renderer* renderer) : Effect(renderer) {}

CollidingBoxesEffect::~CollidingBoxesEffect()
{
    // A box kept alive elsewhere must not reach back into this effect.
    for (Ref<CollidingBox>& box : boxes)
        if (!box.isEmpty()) box->forgetOwner();
}

void CollidingBoxesEffect::init()
{
    time = 0;
    // After 400 steps the centres are at -100 and 100 and the faces touch at x = 0. Bounds count,
    // so each box holds four corners of the other and goes back four steps, to -104 and 104.
    addBox()->init("himmel", Vector3(100, 100, 100), Matrix(Vector3(-500, 0, 0)), Vector3(1, 0, 0));
    addBox()->init("himmel", Vector3(100, 100, 100), Matrix(Vector3(500, 0, 0)), Vector3(-1, 0, 0));
}

CollidingBox* CollidingBoxesEffect::addBox()
{
    CollidingBox* box = new CollidingBox(this);
    *boxes.append() = box;
    return box;
}

void CollidingBoxesEffect::advanceTime(double seconds)
{
    if (!enabled) return;
    time += seconds;
    int count = boxes.getCount();
    for (int i = 0; i < count; i++)
        if (!boxes[i].isEmpty()) boxes[i]->move();
    // Counted for every box before any is pushed: a box pushed first must not spare the other.
    Array<int> pushes;
    // The counts are added up in place, so the entries must start at zero.
    pushes.setSize(count);
    for (int i = 0; i < count; i++)
        for (int j = 0; j < count; j++)
            if (boxes[i].get() != boxes[j].get() && !boxes[i].isEmpty() && !boxes[j].isEmpty()) pushes[i] += boxes[i]->cornersInside(*boxes[j]);
    for (int i = 0; i < count; i++)
        if (!boxes[i].isEmpty()) boxes[i]->pushBack(pushes[i]);
}

void CollidingBoxesEffect::render(Object* caller, int pass)
{
    (void)caller;
    if (!drawsIn(pass, passNormal | passGlow) || !renderer) return;
    renderer->setRenderState(RS::lighting, 0);
    for (Ref<CollidingBox>& box : boxes) {
        // A box that was added but never initialised has nothing to draw.
        if (box.isEmpty() || !box->getMesh() || !box->getMesh()->getDisplay()) continue;
        renderer->setObjectTransform(box->getTransform(), 0);
        box->getMesh()->renderMeshDisplay();
    }
}
