#pragma once

#include "core/Object.h"
#include "core/Ref.h"

class Mesh;
class Renderer;
class RenderTarget;

// A fading trail that turns and zooms: every frame the accumulation texture is darkened, the
// new picture (which the owner drew into the source target) is added, the result replaces
// what the current target holds, and the accumulation is copied onto itself turned by an angle
// and scaled by a zoom about the texture centre, so that older pictures spiral in or out. It
// asks for no re-render of the scene.
class ScreenFilter3 : public Object {
public:
    static constexpr int targetSize = 512;

    explicit ScreenFilter3(Renderer* renderer);
    ~ScreenFilter3() override;

    // Only in the normal frame: expects the new picture in the source target and the target
    // that receives the result to be current; the caller is not used.
    virtual void render(Object* caller, int passFlags);
    virtual void update(double seconds);

    void setTargets(Ref<RenderTarget> feedback, Ref<RenderTarget> source);
    // Both arguments are ignored. Without a feedback target both targets are made anew at
    // 512 x 512 and cleared; a missing source target is made likewise. Then fade 0.2, angle 0,
    // zoom 1, bias 0.
    void init(int ignored, float ignoredWidth);

    // The share of the old trail kept each frame is bias + fade.
    void setFade(float value) { fade = value; }
    // Degrees of turn per rendered frame.
    void setAngle(float degrees) { angle = degrees; }
    // The texture-coordinate scale of the copy: below 1 the trail grows, above 1 it shrinks.
    void setZoom(float value) { zoom = value; }
    void setBias(float value) { bias = value; }

    float getFade() const { return fade; }
    float getAngle() const { return angle; }
    float getZoom() const { return zoom; }
    float getBias() const { return bias; }
    RenderTarget* getFeedbackTarget() const { return feedbackTarget.get(); }
    RenderTarget* getSourceTarget() const { return sourceTarget.get(); }

private:
    Ref<Mesh> quad;
    Ref<RenderTarget> feedbackTarget;
    Ref<RenderTarget> sourceTarget;
    Renderer* renderer;
    float fade = 0.2f;
    float angle = 0;
    float zoom = 1;
    float bias = 0;
};
