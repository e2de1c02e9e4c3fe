#pragma once

#include "bases/PartSTD.h"
#include "core/Ref.h"

class Matrix;
class ScreenFilter1;
class Vector3;

// What the twelve scenes of the live show share: the part clock, the camera set-up key (key
// slot 12) in its press and release forms, the orbit camera, the camera and glow drawn only in
// the passes that make a picture of the scene's own (the normal frame and the glow layers'
// pass 16), and the default warm-up. The owner calls init, setGlowFilter and warmUp on the
// concrete classes; the scenes that take a glow filter make setGlowFilter public.
class ScenePart : public PartSTD {
public:
    static constexpr int setupKey = 12;

    explicit ScenePart(PartSTDFunctions* owner);
    ~ScenePart() override;

    // One update with 0 and one render with no caller in the normal pass, so that everything
    // the scene shows has been built and drawn once before the show.
    void warmUp();

    double getTime() const { return time; }
    int getCameraSetup() const { return cameraSetup; }
    bool isKeyLatched() const { return keyLatch; }
    bool isGlowOn() const { return glowOn; }
    ScreenFilter1* getGlowFilter() const { return glowFilter.get(); }

    // The orbit eye (a sin 1.5u, b + c sin u, d cos 1.5u).
    static Vector3 orbit(float a, float b, float c, float d, float u);
    // True in the passes in which a scene sets its camera and draws its glow: those with the
    // normal frame's bit, and the glow layers' pass. Re-renders for reflections, screen
    // filters, mirrors and projectors keep the view of the component that asked.
    static bool placesCamera(int pass);
    // The camera-to-world matrix of a viewer at eye looking at target, up (0, 1, 0).
    static Matrix lookAt(const Vector3& eye, const Vector3& target);

protected:
    // Whether the owner's key slot holds a note.
    bool isKeyDown(int slot) { return getKey(slot) != 0; }
    // Edge detection of the set-up key: true on the first render that sees it down after it
    // was up. A key held over many renders counts once.
    bool setupKeyPressed();
    // The press form: a new press moves to the next of setupCount set-ups, wrapping to 0.
    void advanceSetupOnPress(int setupCount);
    // The release form: the set-up moves on when a held key is let go.
    void advanceSetupOnRelease(int setupCount);
    // The camera looking at target from eye, sent as the view.
    void placeCamera(const Vector3& eye, const Vector3& target);
    // Takes the filter (empty when glow is off); glowOn follows whether it holds one.
    void setGlowFilter(Ref<ScreenFilter1> filter);
    // The glow filter over the picture, last in the scene, in the passes that place the camera.
    void renderGlow(Object* caller, int pass);
    // Both back to 0: the state after init.
    void resetSetup();

    double time = 0;
    Ref<ScreenFilter1> glowFilter;
    bool glowOn = false;
    bool keyLatch = false;
    int cameraSetup = 0;
};
