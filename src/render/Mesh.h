#pragma once

#include <cstdint>

#include "core/Array.h"
#include "core/Color.h"
#include "core/Matrix.h"
#include "core/Object.h"
#include "core/Ref.h"
#include "core/String.h"
#include "core/Vector3.h"

class wFile;
class Mesh;
class MeshDisplay;
class MeshDisplayMaterial;
class Renderer;

// A winged-edge word: the neighbouring face in bits 0 to 26, the neighbour's own edge number in
// bits 27 and 28; bits 29 and 30 are the stencil shadow renderer's per-frame marks.
constexpr int32_t noNeighbor = 0xFFFF;
constexpr int32_t neighborFaceMask = 0x07FFFFFF;
constexpr int neighborEdgeShift = 27;
constexpr int32_t neighborMarkBits = (1 << 29) | (1 << 30);

// One triangle: per corner a vertex, normal and colour index, its material, its unit normal
// and, per edge, the winged-edge word of the face across it.
class Face : public Object {
public:
    Face();

    Face* setVertexIndices(int a, int b, int c);
    Face* setNormalIndices(int a, int b, int c);
    Face* setColorIndices(int a, int b, int c);
    Face* setMaterial(int m);
    Face* normalIndicesFromVertices();
    Face* colorIndicesFromVertices();
    // Makes indices counted from the mesh's append bases absolute; the material is untouched.
    Face* addMeshBases(const Mesh* mesh);

    // Decodes the word of edge e. False when the edge has no usable neighbour: the sentinel
    // (any face number of 65535 or more), a face number at or beyond faceCount, or an edge
    // number above 2.
    bool getNeighbor(int e, int faceCount, int& face, int& edge) const;
    static bool decodeNeighbor(int32_t word, int faceCount, int& face, int& edge);

    void serialize(wFile& file) override;
    void import(wFile& file) override;

    int32_t vertexIndices[3];
    int32_t normalIndices[3];
    int32_t colorIndices[3];
    int32_t material;
    Vector3 normal;
    // Work state of the stencil shadow renderer; not stored.
    uint8_t facesAwayFromLight = 0;
    int32_t neighbors[3];
};

// The coordinate indices of one face in one texture channel, in the face's corner order.
class TexFace : public Object {
public:
    TexFace* setIndices(int a, int b, int c);
    // Adds the append base of the mesh's coordinate set of that channel.
    TexFace* addSetBase(const Mesh* mesh, int channel);

    void serialize(wFile& file) override;
    void import(wFile& file) override;

    int32_t indices[3] = {0, 0, 0};
};

// One texture coordinate; only the first components of its channel reach the vertex.
class TexCoord : public Object {
public:
    void set(float nu, float nv, float nw, float nq);

    void serialize(wFile& file) override;
    void import(wFile& file) override;

    float u = 0, v = 0, w = 0, q = 0;
};

// One channel's texture faces, one per mesh face at the face's own index.
class TexFaceSet : public Object {
public:
    void setCount(int n);
    void add(int n, bool setBase);
    TexFace* get(int i) { return texFaces.at(base + i); }
    int getCount() const { return texFaces.getCount(); }

    void serialize(wFile& file) override;
    void import(wFile& file) override;

    Array<TexFace> texFaces;
    int32_t base = 0;
};

// One channel's texture coordinates and how many of their floats reach the vertex (1 to 4).
class TexCoordSet : public Object {
public:
    void setCount(int n, int componentCount);
    void add(int n, bool setBase, int componentCount);
    TexCoord* get(int i) { return coords.at(base + i); }
    int getCount() const { return coords.getCount(); }

    void serialize(wFile& file) override;
    void import(wFile& file) override;

    Array<TexCoord> coords;
    int32_t components = 2;
    int32_t base = 0;
};

// One bone's share of a vertex. Held by value only, so it carries no reference count.
class SkinInfluence {
public:
    virtual ~SkinInfluence() = default;
    virtual void serialize(wFile& file);
    virtual void import(wFile& file);

    float weight = 0;
    int32_t bone = -1;
};

// The influences of one vertex; extraBone is packed after them for device vertex blending.
class SkinWeights : public Object {
public:
    void serialize(wFile& file) override;
    void import(wFile& file) override;

    Array<SkinInfluence> influences;
    int32_t extraBone = 0;
};

class BoundingBox : public Object {
public:
    void serialize(wFile& file) override;
    void import(wFile& file) override;

    Vector3 center;
    float radius = 0;
    Vector3 min;
    Vector3 max;
};

// How a group of faces is drawn: texture names per stage, colours, lighting, culling, blending.
// Blend factors and the blend operation use the Renderer's abstract encoding.
class Material : public Object {
public:
    void serialize(wFile& file) override;
    void import(wFile& file) override;

    Array<String> textureNames;
    String name;
    Color diffuse, ambient, specular, emissive;
    float power = 0;
    bool lit = false;
    bool twoSided = true;
    bool clearTextureWhenUntextured = false;
    int32_t srcBlend = 1;
    int32_t destBlend = 0;
    int32_t blendOp = 0;
};

// What skinning needs of a scene node: its current world matrix and the mesh it holds (null
// for a node without one). The scene graph's nodes implement it.
class SkinNode {
public:
    virtual ~SkinNode() = default;
    virtual Matrix getSkinWorldMatrix() = 0;
    virtual Mesh* getSkinMesh() = 0;
};

// A source of animated vertex positions: the scene graph's coordinate interpolator, point i of
// its current segment.
class PointSource {
public:
    virtual ~PointSource() = default;
    virtual int getPointCount() = 0;
    virtual Vector3 getPoint(int i) = 0;
};

// Called before each display part is drawn, with the part's material; the result is ignored.
using MeshRenderCallback = bool (*)(Mesh* mesh, MeshDisplayMaterial* material, int value,
                                    void* object);

// The triangle mesh: independently indexed lists of positions, normals and colours, up to
// eight texture channels with their own per-face indices, materials, skin weights, and the
// derived data (face normals, bounds, winged edges) the renderers need. Builders append
// pieces through the append bases, so that a piece's own indices count from zero.
class Mesh : public Object {
public:
    Mesh();
    ~Mesh() override;
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;

    // Sizing: each replaces a whole list by n default elements; append bases stay.
    void setNumberOfVertices(int n);
    void setNumberOfNormals(int n);
    void setNumberOfFaces(int n);
    void setNumberOfMaterials(int n);
    // Only a different count replaces the channels (by n new empty ones).
    void setNumberOfTextureSets(int n);

    // Appending: setBase first moves the base to the current end.
    void addVertices(int n, bool setBase);
    void addNormals(int n, bool setBase);
    void addColors(int n, bool setBase);
    void addFaces(int n, bool setBase);
    // Returns the index of the first new material.
    int addMaterials(int n);
    void resetAppendBases();

    // Element access relative to the append bases; no bounds checks.
    Vector3* getVertex(int i) { return vertices.at(vertexBase + i); }
    Vector3* getNormal(int i) { return normals.at(normalBase + i); }
    Color* getColor(int i) { return colors.at(colorBase + i); }
    Face* getFace(int i) { return faces.at(faceBase + i); }
    Material* getMaterial(int i) { return materials.at(i); }
    TexFaceSet* getTexFaceSet(int i) { return texFaceSets[i].get(); }
    TexCoordSet* getTexCoordSet(int i) { return texCoordSets[i].get(); }

    int getNumVertices() const { return vertices.getCount(); }
    int getNumNormals() const { return normals.getCount(); }
    int getNumColors() const { return colors.getCount(); }
    int getNumFaces() const { return faces.getCount(); }
    int getNumMaterials() const { return materials.getCount(); }
    int getNumTextureSets() const { return texFaceSets.getCount(); }
    String getName() const { return name; }
    void setName(const String& newName) { name = newName; }
    BoundingBox& getBoundingBox() { return boundingBox; }
    MeshDisplay* getDisplay() const { return display; }

    void setRenderCallback(MeshRenderCallback function, int value, void* object);

    // The record. import reads with every count bounded by the bytes left; a record that
    // cannot be right is reported fatally and leaves the mesh empty (see wasCorrupt).
    void serialize(wFile& file) override;
    void import(wFile& file) override;
    // True when the last import rejected its record.
    bool wasCorrupt() const { return corruptRecord; }

    // Geometry.
    // The unit normal of the triangle a, b, c as every face normal is made; a triangle without
    // area gets (0, 1, 0).
    static Vector3 faceNormalOf(const Vector3& a, const Vector3& b, const Vector3& c);
    void generateFaceNormals();
    void generateSmoothNormals();
    void generateBoundingBox(Matrix m);
    void generateWingedEdgeArray();
    void generateShadowData();
    void generateSkinWeights();
    void updateSkin();
    void setVerticesFromInterpolator(PointSource& interpolator);

    // Display. createMeshDisplay replaces any display by a new one made for the renderer, with
    // dynamic vertex buffers when asked (for updateMeshDisplay); faces are grouped by material
    // and cut into parts the device can draw with 16-bit indices in one call. A mesh without
    // faces gets a display without parts, which draws nothing.
    void createMeshDisplay(Renderer* renderer, bool dynamic);
    void renderMeshDisplay();
    // Rewrites the chosen attributes of a display built dynamic; nothing without a display or
    // for a static one.
    void updateMeshDisplay(bool normals, bool colors, bool texCoords, bool positions);
    // In the built display, every texture slot whose material name equals oldName (compared
    // lower-cased) takes newName; the Material keeps its names.
    void replaceTexture(const String& oldName, const String& newName);
    // Drops the display and its device buffers.
    void deleteMeshDisplay();

    bool skinWeightsToCompute = true;
    // Not owned; filled by the scene container.
    Array<SkinNode*> bones;
    Array<Matrix> boneBindMatrices;
    Matrix bindMatrix;
    // Not owned; the node that owns this mesh while it is skinned.
    SkinNode* skinnedNode = nullptr;
    Array<SkinWeights> skinWeights;
    Array<Vector3> bindPositions;
    int32_t reserved = 0;
    Array<Face> faces;
    Array<Ref<TexFaceSet>> texFaceSets;
    Array<Ref<TexCoordSet>> texCoordSets;
    Array<Material> materials;
    Array<Vector3> vertices;
    Array<Vector3> normals;
    Array<Color> colors;
    Array<SkinWeights> blendWeights;
    int32_t vertexBase = 0, colorBase = 0, normalBase = 0, faceBase = 0;
    // Owned; null until the display is built.
    MeshDisplay* display = nullptr;
    // Not owned; the renderer of the last display build.
    Renderer* renderer = nullptr;
    BoundingBox boundingBox;
    String name;
    bool wingedEdgesToCompute = true;
    bool faceNormalsDirty = true;
    MeshRenderCallback renderCallback = nullptr;
    int32_t renderCallbackValue = 0;
    void* renderCallbackObject = nullptr;

    // A mesh can hold at most this many texture channels (the display's corner records).
    static constexpr int maxTextureChannels = 8;

private:
    void clearRecordedData();
    void repairAfterImport();
    void positionsChanged();

    bool corruptRecord = false;
    bool shortInterpolatorLogged = false;
};
