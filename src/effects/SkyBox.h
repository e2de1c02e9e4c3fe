#pragma once

#include "core/Ref.h"
#include "core/String.h"
#include "effects/Effect.h"

class Mesh;

// A textured cube around the eye, the background of a scene: its centre is the eye moved
// forward by the near distance, its corners 5500 units from there. Owners render it before
// the scene in each pass: in passes 1, 2 and 16 it clears the target and the depth buffer and
// draws over everything; in the mirrored pass 8 it draws depth-tested without clearing; in the
// screen-filter pass 4 it only clears; in the projector pass 32 it does nothing. It has no
// clock and no enabled flag: it is drawn whenever its owner asks.
class SkyBox : public Effect {
public:
    explicit SkyBox(Renderer* renderer);
    ~SkyBox() override;

    // Builds the cube with the named texture on the inside of all six sides.
    void init(const String& textureName);

    void render(Object* caller, int pass) override;
    void advanceTime(double seconds) override {}
    void setEnabled(bool on) override {}

    Mesh* getBox() const { return box.get(); }
    // 5500 / sqrt(3) x 2: the unit cube's corners (half edge 0.5) land 5500 units from the centre.
    static constexpr float scale = 6350.853f;

private:
    Ref<Mesh> box;
};
