#pragma once

#include "core/Ref.h"
#include "liveshow/ScenePart.h"

class Effect18;
class Effect32;
class Effect34;

// Scene 10 of the live show: an endless tunnel of 2000 small "tronic3" cubes on the walls of a
// diamond-shaped cross-section, scrolling towards the camera, with the mirror-box sphere while
// key slot 14 is held and the jittering branches while key slot 16 is held. The set-up key
// moves on when it is released. It takes no glow filter.
class PartSTD10 : public ScenePart {
public:
    static constexpr int setupCount = 4;
    static constexpr int cubeCount = 2000;
    static constexpr float cubeHalfSize = 10;
    static constexpr int mirrorBoxKey = 14;
    static constexpr int branchesKey = 16;

    explicit PartSTD10(PartSTDFunctions* owner);
    ~PartSTD10() override;

    void init();
    void render(Object* caller, int pass) override;
    void update(double seconds) override;
    // Also draws the mirror box once.
    void warmUp();

    static Vector3 setupEye(int setup);
    // The centre of a cube from its random numbers: r1 along one edge of the diamond, r2
    // into the segment, the side (0 to 3) and the segment k.
    Vector3 cubeCentre(float r1, float r2, int side, int k) const;
    // The z at which the first of the three tunnel copies starts at a part time.
    float tunnelStart(double atTime) const;

    Effect18* getBranches() const { return branches.get(); }
    Effect32* getMirrorBox() const { return mirrorBox.get(); }
    Effect34* getCubes() const { return cubes.get(); }
    float getSegmentLength() const { return segmentLength; }
    int getSegmentCount() const { return segmentCount; }

private:
    Ref<Effect18> branches;
    Ref<Effect32> mirrorBox;
    Ref<Effect34> cubes;
    float segmentLength = 400;
    int segmentCount = 4;
};
