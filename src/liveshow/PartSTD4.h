#pragma once

#include "core/Ref.h"
#include "liveshow/ScenePart.h"

class AmbientRenderLight;
class Effect20;
class MeshContainer;

// Scene 4 of the live show: the animated scene "hakenbogen", seen through its own first camera
// in close fog and lit by its own lights. A new press of the set-up key restarts the scene's
// animation instead of changing a camera. The glow filter it is handed is never drawn: it only
// keeps the white ambient light off, which would wash out the glow.
class PartSTD4 : public ScenePart {
public:
    explicit PartSTD4(PartSTDFunctions* owner);
    ~PartSTD4() override;

    // A missing scene is reported by the scene manager; the part then draws only its clear.
    void init();
    void render(Object* caller, int pass) override;
    void update(double seconds) override;
    using ScenePart::setGlowFilter;

    MeshContainer* getScene() const { return scene.get(); }
    Effect20* getFog() const { return fog.get(); }
    AmbientRenderLight* getAmbient() const { return ambient.get(); }

private:
    Ref<MeshContainer> scene;
    Ref<Effect20> fog;
    Ref<AmbientRenderLight> ambient;
};
