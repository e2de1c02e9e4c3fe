/*
 * Covers a scene object with fur by drawing stacked, blended copies of its surface over it. init
 * loads the object and sets the shell constants before buildShells, which reads them and bakes the
 * copies of one node into a single mesh, already in world space. render first draws the object at
 * the current time and then the shells under the same transform. The clock moves the object only:
 * the shells keep the pose they were built from until buildShells runs again.
 */
#include "effects/Effect30.h"

#include <cstdint>

#include "bases/PartSTDFunctions.h"
#include "core/mathHelpers.h"
#include "render/CubeTexture.h"
#include "render/Mesh.h"
#include "render/RM_Texture.h"
#include "render/Renderer.h"
#include "render/SphereMapTexture.h"
#include "render/Texture.h"
#include "scene/MeshContainer.h"
#include "scene/OneMesh.h"
#include "scene/RM_Object.h"

namespace {

bool inside(int index, int count) { return index >= 0 && index < count; }

} // namespace

void furFaceOrigin(int face, float& u, float& v)
{
    // Signed 32-bit products that wrap on overflow, taken in unsigned arithmetic.
    const uint32_t f = uint32_t(face);
    const int32_t h1 = int32_t(f * f * (f + 1));
    const int32_t h2 = int32_t(f * f * (f * f + 1));
    // For face 12, h1 = 144 * 13 = 1872 and h2 = 144 * 145 = 20880, which gives the point (0.872,
    // 0.88). h2 first wraps to a negative number at face 216 and h1 at face 1290; positiveMod
    // brings those into the range as well.
    u = positiveMod(float(h1) * 0.001f, 1.0f);
    v = positiveMod(float(h2) * 0.001f, 1.0f);
}

Effect30::Effect30(Renderer* renderer) : Effect(renderer) {}

Effect30::~Effect30() = default;

void Effect30::init(const String& objectName)
{
    time = 0;
    object = rmObject.getObject(objectName);
    furTexture = rmTexture.getTexture("fur_alpha+fur_alpha");
    shellCount = 8;
    shellSpacing = 0.5f;
    textureScale = 0.008333334f;
    buildShells();
}

void Effect30::buildShells()
{
    shells.clear();
    if (object.isEmpty()) return;
    const int nodeCount = object->getOneMeshCount();
    shells.setSize(nodeCount);
    const int S = shellCount;
    for (int i = 0; i < nodeCount; i++) {
        Ref<Mesh> source = object->getMesh(i);
        if (source.isEmpty()) continue;
        const Mesh& src = *source;
        const int F = src.getNumFaces();
        const int V = src.getNumVertices();
        const Matrix W = object->getOneMesh(i)->getWorldMatrix();

        Ref<Mesh> shell = new Mesh;
        Mesh& m = *shell;
        m.setNumberOfMaterials(1);
        m.getMaterial(0)->twoSided = false;
        m.setNumberOfFaces(F * S);
        m.setNumberOfVertices(V * S);
        // The shells share one set of normals, while vertices and faces are repeated for each
        // shell.
        m.setNumberOfNormals(V);
        m.addColors(S, false);
        for (int k = 0; k < S; k++) m.getColor(k)->set(1, 1, 1, 1);
        m.setNumberOfTextureSets(1);
        TexFaceSet* texFaces = m.getTexFaceSet(0);
        TexCoordSet* coords = m.getTexCoordSet(0);
        texFaces->setCount(F * S);
        coords->setCount(F * S * 3, 2);

        // A face's corner whose normal index is outside the source's normals (a mesh without
        // normals) leaves its vertex's normal at zero: that shell vertex stays on the surface.
        for (int f = 0; f < F; f++) {
            const Face& face = src.faces[f];
            for (int c = 0; c < 3; c++) {
                const int v = face.vertexIndices[c];
                const int n = face.normalIndices[c];
                // A vertex used with several normals keeps the one from the last face that names
                // it. With a single normal per vertex, the faces around it move out together and
                // the shell does not tear open at hard edges.
                if (inside(v, V) && inside(n, src.getNumNormals())) m.normals[v] = src.normals[n];
            }
        }

        // Every shell of a face uses the same placement of the triangle in texture space.
        for (int f = 0; f < F; f++) {
            const Face& face = src.faces[f];
            Vector3 p[3];
            for (int c = 0; c < 3; c++) {
                const int v = face.vertexIndices[c];
                p[c] = inside(v, V) ? src.vertices[v] : Vector3(0, 0, 0);
                // Edges are measured in world space, so a scaled node gets more or fewer specks,
                // not stretched ones.
                p[c].transformCoord(W);
            }
            const Vector3 e1 = p[1] - p[0], e2 = p[2] - p[0];
            const float l1 = e1.length(), l2 = e2.length();
            // Rounding can push the cosine of a nearly flat corner past 1.
            float cosine = e1.getNormalized().dot(e2.getNormalized());
            if (cosine > 1) cosine = 1;
            if (cosine < -1) cosine = -1;
            const float angle = arcCos(cosine);
            float ou, ov;
            furFaceOrigin(f, ou, ov);
            const float s = textureScale;
            for (int k = 0; k < S; k++) {
                // Each face has three coordinates of its own, since its origin differs from its
                // neighbours'. With F = 100, face 5 of shell 2 starts at 3 * 205 = 615.
                const int t = 3 * (f + k * F);
                // Corner 0 sits at the origin, the first edge runs along u, and corner 2 is placed
                // by its length and angle. Edges of 120 and 60 world units at a right angle put
                // the corners at (0, 0), (1, 0) and (0, 0.5) from the origin.
                coords->get(t)->set(ou, ov, 0, 0);
                coords->get(t + 1)->set(ou + l1 * s, ov, 0, 0);
                coords->get(t + 2)->set(ou + fastCos(angle) * l2 * s, ov + fastSin(angle) * l2 * s, 0, 0);
            }
        }

        for (int k = 0; k < S; k++) {
            const int faceOffset = k * F, vertexOffset = k * V;
            for (int f = 0; f < F; f++) {
                const Face& face = src.faces[f];
                const int a = face.vertexIndices[0], b = face.vertexIndices[1], c = face.vertexIndices[2];
                m.getFace(f + faceOffset)
                    ->setVertexIndices(a + vertexOffset, b + vertexOffset, c + vertexOffset)
                    ->setNormalIndices(a, b, c)
                    ->setMaterial(0)
                    ->setColorIndices(k, k, k);
                const int t = 3 * (f + faceOffset);
                texFaces->get(f + faceOffset)->setIndices(t, t + 1, t + 2);
            }
            // Shell 0 lies on the surface itself and shell 7 at 7 / 8 * 0.5 = 0.4375 along the
            // normal; the full spacing is not reached.
            const float offset = float(k) / float(S) * shellSpacing;
            for (int v = 0; v < V; v++) {
                Vector3 position = src.vertices[v];
                position.transformCoord(W);
                Vector3 normal = m.normals[v];
                normal.transformNormal(W);
                m.vertices[v + vertexOffset] = position + normal * offset;
            }
        }
        // A device buffer of no vertices cannot be made: such a shell keeps no display and is
        // skipped when drawing.
        if (V > 0) m.createMeshDisplay(renderer, false);
        shells[i] = shell;
    }
}

void Effect30::advanceTime(double seconds)
{
    if (enabled) time += seconds;
}

void Effect30::render(Object* caller, int pass)
{
    if (!renderer || object.isEmpty() || !drawsIn(pass, passNormal | passGlow)) return;
    object->setTime(time);
    // Drawn before blending is switched on, so that the shells have the finished surface to blend
    // over.
    object->render(transform);

    renderer->setObjectTransform(transform, 0);
    renderer->setTexture(0, furTexture.get());
    renderer->setRenderState(RS::alphaBlendEnable, 1);
    renderer->setRenderState(RS::srcBlend, BlendFactor::srcAlpha);
    renderer->setRenderState(RS::destBlend, BlendFactor::invSrcAlpha);
    // The shells write no depth, so one drawn earlier cannot hide one drawn later.
    renderer->setRenderState(RS::zWriteEnable, 0);
    renderer->setDeferred(0);
    renderer->setTextureState(0, TSS::addressU, TextureAddress::wrap);
    renderer->setTextureState(0, TSS::addressV, TextureAddress::wrap);
    for (const Ref<Mesh>& shell : shells)
        if (!shell.isEmpty() && shell->getDisplay()) shell->renderMeshDisplay();
    renderer->setRenderState(RS::zWriteEnable, 1);
    renderer->setRenderState(RS::alphaBlendEnable, 0);
    renderer->setDeferred(1);
}
