/*
 * Repeats the meshes of a template scene once per anchor inside a single mesh and moves a copy by
 * rewriting its vertices. buildTemplateCopies appends the copies and keeps the template's vertices
 * in world space; templateCopyFrame gives the matrix that placeTemplateCopy applies to them, and
 * drawTemplateCopies updates the display and draws. Copies lie in anchor order with equal vertex
 * counts, which lets placeTemplateCopy find one by multiplication.
 */
#include "effects/templateCopies.h"

#include "core/loadingScreenStep.h"
#include "render/Mesh.h"
#include "render/Renderer.h"
#include "scene/MeshContainer.h"
#include "scene/OneMesh.h"

Mesh* meshWithFaces(MeshContainer& scene, int node)
{
    Ref<OneMesh> one = scene.getOneMesh(node);
    if (one.isEmpty()) return nullptr;
    Mesh* mesh = one->getMesh().get();
    return mesh && mesh->getNumFaces() > 0 ? mesh : nullptr;
}

namespace {

void copyMaterial(const Material& from, Material& to)
{
    to.name = from.name;
    to.textureNames.clear();
    for (int i = 0; i < from.textureNames.getCount(); i++) *to.textureNames.append() = from.textureNames[i];
    to.diffuse = from.diffuse;
    to.ambient = from.ambient;
    to.specular = from.specular;
    to.emissive = from.emissive;
    to.power = from.power;
    to.lit = from.lit;
    to.twoSided = from.twoSided;
    to.clearTextureWhenUntextured = from.clearTextureWhenUntextured;
    to.srcBlend = from.srcBlend;
    to.destBlend = from.destBlend;
    to.blendOp = from.blendOp;
}

// Appends one copy of the node's mesh to the copies, its indices moved by the append bases.
// The copies have a single material, so every face takes material 0. A template without
// texture coordinates gets one coordinate (0, 0) for all its corners.
void appendCopy(Mesh& copies, Mesh& piece)
{
    const int faceCount = piece.getNumFaces();
    copies.addFaces(faceCount, true);
    copies.addColors(piece.getNumColors(), true);
    copies.addNormals(piece.getNumNormals(), true);
    copies.addVertices(piece.getNumVertices(), true);

    TexFaceSet* pieceFaces = piece.getNumTextureSets() > 0 ? piece.getTexFaceSet(0) : nullptr;
    TexCoordSet* pieceCoords = piece.getNumTextureSets() > 0 ? piece.getTexCoordSet(0) : nullptr;
    const int pieceCoordCount = pieceCoords ? pieceCoords->getCount() : 0;
    // Stays 0 when there are no coordinates, so each face then takes the branch that points its
    // corners at coordinate 0. Faces beyond the template's own texture faces end there too.
    const int pieceTexFaceCount = pieceFaces && pieceCoordCount > 0 ? pieceFaces->getCount() : 0;
    TexFaceSet* texFaces = copies.getTexFaceSet(0);
    TexCoordSet* coords = copies.getTexCoordSet(0);
    texFaces->add(faceCount, true);
    coords->add(pieceCoordCount > 0 ? pieceCoordCount : 1, true, 2);

    for (int f = 0; f < faceCount; f++) {
        const Face& from = piece.faces[f];
        Face* to = copies.getFace(f);
        to->setVertexIndices(from.vertexIndices[0], from.vertexIndices[1], from.vertexIndices[2]);
        to->setNormalIndices(from.normalIndices[0], from.normalIndices[1], from.normalIndices[2]);
        to->setColorIndices(from.colorIndices[0], from.colorIndices[1], from.colorIndices[2]);
        to->setMaterial(0);
        // The template's indices count from the start of its own mesh. If the copies already held
        // 24 vertices before this one, vertex index 2 becomes 26.
        to->addMeshBases(&copies);
    }
    for (int i = 0; i < piece.getNumColors(); i++) *copies.getColor(i) = piece.colors[i];
    for (int i = 0; i < piece.getNumNormals(); i++) *copies.getNormal(i) = piece.normals[i];
    for (int i = 0; i < piece.getNumVertices(); i++) *copies.getVertex(i) = piece.vertices[i];

    for (int f = 0; f < faceCount; f++) {
        TexFace* to = texFaces->get(f);
        if (f < pieceTexFaceCount) {
            const int32_t* from = pieceFaces->texFaces[f].indices;
            to->setIndices(from[0], from[1], from[2]);
        } else {
            to->setIndices(0, 0, 0);
        }
        to->addSetBase(&copies, 0);
    }
    if (pieceCoordCount > 0) {
        for (int i = 0; i < pieceCoordCount; i++) {
            const TexCoord& from = pieceCoords->coords[i];
            coords->get(i)->set(from.u, from.v, from.w, from.q);
        }
    } else {
        coords->get(0)->set(0, 0, 0, 0);
    }
}

} // namespace

Matrix templateCopyFrame(const Vector3& p, const Vector3& centre, float fadeDistance, float stretch)
{
    Matrix m;
    m.setLookAtInverse(p, centre, Vector3(0, 1, 0));
    // Size falls linearly from 1 at the centre to 0 at the fade distance and stays 0 beyond it:
    // with a distance of 200, a copy 50 away gets 0.75. A fade distance of 0 skips the division
    // and gives size 0.
    float s = fadeDistance != 0 ? 1 - (p - centre).length() / fadeDistance : 0;
    if (s < 0) s = 0;
    m.scaleRotation(s);
    // Only the third row is stretched, on top of s, so the copy grows along its own z axis while x
    // and y keep their size.
    m.m31 *= stretch;
    m.m32 *= stretch;
    m.m33 *= stretch;
    return m;
}

void buildTemplateCopies(Renderer* renderer, Mesh& copies, MeshContainer* templateScene, int anchorCount,
                         bool& materialPending, Array<Vector3>& templateVertices)
{
    copies.setNumberOfMaterials(1);
    copies.getMaterial(0)->twoSided = true;
    copies.setNumberOfTextureSets(1);
    templateVertices.clear();

    // 50 anchors report progress at every fifth one. Below 10 anchors the division gives 0, which
    // the modulo in the loop cannot take, so the step becomes 1.
    int step = anchorCount / 10;
    if (step == 0) step = 1;
    const int nodeCount = templateScene ? templateScene->getOneMeshCount() : 0;
    for (int k = 0; k < anchorCount; k++) {
        if (k % step == 0) loadingScreenStep();
        for (int node = 0; node < nodeCount; node++) {
            Mesh* piece = meshWithFaces(*templateScene, node);
            if (!piece) continue;
            // The first piece with faces clears the caller's flag, even if it has no material to
            // give, so later pieces cannot replace the material.
            if (materialPending) {
                materialPending = false;
                if (piece->getNumMaterials() > 0) copyMaterial(*piece->getMaterial(0), *copies.getMaterial(0));
            }
            appendCopy(copies, *piece);
            // The copies repeat the same pieces in the same order, so the first one supplies the
            // template vertices for all. The node's world matrix is applied here because
            // appendCopy takes the vertices without it.
            if (k == 0) {
                const Matrix world = templateScene->getOneMesh(node)->getWorldMatrix();
                for (int i = 0; i < piece->getNumVertices(); i++) {
                    Vector3 v = piece->vertices[i];
                    *templateVertices.append() = v.transformCoord(world);
                }
            }
        }
    }
    copies.resetAppendBases();
    copies.createMeshDisplay(renderer, true);
}

void placeTemplateCopy(Mesh& copies, const Array<Vector3>& templateVertices, int k, const Matrix& frame)
{
    const int t = templateVertices.getCount();
    // With 24 template vertices, copy 3 fills vertices 72 to 95. A copy that would reach past the
    // mesh is left out.
    const int first = k * t;
    if (k < 0 || first + t > copies.getNumVertices()) return;
    for (int m = 0; m < t; m++) {
        // Starts from the stored template instead of the last placed vertices, so repeated placing
        // does not add up.
        Vector3 v = templateVertices[m];
        copies.vertices[first + m] = v.transformCoord(frame);
    }
}

void drawTemplateCopies(Renderer* renderer, Mesh& copies)
{
    copies.updateMeshDisplay(false, false, false, true);
    // The mode is meant for this draw alone, so it is set to 1 again straight after it.
    renderer->setDeferred(2);
    copies.renderMeshDisplay();
    renderer->setDeferred(1);
}
