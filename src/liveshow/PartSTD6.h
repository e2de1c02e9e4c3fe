#pragma once

#include "core/Ref.h"
#include "liveshow/ScenePart.h"

class Effect20;
class Effect23;
class Effect9;

// Scene 6 of the live show: the metaball surface inside the spike tunnel, in fog, from four
// fixed points. Draws the glow filter.
class PartSTD6 : public ScenePart {
public:
    static constexpr int setupCount = 4;

    explicit PartSTD6(PartSTDFunctions* owner);
    ~PartSTD6() override;

    void init();
    void render(Object* caller, int pass) override;
    void update(double seconds) override;
    using ScenePart::setGlowFilter;

    static Vector3 setupEye(int setup);

    Effect9* getMetaballs() const { return metaballs.get(); }
    Effect20* getFog() const { return fog.get(); }
    Effect23* getSpikeTunnel() const { return spikeTunnel.get(); }

private:
    Ref<Effect9> metaballs;
    Ref<Effect20> fog;
    Ref<Effect23> spikeTunnel;
};
