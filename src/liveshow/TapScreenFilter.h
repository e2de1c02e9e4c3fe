#pragma once

#include "core/Object.h"
#include "core/Ref.h"
#include "liveshow/screenFilter.h"

class Mesh;
class Renderer;
class RenderTarget;

// The frame of the screen filters that sum four shifted taps of the re-rendered scene through
// four texture stages: the targets, the tap spread and the intensity, the pass that re-renders
// the scene and sets up the taps, and the last draw that adds the result over the picture.
// Targets it is not handed are made at 128 x 128. It draws only when the pass has the bit of
// the normal frame, so the re-render it asks for never reaches it.
class TapScreenFilter : public Object {
public:
    explicit TapScreenFilter(Renderer* renderer);
    ~TapScreenFilter() override;

    virtual void render(Object* caller, int passFlags) = 0;
    virtual void update(double seconds);

    // Shared targets, taken before init; any of them may be empty (init then makes it).
    void setTargets(Ref<RenderTarget> a, Ref<RenderTarget> b, Ref<RenderTarget> scene);
    // The int is ignored: the filter always uses four taps. A third of width is the spread.
    void init(int ignored, float width);
    void setIntensity(float value) { intensity = value; }

    float getIntensity() const { return intensity; }
    float getWidth() const { return width; }
    RenderTarget* getTargetA() const { return targetA.get(); }
    RenderTarget* getTargetB() const { return targetB.get(); }
    RenderTarget* getSceneTarget() const { return sceneTarget.get(); }

protected:
    // What a tap pass replaces and puts back.
    struct TapPass {
        Ref<RenderTarget> picture;
        screenFilter::KeptView view;
    };
    // Whether the pass may draw: the normal frame, with the quad and all three targets.
    bool canDraw(int passFlags) const;
    // Re-renders the scene into the scene target, sets up the screen space, unlit drawing at
    // once without depth, the blend factors ONE and ONE with alpha blending as asked, and the
    // scene target on the four tap stages.
    TapPass beginTaps(bool alphaBlending);
    // Target B added over the picture through the plain quad, then the kept view put back.
    void addResult(const TapPass& pass);

    Ref<Mesh> quad;
    Ref<RenderTarget> targetA;
    Ref<RenderTarget> targetB;
    Ref<RenderTarget> sceneTarget;
    Renderer* renderer;
    int halfTaps = 2;
    float width = 0;
    float intensity = 0.2f;
};
