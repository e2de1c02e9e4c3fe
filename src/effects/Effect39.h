#pragma once

#include "core/Array.h"
#include "core/Ref.h"
#include "effects/Effect.h"

class Image;
class Mesh;
class Texture;

// A horizontal square of 5000 x 5000 units at height 100 covered by four generated layers of
// soft noise, one per texture stage, multiplied together and scrolling along v at different
// speeds and repeats. Drawn alpha-blended and alpha-tested in pass 1 only.
class Effect39 : public Effect {
public:
    explicit Effect39(Renderer* renderer);
    ~Effect39() override;

    // Time 0; the plane and the four layer textures (consumes 4 x 128 x 128 x 2 random numbers).
    void init();

    void render(Object* caller, int pass) override;
    void advanceTime(double seconds) override;

    Mesh* getPlane() const { return plane.get(); }
    int getLayerCount() const { return layers.getCount(); }
    Texture* getLayer(int index) const;

    // The texture coordinates of vertex 0 to 3 of layer index's channel at the effect's time.
    static void layerCoordinates(int index, double time, float u[4], float v[4]);

private:
    void updateCoordinates();

    Ref<Mesh> plane;
    Array<Ref<Texture>> layers;
    float height = 100;
    float halfSizeX = 2500;
    float halfSizeZ = 2500;
};

// Fills a layer picture with random grey-white pixels of cubed random alpha (at most 1).
void effect39FillNoise(Image& image);
// One softening pass: every pixel's alpha becomes the integer mean of its eight neighbours'
// alphas (wrapping at the borders); red, green and blue stay.
void effect39SoftenAlpha(Image& image);
