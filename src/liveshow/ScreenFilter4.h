#pragma once

#include "core/Object.h"
#include "core/Ref.h"

class Mesh;
class Renderer;
class RenderTarget;

// The radial blur: the scene is drawn again into a texture, smeared towards the centre of the
// screen in eight passes of four zoomed taps, bouncing between two textures, and the result is
// added over the picture. The second target and the scene target may be the same texture:
// the scene is read by the first pass only.
class ScreenFilter4 : public Object {
public:
    static constexpr int passCount = 8;

    explicit ScreenFilter4(Renderer* renderer);
    ~ScreenFilter4() override;

    virtual void render(Object* caller, int passFlags);
    virtual void update(double seconds);

    void setTargets(Ref<RenderTarget> a, Ref<RenderTarget> b, Ref<RenderTarget> scene);
    // The int is ignored; a third of width is the inset step of the taps (tap i shows the
    // texture inset by i x width / 4 on every side).
    void init(int ignored, float width);
    void setIntensity(float value) { intensity = value; }

    float getIntensity() const { return intensity; }
    float getWidth() const { return width; }
    RenderTarget* getTargetA() const { return targetA.get(); }
    RenderTarget* getTargetB() const { return targetB.get(); }
    RenderTarget* getSceneTarget() const { return sceneTarget.get(); }

private:
    Ref<Mesh> quad;
    Ref<RenderTarget> targetA;
    Ref<RenderTarget> targetB;
    Ref<RenderTarget> sceneTarget;
    Renderer* renderer;
    int halfTaps = 2;
    float width = 0;
    float intensity = 0.2f;
};
