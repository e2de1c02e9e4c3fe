#pragma once

#include "core/Ref.h"
#include "liveshow/ScenePart.h"

class Effect15;
class Effect25;
class Matrix;
class Mesh;
class PartSTD7;
class RenderTarget;
class Texture;

// Scene 9 of the live show: a room whose six walls are the ripple-water surface, with the hair
// ball in the middle (six more while key slot 16 is held) and, while key slot 14 is held, a
// framed picture-in-picture window showing a second ring-and-bubble scene that slides right.
// Everything here runs at half speed; the scene draws only in the passes that place its camera,
// so it is invisible in reflections and glow re-renders. It takes no glow filter.
class PartSTD9 : public ScenePart {
public:
    static constexpr int setupCount = 4;
    static constexpr int pictureKey = 14;
    static constexpr int crowdKey = 16;
    static constexpr int pictureSize = 256;

    explicit PartSTD9(PartSTDFunctions* owner);
    ~PartSTD9() override;

    // Builds everything, then draws itself once in the normal pass.
    void init();
    void render(Object* caller, int pass) override;
    // Half the step for the clock, the effects and the inner scene.
    void update(double seconds) override;
    // Also draws the inner scene once.
    void warmUp();

    static Vector3 setupEye(int setup, float u);
    // The placement of wall index (0 to 5) of the room.
    static Matrix wallTransform(int index);
    // Where the window sits while key slot 14 is held: its offset from the centre.
    Matrix pictureTransform() const;

    Effect15* getRipples() const { return ripples.get(); }
    Effect25* getFuzzy() const { return fuzzy.get(); }
    PartSTD7* getInner() const { return inner.get(); }
    RenderTarget* getPictureTarget() const { return pictureTarget.get(); }
    Texture* getFrameTexture() const { return frameTexture.get(); }
    Mesh* getQuad() const { return quad.get(); }
    float getPictureOffset() const { return pipOffset; }
    float getPicturePhase() const { return pipPhase; }
    bool isPictureHeld() const { return pipHeld; }

private:
    void renderPicture(Object* caller, int pass);

    Ref<Effect15> ripples;
    Ref<Effect25> fuzzy;
    Ref<PartSTD7> inner;
    Ref<RenderTarget> pictureTarget;
    Ref<Texture> frameTexture;
    Ref<Mesh> quad;
    // The window's state while the key is held and between presses: part time of the last
    // move (taken at the first move), the phase that picks each press's height and start, the
    // slide, and whether the key was down at the last render.
    double pipLastTime = 0;
    bool pipClockStarted = false;
    float pipPhase = 0;
    float pipOffset = 0;
    bool pipHeld = false;
};
