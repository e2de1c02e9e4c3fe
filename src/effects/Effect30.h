#pragma once

#include "core/Array.h"
#include "core/Matrix.h"
#include "core/Ref.h"
#include "core/String.h"
#include "effects/Effect.h"

class Mesh;
class MeshContainer;
class Texture;

// A coat of fur on a scene object: the object drawn unchanged, then eight semi-transparent
// copies of its surface, each pushed a little further out along the vertex normals and
// textured with the specks of "fur_alpha+fur_alpha", laid on every triangle in its true shape
// at 1/120 texture units per world unit. The shells keep the node poses of the moment they
// were built. Drawn in passes 1 and 16.
class Effect30 : public Effect {
public:
    explicit Effect30(Renderer* renderer);
    ~Effect30() override;

    // Time 0; loads a fresh copy of the named scene and the fur texture and builds the shells.
    void init(const String& objectName);

    void render(Object* caller, int pass) override;
    void advanceTime(double seconds) override;

    // One shell mesh per scene node (an empty slot for a node without a mesh), from the
    // nodes' current world matrices.
    void buildShells();

    MeshContainer* getObject() const { return object.get(); }
    int getShellSlotCount() const { return shells.getCount(); }
    Mesh* getShell(int index) const { return shells[index].get(); }
    Texture* getFurTexture() const { return furTexture.get(); }
    int getShellCount() const { return shellCount; }

private:
    Ref<MeshContainer> object;
    Array<Ref<Mesh>> shells;
    Ref<Texture> furTexture;
    Matrix transform;
    int shellCount = 8;
    float shellSpacing = 0.5f;
    float textureScale = 0.008333334f;
};

// The texture origin of face f of a shell: a pseudo-random point of [0, 1) x [0, 1) from the
// face number, so that neighbouring triangles do not show the same specks.
void furFaceOrigin(int face, float& u, float& v);
