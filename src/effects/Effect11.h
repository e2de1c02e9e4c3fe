#pragma once

#include "core/Ref.h"
#include "core/String.h"
#include "effects/Effect.h"

class Image;
class Mesh;
class Texture;

// A picture over the whole screen, faded in through a grey mask: a 50 x 50-cell screen-space
// grid whose vertex brightness is the fade amount plus the mask's grey value minus one, so that
// the bright parts of the mask appear first, while the parts not yet fully visible ripple in
// texture space. Drawn additively, so the picture's black never darkens what lies behind it.
class Effect11 : public Effect {
public:
    static constexpr int gridCells = 50;
    static constexpr int gridPoints = gridCells + 1;

    explicit Effect11(Renderer* renderer);
    ~Effect11() override;

    // Loads the mask scaled to 51 x 51 pixels and the picture, builds the grid (black until the
    // first setFade) and sets the time to 0.
    void init(const String& picture, const String& mask);
    // Brightness and ripple of every grid point for the amount: at 0 all black, at 1 each point
    // at its mask brightness, from 2 on all at full brightness. Nothing before init.
    void setFade(float amount);

    // In passes 1 and 16 while enabled.
    void render(Object* caller, int pass) override;
    void advanceTime(double seconds) override;

    Mesh* getMesh() const { return mesh.get(); }
    Image* getMask() const { return mask.get(); }
    Texture* getTexture() const { return texture.get(); }

private:
    Ref<Mesh> mesh;
    Ref<Texture> texture;
    float z = 50;
    int columns = gridCells;
    int rows = gridCells;
    float halfWidth = 0.5f;
    float halfHeight = 0.5f;
    float textureRepeat = 1;
    bool displayDirty = false;
    Ref<Image> mask;
};
