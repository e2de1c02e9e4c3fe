#pragma once

#include "core/Array.h"
#include "core/Matrix.h"
#include "core/Ref.h"
#include "core/Vector3.h"
#include "effects/Effect.h"

class Mesh;
class Texture;

// One picture in flight: where it is, where it heads (unit length at birth), what it shows,
// the placement it is drawn with and how many steps it has lived.
class FaceSprite : public Object {
public:
    Vector3 position;
    Vector3 velocity;
    Ref<Texture> texture;
    Matrix placement;
    int age = 0;
};

// Textured quads of 200 x 120 units ("aTeam", "vanTeko" or "knight") sent from (0, 100, 0)
// along negative z, one every 128 steps; each steers a little towards the eye at every step,
// faces along its flight and is gone after 300 steps. The flight runs in fixed steps of 1/60 s,
// whatever the frame rate; the quads are drawn additively in passes 1, 4, 8 and 16.
class Effect7 : public Effect {
public:
    static constexpr double stepSeconds = 1.0 / 60.0;
    static constexpr int birthInterval = 128;
    static constexpr int lifeSteps = 300;

    explicit Effect7(Renderer* renderer);
    ~Effect7() override;

    // Time 0, the quad and the three pictures; the first step after it gives the first birth.
    void init();

    void render(Object* caller, int pass) override;
    // Runs every whole step that fits between the simulated time and the clock; the remainder
    // carries over to the next call.
    void advanceTime(double seconds) override;

    // Slots in birth order; a slot whose sprite has died is empty until the next birth.
    const Array<Ref<FaceSprite>>& getSprites() const { return sprites; }
    int getStepCount() const { return stepCount; }
    double getConsumed() const { return consumed; }
    Mesh* getQuad() const { return quad.get(); }
    Texture* getPicture(int index) const;

private:
    void birth(const Vector3& position, const Vector3& direction, const Ref<Texture>& texture);
    void step();

    Ref<Mesh> quad;
    double consumed = 0;
    double stepLength = stepSeconds;
    float halfWidth = 100;
    float halfHeight = 60;
    float speed = 3.0f;
    float steering = 0.03f;
    Array<Ref<FaceSprite>> sprites;
    int stepCount = 0;
    Array<Ref<Texture>> textures;
};
