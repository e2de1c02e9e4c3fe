#pragma once

#include "core/Ref.h"
#include "liveshow/ScenePart.h"

class AmbientRenderLight;
class DirectionalRenderLight;
class Effect20;
class Effect21;
class Effect3;
class SkyBox;

// Scene 3 of the live show: a sky box in fog with the glowing fog sheets, lit by a strong
// directional light, and the torus-knot tube while key slot 14 is held. Key slot 15 hides the
// fog sheets, key slot 16 the sky box and the fog (black background). Draws the glow filter.
class PartSTD3 : public ScenePart {
public:
    static constexpr int setupCount = 5;
    static constexpr int knotKey = 14;
    static constexpr int noSheetsKey = 15;
    static constexpr int blackKey = 16;

    explicit PartSTD3(PartSTDFunctions* owner);
    ~PartSTD3() override;

    void init();
    void render(Object* caller, int pass) override;
    void update(double seconds) override;
    using ScenePart::setGlowFilter;
    // Also draws the torus knot once, which the scene shows only while a key is held.
    void warmUp();

    // The orbit set-ups this scene shares with the box-cloud, wave-wall and pointer scenes.
    static Vector3 setupEye(int setup, float u);

    SkyBox* getSkyBox() const { return skyBox.get(); }
    Effect3* getTorusKnot() const { return torusKnot.get(); }
    Effect21* getDimensionFog() const { return dimensionFog.get(); }
    Effect20* getFog() const { return fog.get(); }
    DirectionalRenderLight* getLight() const { return light.get(); }
    AmbientRenderLight* getAmbient() const { return ambient.get(); }

private:
    Ref<SkyBox> skyBox;
    Ref<Effect3> torusKnot;
    Ref<Effect21> dimensionFog;
    Ref<Effect20> fog;
    Ref<DirectionalRenderLight> light;
    Ref<AmbientRenderLight> ambient;
};
