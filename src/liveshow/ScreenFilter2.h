#pragma once

#include "core/Object.h"
#include "core/Ref.h"

class Mesh;
class Renderer;
class RenderTarget;

// The weighted glow: like ScreenFilter1 it has the scene drawn again into a small texture,
// blurs it horizontally and then vertically and adds the result over the picture, but it draws
// one tap at a time through a single stage, so it takes any number of taps, weighted by a
// raised sine that peaks at the unshifted tap.
class ScreenFilter2 : public Object {
public:
    explicit ScreenFilter2(Renderer* renderer);
    ~ScreenFilter2() override;

    virtual void render(Object* caller, int passFlags);
    virtual void update(double seconds);

    void setTargets(Ref<RenderTarget> a, Ref<RenderTarget> b, Ref<RenderTarget> scene);
    // 2 x halfTaps taps per pass, shifted by up to width texture units; halfTaps of 0 or less
    // leaves both passes empty.
    void init(int halfTaps, float width);
    // The owner sets it before every render.
    void setIntensity(float value) { intensity = value; }

    // The weight of tap i: (sin(pi i / (2 halfTaps)) + 1) x 0.5 / halfTaps x intensity.
    float tapWeight(int tap) const;
    // The shift of tap i in texture units: (i - halfTaps) x width / halfTaps.
    float tapOffset(int tap) const;

    int getHalfTaps() const { return halfTaps; }
    float getWidth() const { return width; }
    RenderTarget* getTargetA() const { return targetA.get(); }
    RenderTarget* getTargetB() const { return targetB.get(); }
    RenderTarget* getSceneTarget() const { return sceneTarget.get(); }

private:
    // One pass of taps into target, reading source; horizontal shifts u, vertical shifts v.
    void blurPass(RenderTarget* source, RenderTarget* target, bool horizontal);

    Ref<Mesh> quad;
    Ref<RenderTarget> targetA;
    Ref<RenderTarget> targetB;
    Ref<RenderTarget> sceneTarget;
    Renderer* renderer;
    int halfTaps = 0;
    float width = 0;
    float intensity = 0.2f;
};
