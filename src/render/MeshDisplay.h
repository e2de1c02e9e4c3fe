#pragma once

#include <cstdint>

#include "core/Array.h"
#include "core/Color.h"
#include "core/Object.h"
#include "core/Ref.h"
#include "core/String.h"

class Mesh;
class MeshDisplay;
class Renderer;
class Texture;
class CubeTexture;
class SphereMapTexture;
class VertexBuffer;
class IndexBuffer;

// One texture stage of a display material, chosen from a material texture name: "notexture"
// leaves the stage empty; "!envi-" and "!envi2-" anywhere in the name ask for the cube texture
// of the rest of the name, "!senvi-" and "!senvi2-" for the sphere map; any other name is a
// plain texture. The "2" markers keep the environment fixed in the world while the camera turns.
class TextureSlot : public Object {
public:
    static constexpr int noTexture = 0;
    static constexpr int plainTexture = 1;
    static constexpr int cubeMap = 2;
    static constexpr int sphereMap = 3;

    explicit TextureSlot(const String& name);
    ~TextureSlot() override;

    // Chooses the texture again; the references of the other kinds keep what they held.
    void setName(const String& name);
    // Binds the slot's texture on the stage. A camera-relative texture keeps its flag on until
    // finishDraw, so that the part is drawn with the camera-relative stage set-up.
    void apply(Renderer* renderer, int stage);
    // Switches a camera-relative texture's flag off again once the part is drawn.
    void finishDraw();

    Ref<Texture> texture;
    Ref<CubeTexture> cubeTexture;
    Ref<SphereMapTexture> sphereMapTexture;
    bool cameraRelative = false;
    int32_t kind = noTexture;
};

// A part's copy of the mesh Material it was built from; later changes of the Material reach
// the display only through a rebuild. A render callback may change it before each draw.
class MeshDisplayMaterial : public Object {
public:
    Array<Ref<TextureSlot>> textureSlots;
    Color diffuse{0, 0, 0, 1};
    Color ambient{0, 0, 0, 1};
    Color specular{0, 0, 0, 1};
    Color emissive{0, 0, 0, 1};
    float power = 0;
    bool lit = false;
    bool clearTextureWhenUntextured = false;
    int32_t srcBlend = 1;
    int32_t destBlend = 0;
    int32_t blendOp = 0;
    bool twoSided = true;
    int32_t materialIndex = 0;
};

// One draw call of a display: the device vertices and 16-bit indices of one chunk of one
// material's faces. A dynamic part remembers which mesh element each device vertex came from,
// so that its attributes can be rewritten in place.
class MeshDisplayPart : public Object {
public:
    explicit MeshDisplayPart(MeshDisplay* owner);
    ~MeshDisplayPart() override;

    void render(Renderer* renderer);

    Ref<VertexBuffer> vertexBuffer;
    Ref<IndexBuffer> indexBuffer;
    Ref<MeshDisplayMaterial> material;
    Array<int> sourceVertices;
    Array<int> sourceNormals;
    Array<int> sourceColors;
    // Channel c of device vertex j at c + j x channel count.
    Array<int> sourceTexCoords;
    MeshDisplay* display;
};

// The device-side copy of a Mesh, owned by it: its parts in material order, then chunk order.
class MeshDisplay : public Object {
public:
    explicit MeshDisplay(Mesh* owner) : mesh(owner) {}
    ~MeshDisplay() override;

    int getPartCount() const { return parts.getCount(); }
    MeshDisplayPart* getPart(int i) const { return parts[i].get(); }

    Array<Ref<MeshDisplayPart>> parts;
    Mesh* mesh;
};
