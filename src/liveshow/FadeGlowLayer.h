#pragma once

#include "bases/PartSTD.h"
#include "core/Ref.h"

class Mesh;
class RenderTarget;
class Texture;

// Dissolves the picture into large glowing pixels: the scene drawn again (pass 16) at
// 256 x 256 is shrunk by the amount, then stretched back over the whole screen with point
// sampling, each enlarged pixel times twice one cell of the "FADEGLOW" texture. While active
// it replaces the screen: the current target is cleared before the final draw.
class FadeGlowLayer : public PartSTD {
public:
    static constexpr int targetSize = 256;

    explicit FadeGlowLayer(PartSTDFunctions* owner);
    ~FadeGlowLayer() override;

    // Takes the target amount at once (no easing); draws only while active in the normal frame.
    void render(Object* caller, int passFlags) override;
    void update(double seconds) override;
    virtual void setActive(bool on) { active = on; }

    // Builds the quad, the two targets and loads the cell texture; time and amounts back to 0.
    void init();
    // Active from 1e-7 on, inactive below it.
    void setAmount(float value);

    bool isActive() const { return active; }
    double getTime() const { return time; }
    float getCurrentAmount() const { return currentAmount; }
    RenderTarget* getSceneTarget() const { return sceneTarget.get(); }
    RenderTarget* getSmallTarget() const { return smallTarget.get(); }
    Texture* getCellTexture() const { return cellTexture.get(); }

private:
    Ref<Mesh> quad;
    Ref<RenderTarget> sceneTarget;
    Ref<RenderTarget> smallTarget;
    Ref<Texture> cellTexture;
    double time = 0;
    bool active = false;
    float targetAmount = 0;
    float currentAmount = 0;
};
