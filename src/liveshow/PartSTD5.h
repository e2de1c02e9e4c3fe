#pragma once

#include "core/Ref.h"
#include "liveshow/ScenePart.h"

class Effect24;

// Scene 5 of the live show: the cloud of boxes on black, from the orbit set-ups of scene 3,
// with the pulsing second layer of boxes while key slot 14 is held. It takes the glow filter
// but never draws it.
class PartSTD5 : public ScenePart {
public:
    static constexpr int setupCount = 5;
    static constexpr int pulseKey = 14;

    explicit PartSTD5(PartSTDFunctions* owner);
    ~PartSTD5() override;

    void init();
    void render(Object* caller, int pass) override;
    void update(double seconds) override;
    using ScenePart::setGlowFilter;

    Effect24* getBoxCloud() const { return boxCloud.get(); }

private:
    Ref<Effect24> boxCloud;
};
