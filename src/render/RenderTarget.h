#pragma once

#include <memory>

#include "render/BaseTexture.h"
#include "render/TextureFormat.h"

class Renderer;
class GfxSurface;
class GfxTexture;
class GfxDevice;
struct GfxSurfaceDesc;

// A surface the scene can be drawn into and a texture it can then be drawn with. The same
// class wraps the device's own back buffer (Renderer::getTarget), so that a caller can save
// the current target, switch and switch back, and so that the frame's picture can be read
// into an Image. Targets live in the device's default pool: the Renderer lists them and
// rebuilds them around every device reset.
class RenderTarget : public BaseTexture {
public:
    explicit RenderTarget(Renderer* renderer);
    // Leaves the Renderer's list and releases every device object.
    ~RenderTarget() override;

    std::shared_ptr<GfxBaseTexture> getD3DTexture() override;
    // The picture of the colour surface (the index is ignored).
    Ref<Image> getImage(int index) override;
    // The same into a picture the caller keeps, remade only when its size is not the surface's,
    // so that a target read every frame reuses its picture and its system-memory copy. Black
    // when the read fails, empty without a colour surface.
    void readImage(Image& image);
    int getLevelCount() override { return 1; }
    void bindToStage(int stage) override {}
    void updateStage(int stage) override {}

    virtual void releaseSurfaces();
    // Makes the surfaces for the requested size in the formats of the current target.
    virtual void create();
    virtual std::shared_ptr<GfxSurface> getColorSurface() { return colorSurface; }
    virtual std::shared_ptr<GfxSurface> getDepthSurface() { return depthSurface; }
    // Derives the format from the colour surface, stores it and returns a copy.
    virtual TextureFormat getFormat();

    // Stores the requested size, creates the surfaces, then derives the format.
    void setSize(int width, int height);
    int getWidth() const { return width; }
    int getHeight() const { return height; }
    int getRequestedWidth() const { return requestedWidth; }
    int getRequestedHeight() const { return requestedHeight; }
    // Makes the target a wrapper of an existing colour surface (taking over the reference).
    void setTarget(std::shared_ptr<GfxSurface> surface);
    // Copies the colour surface into a new texture, so that a wrapper of the back buffer can
    // be put on a stage.
    void buildTextureFromTarget();

protected:
    friend class Renderer;

    // Creates the system-memory copy of the colour surface's size and format; false after the
    // fatal report.
    bool createSystemMemoryCopy(const char* failure);
    // Creates the colour texture of the requested size in the format of the current target and
    // takes its surface; depthDesc gets the current target's depth format and the requested
    // size. False after the fatal report, whose text starts with owner.
    bool createColourTexture(GfxDevice* device, const char* owner, GfxSurfaceDesc& depthDesc);

    std::shared_ptr<GfxSurface> colorSurface;
    std::shared_ptr<GfxSurface> depthSurface;
    std::shared_ptr<GfxTexture> renderTexture;
    std::shared_ptr<GfxTexture> systemMemoryTexture;
    Renderer* renderer;
    TextureFormat format;
    int width = 0;
    int height = 0;
    int requestedWidth = 0;
    int requestedHeight = 0;
    // Made by setTarget around a surface of the device (the back buffer); a reset makes it
    // wrap the device's new surfaces.
    bool wrapsCurrentTarget = false;
};
