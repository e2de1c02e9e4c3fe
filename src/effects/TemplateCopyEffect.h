#pragma once

#include "core/Array.h"
#include "core/Ref.h"
#include "core/String.h"
#include "core/Vector3.h"
#include "effects/Effect.h"
#include "effects/templateCopies.h"

class Mesh;

// The frame of the effects that draw many copies of one template scene in a single mesh, one
// copy per anchor, each turned towards the centre and shrunk with its distance from it. Drawn
// in passes 1 and 4, recorded whole for the end of the scene; the template's material decides
// texture, colours and culling. The derived effect makes the anchors and places the copies.
class TemplateCopyEffect : public Effect {
public:
    explicit TemplateCopyEffect(Renderer* renderer);
    ~TemplateCopyEffect() override;

    void render(Object* caller, int pass) override;
    void advanceTime(double seconds) override;

    // Puts every copy at its anchor's place.
    virtual void placeCopies() = 0;

    Mesh* getCopies() const { return copies.get(); }
    int getAnchorCount() const { return anchors.getCount(); }
    int getTemplateVertexCount() const { return templateVertices.getCount(); }
    const Vector3& getTemplateVertex(int m) const { return templateVertices[m]; }

    // Written by the owners (the show player's script) and used by the next render.
    Vector3 centre;
    float fadeDistance = 100000;
    float stretch = 1.0f;

protected:
    // Centre, fade distance and stretch back to their start values.
    void resetPlacement();
    // Time 0 and one copy of the named template scene per anchor (see buildTemplateCopies).
    void buildCopies(const String& templateName, bool& materialPending);

    Ref<Mesh> copies;
    Array<Vector3> templateVertices;
    Array<Vector3> anchors;
};
