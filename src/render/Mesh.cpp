/*
 * Fills and grows the lists of a triangle mesh and turns indices relative to a piece into absolute
 * ones. A builder appends elements with setBase true, which moves the append base to the old end
 * of the list, then gives each face indices counted from zero and lets addMeshBases and addSetBase
 * shift them. The bases are shared state of the mesh and its coordinate sets, so the shift has to
 * come before the next piece moves them.
 */
#include "render/Mesh.h"

#include "render/MeshDisplay.h"

// Each edge starts with the sentinel, so getNeighbor reports no neighbour until a winged-edge word
// is stored.
Face::Face()
    : vertexIndices{0, 0, 0}, normalIndices{0, 0, 0}, colorIndices{0, 0, 0}, material(0),
      neighbors{noNeighbor, noNeighbor, noNeighbor}
{
}

Face* Face::setVertexIndices(int a, int b, int c)
{
    vertexIndices[0] = a;
    vertexIndices[1] = b;
    vertexIndices[2] = c;
    return this;
}

Face* Face::setNormalIndices(int a, int b, int c)
{
    normalIndices[0] = a;
    normalIndices[1] = b;
    normalIndices[2] = c;
    return this;
}

Face* Face::setColorIndices(int a, int b, int c)
{
    colorIndices[0] = a;
    colorIndices[1] = b;
    colorIndices[2] = c;
    return this;
}

Face* Face::setMaterial(int m)
{
    material = m;
    return this;
}

// Copies the vertex indices as they stand. Called before addMeshBases, the normals still get their
// own base; called after it, they carry the vertex base instead.
Face* Face::normalIndicesFromVertices()
{
    for (int k = 0; k < 3; ++k) normalIndices[k] = vertexIndices[k];
    return this;
}

Face* Face::colorIndicesFromVertices()
{
    for (int k = 0; k < 3; ++k) colorIndices[k] = vertexIndices[k];
    return this;
}

// Adds on every call, so it must run once per face. With a vertexBase of 8, vertex index 2 becomes
// 10.
Face* Face::addMeshBases(const Mesh* mesh)
{
    for (int k = 0; k < 3; ++k) {
        vertexIndices[k] += mesh->vertexBase;
        normalIndices[k] += mesh->normalBase;
        colorIndices[k] += mesh->colorBase;
    }
    return this;
}

bool Face::decodeNeighbor(int32_t word, int faceCount, int& face, int& edge)
{
    // For the word (2 << 27) | 5, n is 5 and m is 2, which is a neighbour if faceCount is at least
    // 6. Masking with 3 drops the mark bits above the edge number. On failure face and edge keep
    // their old values.
    int n = word & neighborFaceMask;
    int m = (word >> neighborEdgeShift) & 3;
    if (n >= noNeighbor || n >= faceCount || m > 2) return false;
    face = n;
    edge = m;
    return true;
}

bool Face::getNeighbor(int e, int faceCount, int& face, int& edge) const
{
    return decodeNeighbor(neighbors[e], faceCount, face, edge);
}

TexFace* TexFace::setIndices(int a, int b, int c)
{
    indices[0] = a;
    indices[1] = b;
    indices[2] = c;
    return this;
}

TexFace* TexFace::addSetBase(const Mesh* mesh, int channel)
{
    // The base comes from the coordinate set, not the face set, because the indices point at
    // coordinates.
    int base = mesh->texCoordSets[channel]->base;
    for (int k = 0; k < 3; ++k) indices[k] += base;
    return this;
}

void TexCoord::set(float nu, float nv, float nw, float nq)
{
    u = nu;
    v = nv;
    w = nw;
    q = nq;
}

void TexFaceSet::setCount(int n)
{
    texFaces.clear();
    texFaces.setSize(n);
    base = 0;
}

void TexFaceSet::add(int n, bool setBase)
{
    if (setBase) base = texFaces.getCount();
    if (n > 0) texFaces.append(n);
}

void TexCoordSet::setCount(int n, int componentCount)
{
    coords.clear();
    coords.setSize(n);
    components = componentCount;
    base = 0;
}

void TexCoordSet::add(int n, bool setBase, int componentCount)
{
    if (setBase) base = coords.getCount();
    if (n > 0) coords.append(n);
    // The component count holds for the whole channel, so the last call also decides it for
    // earlier coordinates.
    components = componentCount;
}

Mesh::Mesh() = default;

Mesh::~Mesh()
{
    delete display;
    display = nullptr;
}

namespace {
// Replaces a whole list by n default elements.
template <class T>
void replaceList(Array<T>& list, int n)
{
    list.clear();
    list.setSize(n);
}

template <class T>
void appendTo(Array<T>& list, int32_t& base, int n, bool setBase)
{
    // The base is taken before the list grows: appending 4 to a list of 8 gives base 8, so
    // relative index 0 is the first new element.
    if (setBase) base = list.getCount();
    if (n > 0) list.append(n);
}
} // namespace

void Mesh::setNumberOfVertices(int n) { replaceList(vertices, n); }
void Mesh::setNumberOfNormals(int n) { replaceList(normals, n); }
void Mesh::setNumberOfFaces(int n) { replaceList(faces, n); }
void Mesh::setNumberOfMaterials(int n) { replaceList(materials, n); }

void Mesh::setNumberOfTextureSets(int n)
{
    if (n < 0) n = 0;
    if (texFaceSets.getCount() == n && texCoordSets.getCount() == n) return;
    texFaceSets.clear();
    texCoordSets.clear();
    texFaceSets.setSize(n);
    texCoordSets.setSize(n);
    for (int c = 0; c < n; ++c) {
        texFaceSets[c] = new TexFaceSet;
        texCoordSets[c] = new TexCoordSet;
    }
}

void Mesh::addVertices(int n, bool setBase) { appendTo(vertices, vertexBase, n, setBase); }
void Mesh::addNormals(int n, bool setBase) { appendTo(normals, normalBase, n, setBase); }
void Mesh::addColors(int n, bool setBase) { appendTo(colors, colorBase, n, setBase); }
void Mesh::addFaces(int n, bool setBase) { appendTo(faces, faceBase, n, setBase); }

int Mesh::addMaterials(int n)
{
    int first = materials.getCount();
    if (n <= 0) return first;
    // Growing past the capacity moves only the slots in use and frees the rest of the old
    // storage without destroying its (default) materials; taking every slot into use first
    // lets the growth move them all.
    if (first + n > materials.getCapacity()) materials.setSize(materials.getCapacity());
    materials.setSize(first + n);
    return first;
}

void Mesh::resetAppendBases()
{
    vertexBase = colorBase = normalBase = faceBase = 0;
    for (int c = 0; c < texFaceSets.getCount(); ++c) texFaceSets[c]->base = 0;
    for (int c = 0; c < texCoordSets.getCount(); ++c) texCoordSets[c]->base = 0;
}

void Mesh::setRenderCallback(MeshRenderCallback function, int value, void* object)
{
    renderCallback = function;
    renderCallbackValue = value;
    renderCallbackObject = object;
}
