#pragma once

#include "bases/PartSTD.h"
#include "core/Projection.h"
#include "core/Ref.h"

class Mesh;
class Renderer;

// What every overlay layer of the live show and the show player shares.
namespace overlayLayer {

// Amount setters switch a layer on at this value and off below it.
constexpr float activeThreshold = 1.0000000116860974e-07f;

// One easing step: halfway from the current amount towards the target.
inline float eased(float current, float target) { return current + (target - current) * 0.5f; }

// The screen quad of the layers: vertices at z 0 with half extent 0.5 (vertex 0 top left),
// one white colour, two two-sided faces, the given number of texture channels each with the
// unit square's coordinates; its display is built dynamic, to be rewritten in place.
Ref<Mesh> makeQuad(Renderer* renderer, int channels);

// The overlay drawing set-up: the orthographic projection from -1 to 1 (near 1, far 1000,
// no aspect correction), object transform 0 = the camera matrix, immediate drawing. Returns
// the projection it replaced.
Projection begin(Renderer* renderer);
// The kept projection, z-write on, alpha blending off, depth-sorted drawing.
void end(Renderer* renderer, const Projection& kept);

} // namespace overlayLayer

// The white flash: a full-screen quad added onto the picture with the eased amount as its
// brightness. The live show drives it with controller 12.
class TextureLayer : public PartSTD {
public:
    explicit TextureLayer(PartSTDFunctions* owner);
    ~TextureLayer() override;

    // Eases the amount on every call; draws only while active and in the normal frame.
    void render(Object* caller, int passFlags) override;
    // While active, the time moves on.
    void update(double seconds) override;
    virtual void setActive(bool on) { active = on; }

    // Builds the quad with the owner's Renderer; time and amounts back to 0.
    void init();
    // Active from 1e-7 on, inactive below it at once (no fade-out).
    void setAmount(float value);

    bool isActive() const { return active; }
    double getTime() const { return time; }
    float getTargetAmount() const { return targetAmount; }
    float getCurrentAmount() const { return currentAmount; }

private:
    Ref<Mesh> quad;
    double time = 0;
    bool active = false;
    float targetAmount = 0;
    float currentAmount = 0;
};
