#pragma once

#include "core/Array.h"
#include "core/Matrix.h"
#include "core/Ref.h"
#include "core/String.h"
#include "core/Vector3.h"
#include "effects/Effect.h"

class Mesh;
class MeshContainer;

// Many copies of one template scene in a single mesh, one copy per anchor point taken from the
// vertices of the scene "intro_raypoints": each copy's z axis points at the centre and the copy
// shrinks with its distance from it. The anchors never move. Drawn in passes 1 and 4, recorded
// whole for the end of the scene; the template's material decides texture, colours and culling.
class Effect41 : public Effect {
public:
    explicit Effect41(Renderer* renderer);
    ~Effect41() override;

    // Time 0; the anchors, and the copies of the named template scene (about ten loading-screen
    // steps in all).
    void init(String templateName);

    void render(Object* caller, int pass) override;
    void advanceTime(double seconds) override;

    // Puts every copy at its anchor for the current centre, fade distance and stretch.
    void placeCopies();

    Mesh* getCopies() const { return copies.get(); }
    int getAnchorCount() const { return anchors.getCount(); }
    const Vector3& getAnchor(int k) const { return anchors[k]; }
    int getTemplateVertexCount() const { return templateVertices.getCount(); }
    const Vector3& getTemplateVertex(int m) const { return templateVertices[m]; }

    // Whether the next init of this class copies the template's material (only the first one
    // in the process does); rearm makes the next one copy it again.
    static bool isMaterialPending();
    static void rearmMaterialCopy();

    // Written by the owners (the show player's script) and used by the next render.
    Vector3 centre;
    float fadeDistance = 100000;
    float stretch = 1.0f;

private:
    Ref<Mesh> copies;
    Array<Vector3> templateVertices;
    Array<Vector3> anchors;
};

// What the two template-copy effects share.

// The frame of a copy at p: z axis towards the centre, shrunk by 1 - |p - centre| / fade (0 when
// negative, and 0 for a fade distance of 0), its z axis stretched by stretch.
Matrix templateCopyFrame(const Vector3& p, const Vector3& centre, float fadeDistance, float stretch);

// Fills copies (one material, two-sided, one texture channel, dynamic display) with
// anchorCount copies of every node of the template scene that has faces, taking one
// loading-screen step every anchorCount / 10 copies. The template vertices get the nodes'
// vertices in the scene's world space. When materialPending is set, it is cleared and the first
// node's material 0 becomes the copies' material.
void buildTemplateCopies(Renderer* renderer, Mesh& copies, MeshContainer* templateScene, int anchorCount,
                         bool& materialPending, Array<Vector3>& templateVertices);

// Moves copy k of the mesh to the frame.
void placeTemplateCopy(Mesh& copies, const Array<Vector3>& templateVertices, int k, const Matrix& frame);
