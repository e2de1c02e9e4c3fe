#pragma once

#include "core/String.h"
#include "core/Vector3.h"
#include "effects/TemplateCopyEffect.h"

// Many copies of one template scene in a single mesh, one copy per anchor point taken from the
// vertices of the scene "intro_raypoints": each copy's z axis points at the centre and the copy
// shrinks with its distance from it. The anchors never move.
class Effect41 : public TemplateCopyEffect {
public:
    explicit Effect41(Renderer* renderer);
    ~Effect41() override;

    // Time 0; the anchors, and the copies of the named template scene (about ten loading-screen
    // steps in all).
    void init(String templateName);

    // Puts every copy at its anchor for the current centre, fade distance and stretch.
    void placeCopies() override;

    const Vector3& getAnchor(int k) const { return anchors[k]; }

    // Whether the next init of this class copies the template's material (only the first one
    // in the process does); rearm makes the next one copy it again.
    static bool isMaterialPending();
    static void rearmMaterialCopy();
};
