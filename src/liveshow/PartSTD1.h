#pragma once

#include "core/Array.h"
#include "core/Ref.h"
#include "liveshow/ScenePart.h"

class DirectionalRenderLight;
class Effect10;
class Effect2;
class Effect5;
class Matrix;

// Scene 1 of the live show: nine letter pictures made of boxes fly one behind the other towards
// and past the camera, through ten slowly turning tunnel tubes, in front of a dark wobbling
// background that flashes while key slot 14 is held. Five fixed eyes look at the second
// letter; a beat pulse from the owner's float value stretches the camera while it is above 0.
class PartSTD1 : public ScenePart {
public:
    static constexpr int tubeCount = 10;
    static constexpr int letterCount = 9;
    static constexpr int setupCount = 5;
    static constexpr int flashKey = 14;

    explicit PartSTD1(PartSTDFunctions* owner);
    ~PartSTD1() override;

    void init();
    void render(Object* caller, int pass) override;
    void update(double seconds) override;

    // The eye of a set-up.
    static Vector3 setupEye(int setup);
    // The camera matrix with the beat pulse of the float value applied (unchanged at 0 or below).
    static Matrix pulsed(Matrix camera, float floatValue);
    // Where letter index is at a part time.
    static Vector3 letterPosition(int index, double time);

    int getTubeCount() const { return tubes.getCount(); }
    Effect10* getTube(int index) const { return tubes[index].get(); }
    int getLetterCount() const { return letters.getCount(); }
    Effect5* getLetter(int index) const { return letters[index].get(); }
    Effect2* getBackground() const { return background.get(); }
    DirectionalRenderLight* getLight() const { return light.get(); }
    float getFlash() const { return flash; }

private:
    Array<Ref<Effect10>> tubes;
    Array<Ref<Effect5>> letters;
    Ref<Effect2> background;
    Ref<DirectionalRenderLight> light;
    float flash = 0;
};
