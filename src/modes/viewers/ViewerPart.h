#pragma once

#include "core/Array.h"
#include "core/Ref.h"
#include "modes/viewers/ViewerControls.h"

class AmbientRenderLight;
class DirectionalRenderLight;
class Effect13;
class Effect20;
class Effect37;
class Effect38;
class Effect39;
class Effect6;
class MeshContainer;
class FeedbackLayer;
class ScreenFilter1;
class SkyBox;

// The object viewer: one scene (the configuration's loadedObject) with its animation running,
// seen through the orbit camera or the scene's first camera, the object turned by the right
// mouse button, lit by the scene's lights, the ambient light of ObjectBright and, when
// RGBDirLights is set, a red, a green and a blue test light; fog, an optional glow filter and a
// two-line status text. A restarts the animation, B marks the time and C jumps back to it.
class ViewerPart : public ViewerControls {
public:
    explicit ViewerPart(Renderer* renderer);
    ~ViewerPart() override;

    void init() override;
    // This mode shows no loading screen.
    void preload() override {}
    void update(double seconds) override;
    void render(Object* caller, int pass) override;
    void onKey(int key, int released) override;

    MeshContainer* getScene() const { return scene.get(); }
    int getTestLightCount() const { return testLights.getCount(); }
    DirectionalRenderLight* getTestLight(int index) const { return testLights[index].get(); }
    AmbientRenderLight* getAmbientLight() const { return ambientLight.get(); }
    Effect6* getMirrorFloor() const { return mirrorFloor.get(); }
    Effect37* getTextureProjector() const { return textureProjector.get(); }
    Effect38* getReflectingWater() const { return reflectingWater.get(); }
    Effect39* getDotPlane() const { return dotPlane.get(); }
    Effect20* getFog() const { return fog.get(); }

private:
    Ref<SkyBox> skyBox;
    Ref<ScreenFilter1> glowFilter;
    Ref<FeedbackLayer> feedbackLayer;
    Ref<AmbientRenderLight> ambientLight;
    Ref<MeshContainer> scene;
    Ref<Effect6> mirrorFloor;
    Ref<Effect13> printer;
    Array<Ref<DirectionalRenderLight>> testLights;
    Ref<Effect37> textureProjector;
    Ref<Effect38> reflectingWater;
    Ref<Effect39> dotPlane;
    Ref<Effect20> fog;
};
