#pragma once

#include "core/Array.h"
#include "core/Ref.h"
#include "effects/Effect.h"

class Mesh;
class RenderTarget;

// One point that pulls the fader grid's texture coordinates and darkens the vertices near it,
// in the grid's coordinates.
struct Attractor {
    float x;
    float y;
    float strength;
};

// The show player's transition: the picture it drew into a render target, shown on a
// full-screen grid of 50 x 50 cells whose texture coordinates are pulled by ten wandering
// attractors (as strong as the fade) and whose vertices darken near them; from fade 0.9 to 1
// the whole grid goes to black. Draws in passes 1 and 16 only.
class RemixFader : public Effect {
public:
    explicit RemixFader(Renderer* renderer);
    ~RemixFader() override;

    void render(Object* caller, int pass) override;
    void advanceTime(double seconds) override;

    // The constants, time 0, the grid with its dynamic display and the ten attractors.
    void init();
    void setSource(Ref<RenderTarget> target);
    void setFade(float value) { fade = value; }
    // Only mode 0 exists; any other is reported at its first render and leaves the grid as it
    // was.
    void setMode(int value) { mode = value; }

    Mesh* getGrid() const { return grid.get(); }
    RenderTarget* getSource() const { return source.get(); }
    const Array<Attractor>& getAttractors() const { return attractors; }

private:
    void updateGrid();

    Ref<Mesh> grid;
    Ref<RenderTarget> source;
    float z = 50;
    int columns = 50;
    int rows = 50;
    float halfWidth = 0.5f;
    float halfHeight = 0.5f;
    float textureRepeat = 1;
    float fade = 0;
    int mode = 0;
    int reportedMode = 0;  // the unknown mode last reported
    Array<Attractor> attractors;
};
