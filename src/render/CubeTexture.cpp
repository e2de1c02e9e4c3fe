/*
 * Builds a cube map from six square pictures and maps it by reflection. create makes the device
 * texture and new face Images, the caller fills the faces, and finalize uploads them with their
 * mip levels; no face reaches the device before that. On a stage, bindToStage turns on generated
 * coordinates, updateStage sends their transform and unbindFromStage resets both.
 */
#include "render/CubeTexture.h"

#include "core/diagnostics.h"
#include "host/gfx/GfxDevice.h"
#include "io/Image.h"
#include "render/Renderer.h"
#include "render/Texture.h"

namespace {

// Face index to device face: -X, +X, -Y, +Y, -Z, +Z.
const CubeFace deviceFaces[6] = {CubeFace::NegativeX, CubeFace::PositiveX, CubeFace::NegativeY,
                                 CubeFace::PositiveY, CubeFace::NegativeZ, CubeFace::PositiveZ};

// Doubles p until it reaches n: 64 gives 64 and passes, 48 gives 64 and fails, 0 fails against 1.
// The bound keeps the shift from overflowing.
bool isPowerOfTwo(int n)
{
    int p = 1;
    while (p < n && p < (1 << 30)) p <<= 1;
    return p == n;
}

} // namespace

CubeTexture::CubeTexture(Renderer* renderer) : renderer(renderer) {}

CubeTexture::~CubeTexture()
{
    texture.reset();
    for (Ref<Image>& face : faces) face = nullptr;
}

std::shared_ptr<GfxBaseTexture> CubeTexture::getD3DTexture() { return texture; }

Ref<Image> CubeTexture::getImage(int index)
{
    if (index < 0 || index >= 6) return Ref<Image>();
    return faces[index];
}

void CubeTexture::create(int newEdge, bool withMipmap, TextureFormat newFormat)
{
    if (!isPowerOfTwo(newEdge)) fatalError("CubeTexture::create - size must be power of two");
    texture.reset();
    GfxDevice* device = renderer ? renderer->getDevice() : nullptr;
    // Starts as a failure, so a missing device or an edge of 0 takes the same path as a refused
    // creation.
    GfxResult result = GfxResult::InvalidCall;
    // Level count 0 asks the device for the full chain down to 1x1.
    if (device && newEdge > 0)
        result = device->createCubeTexture(static_cast<uint32_t>(newEdge), withMipmap ? 0 : 1, 0,
                                           newFormat.getD3DFormat(), Pool::Managed, texture);
    if (result != GfxResult::Ok || !texture) {
        texture.reset();
        fatalError("CubeTexture::create - couldn't create");
    }
    // The faces exist whatever the device said, so makers never write through an empty one.
    for (Ref<Image>& face : faces) {
        face = new Image;
        if (newEdge > 0) face->create(newEdge, newEdge);
    }
    format = newFormat;
    mipmap = withMipmap;
    edge = newEdge;
}

void CubeTexture::finalize()
{
    if (!texture) return;
    uint32_t levels = texture->levelCount();
    for (int i = 0; i < 6; i++) {
        // A bad face is reported and skipped; the others still upload.
        if (faces[i].isEmpty() || faces[i]->isEmpty()) {
            fatalError("CubeTexture::finalize - texture not initialized");
            continue;
        }
        // A face of another size would be written past the locked surface.
        if (faces[i]->width != edge || faces[i]->height != edge) {
            fatalError("CubeTexture::finalize - some problem with sizes");
            continue;
        }
        Ref<Image> copy = faces[i]->clone();
        for (uint32_t level = 0; level < levels; level++) {
            std::shared_ptr<GfxSurface> surface = texture->cubeMapSurface(deviceFaces[i], level);
            if (!surface) {
                fatalError("CubeTexture::finalize - couldn't get surface");
                break;
            }
            GfxSurfaceDesc desc = surface->desc();
            GfxLockedRect locked;
            if (surface->lockRect(locked, 0) == GfxResult::Ok && locked.bits) {
                copyTextureUp(*copy, static_cast<uint8_t*>(locked.bits), locked.pitch, format,
                              static_cast<int>(desc.width), static_cast<int>(desc.height));
                surface->unlockRect();
            }
            // Halved even after a failed lock, so each level gets a picture of its own size: edge
            // 64 goes 64, 32, 16 and so on to 1 at level 6.
            copy = halfLevel(*copy);
        }
    }
}

void CubeTexture::bindToStage(int stage)
{
    if (!renderer) return;
    // The reflection vector is a direction with three components, hence count3 in place of the two
    // of a flat texture.
    renderer->setTextureState(stage, TSS::texCoordIndex, TexCoordGen::cameraSpaceReflectionVector);
    renderer->setTextureState(stage, TSS::textureTransformFlags, TextureTransformFlags::count3);
}

void CubeTexture::unbindFromStage(int stage)
{
    if (!renderer) return;
    renderer->setTextureState(stage, TSS::texCoordIndex, TexCoordGen::none);
    renderer->setTextureState(stage, TSS::textureTransformFlags, TextureTransformFlags::disable);
    renderer->setTextureTransform(Matrix(), stage);
}

void CubeTexture::updateStage(int stage)
{
    if (!renderer) return;
    Matrix r;
    // A direction must not be shifted, so the view's translation is dropped; without the flag the
    // view plays no part.
    if (cameraRelative) {
        r = renderer->getViewTransform();
        r.setTranslation(0, 0, 0);
    }
    renderer->setTextureTransform(r * textureMatrix, stage);
}

void CubeTexture::setCameraRelative(bool on)
{
    cameraRelative = on;
    unbindEverywhere();
}
