/*
 * Grows a four-cornered tube along a path that is made up point by point, with an arrowhead at its
 * tip. Each advance changes the length and calls rebuildTube, which samples pathPoint for every
 * ring and leaves the last ring's frame in headTransform to carry the head. Path points stay until
 * init runs again, so later cycles follow the same path. rebuildTube only changes the mesh and
 * sets displayStale; render makes the new display when a lit pass comes.
 */
#include "effects/Effect4.h"

#include "bases/PartSTDFunctions.h"
#include "core/mathHelpers.h"
#include "render/CubeTexture.h"
#include "render/Mesh.h"
#include "render/RM_Texture.h"
#include "render/Renderer.h"
#include "render/SphereMapTexture.h"
#include "render/Texture.h"

namespace {

constexpr float pi = 3.1415927f;
constexpr float growthRate = 3.0f;
constexpr double cycleSeconds = 30.0;
constexpr float phaseScale = 19.849556f;

// One lit, two-sided material, one texture channel and one white colour.
Ref<Mesh> newLitMesh()
{
    Ref<Mesh> mesh = new Mesh;
    mesh->setNumberOfMaterials(1);
    mesh->getMaterial(0)->lit = true;
    mesh->getMaterial(0)->twoSided = true;
    mesh->setNumberOfTextureSets(1);
    mesh->addColors(1, false);
    mesh->getColor(0)->set(1, 1, 1, 1);
    return mesh;
}

} // namespace

Effect4::Effect4(Renderer* renderer) : Effect(renderer) {}

Effect4::~Effect4() = default;

void Effect4::init(float phase)
{
    time = 0;
    tubeTransform.setIdentity();
    headTransform.setIdentity();
    length = 0;
    step = 1.0f;
    ringRadiusOffset = 5.0f;
    cornerAngle = 1.3613569f;
    textureLength = 5.0f;
    barbWidth = 10.0f;
    headLength = 60.0f;
    speed = 4.0f;
    climbFactor = 0.5f;
    direction = Vector3(0, 0, -1);
    path.clear();
    pathPointCount = 0;
    phaseAngle = phase * phaseScale;
    const float baseFrequencies[6] = {0.26f, 0.12f, 0.22f, 0.33f, 0.32f, 0.31f};
    // pathPoint multiplies these by k times step, so dividing by step keeps the angle for point k
    // the same whatever the step is.
    for (int i = 0; i < 6; i++) frequencies[i] = baseFrequencies[i] / step;
    for (float& a : amplitudes) a = 8.0f;

    tube = newLitMesh();
    head = newLitMesh();
    texture = rmTexture.getTexture("pointers");
    buildHead();
    rebuildTube();
}

// Finds the two stored points around the distance and blends them linearly. Distance 2.5 with step
// 1 gives n = 4, so the result lies halfway between path[2] and path[3]. A negative distance gives
// the start of the path, because n is at least 2 and the fraction is 0.
Vector3 Effect4::pathPoint(float distance)
{
    const float u = distance / step;
    int n = int(u) + 2;
    if (n < 2) n = 2;
    const float pp = phaseAngle * phaseAngle;
    // Points must be made in order and are not recomputed: each starts from the one before and
    // uses the direction left by it. Point 1 uses init's direction and lies at (0, 0, -4).
    while (pathPointCount < n) {
        const int k = pathPointCount;
        path.setSize(k + 1);
        if (k == 0) {
            path[0] = Vector3(0, 0, 0);
        } else {
            path[k] = path[k - 1] + direction * speed;
            // The next step's direction climbs with the distance this call was asked for.
            const float kk = float(k) * step;
            direction.x = amplitudes[0] * fastSin(fastCos(kk * frequencies[3] + pp) + kk * frequencies[0] + phaseAngle) * 0.7f;
            // The climb takes the distance of whichever call creates the point, so the order and
            // values of the requests shape the path. If a request for 2.5 makes point 3, then 2.5
            // * 0.5 = 1.25 is added to y for the step to point 4.
            direction.y = amplitudes[1] * fastCos(fastSin(kk * frequencies[4] + pp) + kk * frequencies[1] + phaseAngle) * 0.01f +
                          distance * climbFactor;
            direction.z = amplitudes[2] * fastCos(fastCos(kk * frequencies[5] + pp) + kk * frequencies[2] + phaseAngle) * 0.7f;
        }
        pathPointCount = k + 1;
    }
    const Vector3& a = path[n - 1];
    const Vector3& b = path[n - 2];
    const float f = u > 0 ? fraction(u) : 0.0f;
    // The height factor is applied on reading, so the points returned by getStoredPathPoint are
    // unscaled.
    return Vector3(b.x + (a.x - b.x) * f, (b.y + (a.y - b.y) * f) * (1 + 0.3f * fastSin(phaseAngle)),
                   b.z + (a.z - b.z) * f);
}

// Lays a ring at each whole step and one more at the exact tip. Length 2.5 with step 1 gives b = 2
// and r = 0.5, hence three segments and four rings, at 0, 1, 2 and 2.5. Length 0 still gives two
// rings, both at the origin.
void Effect4::rebuildTube()
{
    if (tube.isEmpty()) return;
    Mesh& m = *tube;
    const float s = step;
    const float L = length;
    const int b = int(L / s);
    const float r = L - float(b) * s;
    const int segments = b + 1;
    const int rings = b + 2;

    m.setNumberOfFaces(segments * 8);
    m.setNumberOfVertices(rings * 4);
    m.setNumberOfNormals(rings * 4);
    TexFaceSet* texFaces = m.getTexFaceSet(0);
    TexCoordSet* coords = m.getTexCoordSet(0);
    texFaces->setCount(segments * 8);
    // Two coordinates per corner: a corner ends one side at u = 1 and starts the next at u = 0, so
    // sides share vertices but not coordinates.
    coords->setCount(rings * 8, 2);

    for (int l = 0; l < segments; l++) {
        for (int h = 0; h < 4; h++) {
            const int o = h, t = (h + 1) % 4;
            const int f = 2 * (4 * l + h);
            const int a0 = 4 * l + o, a1 = 4 * l + t, b1 = 4 * (l + 1) + t, b0 = 4 * (l + 1) + o;
            m.getFace(f)->setVertexIndices(a0, a1, b1)->setNormalIndices(a0, a1, b1)->setColorIndices(0, 0, 0)->setMaterial(0);
            m.getFace(f + 1)->setVertexIndices(b1, b0, a0)->setNormalIndices(b1, b0, a0)->setColorIndices(0, 0, 0)->setMaterial(0);
            const int c = 8 * l + 2 * h;
            texFaces->get(f)->setIndices(c, c + 1, c + 9);
            texFaces->get(f + 1)->setIndices(c + 9, c + 8, c);
        }
    }
    for (int i = 0; i < rings; i++) {
        const float v = float(i) / textureLength;
        for (int k = 0; k < 4; k++) {
            coords->get(8 * i + 2 * k)->set(0, v, 0, 0);
            coords->get(8 * i + 2 * k + 1)->set(1, v, 0, 0);
        }
    }

    const Vector3 up(0, 1, 0);
    Matrix frame;
    for (int i = 0; i < rings; i++) {
        const float d0 = i == b + 1 ? L : float(i) * s;
        // The ring before the last looks at the tip and the last looks one step past it: at length
        // 2.5, ring 2 looks from 2 to 2.5 and ring 3 from 2.5 to 3.5.
        const float d1 = i + 1 >= b + 1 ? float(i + 1) * s - s + r : float(i + 1) * s;
        const Vector3 p0 = pathPoint(d0);
        Vector3 p1 = pathPoint(d1);
        // A ring whose two distances coincide (a whole-number length) looks along the next
        // step instead, as the ring after it does.
        if ((p1 - p0).lengthSquared() < 1e-12f) p1 = pathPoint(d0 + s);
        frame.setLookAtInverse(p0, p1, up);
        // The radius shrinks by 0.5 per ring towards the tip and grows with the length: at length
        // 2.5 the first ring has 7.25 and the last 5.75.
        const float radius = (float(b + 2) + r - float(i)) * 0.5f + ringRadiusOffset;
        for (int k = 0; k < 4; k++) {
            float angle = (k % 2 == 0) ? -cornerAngle : cornerAngle;
            if (k >= 2) angle += pi;
            Vector3 corner(fastSin(angle) * radius, fastCos(angle) * radius, 0);
            corner.transformCoord(frame);
            *m.getVertex(4 * i + k) = corner;
            *m.getNormal(4 * i + k) = (corner - p0).getNormalized();
        }
    }
    headTransform = frame;
    displayStale = true;
}

// Builds two five-point outlines, one above the other, and joins them with side walls. The notch
// at the back uses the tube's corner angle and base radius, so init sets those first. The head has
// its own space with the tip along z, so growth changes only headTransform and this display is
// made once per init.
void Effect4::buildHead()
{
    if (head.isEmpty()) return;
    Mesh& m = *head;
    m.setNumberOfVertices(10);
    m.setNumberOfNormals(10);
    m.setNumberOfFaces(14);
    TexFaceSet* texFaces = m.getTexFaceSet(0);
    TexCoordSet* coords = m.getTexCoordSet(0);
    texFaces->setCount(14);
    coords->setCount(26, 2);

    const float q = cornerAngle;
    const float ax = fastSin(-q) * ringRadiusOffset, ay = fastCos(-q) * ringRadiusOffset;
    const float cx = fastSin(pi - q) * ringRadiusOffset, cy = fastCos(pi - q) * ringRadiusOffset;
    const float inner = cx / (cx + barbWidth);
    int face = 0;
    auto addFace = [&](int a, int b, int c, int ta, int tb, int tc) {
        m.getFace(face)->setVertexIndices(a, b, c)->normalIndicesFromVertices()->setColorIndices(0, 0, 0)->setMaterial(0);
        texFaces->get(face)->setIndices(ta, tb, tc);
        face++;
    };
    for (int j = 0; j < 2; j++) {
        const float y = j == 0 ? ay : cy;
        const int o = 5 * j;
        m.getVertex(o)->set(ax - barbWidth, y, 0);
        m.getVertex(o + 1)->set(0, y, headLength);
        m.getVertex(o + 2)->set(cx + barbWidth, y, 0);
        m.getVertex(o + 3)->set(cx, y, 0);
        m.getVertex(o + 4)->set(ax, y, 0);
        coords->get(o)->set(0, 0, 0, 0);
        coords->get(o + 1)->set(0.5f, 1, 0, 0);
        coords->get(o + 2)->set(1, 0, 0, 0);
        coords->get(o + 3)->set(inner + 0.5f, 0, 0, 0);
        coords->get(o + 4)->set(0.5f - inner, 0, 0, 0);
        addFace(o, o + 1, o + 4, o, o + 1, o + 4);
        addFace(o + 1, o + 3, o + 4, o + 1, o + 3, o + 4);
        addFace(o + 1, o + 2, o + 3, o + 1, o + 2, o + 3);
    }
    // The sides between the two layers; the back edge (vertices 3 and 4) stays open for the
    // tube.
    const int sides[4][2] = {{4, 0}, {0, 1}, {1, 2}, {2, 3}};
    for (int s = 0; s < 4; s++) {
        const int a = sides[s][0], b = sides[s][1];
        const int t = 10 + 4 * s;
        addFace(a, b, b + 5, t, t + 1, t + 2);
        addFace(b + 5, a + 5, a, t + 2, t + 3, t);
        coords->get(t)->set(0, 0, 0, 0);
        coords->get(t + 1)->set(1, 0, 0, 0);
        coords->get(t + 2)->set(1, 1, 0, 0);
        coords->get(t + 3)->set(0, 1, 0, 0);
    }
    m.generateSmoothNormals();
    m.getNormal(3)->set(0, -1, 0);
    m.getNormal(4)->set(0, -1, 0);
    m.getNormal(8)->set(0, 1, 0);
    m.getNormal(9)->set(0, 1, 0);
    m.createMeshDisplay(renderer, false);
}

void Effect4::advanceTime(double seconds)
{
    if (!enabled) return;
    if (time <= 0) {
        time = 0;
        length = 0;
        rebuildTube();
    }
    time += seconds;
    length += float(seconds) * growthRate;
    // Negative seconds can take the length below zero, which would give rebuildTube a ring count
    // that is too small or even negative.
    if (length < 0) length = 0;
    if (time <= 0) time = 0;
    // At 3 units per second the tube reaches about 90 units before both values restart together.
    if (time >= cycleSeconds) {
        time = 0;
        length = 0;
    }
    rebuildTube();
}

void Effect4::render(Object* caller, int pass)
{
    if (!renderer || tube.isEmpty() || head.isEmpty()) return;
    const bool lit = drawsIn(pass, passNormal | passReflection | passMirror | passGlow);
    const bool filter = drawsIn(pass, passScreenFilter);
    if (!lit && !filter) return;

    renderer->setObjectTransform(tubeTransform, 0);
    renderer->setTexture(0, texture.get());
    renderer->setTextureState(0, TSS::addressU, TextureAddress::wrap);
    renderer->setTextureState(0, TSS::addressV, TextureAddress::wrap);
    if (lit) {
        renderer->setRenderState(RS::lighting, 1);
        // However many rebuilds come between two lit draws, the display is made once. The filter
        // branch leaves the flag set when it draws an older display, so the next lit pass still
        // picks up the new geometry.
        if (displayStale) {
            displayStale = false;
            tube->createMeshDisplay(renderer, false);
        }
        tube->renderMeshDisplay();
    } else {
        // The filter picture draws the tube as last built; only a tube that has never been
        // built gets its display here, so that a filter pass before any normal one draws too.
        if (!tube->getDisplay()) {
            displayStale = false;
            tube->createMeshDisplay(renderer, false);
        }
        renderer->setRenderState(RS::lighting, 0);
        renderer->setRenderStateEnabled(RS::lighting, false);
        tube->renderMeshDisplay();
        renderer->setRenderStateEnabled(RS::lighting, true);
        renderer->setRenderState(RS::lighting, 0);
    }
    renderer->setObjectTransform(headTransform, 0);
    head->renderMeshDisplay();
}
