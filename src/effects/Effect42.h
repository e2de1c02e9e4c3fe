#pragma once

#include "core/String.h"
#include "core/Vector3.h"
#include "effects/TemplateCopyEffect.h"

// The swarm twin of Effect41: 300 copies of a template scene in one mesh, each on an anchor of
// its own that circles the vertical axis (heights -500 to 500, radii 500 to 600, up to 10
// degrees per second of effect time), its z axis towards the centre and shrunk with its
// distance from it.
class Effect42 : public TemplateCopyEffect {
public:
    explicit Effect42(Renderer* renderer);
    ~Effect42() override;

    // Time 0; 300 random anchors (three random numbers each) and the copies of the named
    // template scene (a loading-screen step every 30 copies).
    void init(String templateName);

    // Puts every copy at its anchor's place at the current time.
    void placeCopies() override;
    // Where anchor k is at the effect's current time.
    Vector3 anchorPosition(int k) const;

    // The anchor record: height, radius and angular speed.
    const Vector3& getAnchor(int k) const { return anchors[k]; }

    static bool isMaterialPending();
    static void rearmMaterialCopy();

    static constexpr int anchorCount = 300;
};
