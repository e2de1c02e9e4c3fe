#pragma once

#include "core/Array.h"
#include "core/Ref.h"
#include "core/Vector3.h"
#include "modes/viewers/ViewerControls.h"

class AmbientRenderLight;
class DirectionalRenderLight;
class Effect13;
class Effect6;
class MeshContainer;
class Particles;
class FeedbackLayer;
class ScreenFilter1;
class SkyBox;

// Mode 4, the test bench of stencil shadows and additive and subtractive particles: the scene
// of loadedObject ten times a frame (where the mouse puts it, riding on a light that circles
// the scene, and on eight wandering orbits), the first copy casting stencil shadows from that
// light, inside a field of 2000 "BumpGlow" particles drifting along -x.
class BumpViewerPart : public ViewerControls {
public:
    static constexpr int particleCount = 2000;
    static constexpr int orbitCount = 8;
    // The particles drift along -x and wrap from below -edge to +edge.
    static constexpr float edge = 500;

    explicit BumpViewerPart(Renderer* renderer);
    ~BumpViewerPart() override;

    void init() override;
    // No loading screen in this mode.
    void preload() override;
    void update(double seconds) override;
    void render(Object* caller, int pass) override;
    // Every key is ignored (the shell still takes the screen shot on A).
    void onKey(int key, int released) override;

    // Where the circling light is at a time: (-200, 0, 0) turned about X by 0.3003003 t and
    // about Y by 0.2 t.
    static Vector3 lightPosition(float t);

    MeshContainer* getScene() const { return scene.get(); }
    Particles* getParticles() const { return particles.get(); }
    const Array<Vector3>& getBasePositions() const { return basePositions; }
    const Array<float>& getSpeeds() const { return speeds; }
    const Array<int>& getMaterials() const { return materials; }

private:
    // Writes the particle records from the base positions and moves the base positions on by
    // one step each, wrapping at the edge.
    void moveParticles();

    Ref<SkyBox> skyBox;
    Ref<ScreenFilter1> glowFilter;
    // Made and initialised like the other viewers' layers, never drawn.
    Ref<FeedbackLayer> feedbackLayer;
    Ref<AmbientRenderLight> ambientLight;
    Ref<MeshContainer> scene;
    Ref<Effect6> mirrorFloor;
    Ref<Effect13> printer;
    Ref<Particles> particles;
    Array<Ref<DirectionalRenderLight>> testLights;
    Array<Vector3> basePositions;
    // Units per render call.
    Array<float> speeds;
    // 0 adds, 1 subtracts.
    Array<int> materials;
};
