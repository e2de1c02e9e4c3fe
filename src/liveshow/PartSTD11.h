#pragma once

#include "core/Ref.h"
#include "liveshow/ScenePart.h"

class Effect12;
class Effect20;
class Effect34;
class Effect36;

// Scene 11 of the live show: a kaleidoscope of a scene object at the centre of a room whose six
// walls are one wall of 24 x 24 "tronic" cubes moving in waves, in distant fog, with the orbit
// streaks. Key slot 16 swaps the kaleidoscope's object while held, key slot 14 hides the
// streaks. The set-up key moves on when it is released. It takes no glow filter.
class PartSTD11 : public ScenePart {
public:
    static constexpr int setupCount = 5;
    static constexpr int wallSide = 24;
    static constexpr float cubeHalfSize = 80;
    static constexpr int noStreaksKey = 14;
    static constexpr int swapKey = 16;

    explicit PartSTD11(PartSTDFunctions* owner);
    ~PartSTD11() override;

    void init();
    void render(Object* caller, int pass) override;
    void update(double seconds) override;
    // Also draws both kaleidoscopes and the streaks once.
    void warmUp();

    // The centre of the wall's cube in row i and column j at part time t.
    static Vector3 wallCubeCentre(int i, int j, float t);
    // The placement of wall index (0 to 5) of the room, with the wobble of time t.
    static Matrix wallTransform(int index, float t);

    Effect12* getKaleidoscopeA() const { return kaleidoscopeA.get(); }
    Effect12* getKaleidoscopeB() const { return kaleidoscopeB.get(); }
    Effect34* getCubes() const { return cubes.get(); }
    Effect36* getStreaks() const { return streaks.get(); }
    Effect20* getFog() const { return fog.get(); }
    bool isWallPending() const { return wallPending; }

private:
    void moveWall();

    Ref<Effect12> kaleidoscopeA;
    Ref<Effect12> kaleidoscopeB;
    Ref<Effect34> cubes;
    Ref<Effect36> streaks;
    Ref<Effect20> fog;
    // Each scene builds its own wall: the first render creates the cubes, every later one
    // moves them in place.
    bool wallPending = true;
};
