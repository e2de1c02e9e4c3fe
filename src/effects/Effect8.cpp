/*
 * Builds one mesh of bulging spheres and draws it with a cube map. init fills the cube map, then
 * buildBalls takes the centres from orbitPoint and passes each sphere vertex through pulledVertex.
 * The geometry needs no renderer; the rebuild flag makes render create the display at the next
 * draw. Later clock changes do not touch the mesh.
 */
#include "effects/Effect8.h"

#include "bases/PartSTDFunctions.h"
#include "core/mathHelpers.h"
#include "io/Image.h"
#include "render/CubeTexture.h"
#include "render/Mesh.h"
#include "render/Renderer.h"
#include "render/TextureFormat.h"

namespace {

constexpr float pi = 3.1415927f;
constexpr float twoPi = 6.2831855f;
// A vertex within about 72 degrees of the direction to another ball is pulled towards it.
const float reach = squareRoot(2.0f) * 0.8333333f;
// The largest pull, as a share of the distance between the centres: 0.73 / 14.
constexpr float pullShare = 0.73f;
constexpr float pullScale = 0.071428575f;

} // namespace

Effect8::Effect8(Renderer* renderer) : Effect(renderer) {}

Effect8::~Effect8() = default;

void Effect8::init()
{
    // Must be set before buildBalls, which takes the orbit points at the current time.
    time = 0;
    ballCount = defaultBallCount;
    radius = defaultRadius;
    segments = defaultSegments;

    balls = new Mesh;
    balls->setNumberOfMaterials(1);
    balls->getMaterial(0)->twoSided = false;
    balls->addColors(1, false);
    balls->getColor(0)->set(0.5f, 0.5f, 0.5f, 1);

    if (renderer) {
        cube = renderer->createCubeTexture();
        cube->create(256, true, defaultTextureFormat);
        Ref<Image> sky = loadImageWithAlpha("HIMMEL", nullptr, 256, 256);
        for (int face = 0; face < 6; face++) {
            Ref<Image> target = cube->getImage(face);
            if (!target.isEmpty() && !sky.isEmpty()) target->blit(*sky, 0, 0);
        }
        cube->finalize();
    }
    buildBalls();
}

// The k term gives each ball its own frequencies, so the orbits differ in more than phase. x and z
// stay within about 550 of zero and y between 0 and 400; ball 0 at time 0 sits at (0, 400, 550).
Vector3 Effect8::orbitPoint(int i, float t)
{
    const float k = 0.2f * float(i);
    const float f = float(i);
    return Vector3(550 * fastSin((77 * f + t) * (twoPi + k) * 0.01f),
                   200 * (fastCos((55 * f + t) * (twoPi + k) * 0.01f) + 1),
                   550 * fastCos((33 * f + t) * (7.2831855f + k) * 0.01f));
}

Vector3 Effect8::pulledVertex(const Vector3& centre, const Vector3& direction, float radius,
                              const Array<Vector3>& centres)
{
    Vector3 v = centre + direction * radius;
    for (const Vector3& other : centres) {
        const Vector3 apart = other - centre;
        // The length of the chord between two unit vectors: 0 when the vertex points straight at
        // the other ball, 2 when it points away.
        const float facing = (apart.getNormalized() - direction).length();
        if (facing < reach) {
            const float closeness = 1 - facing / reach;
            // The cube keeps the bulge narrow: a ball 400 units away straight ahead pulls the
            // vertex by about 20.9 units, but only by 2.6 when facing is half of reach.
            v += apart * (pullShare * closeness * closeness * closeness * pullScale);
        }
    }
    return v;
}

void Effect8::buildBalls()
{
    Mesh& mesh = *balls;
    const int s = segments;
    // There is one row more than segments, so that both poles get a row, while columns wrap round
    // and need no doubled seam. With 22 segments a ball has 23 * 22 = 506 vertices.
    const int perBall = (s + 1) * s;
    mesh.setNumberOfFaces(2 * s * s * ballCount);
    mesh.setNumberOfVertices(perBall * ballCount);
    mesh.setNumberOfNormals(perBall * ballCount);

    centres.clear();
    // All centres have to exist before the first vertex is placed, because each vertex is tested
    // against every ball.
    for (int i = 0; i < ballCount; i++) *centres.append() = orbitPoint(i, float(time));

    for (int u = 0; u < ballCount; u++) {
        const int b = perBall * u;
        for (int r = 0; r < s; r++) {
            for (int c = 0; c < s; c++) {
                const int tl = b + s * r + c;
                const int tr = b + s * r + (c + 1) % s;
                const int bl = b + s * (r + 1) + c;
                const int br = b + s * (r + 1) + (c + 1) % s;
                const int f = 2 * (c + s * r + s * s * u);
                mesh.getFace(f)->setVertexIndices(br, tr, tl)->normalIndicesFromVertices()->setColorIndices(0, 0, 0);
                mesh.getFace(f + 1)->setVertexIndices(tl, bl, br)->normalIndicesFromVertices()->setColorIndices(0, 0, 0);
                mesh.getFace(f)->setMaterial(0);
                mesh.getFace(f + 1)->setMaterial(0);
            }
        }
        const Vector3 centre = centres[u];
        for (int m = 0; m <= s; m++) {
            const float phi = float(m) / float(s) * pi;
            for (int k = 0; k < s; k++) {
                const float theta = float(k) / float(s) * twoPi;
                const Vector3 n(fastSin(theta) * fastSin(phi), fastCos(phi), fastCos(theta) * fastSin(phi));
                *mesh.getVertex(b + s * m + k) = pulledVertex(centre, n, radius, centres);
                *mesh.getNormal(b + s * m + k) = n;
            }
        }
    }
    // Needs the finished vertices and faces; the radial normals written above describe a sphere
    // that has not been pulled.
    mesh.generateSmoothNormals();
    rebuild = true;
}

void Effect8::advanceTime(double seconds)
{
    if (enabled) time += seconds;
}

void Effect8::render(Object* caller, int pass)
{
    (void)caller;
    if (!renderer || balls.isEmpty() || !drawsIn(pass, passNormal | passScreenFilter | passMirror | passGlow)) return;
    // Blending and depth states are not set here, so the balls are drawn with whatever the caller
    // left.
    renderer->setRenderState(RS::lighting, 1);
    renderer->setTexture(0, cube.get());
    renderer->setObjectTransform(placement, 0);
    if (rebuild) {
        rebuild = false;
        balls->createMeshDisplay(renderer, false);
    }
    balls->renderMeshDisplay();
}
