#pragma once

#include "bases/PartSTD.h"
#include "core/Ref.h"

class BaseTexture;
class Mesh;

// One textured rectangle over the picture, placed in screen units (0 the left or top edge,
// 1 the right or bottom edge) and blended by its texture's alpha times the layer's alpha. The
// show player sets the texture, rectangle and alpha of one image entry before each render. It
// keeps no time and does not ease.
class OverlayLayer : public PartSTD {
public:
    explicit OverlayLayer(PartSTDFunctions* owner);
    ~OverlayLayer() override;

    // Draws while active in passes 1, 2, 4 and 16; never in 8 or 32.
    void render(Object* caller, int passFlags) override;
    void update(double) override {}
    virtual void setActive(bool on) { active = on; }

    void init();
    void setTexture(Ref<BaseTexture> newTexture);
    void setRect(float left, float top, float w, float h);
    void setAlpha(float value) { alpha = value; }

    bool isActive() const { return active; }
    BaseTexture* getTexture() const { return texture.get(); }

private:
    Ref<Mesh> quad;
    bool active = false;
    Ref<BaseTexture> texture;
    // Until the owner sets them: the whole screen, invisible, so that a render made only to
    // load a texture shows nothing.
    float alpha = 0;
    float x = 0, y = 0;
    float width = 1, height = 1;
};
