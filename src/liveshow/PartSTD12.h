#pragma once

#include "core/Array.h"
#include "core/Ref.h"
#include "liveshow/ScenePart.h"

class DirectionalRenderLight;
class Effect1;
class Effect4;

// Scene 12 of the live show: four growing pointer tubes lit by a red, a green and a blue light,
// flying through the lattice, seen from a slow orbit. The pointers move on in every render call
// by the last frame step, so a frame with a glow re-render grows them twice. The set-up key
// moves on when it is released. Draws the glow filter.
class PartSTD12 : public ScenePart {
public:
    static constexpr int setupCount = 5;
    static constexpr int pointerCount = 4;

    explicit PartSTD12(PartSTDFunctions* owner);
    ~PartSTD12() override;

    void init();
    void render(Object* caller, int pass) override;
    // The clock and the lattice; the pointers wait for the render.
    void update(double seconds) override;
    using ScenePart::setGlowFilter;

    Effect1* getLattice() const { return lattice.get(); }
    int getPointerCount() const { return pointers.getCount(); }
    Effect4* getPointer(int index) const { return pointers[index].get(); }
    int getLightCount() const { return lights.getCount(); }
    DirectionalRenderLight* getLight(int index) const { return lights[index].get(); }
    float getLastStep() const { return lastStep; }

private:
    Ref<Effect1> lattice;
    Array<Ref<Effect4>> pointers;
    Array<Ref<DirectionalRenderLight>> lights;
    float lastStep = 0;
};
