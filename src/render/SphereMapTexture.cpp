#include "render/SphereMapTexture.h"

#include "render/Renderer.h"

SphereMapTexture::SphereMapTexture(Renderer* renderer) : Texture(renderer) {}

void SphereMapTexture::bindToStage(int stage)
{
    if (!renderer) return;
    renderer->setTextureState(stage, TSS::textureTransformFlags, TextureTransformFlags::count2);
    renderer->setTextureState(stage, TSS::texCoordIndex, TexCoordGen::cameraSpaceNormal);
}

void SphereMapTexture::unbindFromStage(int stage)
{
    if (!renderer) return;
    renderer->setTextureState(stage, TSS::texCoordIndex, TexCoordGen::none);
    renderer->setTextureState(stage, TSS::textureTransformFlags, TextureTransformFlags::disable);
    renderer->setTextureTransform(Matrix(), stage);
}

void SphereMapTexture::updateStage(int stage)
{
    if (!renderer) return;
    // Camera-relative: the camera's rotation turns the camera-space normal back into world
    // space, so the environment stays fixed in the world when the camera turns.
    Matrix r;
    if (cameraRelative) {
        r = renderer->getViewTransform();
        r.setTranslation(0, 0, 0);
    }
    renderer->setTextureTransform(r * textureMatrix * sphereMapBias(), stage);
}
