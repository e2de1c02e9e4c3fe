#pragma once

#include "core/Array.h"
#include "core/Ref.h"
#include "core/String.h"
#include "core/Vector3.h"
#include "effects/Effect.h"

class Mesh;

// The swarm twin of Effect41: 300 copies of a template scene in one mesh, each on an anchor of
// its own that circles the vertical axis (heights -500 to 500, radii 500 to 600, up to 10
// degrees per second of effect time), its z axis towards the centre and shrunk with its
// distance from it. Drawn in passes 1 and 4, recorded whole for the end of the scene.
class Effect42 : public Effect {
public:
    explicit Effect42(Renderer* renderer);
    ~Effect42() override;

    // Time 0; 300 random anchors (three random numbers each) and the copies of the named
    // template scene (a loading-screen step every 30 copies).
    void init(String templateName);

    void render(Object* caller, int pass) override;
    void advanceTime(double seconds) override;

    // Puts every copy at its anchor's place at the current time.
    void placeCopies();
    // Where anchor k is at the effect's current time.
    Vector3 anchorPosition(int k) const;

    Mesh* getCopies() const { return copies.get(); }
    int getAnchorCount() const { return anchors.getCount(); }
    // The anchor record: height, radius and angular speed.
    const Vector3& getAnchor(int k) const { return anchors[k]; }
    int getTemplateVertexCount() const { return templateVertices.getCount(); }
    const Vector3& getTemplateVertex(int m) const { return templateVertices[m]; }

    static bool isMaterialPending();
    static void rearmMaterialCopy();

    static constexpr int anchorCount = 300;

    // Written by the owners (the show player's script) and used by the next render.
    Vector3 centre;
    float fadeDistance = 100000;
    float stretch = 1.0f;

private:
    Ref<Mesh> copies;
    Array<Vector3> templateVertices;
    Array<Vector3> anchors;
};
