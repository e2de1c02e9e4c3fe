#pragma once

#include "core/Ref.h"
#include "core/String.h"
#include "effects/Effect.h"

class Color;
class Mesh;
class Texture;

// A picture over the whole screen, added to what lies behind it, whose texture coordinates
// wobble like a liquid: a 60 x 60-cell screen-space grid whose coordinates are pushed by sums
// of nested sines and cosines of the cell position and the time, with an amplitude that swings
// with the sine of the time. One tint colours (and, being added, dims) the whole grid; while
// its red, green and blue are all below 0.02 the effect neither animates nor draws, although
// its time goes on. Drawn in passes 1 and 16.
class Effect2 : public Effect {
public:
    explicit Effect2(Renderer* renderer);
    ~Effect2() override;

    // Time 0; builds the grid with the tint (0.3, 0.4, 1.0, 1.0) and takes the named texture.
    void init(const String& textureName);
    // Replaces the tint, all four components. Before init there is no grid to tint and the
    // call is ignored.
    void setColor(const Color& colour);

    void render(Object* caller, int pass) override;
    void advanceTime(double seconds) override;

    Mesh* getMesh() const { return mesh.get(); }
    Texture* getTexture() const { return texture.get(); }
    bool isDisplayDirty() const { return displayDirty; }
    // True while the tint is bright enough to be seen (a component of at least 0.02).
    bool isVisible() const;

private:
    void wobble(float amplitude);

    Ref<Mesh> mesh;
    Ref<Texture> texture;
    float z = 50;
    int columns = 60, rows = 60;
    float halfWidth = 0.5f, halfHeight = 0.5f;
    float textureScale = 0.3f;
    bool displayDirty = false;
};
