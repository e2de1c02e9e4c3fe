#pragma once

#include "core/Ref.h"
#include "liveshow/ScenePart.h"

class Effect2;
class Effect20;
class Effect33;
class SkyBox;

// Scene 2 of the live show: the spiral tubes inside a sky box, seen from a wide orbit, in fog
// that key slot 14 clears while held, with a bump-mapped picture over it while key slot 16 is
// held. Draws the glow filter it is handed.
class PartSTD2 : public ScenePart {
public:
    static constexpr int setupCount = 5;
    static constexpr int noFogKey = 14;
    static constexpr int bumpKey = 16;

    explicit PartSTD2(PartSTDFunctions* owner);
    ~PartSTD2() override;

    void init();
    void render(Object* caller, int pass) override;
    void update(double seconds) override;
    using ScenePart::setGlowFilter;

    // The eye of a set-up at part time u.
    static Vector3 setupEye(int setup, float u);

    SkyBox* getSkyBox() const { return skyBox.get(); }
    Effect2* getBumpPicture() const { return bumpPicture.get(); }
    Effect20* getFog() const { return fog.get(); }
    Effect33* getSpirals() const { return spirals.get(); }

private:
    Ref<SkyBox> skyBox;
    Ref<Effect2> bumpPicture;
    Ref<Effect20> fog;
    Ref<Effect33> spirals;
};
