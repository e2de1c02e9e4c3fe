#pragma once

#include "core/Ref.h"
#include "modes/viewers/ViewerControls.h"

class Effect13;
class Effect40;
class SkyBox;

// Mode 7, the cloth viewer: the mass-spring cloth inside the sky box under the orbit camera at
// distance 100 around the origin, with the triangle count, the frame rate and the time.
class EffectViewerPart : public ViewerControls {
public:
    static constexpr float cameraDistance = 100;

    explicit EffectViewerPart(Renderer* renderer);
    ~EffectViewerPart() override;

    void init() override;
    // One black frame, then the loading screen ends.
    void preload() override;
    void update(double seconds) override;
    void render(Object* caller, int pass) override;
    // Every key is ignored (the shell still takes the screen shot on A).
    void onKey(int key, int released) override;

    Effect40* getCloth() const { return cloth.get(); }

private:
    Ref<SkyBox> skyBox;
    Ref<Effect13> printer;
    Ref<Effect40> cloth;
};
