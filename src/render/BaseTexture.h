#pragma once

#include <memory>

#include "core/Object.h"
#include "core/Ref.h"

class GfxBaseTexture;
class Image;

// Anything that can be put on a texture stage. The Renderer calls the stage operations when
// it binds a texture (Renderer::setTexture), so each kind sets the stage states and texture
// transform it needs through the Renderer's caches.
class BaseTexture : public Object {
public:
    // Clears every boundTextures entry that names this texture; the stage states stay as the
    // texture set them and the device is not told.
    ~BaseTexture() override;

    virtual std::shared_ptr<GfxBaseTexture> getD3DTexture() = 0;
    // The Image of a mip level or a cube face; empty outside the texture's levels.
    virtual Ref<Image> getImage(int index) = 0;
    virtual int getLevelCount() = 0;
    // Sets the stage's states when the texture is put on it.
    virtual void bindToStage(int stage) = 0;
    // Undoes them when another texture takes the stage.
    virtual void unbindFromStage(int stage);
    // Sets the stage's texture transform; called on every bind, also of the bound texture.
    virtual void updateStage(int stage) = 0;

protected:
    // Unbinds this texture from every stage it is bound to (its own unbindFromStage, then the
    // entry is cleared), so that the next Renderer::setTexture binds it afresh.
    void unbindEverywhere();
};

// The texture bound to each of the 8 stages, or none; no reference is held.
extern BaseTexture* boundTextures[8];
