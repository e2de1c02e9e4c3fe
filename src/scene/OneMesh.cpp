/*
 * Computes where scene nodes stand, runs their draw callbacks and stores them as records. A world
 * matrix is built by pulling each node's animated values into a local matrix and combining these
 * from the root of the parent chain down to the node asked for. The results are written into every
 * node on that chain, so asking one node also refreshes its ancestors. Parents and callback
 * objects are plain pointers that must outlive their use here.
 */
#include "scene/OneMesh.h"

#include <cstdint>
#include <unordered_set>
#include <vector>

#include "core/diagnostics.h"
#include "core/mathHelpers.h"
#include "core/wFile.h"
#include "scene/OrientationInterpolator.h"
#include "scene/PositionInterpolator.h"

namespace {

constexpr int32_t noMeshTag = 0;
constexpr int32_t ownMeshTag = 1;
constexpr int32_t sharedMeshTag = 2;

void writeByte(wFile& file, bool value)
{
    uint8_t b = value ? 1 : 0;
    file.write(&b, 1);
}

bool readByte(wFile& file)
{
    uint8_t b = 0;
    file.read(&b, 1);
    return b != 0;
}

} // namespace

OneMesh::OneMesh() : source("noSource"), coord("noCoord") {}

OneMesh::OneMesh(const Ref<Mesh>& mesh, const String& name)
    : mesh(mesh), name(name), source("noSource"), coord("noCoord")
{
}

Vector3 OneMesh::getTranslation()
{
    if (translationLink) translation = translationLink->getValue(0);
    return translation;
}

Vector4 OneMesh::getRotation()
{
    if (rotationLink) rotation = rotationLink->getValue(0);
    return rotation;
}

Vector3 OneMesh::getScale()
{
    if (scaleLink) {
        scale = scaleLink->getValue(0);
        // The factor does not build up over reads, because the line above stores a fresh value
        // each time. A linked value of (0.1, 0.1, -0.1) becomes (1, 1, 1).
        scale.scaleBy(Vector3(10, 10, -10));
    }
    return scale;
}

Vector4 OneMesh::getScaleOrientation()
{
    if (scaleOrientationLink) scaleOrientation = scaleOrientationLink->getValue(0);
    return scaleOrientation;
}

// Scales along the axes of the scale orientation: its inverse turns them onto the coordinate axes,
// the scale acts there, and the orientation turns them back before the node's rotation. The
// translation is set last, so neither scale nor rotation affects it.
Matrix OneMesh::localMatrix()
{
    Matrix scaleOrientationMatrix = getScaleOrientation().getRotationMatrix();
    Vector3 s = getScale();
    Matrix m = scaleOrientationMatrix;
    m.invert();
    m.multiply(Matrix(s.x, 0, 0, 0, 0, s.y, 0, 0, 0, 0, s.z, 0, 0, 0, 0, 1));
    m.multiply(scaleOrientationMatrix);
    m.multiply(getRotation().getRotationMatrix());
    m.setTranslation(getTranslation());
    return m;
}

// The chain is walked once, without recursion, then composed from its root down. A cycle shows
// as the node k steps up meeting the one k/2 steps up; the chain is then cut before the first
// node it holds twice.
void OneMesh::computeWorldMatrix()
{
    std::vector<OneMesh*> chain;
    for (OneMesh* n = this; n; n = n->parent) {
        // For a node A and a parent B linked back to A, the chain grows to A, B, A; the next step,
        // B, equals chain[3 / 2], and the chain is cut to A, B.
        if (!chain.empty() && chain[chain.size() / 2] == n) {
            if (!depthLogged) {
                debugLog(String("OneMesh::computeWorldMatrix - parent chain closes a cycle, cut at:") + name);
                depthLogged = true;
            }
            std::unordered_set<OneMesh*> seen;
            for (size_t i = 0; i < chain.size(); ++i) {
                if (seen.insert(chain[i]).second) continue;
                chain.resize(i);
                break;
            }
            break;
        }
        chain.push_back(n);
    }
    // The root comes first, because each node multiplies by the worldMatrix its parent has just
    // been given. The last node of the chain, also after a cut, has no parent applied.
    for (size_t i = chain.size(); i-- > 0;) {
        Matrix m = chain[i]->localMatrix();
        if (i + 1 < chain.size()) m.multiply(chain[i + 1]->worldMatrix);
        chain[i]->worldMatrix = m;
    }
}

Matrix OneMesh::getWorldMatrix()
{
    computeWorldMatrix();
    return worldMatrix;
}

void OneMesh::setPreRenderCallback(PreRenderCallback function, int value, void* object)
{
    preRender = function;
    preRenderValue = value;
    preRenderObject = object;
}

void OneMesh::setPostRenderCallback(PostRenderCallback function, int value, void* object)
{
    postRender = function;
    postRenderValue = value;
    postRenderObject = object;
}

bool OneMesh::callPreRender() { return preRender ? preRender(this, preRenderObject, preRenderValue) : true; }

void OneMesh::callPostRender()
{
    if (postRender) postRender(this, postRenderObject, postRenderValue);
}

void OneMesh::serialize(wFile& file) { serialize(file, false); }

void OneMesh::serialize(wFile& file, bool meshRecord)
{
    name.serialize(file);
    source.serialize(file);
    coord.serialize(file);
    worldMatrix.serialize(file);
    rotation.serialize(file);
    translation.serialize(file);
    scale.serialize(file);
    scaleOrientation.serialize(file);
    // A source without meshRecord gives the shared tag even when a mesh is loaded. With meshRecord
    // and a mesh, or with a mesh and no source, the mesh is written. A source with no mesh stays
    // shared.
    int32_t tag = source != "noSource" && !(meshRecord && mesh) ? sharedMeshTag : mesh ? ownMeshTag : noMeshTag;
    file.write(&tag, 4);
    if (tag == ownMeshTag) mesh->serialize(file);
    writeByte(file, sphere);
    file.write(&radius, 4);
    writeByte(file, skinned);
    writeByte(file, bone);
}

void OneMesh::import(wFile& file)
{
    // The old mesh is dropped first, so a record tagged none or shared leaves the node empty; for
    // a shared one, source still names the mesh to look up.
    mesh = nullptr;
    name.import(file);
    source.import(file);
    coord.import(file);
    worldMatrix.import(file);
    rotation.import(file);
    translation.import(file);
    scale.import(file);
    scaleOrientation.import(file);
    keepFinite(worldMatrix.data(), 16);
    keepFinite(&rotation.x, 4);
    keepFinite(&translation.x, 3);
    keepFinite(&scale.x, 3, 1);
    keepFinite(&scaleOrientation.x, 4);
    int32_t tag = noMeshTag;
    file.read(&tag, 4);
    if (tag == ownMeshTag) {
        mesh = new Mesh;
        // The mesh record has to be consumed here, as the sphere byte follows it directly.
        mesh->import(file);
    }
    sphere = readByte(file);
    file.read(&radius, 4);
    keepFinite(&radius, 1);
    skinned = readByte(file);
    bone = readByte(file);
}
